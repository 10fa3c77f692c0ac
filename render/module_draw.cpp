/*
 * Runs map drawing on a worker thread and answers the caller's queries about the last frame.
 * CModuleDraw creates the thread and an MneDrawPublication kept in the settings' owned-object
 * slot. The two sides coordinate through the settings' atomic draw-state word: 0, then Up once the
 * thread registers, Idle after init, Requested when a frame is posted, Drawing while it is drawn,
 * Idle again, and Stopping or Ended at shutdown. Racing changes go through compare-and-swap, so
 * each side moves the word only from the state it expects. Queries read the publication under the
 * settings lock.
 */
#include "render/module_draw.h"

#include <chrono>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "platform/thread_util.h"
#include "settings/module_draw.h"

// ---- Drawing heap ----------------------------------------------------------------------

CModuleDrawHeap::CModuleDrawHeap() { m_arena = CreateSharedBlock(std::string_view("MODULEDRAWHEAP"), 1024, 0x1900000, 0); }

CModuleDrawHeap::~CModuleDrawHeap() {
    if (m_arena) DestroySharedBlock(m_arena);
}

// Null when there is no heap instance or its block was never created.
void* DrawHeapAlloc(size_t size) {
    CModuleDrawHeap* heap = CModuleDrawHeap::Instance();
    if (heap == nullptr || heap->Arena() == nullptr) return nullptr;
    return SharedBlockAlloc(heap->Arena(), size);
}

// Null is ignored, so a never-allocated pick list can be freed.
void DrawHeapFree(void* block) {
    if (block) SharedBlockFree(block);
}

// ---- The thread ------------------------------------------------------------------------

namespace {

// The draw module's slot of the settings object's owned objects.
constexpr int kPublicationSlot = 0;

// Moves the word only if it still equals from; false tells the caller the other side changed it
// first.
bool SwapState(CMgrConfigModuleDraw* settings, int32_t from, int32_t to) {
    int32_t expected = from;
    return settings->drawState.compare_exchange_strong(expected, to, std::memory_order_acq_rel);
}

}  // namespace

// m_ownInputs shares ownership of a module-created input source, keeping it alive for the thread;
// the map gets the settings lock, or null without settings.
CModuleDrawThread::CModuleDrawThread(CMgrConfigModuleDraw* settings, MneDrawInputSource* inputs,
                                     MneDrawPublication* publication, std::shared_ptr<MneDrawInputSource> ownInputs)
    : m_settings(settings),
      m_ownInputs(std::move(ownInputs)),
      m_map(inputs, publication, settings ? settings->GetLock() : nullptr) {}

CModuleDrawThread::~CModuleDrawThread() { CMgrWorkThread::StopThread(kMgrUnlimitedStopWaitMs); }

// Without settings nothing is written; a registration failure marks Ended. Up is what
// CModuleDraw::Initialize waits for.
int CModuleDrawThread::InitInstance() {
    SetQuitFlag(0);
    if (m_settings == nullptr) return 0;
    if (!RegistThread()) {
        m_settings->SetDrawState(kDrawStateEnded);
        return 0;
    }
    m_settings->SetDrawState(kDrawStateUp);
    DebugTrace(3, "InitInstance 0x%08x\r\n", static_cast<unsigned>(GetThreadId()));
    return 1;
}

void CModuleDrawThread::Run() {
    uint8_t body[kMgrModuleMaxPayload];
    while (!GetQuitFlag()) {
        uint32_t sender = 0, code = 0, length = 0;
        // A failed receive is retried; only the quit code or a failing handler ends the loop.
        if (!GetThreadMessage(&sender, &code, body, sizeof body, &length, nullptr, kMgrInfinite)) continue;
        if (code == kDrawMsgQuit) break;
        if (!Handle(code, body, length)) break;
    }
}

