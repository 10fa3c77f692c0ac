/*
 * ModuleRP runs on the calling thread: it checks route requests, encodes them as fixed-size byte
 * payloads and posts them to the ModuleRPThread worker. The worker decodes each payload, plans
 * through ModuleRPParam, and stores the result in MgrConfigModuleRP, whose state word both sides
 * read and write. The m_initFailed atomic belongs to the module and is shared with the thread
 * through a pointer. StartModule must come first: it waits for the thread's InitInstance to move
 * the state from created to thread-up, then posts the init message, and the thread answers that by
 * calling InitMemory.
 */
#include "route/module_rp.h"

#include <chrono>

#include "foundation/debug_trace.h"
#include "mapdb/mgr_map.h"
#include "platform/thread_util.h"
#include "settings/module_rp.h"

namespace {

// Covers done 0x1000, failed 0x2000 and ready 0x4000. Ready gives 0x4000 & 0xF000 != 0, so a plan
// is accepted. Planning gives 16 & 0xF000 == 0, so a second Submit during a run answers
// kRpNotReady.
constexpr uint32_t kStateKeepBits = 0xF000;
constexpr uint32_t kPostTimeoutMs = 1000;

bool IsRunState(int32_t state) { return state == kRpStatePlanning || state == kRpStateReplanning; }

}  // namespace

// ---- the thread ------------------------------------------------------------

ModuleRPThread::ModuleRPThread(MgrConfigModuleRP* settings, ModuleRPParam* param, std::atomic<int>* initFailed)
    : m_settings(settings), m_param(param), m_initFailed(initFailed) {}

// The qualified call goes straight to the base stop, so the destructor writes no stop-asked state.
ModuleRPThread::~ModuleRPThread() { CMgrWorkThread::StopThread(kMgrUnlimitedStopWaitMs); }

// If the settings pointer is null, it returns 0 without writing any state, so StartModule's wait
// can end only by timeout or by the thread no longer running.
int ModuleRPThread::InitInstance() {
    SetQuitFlag(0);
    if (m_settings == nullptr) return 0;
    if (m_param == nullptr) {
        DebugTrace(1, "[RP00] ModuleRPParam Instance Error!!!\n");
        m_settings->SetState(kRpStateFailed);
        return 0;
    }
    // A registration failure writes the failed state (0x2000), and StartModule rejects that
    // because it is not thread-up.
    if (!RegistThread()) {
        m_settings->SetState(kRpStateFailed);
        return 0;
    }
    // Up only once everything the thread needs is there.
    m_settings->SetState(kRpStateThreadUp);
    return 1;
}

void ModuleRPThread::Run() {
    uint8_t payload[kMgrModuleMaxPayload];
    while (!GetQuitFlag()) {
        uint32_t sender = 0, code = 0, length = 0;
        // A failed receive just waits again. The quit flag is checked only between messages.
        if (!GetThreadMessage(&sender, &code, payload, sizeof payload, &length, nullptr, kMgrInfinite)) continue;
        // Message 0 leaves the loop at once, without passing through Handle.
        if (code == kRpMsgQuit) break;
        Handle(code, payload, length);
        DebugTrace(3, "[RP%04x]$ MSG(%u) IN ...\n", static_cast<unsigned>(m_settings->GetState()), code);
    }
}

// Init works in two steps by state. InitInstance already set thread-up, so the init message that
// StartModule posts goes straight to InitMemory. An init message arriving in any other state, such
// as a repeat after ready, is ignored.
void ModuleRPThread::Handle(uint32_t code, const uint8_t* payload, uint32_t length) {
    const int32_t state = m_settings->GetState();
    if (code == kRpMsgInit) {
        if (state == kRpStateCreated) {
            m_settings->SetState(kRpStateThreadUp);
        } else if (state == kRpStateThreadUp) {
            // Ready only when the memory and the configuration are there; a
            // failed initialisation must not look ready.
            if (m_param->InitMemory() == 1) {
                m_settings->SetState(kRpStateReady);
            } else {
                // The flag is set before the failed state is written. The failed state 0x2000 is
                // one of the keep bits, so without the flag Submit would accept plans again; with
                // it they answer -1.
                m_initFailed->store(1, std::memory_order_release);
                m_settings->SetState(kRpStateFailed);
            }
        }
        return;
    }
    // Submit sets planning or re-planning before posting, so a queued plan normally matches
    // IsRunState. In created, thread-up, stop-asked or ended states the message is dropped without
    // any state change.
    if ((code == kRpMsgPlan || code == kRpMsgReplan) &&
        (IsRunState(state) || (static_cast<uint32_t>(state) & kStateKeepBits) != 0)) {
        RunPlan(code, payload, length);
    }
}