int CModuleDrawThread::Handle(uint32_t code, const uint8_t* body, uint32_t length) {
    // Messages act only in the state expecting them: init in Up, draw in Requested; others return
    // 1 and are ignored.
    const int32_t state = m_settings->GetDrawState();
    if (state == kDrawStateUp && code == kDrawMsgInit) {
        MneDrawInit init;
        // A bad init body or map failure returns 0, ending the run loop with the word still Up.
        if (!DecodeDrawInit(body, length, &init) || m_map.Initialize(init) != 1) return 0;
        SwapState(m_settings, kDrawStateUp, kDrawStateIdle);
        return 1;
    }
    if (state == kDrawStateRequested && code == kDrawMsgDraw) {
        if (length != kMneDrawRequestBytes) {
            // A damaged request must not leave the module waiting for a
            // frame that never comes.
            DebugTrace(0, "[Error]CModuleDrawThread draw request of %u bytes dropped\n", length);
            SwapState(m_settings, kDrawStateRequested, kDrawStateIdle);
            return 1;
        }
        // If the word left Requested, for instance to Stopping, the frame is skipped and the
        // thread keeps running.
        if (!SwapState(m_settings, kDrawStateRequested, kDrawStateDrawing)) return 1;
        MneDrawRequest request = DecodeDrawRequest(body);
        // A failed frame ends the run loop with the word at Drawing.
        if (m_map.DrawFrame(request) != 1) return 0;
        SwapState(m_settings, kDrawStateDrawing, kDrawStateIdle);
        return 1;
    }
    return 1;   // anything else is dropped unanswered
}

int CModuleDrawThread::ExitInstance() {
    m_map.ReleaseResources();
    if (m_settings != nullptr) m_settings->SetDrawState(kDrawStateEnded);
    UnregistThread();
    DebugTrace(3, "ExitInstance 0x%08x\r\n", static_cast<unsigned>(GetThreadId()));
    return 0;
}

int CModuleDrawThread::StopThread(uint32_t timeoutMs) {
    // With no thread yet, or from the draw thread itself, the plain base stop runs and the word is
    // untouched.
    if (GetThreadHandle() == 0 || IsOwnThread()) return CMgrWorkThread::StopThread(timeoutMs);
    // A thread on its way out has already marked itself ended: that word
    // stays, so the module's poll sees the end.
    if (m_settings != nullptr && IsThreadRunning()) {
        int32_t state = m_settings->drawState.load(std::memory_order_acquire);
        // compare_exchange_weak reloads state on failure, so this retries until it writes Stopping
        // or sees Ended; Stopping makes Handle skip further frames.
        while (state != kDrawStateEnded &&
               !m_settings->drawState.compare_exchange_weak(state, kDrawStateStopping, std::memory_order_acq_rel)) {
        }
    }
    const int stopped = CMgrWorkThread::StopThread(timeoutMs);
    // Once the thread is gone it has ended, whatever the word says (its exit
    // hook writes "ended" only when it ran).
    if (m_settings != nullptr && !IsThreadRunning()) m_settings->SetDrawState(kDrawStateEnded);
    return stopped;
}

// ---- The module ------------------------------------------------------------------------

CModuleDraw::CModuleDraw() : CModuleDraw(CMgrConfigModuleDraw::Instance(), nullptr) {}

// Without an input source, a settings-backed one is built and held by shared pointer, later shared
// with the thread.
CModuleDraw::CModuleDraw(CMgrConfigModuleDraw* settings, MneDrawInputSource* inputs)
    : m_settings(settings), m_inputs(inputs) {
    if (m_inputs == nullptr) {
        m_ownInputs = std::make_shared<MneSettingsDrawInputs>();
        m_inputs = m_ownInputs.get();
    }
}

CModuleDraw::~CModuleDraw() {
    StopThread(kStopWaitMs);
    if (m_pickList) DrawHeapFree(m_pickList);
}

// The cast relies on Initialize having stored an MneDrawPublication in this slot.
MneDrawPublication* CModuleDraw::Publication() {
    return static_cast<MneDrawPublication*>(m_settings->drawObjects[kPublicationSlot].Get());
}