void ModuleRPThread::RunPlan(uint32_t code, const uint8_t* payload, uint32_t length) {
    RouteParamInput bytes;
    // The payload must match the encoded request size exactly; any other length ends the run as
    // failed with kRpFail stored.
    if (length != sizeof bytes.bytes) {
        m_settings->SetLastError(kRpFail);
        m_settings->SetState(kRpStateFailed);
        return;
    }
    std::copy(payload, payload + length, bytes.bytes);
    const RouteRequest request = DecodeRouteRequest(bytes);
    m_param->SetReplanType(request.routeType);
    // The running state is written again here, so the state is correct even when the message was
    // accepted through a keep bit.
    m_settings->SetState(code == kRpMsgPlan ? kRpStatePlanning : kRpStateReplanning);

    int rc = code == kRpMsgPlan ? m_param->PlanRoute(request) : m_param->PlanReRoute(request);
    SetThreadPriority(0);
    if (rc == 1) {
        const RoutePlanResult& route = m_param->LastResult();
        RouteResultInput entry;
        entry.id = code == kRpMsgReplan ? 1 : 0;
        entry.linkCount = static_cast<int32_t>(route.links.size());
        entry.mode = request.uRouteMode;
        entry.links = route.links.data();
        // This is the number of boundaries between sections. For example, 3 sections give 2 inline
        // values, and 0 sections give 0 rather than -1.
        entry.inlineCount = route.sectionCount > 0 ? route.sectionCount - 1 : 0;
        std::copy(std::begin(route.boundaries), std::end(route.boundaries), std::begin(entry.inlineValues));
        // Traffic ids are passed only when there is exactly one per link; otherwise the entry has
        // no values.
        entry.values = route.trafficIds.size() == route.links.size() ? route.trafficIds.data() : nullptr;
        // The stored request bytes and the added result change under a single hold of the settings
        // lock.
        MgrLock hold(*m_settings->GetLock());
        m_settings->RouteRequest() = bytes;
        if (m_settings->AddRouteResult(entry, route.trafficUsed ? 3 : 0) != 1) {
            // The screens free the results before asking for more than four.
            rc = kRpFail;
            m_settings->SetLastError(rc);
        }
    }
    // Both end states are keep bits, so the next Submit is accepted whether this run succeeded or
    // failed.
    if (rc == 1) {
        m_settings->SetState(kRpStateDone);
        DebugTrace(1, "[S%02d] ROUTE PLANNING COMPLETION!!!\n", static_cast<int>(m_settings->GetState()));
    } else {
        m_settings->SetState(kRpStateFailed);
        DebugTrace(1, "[S%02d] ROUTE PLANNING FAIL!!!(Err:%d)\n", static_cast<int>(m_settings->GetState()), rc);
    }
}

// Marks the state as ended before unregistering, which also makes StopThread skip its stop-asked
// write.
int ModuleRPThread::ExitInstance() {
    if (m_settings != nullptr) m_settings->SetState(kRpStateEnded);
    UnregistThread();
    DebugTrace(2, "[RP99] Terminated RP Thread!!!\n");
    return 0;
}

int ModuleRPThread::StopThread(uint32_t timeoutMs) {
    // With no thread handle, or when called from the worker itself, only the base stop runs and no
    // state is written.
    if (GetThreadHandle() == 0 || IsOwnThread()) return CMgrWorkThread::StopThread(timeoutMs);
    if (m_settings != nullptr && IsThreadRunning()) m_settings->SetStateUnless(kRpStateStopAsked, kRpStateEnded);
    return CMgrWorkThread::StopThread(timeoutMs);
}

// ---- the module ------------------------------------------------------------

ModuleRP::ModuleRP() = default;

ModuleRP::~ModuleRP() { StopModule(kMgrUnlimitedStopWaitMs); }

// The order matters. It clears the flag and sets the created state before the thread exists, waits
// for the state to change, posts init, and only then marks the module as started.
int ModuleRP::StartModule(const ModuleRPSettingsBlock* settings) {
    if (IsStarted()) return kRpFail;
    m_settings = MgrConfigModuleRP::Instance();
    ModuleRPParam* param = ModuleRPParam::Instance();
    if (m_settings == nullptr || param == nullptr) return kRpFail;
    if (m_thread) {
        // A thread that did not end at an earlier stop: it must go first.
        if (m_thread->IsThreadRunning()) return kRpFail;
        m_thread.reset();
    }
    param->SetSettings(settings);
    m_initFailed.store(0, std::memory_order_release);
    m_settings->SetState(kRpStateCreated);

    m_thread = MakeWorker<ModuleRPThread>(m_settings, param, &m_initFailed);
    const auto fail = [this] {
        m_settings->SetState(kRpStateEnded);
        // The pointer is dropped only when the stop reports 1. A thread that is still running
        // stays held, so a later StartModule refuses at the check above.
        if (m_thread && m_thread->StopThread(kMgrUnlimitedStopWaitMs) == 1) m_thread.reset();
        return kRpFail;
    };
    if (!m_thread->CreateThread(0, 0, 0)) return fail();
    // The thread says it is up (1) or that it could not start (0x2000),
    // mostly within a fraction of a millisecond.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    // Polls with naps for up to kStartWaitMs (10000 ms) while the state is still created, and
    // gives up early if the thread stops running.
    for (platform::PollNaps naps; m_settings->GetState() == kRpStateCreated; naps.Sleep()) {
        if (std::chrono::steady_clock::now() >= until || !m_thread->IsThreadRunning()) return fail();
    }
    if (m_settings->GetState() != kRpStateThreadUp) return fail();
    if (!CMgrWorkThread::SendThreadMessage(kModuleRPThreadName, kRpMsgInit, nullptr, 0, kPostTimeoutMs)) {
        m_settings->SetState(kRpStateFailed);
        // The module is not marked as started, so every request answers not-started.
        return kRpPostFailed;
    }
    // Being started does not mean the memory is ready. InitMemory still runs on the thread, and
    // IsMemoryReady reports when it has finished.
    m_started.store(1, std::memory_order_release);
    return 1;
}

int ModuleRP::StopModule(uint32_t timeoutMs) {
    // Cleared first, so requests are refused from now on even if the thread does not end within
    // timeoutMs.
    m_started.store(0, std::memory_order_release);
    if (!m_thread) return 1;
    const int rc = m_thread->StopThread(timeoutMs);
    if (!m_thread->IsThreadRunning()) m_thread.reset();
    // Returns 1 when the stop reported 1 or the thread is gone; returns 0 while a thread is still
    // held.
    return rc == 1 || !m_thread ? 1 : 0;
}

int ModuleRP::IsMemoryReady() const {
    return IsStarted() && m_settings->GetState() == kRpStateReady ? 1 : 0;
}

// Does not check IsStarted; it reads only the state word.
bool ModuleRP::IsRunning() const { return m_settings != nullptr && IsRunState(m_settings->GetState()); }

int ModuleRP::Post(uint32_t code, const RouteRequest& request) {
    const RouteParamInput bytes = EncodeRouteRequest(request);
    if (!CMgrWorkThread::SendThreadMessage(kModuleRPThreadName, code, bytes.bytes, sizeof bytes.bytes,
                                           kPostTimeoutMs)) {
        // Submit has already written a running state. Replacing it with failed prevents IsRunning
        // from blocking the link-set calls forever.
        m_settings->SetState(kRpStateFailed);
        return kRpPostFailed;
    }
    return 1;
}

int ModuleRP::Submit(const RouteRequest& request, int32_t runState, uint32_t code, bool replan) {
    if (!IsStarted()) return kRpNotStarted;
    // Checked before the state word, because a failed initialisation leaves 0x2000, which is a
    // keep bit.
    if (m_initFailed.load(std::memory_order_acquire)) return kRpFail;
    if ((static_cast<uint32_t>(m_settings->GetState()) & kStateKeepBits) == 0) return kRpNotReady;
    ModuleRPParam* param = ModuleRPParam::Instance();
    const int distance = param->CheckRouteDistance(request);
    if (distance != 1) {
        // A plan returns the distance code. A re-plan only traces it and continues.
        if (!replan) return distance;
        DebugTrace(1, "Distance Error!!!\n");
    }
    uint32_t derived = 0;
    // The mode produced by CheckRouteMode, not the caller's, goes into the posted copy.
    if (m_settings->CheckRouteMode(request.uRouteMode, &derived) < 0) return kRpModeRefused;
    RouteRequest copy = request;
    copy.uRouteMode = derived;
    // Set before posting, so both Handle's IsRunState check and the keep-bit refusal of a second
    // Submit take effect immediately.
    m_settings->SetState(runState);
    return Post(code, copy);
}