int CModuleDraw::PostToThread(uint32_t code, const void* body, uint32_t length) {
    return CMgrWorkThread::SendThreadMessage(kModuleDrawThreadName, code, body, length, kPostTimeoutMs);
}

// Order: refuse when initialized or without settings, drop a finished leftover thread, create the
// publication once, reset the word, start the thread, wait for Up, post init; m_bInit is set only
// after all succeed.
int CModuleDraw::Initialize(const MneDrawInit& init) {
    if (IsInitialized()) {
        DebugTrace(0, "[Error]CModuleDraw::Initialize -> m_bInit == TRUE\n");
        return 0;
    }
    if (m_settings == nullptr) {
        DebugTrace(0, "[Error]CModuleDraw::Initialize -> CMgrConfigModuleDraw::Instance()\n");
        return 0;
    }
    if (m_thread) {
        // A thread that did not end at an earlier stop must go first.
        if (m_thread->IsThreadRunning()) return 0;
        m_thread.reset();
    }
    std::vector<uint8_t> body;
    // A failed encoding is reported only after the thread is up, so the shared fail path stops it.
    const bool encoded = EncodeDrawInit(init, body);
    MneDrawPublication* publication = nullptr;
    {
        // Created once under the settings lock, which queries also take to read the slot; it
        // survives re-initialization.
        MgrLock hold(*m_settings->GetLock());
        if (!m_settings->drawObjects[kPublicationSlot])
            m_settings->drawObjects[kPublicationSlot] = DrawOwnedObject(std::make_unique<MneDrawPublication>());
        publication = Publication();
    }
    // Reset before the thread exists, so the wait below cannot be satisfied by a value left by an
    // earlier thread.
    m_settings->SetDrawState(0);
    // Marks Ended and stops the thread; m_thread is released only on a successful stop, so a
    // still-running thread makes a later Initialize refuse.
    const auto fail = [this](const char* text) {
        DebugTrace(0, "%s", text);
        m_settings->SetDrawState(kDrawStateEnded);
        if (m_thread && m_thread->StopThread(kStopWaitMs) == 1) m_thread.reset();
        return 0;
    };
    m_thread = MakeWorker<CModuleDrawThread>(m_settings, m_inputs, publication, m_ownInputs);
    if (m_setup) m_setup(m_thread->Map());
    if (!m_thread->CreateThread(0, 0, 0)) {
        return fail("[Error]CModuleDraw::Initialize -> m_pModuleDrawThread->CreateThread()\n");
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    // Polls with naps up to kStartWaitMs; a thread that dies first fails at once.
    for (platform::PollNaps naps; m_settings->GetDrawState() != kDrawStateUp; naps.Sleep()) {
        if (std::chrono::steady_clock::now() >= until || !m_thread->IsThreadRunning())
            return fail("[Error]CModuleDraw::Initialize -> m_pModuleDrawThread->CreateThread()\n");
    }
    if (!encoded || !PostToThread(kDrawMsgInit, body.data(), static_cast<uint32_t>(body.size())))
        return fail("[Error]CModuleDraw::Initialize -> CMgrWorkThread::__SendMessage\n");
    m_bInit.store(1, std::memory_order_release);
    return 1;
}

int CModuleDraw::RequestDraw(const MneDrawRequest& request) {
    if (!IsInitialized()) return 0;
    // Accepted only from Idle: while a frame is requested or drawing this returns 0.
    if (!SwapState(m_settings, kDrawStateIdle, kDrawStateRequested)) return 0;
    uint8_t body[kMneDrawRequestBytes];
    EncodeDrawRequest(request, body);
    if (!PostToThread(kDrawMsgDraw, body, sizeof body)) {
        DebugTrace(0, "[Error]CModuleDraw::RequestDraw -> post failed, idle again\n");
        // Returning to Idle keeps later requests possible; otherwise the word would stay Requested
        // with no message to move it.
        SwapState(m_settings, kDrawStateRequested, kDrawStateIdle);
        return 0;
    }
    return 1;
}

int CModuleDraw::GetDrawStatus() const {
    if (!IsInitialized()) return 0;
    const int32_t state = m_settings->GetDrawState();
    // 1 ready for a request, -1 thread ended, 0 anything else or not initialized.
    return state == kDrawStateIdle ? 1 : state == kDrawStateEnded ? -1 : 0;
}

int CModuleDraw::StopThread(uint32_t timeoutMs) {
    if (!m_thread) return 0;
    const int rc = m_thread->StopThread(timeoutMs);
    // A thread still running after the timeout is kept so Initialize sees it.
    if (!m_thread->IsThreadRunning()) m_thread.reset();
    return rc;
}

// Reports the end once: m_bInit is cleared, later calls return 0, and Initialize may run again.
int CModuleDraw::PollStopped() {
    if (!IsInitialized()) return 0;
    if (m_settings->GetDrawState() != kDrawStateEnded) return 0;
    m_bInit.store(0, std::memory_order_release);
    return 1;
}

int CModuleDraw::ScreenToMap(int screen, const ScreenPoint& point, MapPoint* out) {
    if (!IsInitialized() || screen < 0 || screen > 1 || out == nullptr) return 0;
    MgrLock hold(*m_settings->GetLock());
    MneDrawPublication* pub = Publication();
    if (pub == nullptr || !pub->screens[screen].drawn || !pub->screens[screen].coords) return 0;
    const MneDrawPublication::Screen& s = pub->screens[screen];
    return s.coords->ScreenToMap(point, *out, s.birdView);
}

namespace {

struct PickCollect {
    int32_t** list;
    int32_t* count;
    int32_t* capacity;
};

// Runs per overlapping record; returning 0 stops the search. A full list grows by kPickGrowth
// entries into a new heap block, copying collected values and freeing the old block.
int CollectPick(int32_t data, void* context) {
    auto* c = static_cast<PickCollect*>(context);
    if (*c->count >= *c->capacity) {
        const int32_t grown = *c->capacity + CModuleDraw::kPickGrowth;
        auto* list = static_cast<int32_t*>(DrawHeapAlloc(static_cast<size_t>(*c->capacity) * 4 + 512));
        if (list == nullptr) return 0;   // the heap is full: stop the search
        if (*c->list) {
            std::memcpy(list, *c->list, static_cast<size_t>(*c->count) * 4);
            DrawHeapFree(*c->list);
        }
        *c->list = list;
        *c->capacity = grown;
    }
    (*c->list)[(*c->count)++] = data;
    return 1;
}

// Probes a zero-size rectangle at the point; only the first collected record is used, its object
// id found by linear scan on recordIndex.
template <class Cache>
int PickFromCache(const Cache& cache, const ScreenPoint& point, PickCollect& collect, int32_t* id) {
    const ScreenRect r{point.x, point.y, point.x, point.y};
    *collect.count = 0;
    cache.Overlaps(kPlaceSymbolOnly, r, r, 0, CollectPick, &collect);
    if (*collect.count == 0) return 0;
    const int32_t first = (*collect.list)[0];
    for (int32_t i = 0; i < cache.Count(); ++i) {
        if (cache.At(i).recordIndex == first) {
            if (id) *id = cache.At(i).objectId;
            return 1;
        }
    }
    return 0;
}

}  // namespace

// theme true searches the POI theme cache, false the traffic cache; a missing cache gives 0. Both
// callers hold the settings lock while the shared pick list is used.
int CModuleDraw::PickIn(const MneDrawPublication::Screen& screen, bool theme, const ScreenPoint& point, int32_t* id) {
    PickCollect collect{&m_pickList, &m_pickCount, &m_pickCapacity};
    if (theme) return screen.theme ? PickFromCache(*screen.theme, point, collect, id) : 0;
    return screen.traffic ? PickFromCache(*screen.traffic, point, collect, id) : 0;
}

int CModuleDraw::PickPOI(int screen, const ScreenPoint& point, int32_t* id) {
    if (!IsInitialized() || screen < 0 || screen > 1) return 0;
    MgrLock hold(*m_settings->GetLock());
    MneDrawPublication* pub = Publication();
    return pub ? PickIn(pub->screens[screen], true, point, id) : 0;
}

int CModuleDraw::PickMapObject(int screen, const ScreenPoint& point, int32_t* id) {
    if (!IsInitialized() || screen < 0 || screen > 1) return 0;
    MgrLock hold(*m_settings->GetLock());
    MneDrawPublication* pub = Publication();
    return pub ? PickIn(pub->screens[screen], false, point, id) : 0;
}

// Moves one step per call toward the target, at most once per 3000 ticks and never while
// guidanceState is 4; 1 means newStep was set.
int CModuleDraw::CalcAutoZoom(int currentStep, uint32_t lastChangeTick, int* newStep, uint32_t* tickOut) {
    MneDrawInputs in;
    m_inputs->Read(&in);
    const uint32_t now = platform::GetTickCount();
    // Unsigned subtraction stays correct across a tick counter wrap.
    if (in.guidanceState == 4 || now - lastChangeTick < 3000) return 0;
    if (tickOut) *tickOut = lastChangeTick;
    int target = currentStep;
    if (in.autoZoomBySpeed) {
        if (in.fixValid) {
            const int v = in.speedKmh;
            // Speeds 61-65 and 81-85, or no valid fix, keep the current step.
            if (v <= 60) {
                target = in.autoZoomBySpeedSteps[0];
            } else if (v >= 66 && v <= 80) {
                target = in.autoZoomBySpeedSteps[1];
            } else if (v >= 86 && v <= 100) {
                target = in.autoZoomBySpeedSteps[2];
            } else if (v > 100) {
                target = in.autoZoomBySpeedSteps[3];
            }
        }
    } else {
        const int d = in.distanceToPointM;
        target = d < 1000   ? in.autoZoomByDistanceSteps[0]
                 : d < 3000 ? in.autoZoomByDistanceSteps[1]
                 : d < 5000 ? in.autoZoomByDistanceSteps[2]
                            : in.autoZoomByDistanceSteps[3];
    }
    if (target == currentStep) return 0;
    // Current 5 with target 9 gives 6 and tickOut = now; a target of 0 from step 1 clamps back to
    // 1 and returns 0.
    int step = currentStep + (target > currentStep ? 1 : -1);
    step = std::clamp(step, 1, 14);
    if (step == currentStep) return 0;
    if (newStep) *newStep = step;
    if (tickOut) *tickOut = now;
    return 1;
}

int CModuleDraw::GetPOISymbolImage(int kindCode, MneBitmapDesc* out) {
    if (!IsInitialized()) return 0;
    MgrLock hold(*m_settings->GetLock());
    MneDrawPublication* pub = Publication();
    if (pub == nullptr) return 0;
    for (const MneDrawPublication::PoiSymbolImage& entry : pub->poiSymbols) {
        if (entry.kindCode != kindCode) continue;
        if (out) *out = entry.image;
        return 1;
    }
    return 0;
}

int CModuleDraw::GetFoundBuilding(double* info) {
    // Zeroed first, so every failure leaves 0.
    if (info) *info = 0;
    if (m_settings == nullptr) return 0;
    MgrLock hold(*m_settings->GetLock());
    MneDrawPublication* pub = Publication();
    // Needs a drawn frame whose record marks a found building.
    if (pub == nullptr || pub->frameCount == 0 || pub->lastRecord.foundBuilding == 0) return 0;
    if (info) *info = pub->foundBuilding.info;
    return 1;
}

int CModuleDraw::CopyPicture(DibImage565* out, MneFrameRecord* record) {
    if (m_settings == nullptr) return 0;
    MgrLock hold(*m_settings->GetLock());
    MneDrawPublication* pub = Publication();
    if (pub == nullptr || pub->frameCount == 0) return 0;
    // Picture and record are copied in one lock hold, so both come from the same publication
    // state.
    if (out) *out = pub->picture;
    if (record) *record = pub->lastRecord;
    return 1;
}