int ModuleRP::PlanRoute(const RouteRequest& request, int fullRange) {
    // The full-range choice is changed only when no run is in progress, so a search that is
    // already running is not affected.
    if (IsStarted() && !IsRunning()) ModuleRPParam::Instance()->SetFullRange(fullRange != 0);
    RouteRequest copy = request;
    copy.routeType = 0;
    return Submit(copy, kRpStatePlanning, kRpMsgPlan, false);
}

int ModuleRP::DoReRoute(const RouteRequest& request, int replanType) {
    RouteRequest copy = request;
    copy.routeType = replanType;
    const int rc = Submit(copy, kRpStateReplanning, kRpMsgReplan, true);
    // Only a queued re-plan of type 4 or 6 restamps the re-plan tick. A refused one leaves the
    // stamp as it was.
    if (rc == 1 && (replanType == 4 || replanType == 6)) GetElapsedTicks(1);
    return rc;
}

int ModuleRP::GetRouteStatus() const {
    if (!IsStarted()) return kRpNotStarted;
    const int32_t state = m_settings->GetState();
    if (IsRunState(state)) return kRpRunning;
    if (state == kRpStateDone) return 1;
    // Right after start-up the state is ready (0x4000), so this call already reports failed and
    // stores the bad-state error.
    if (state != kRpStateFailed) m_settings->SetLastError(kRpBadState);
    return kRpFailed;
}

int ModuleRP::GetRouteLinkCount() const {
    if (!IsStarted()) return kRpNotStarted;
    return m_settings->SumRouteResults();
}

int ModuleRP::GetElapsedTicks(int restamp) {
    MgrConfigModuleRP* settings = MgrConfigModuleRP::Instance();
    if (settings == nullptr) return -1;
    const uint32_t now = MgrGetTickCount();
    // Unsigned subtraction survives tick wrap-around. For example, a stamp of 0xFFFFFF00 and a
    // current tick of 0x100 give 0x200, which is 512 ms. m_stamped separates "never stamped" from
    // a real stamp of 0.
    const int elapsed =
        m_stamped.load(std::memory_order_acquire) ? static_cast<int>(now - settings->GetReRouteTick()) : -1;
    if (restamp != 0) {
        settings->SetReRouteTick(now);
        m_stamped.store(1, std::memory_order_release);
    }
    return elapsed;
}

int ModuleRP::BFreeAllRouteResults() {
    // Not gated by IsStarted; only a run in progress refuses the call.
    if (IsRunning()) {
        DebugTrace(1, "# Warning!!! ... BFreeAllRouteResults() RoutePlan Running\n");
        return kRpRunning;
    }
    MgrConfigModuleRP* settings = MgrConfigModuleRP::Instance();
    if (settings != nullptr) settings->FreeAllResults();
    ModuleRPParam* param = ModuleRPParam::Instance();
    if (param == nullptr) {
        DebugTrace(1, "# Warning!!! ... BFreeAllRouteResults() ModuleRPParam::Instance\n");
        return 1;
    }
    if (param->ReleasesRoadMemory() && param->HasRoadMemory()) {
        param->FreeRoadMemory();
        DebugTrace(2, "# BFreeAllRouteResults() : Called FreeRoadMemory() !!!\n");
    }
    return 1;
}

int ModuleRP::SelectAADSlot(int slot) {
    if (!IsStarted()) return kRpNotStarted;
    if (IsRunning()) return kRpRunning;
    DebugTrace(2, "[RP**] <<AAD>> Selected Slot> %d ----------\n", slot);
    // The slot must be below both the slot limit and the number of stored results. For example,
    // with 2 results only slots 0 and 1 are accepted.
    if (slot < 0 || slot >= kRouteResultSlots || slot >= m_settings->GetResultCount()) return kRpFail;
    ModuleRPParam* param = ModuleRPParam::Instance();
    for (RouteDetour* set : {static_cast<RouteDetour*>(&param->Detour()), static_cast<RouteDetour*>(&param->Avoidance()),
                             static_cast<RouteDetour*>(&param->Option())}) {
        // Each set first loses its saved copy; only a set that holds links gets a new one.
        set->DropSaved();
        if (set->HasLinks()) set->Save(true);
    }
    return param->CopyAADLinksRP2SVC(slot);
}

int ModuleRP::RestoreAllLinkSets() {
    if (!IsStarted()) return kRpNotStarted;
    if (IsRunning()) return kRpRunning;
    ModuleRPParam* param = ModuleRPParam::Instance();
    if (param == nullptr) return kRpNoParamStore;
    param->Detour().Restore();
    param->Avoidance().Restore();
    param->Option().Restore();
    return 1;
}

int ModuleRP::ClearAllLinkSets() {
    if (!IsStarted()) return kRpNotStarted;
    if (IsRunning()) return kRpRunning;
    ModuleRPParam* param = ModuleRPParam::Instance();
    param->Detour().Clear();
    param->Avoidance().Clear();
    param->Option().Clear();
    return 1;
}

int ModuleRP::ResetAllLinkSets() {
    if (!IsStarted()) return kRpNotStarted;
    if (IsRunning()) return kRpRunning;
    ModuleRPParam* param = ModuleRPParam::Instance();
    param->Detour().DropSaved();
    param->Avoidance().DropSaved();
    param->Option().DropSaved();
    return 1;
}

int ModuleRP::AddDetourLinks(int n, const int32_t* ids) {
    if (!IsStarted()) return kRpNotStarted;
    if (IsRunning()) return kRpRunning;
    ModuleRPParam::Instance()->Detour().Append(n, ids);
    // Returns n as passed in, not a count reported by Append.
    return n;
}

int ModuleRP::AddAvoidLinks(int n, const int32_t* ids) {
    if (!IsStarted()) return kRpNotStarted;
    if (IsRunning()) return kRpRunning;
    ModuleRPParam::Instance()->Avoidance().Append(n, ids);
    return n;
}

int ModuleRP::ClearDetourLinks() {
    if (!IsStarted()) return kRpNotStarted;
    if (IsRunning()) return kRpRunning;
    return ModuleRPParam::Instance()->Detour().Clear();
}

int ModuleRP::IsExistAdjacentRoad(const MapPoint& point, int32_t radiusM) const {
    if (!IsStarted()) return kRpNotStarted;
    CMgrMap* map = CMgrMap::Instance();
    if (map == nullptr || !map->IsOpen()) {
        DebugTrace(1, "[RP**] IsExistAdjacentRoad() MgrMap::Instance() Fail!!!\n");
        return kRpFail;
    }
    MneLinkFoot foot;
    if (!map->FindNearestLink(point, radiusM, &foot, 0)) return kRpNoAdjacentRoad;
    if (foot.distance > radiusM) DebugTrace(2, "Distance From Base Point: %d-------\n", foot.distance);
    // A foot lying on the road, at distance 0, is reported as 1, so any found road gives a
    // positive result.
    return foot.distance == 0 ? 1 : foot.distance;
}

int ModuleRP::CheckGoalRoad(const MapPoint& point) const {
    if (!IsStarted()) return kRpNotStarted;
    // A point with either coordinate equal to zero is refused.
    if (point.x == 0 || point.y == 0) return kRpFail;
    CMgrMap* map = CMgrMap::Instance();
    if (map == nullptr || !map->IsOpen()) {
        DebugTrace(1, "[RP88] MgrMap::Instance() Fail!!!\n");
        return kRpFail;
    }
    MneLinkFoot foot;
    if (!map->FindNearestLink(point, 100, &foot, 0) && !map->FindNearestLink(point, 1000, &foot, 0)) return kRpFail;
    RoutePlanEngine* engine = ModuleRPParam::Instance()->Engine();
    RouteLinkRecord rec;
    // When no engine exists or the link cannot be read, the goal is accepted as 1 rather than
    // refused.
    if (engine == nullptr || !engine->ReadLink(static_cast<int32_t>(foot.linkId), &rec)) return 1;
    return ClassifyGoalRoad(rec);
}

int ModuleRP::SetSearchCancel(int flag) {
    if (!IsStarted()) return kRpNotStarted;
    RoutePlanEngine* engine = ModuleRPParam::Instance()->Engine();
    if (engine == nullptr) return kRpFail;
    engine->SetCancel(flag != 0);
    // Returns 1 or 0 to mirror the flag, once the engine's cancel has been set.
    return flag != 0 ? 1 : 0;
}
