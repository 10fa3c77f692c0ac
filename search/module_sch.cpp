/*
 * Runs place searches on a worker thread and hands their results to callers on other threads.
 * Initialize starts the worker and waits for it to come up. It then posts a start message, and
 * StartEngines, on the worker, loads the engines and sets the idle state. DoSearch stores the
 * newest job with a new generation under the request lock and posts a search message. RunSearch
 * takes that job, searches under the engine lock with a cancel check that watches the stop flag
 * and the generation, and publishes count and status tagged with that generation. Working memory
 * for each recorded kind is taken on demand and freed on release or exit; where both locks are
 * taken, the request lock comes first.
 */
#include "search/module_sch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "platform/thread_util.h"
#include "search/cate_tree.h"
#include "search/route_sampling.h"
#include "search/search_keys.h"

namespace {

// Wait for posting a message to the worker; a post that cannot be delivered in time counts as
// failed.
constexpr uint32_t kPostTimeoutMs = 1000;

// Working memory by recorded kind: category 510000, road-name 100800,
// telephone 72448, theme 1582000 bytes.
int RecordedKind(uint32_t kind) {
    if (kind >= 3 && kind <= 5) return 3;
    if (kind == 7 || kind == 8) return static_cast<int>(kind);
    if (kind == 9 || kind == 10) return 9;
    return -1;
}
size_t WorkingBytes(int recorded) {
    switch (recorded) {
    case 3: return 510000;
    case 7: return 100800;
    case 8: return 72448;
    case 9: return 1582000;
    default: return 0;
    }
}

}  // namespace

// Compares the encoded request records byte for byte rather than the structs, together with the
// CP949 keyword; DoSearch uses this to spot a repeated request.
bool SearchJob::operator==(const SearchJob& other) const {
    SearchRequestRecord a, b;
    EncodeSearchRequest(request, a);
    EncodeSearchRequest(other.request, b);
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0 && keywordCp949 == other.keywordCp949;
}

// ---- the thread ------------------------------------------------------------

CModuleSCHThread::~CModuleSCHThread() { CMgrWorkThread::StopThread(kMgrUnlimitedStopWaitMs); }

// Every worker of this module uses the same shared module queue description.
const MgrQueueInfo* CModuleSCHThread::GetQueueInfo() const { return &kMgrModuleQueueInfo; }

// Runs on the new thread. Initialize polls for the ThreadUp state, and a failed registration
// leaves the state at None, so Initialize's wait ends by timeout or when the thread stops running.
int CModuleSCHThread::InitInstance() {
    SetQuitFlag(0);
    if (!RegistThread()) {
        m_module.m_settings->SetState(kSchStateNone);
        return 0;
    }
    m_module.m_settings->SetState(kSchStateThreadUp);
    return 1;
}

// A failed or empty read just loops back to the quit-flag test. Start is honoured only in the
// ThreadUp state, so a repeated start after the engines are up is ignored. Search messages are
// always handed on; RunSearch itself checks that a request is waiting.
void CModuleSCHThread::Run() {
    uint8_t payload[kMgrModuleMaxPayload];
    while (!GetQuitFlag()) {
        uint32_t sender = 0, code = 0, length = 0;
        if (!GetThreadMessage(&sender, &code, payload, sizeof payload, &length, nullptr, kMgrInfinite)) continue;
        if (code == kSchMsgQuit) break;
        const int32_t state = m_module.m_settings->GetState();
        if (code == kSchMsgStart && state == kSchStateThreadUp)
            m_module.StartEngines();
        else if (code == kSchMsgSearch)
            m_module.RunSearch();
    }
}

// The working memory is freed under the engine lock so that no search or look-up is still using
// it; then the state becomes Ended and the thread unregisters.
int CModuleSCHThread::ExitInstance() {
    {
        MgrLock hold(m_module.m_engineLock);
        m_module.FreeActiveMemory();
    }
    m_module.m_settings->SetState(kSchStateEnded);
    UnregistThread();
    DebugTrace(3, "ExitInstance 0x%08x\r\n", GetThreadId());
    return 0;
}

// ---- the module ------------------------------------------------------------

CModuleSCH::CModuleSCH(CMgrConfigModuleSCH* settings)
    : m_settings(settings ? settings : CMgrConfigModuleSCH::Instance()) {}

CModuleSCH::~CModuleSCH() {
    // Stop answers 1 only when no worker exists or the worker has ended.
    if (Stop(kMgrUnlimitedStopWaitMs) != 1) {
        // A worker that did not end keeps what it may still use: the worker
        // itself goes with its thread's end, the search manager stays.
        (void)m_manager.release();
    }
}

// Returns 0 when already started, without settings, or while an earlier worker still runs.
// Otherwise it makes a fresh manager and worker and waits up to kStartWaitMs for the ThreadUp
// state, calling Stop on timeout or if the thread dies. A 1 means only that the start message was
// posted; GetInitState reports whether the engines came up.
int CModuleSCH::Initialize(const SearchStartParams& params) {
    if (m_started.load(std::memory_order_acquire) || m_settings == nullptr) return 0;
    if (m_thread) {
        if (m_thread->IsThreadRunning()) return 0;  // an earlier worker that did not end
        m_thread.reset();
    }
    m_params = params;
    m_initError.store(0, std::memory_order_release);
    m_manager = std::make_unique<CMneSearchManager>();
    m_settings->SetState(kSchStateNone);
    m_thread = MakeWorker<CModuleSCHThread>(*this);
    if (!m_thread->CreateThread(0, 0, 0)) {
        m_thread.reset();
        return 0;
    }
    // Deadline for the worker to reach ThreadUp; the loop naps between polls of the state.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    for (platform::PollNaps naps; m_settings->GetState() != kSchStateThreadUp; naps.Sleep()) {
        if (std::chrono::steady_clock::now() >= until || !m_thread->IsThreadRunning()) {
            Stop();
            return 0;
        }
    }
    // The engines load asynchronously on the worker once this message arrives.
    if (!CMgrWorkThread::SendThreadMessage(kModuleSchThreadName, kSchMsgStart, nullptr, 0, kPostTimeoutMs)) return 0;
    return 1;
}

// Runs on the worker under the engine lock. On any failure it records a negative init error, puts
// the state back to None and leaves m_started at 0, so every entry point that checks m_started
// keeps refusing.
void CModuleSCH::StartEngines() {
    {
        MgrLock hold(m_engineLock);
        const uint32_t size = m_params.themeFlag ? kBaseBytesTheme : kBaseBytes;
        // Set aside, not cleared: the engines keep their tables in buffers
        // of their own and never write here, so its pages stay untouched.
        try {
            m_baseMemory = std::make_unique_for_overwrite<uint8_t[]>(size);
        } catch (const std::bad_alloc&) {
            m_initError.store(kSchInitNoBaseMemory, std::memory_order_release);
            m_settings->SetState(kSchStateNone);
            return;
        }
        m_manager->SetFolders(m_params.dataFolder);
        // 1 means all engines loaded; a negative value carries, negated, the bits of the parts
        // that failed.
        const int loaded = m_manager->LoadEngines();
        if (loaded != 1) DebugTrace(1, "**** Module_Search: engines not loaded (%d)\n", loaded);
        // Without the lot-number areas no address or result text can be made;
        // and the engines' tables must fit the base memory set aside for them.
        if ((loaded < 0 && ((-loaded) & kLoadLotAreas)) || m_manager->LayoutEngines(size, m_params.themeFlag != 0) == 0) {
            m_initError.store(kSchInitEngines, std::memory_order_release);
            m_settings->SetState(kSchStateNone);
            return;
        }
    }
    // m_started is set only after the engines are laid out; DoSearch and the look-ups test it
    // first.
    m_started.store(1, std::memory_order_release);
    CMgrConfigActiveTheme::SetThemeSearchSource(this);
    // The idle state is set under the request lock so that it cannot interleave with the state
    // changes made by DoSearch and RunSearch.
    MgrLock request(m_requestLock);
    m_settings->SetState(kSchStateIdle);
}

// Negative: the start failed with that error; 1: started and idle; 0: still starting, busy or
// stopped.
int CModuleSCH::GetInitState() const {
    const int error = m_initError.load(std::memory_order_acquire);
    if (error < 0) return error;
    return m_started.load(std::memory_order_acquire) && m_settings->GetState() == kSchStateIdle ? 1 : 0;
}

// Clears m_started first so that new calls are refused. The stop flag makes a running search's
// cancel check answer kNameStopOff. The worker object is dropped only once its thread has ended;
// otherwise it is kept and StopThread's answer is returned, and Initialize then refuses while it
// runs.
int CModuleSCH::Stop(uint32_t timeoutMs) {
    m_started.store(0, std::memory_order_release);
    CMgrConfigActiveTheme::SetThemeSearchSource(nullptr);
    m_searchStop.store(true, std::memory_order_release);
    if (!m_thread) return 1;
    if (m_thread->IsThreadRunning()) {
        MgrLock request(m_requestLock);
        m_settings->SetState(kSchStateStopAsked);
    }
    const int rc = m_thread->StopThread(timeoutMs);
    if (!m_thread->IsThreadRunning()) {
        m_thread.reset();
        return 1;
    }
    return rc;
}

// Answers -1 when not started or when the search message could not be posted, and 1 when the
// request stands. The keyword is converted to CP949 and cut to at most kSchKeywordCp949Bytes - 1
// bytes on a character boundary.
int CModuleSCH::DoSearch(const SearchRequest& request) {
    if (!m_started.load(std::memory_order_acquire)) return -1;
    SearchJob job;
    job.request = request;
    std::string cp949;
    platform::Utf16ToCp949(SearchText(request.szKeyword, kSchKeywordChars), cp949);
    job.keywordCp949 = std::string(CutCp949(cp949, kSchKeywordCp949Bytes - 1));
    bool post = false;
    {
        MgrLock hold(m_requestLock);
        const int32_t state = m_settings->GetState();
        // The same request again while it runs or waits: it goes on (unless
        // its message never reached the worker).
        if ((state == kSchStateRequested || state == kSchStateSearching) && job == m_job && !m_postLost) return 1;
        m_job = job;
        // A new generation makes the cancel check of a running older search answer kNameStopNewer,
        // and the result getters reject results tagged with an older generation.
        ++m_jobGeneration;
        m_newestGeneration.store(m_jobGeneration, std::memory_order_release);
        // Clears a stop left by Stop or ReleaseSearchMemory so that this search can run.
        m_searchStop.store(false, std::memory_order_release);
        {
            MgrLock settings(*m_settings->GetLock());
            EncodeSearchRequest(request, m_settings->request);
        }
        // One message at a time: a request that waits is simply replaced,
        // unless the message posted for it was lost.
        post = state != kSchStateRequested || m_postLost;
        m_postLost = false;
        m_settings->SetState(kSchStateRequested);
    }
    DebugTrace(3, "DoSearch : %s\n", job.keywordCp949.c_str());
    if (post && !CMgrWorkThread::SendThreadMessage(kModuleSchThreadName, kSchMsgSearch, nullptr, 0, kPostTimeoutMs)) {
        // No message waits for the request now standing: the next request
        // posts one of its own, or the module would wait for ever.
        MgrLock hold(m_requestLock);
        // m_postLost also stops the duplicate test at the top from swallowing a retry of the same
        // request.
        m_postLost = true;
        return -1;
    }
    return 1;
}

// Returns at once unless a request waits, for example for a message whose job an earlier run
// already took. The job and its generation are copied under the request lock, and Searching marks
// it taken.
void CModuleSCH::RunSearch() {
    SearchJob job;
    uint64_t generation = 0;
    {
        MgrLock hold(m_requestLock);
        if (m_settings->GetState() != kSchStateRequested) return;
        job = m_job;
        generation = m_jobGeneration;
        m_settings->SetState(kSchStateSearching);
    }
    const uint32_t kind = job.request.SearchKindID;
    int count = 0, status = kSchNotFound;
    // 0 while this job is the newest and no stop was asked; the stop flag wins over a newer
    // request.
    const auto cancelled = [this, generation] {
        if (m_searchStop.load(std::memory_order_acquire)) return kNameStopOff;
        return m_newestGeneration.load(std::memory_order_acquire) != generation ? kNameStopNewer : 0;
    };
    {
        // The whole search runs under the engine lock, so row reads and the synchronous look-ups
        // wait for it to end.
        MgrLock engines(m_engineLock);
        // An unknown kind completes with no results rather than failing.
        if (kind > kSearchKindLast) {
            status = kSchStatusComplete;
        } else if (kind == kSearchKindAddrDongLi || kind == kSearchKindNewAddrDongLi) {
            // Only the new-address form needs working memory; the old one searches without it.
            if (kind == kSearchKindNewAddrDongLi && !GetActiveMemory(kind)) {
                status = kSchNoAddrMemory;
            } else {
                const int n = m_manager->SearchDongLi(kind, job.keywordCp949, job.request.uAreaCode, job.request.ptCenter);
                count = n > 0 ? n : 0;
                status = n > 0 ? kSchStatusComplete : kSchNotFound;
            }
        } else if (kind <= kSearchKindApt) {
            const int answer = m_manager->SearchName(job.request, job.keywordCp949, &count, cancelled);
            // 0 means not found, 2 a capped result list, and any other answer complete.
            status = answer == 0 ? kSchNotFound : answer == 2 ? kSchStatusCapped : kSchStatusComplete;
        } else if (RecordedKind(kind) >= 0 && !GetActiveMemory(kind)) {
            status = kSchNotFound;
        } else if (kind == kSearchKindPhone) {
            const int answer = m_manager->SearchTelephone(job.request, &count);
            status = answer == 0 ? kSchNotFound : answer == 2 ? kSchStatusCapped : kSchStatusComplete;
        } else if (kind == kSearchKindCate || kind == kSearchKindAroundCate || kind == kSearchKindPathCate) {
            int answer = 0;
            if (kind == kSearchKindPathCate) {
                // Sampling step by the radius: 100 m, 200 m from 200 to 999, else 1000 m.
                const uint32_t radius = job.request.nRadius;
                // For example, radius 0 gives 100, 500 gives 200, and 150 or 1500 give 1000.
                const uint32_t step = radius == 0 ? 100 : radius >= 200 && radius <= 999 ? 200 : 1000;
                std::vector<MapPoint> points(kPathPointsMax);
                std::vector<uint8_t> flags(kPathPointsMax);
                // A sampler set through SetRouteSampler takes precedence over the built-in
                // sampling. Its count is clamped to kPathPointsMax before the narrowing to 16
                // bits.
                const int n = m_routeSampler ? m_routeSampler(points.data(), flags.data(), kPathPointsMax, step)
                                            : SampleRoutePoints({}, step, kPathPointsMax, points.data(), flags.data());
                answer = n <= 0 ? -1
                                : m_manager->SearchPathCategory(job.request, job.keywordCp949, points.data(),
                                                                flags.data(),
                                                                static_cast<uint16_t>(std::min<int>(n, kPathPointsMax)),
                                                                &count, cancelled);
            } else {
                answer = m_manager->SearchCategory(job.request, job.keywordCp949, &count, cancelled);
            }
            // No route to sample: nothing found, but not a failure.
            status = answer == -1 ? kSchStatusComplete
                     : answer == 1 ? kSchStatusComplete
                     : answer == 2 ? kSchStatusCapped
                                   : kSchNotFound;
            // Also zeroes the count for -1 (no route), which is reported as complete.
            if (answer != 1 && answer != 2) count = 0;
        } else if (kind == kSearchKindTheme || kind == kSearchKindTheme2) {
            const int answer = m_manager->SearchThemes(job.request, &count, [this, generation] {
                return m_searchStop.load(std::memory_order_acquire) ||
                       m_newestGeneration.load(std::memory_order_acquire) != generation;
            });
            status = answer == 1 ? kSchStatusComplete : answer == 2 ? kSchStatusCapped : kSchNotFound;
            if (status == kSchNotFound) count = 0;
        }
        // The theme engine is not built: nothing found.
    }
    // Results are published with their own generation even when superseded; GetSearchResultCount
    // compares it with the newest job, so stale results are never served.
    MgrLock hold(m_requestLock);
    m_resultGeneration = generation;
    m_resultCount = count;
    m_resultStatus = status;
    m_resultsValid = true;
    // A newer request keeps its state and runs next. A release asked for
    // during the search happens before the module shows itself idle.
    if (generation == m_jobGeneration) {
        if (m_releaseAsked) {
            m_releaseAsked = false;
            MgrLock engines(m_engineLock);
            FreeActiveMemory();
            // The results of a working-memory kind lived in the freed block, so they can no longer
            // be read.
            if (RecordedKind(kind) >= 0) m_resultsValid = false;
        }
        m_settings->SetState(kSchStateIdle);
    }
}

// -1 unless the module is idle, results are valid and they belong to the newest job; a null count
// pointer still gets the answer.
int CModuleSCH::GetSearchResultCount(int* count) const {
    MgrLock hold(m_requestLock);
    if (m_settings->GetState() != kSchStateIdle || !m_resultsValid || m_resultGeneration != m_jobGeneration) return -1;
    if (count) *count = m_resultCount;
    return 1;
}

int CModuleSCH::GetSearchStatus() const {
    MgrLock hold(m_requestLock);
    return m_resultStatus;
}

// The kind given by the caller chooses which engine's rows are read. Start may equal the count,
// which gives zero rows and 1. A null result array or a count of zero or less also answers 1 with
// no rows.
int CModuleSCH::GetSearchResult(uint32_t kind, int start, int count, int* outCount, SearchResult* results) {
    if (outCount) *outCount = 0;
    int current = -1;
    if (GetSearchResultCount(&current) != 1) current = -1;
    if (current <= 0 || current < start || start < 0) return kSchNoResults;
    if (kind > kSearchKindLast) return kSchBadKind;
    if (!results || count <= 0) return 1;
    MgrLock engines(m_engineLock);
    int n = 0;
    if (kind == kSearchKindAddrDongLi || kind == kSearchKindNewAddrDongLi) {
        n = m_manager->GetDongLiRows(kind, start, std::min(count, current - start), results);
    } else if (kind <= kSearchKindApt) {
        // At most 15 rows a call, until the page is full or a call yields none.
        const int want = std::min(count, current - start);
        while (n < want) {
            const int got = m_manager->GetNameRows(start + n, std::min(15, want - n), kind, results + n);
            if (got <= 0) break;
            n += got;
        }
    } else if (kind <= kSearchKindPathCate) {
        const int want = std::min(count, current - start);
        while (n < want) {
            const int got = m_manager->GetCateRows(start + n, std::min(15, want - n), results + n);
            if (got <= 0) break;
            n += got;
        }
    } else if (kind == kSearchKindPhone) {
        n = m_manager->GetTelRows(start, std::min(count, current - start), results);
    } else if (kind == kSearchKindTheme || kind == kSearchKindTheme2) {
        n = m_manager->GetThemeRows(start, std::min(count, current - start), results);
    }
    if (outCount) *outCount = n;
    return 1;
}

// Always answers 1. The stop flag cancels a running search and stays set until the next DoSearch.
// When idle, the block is freed at once; otherwise RunSearch frees it before showing idle.
int CModuleSCH::ReleaseSearchMemory() {
    MgrLock hold(m_requestLock);
    m_searchStop.store(true, std::memory_order_release);
    if (m_settings->GetState() == kSchStateIdle) {
        MgrLock engines(m_engineLock);
        // Results that lived in the working memory go with it.
        if (m_activeKind >= 0 && RecordedKind(m_job.request.SearchKindID) >= 0) m_resultsValid = false;
        FreeActiveMemory();
    } else {
        m_releaseAsked = true;
        // The working memory belongs to the search thread until it ends.
        DebugTrace(1, "**** Module_Search Active 메모리 해제 보류 : SearchKindID(%d)\n",
                   static_cast<int>(m_job.request.SearchKindID));
    }
    return 1;
}

// Every caller shown holds the engine lock. The block is kept while the same recorded kind asks
// again. Otherwise the old block is freed before the new one is allocated, so a failed allocation
// leaves none held and m_activeKind at -1. For example, kind 10 after kind 7 frees 100800 bytes
// and takes 1582000.
bool CModuleSCH::GetActiveMemory(uint32_t kind) {
    const int recorded = RecordedKind(kind);
    if (recorded < 0) return false;
    if (recorded == m_activeKind && m_activeMemory) return true;
    FreeActiveMemory();
    // The block stands for the kind's share of memory (the engines keep
    // their tables in storage of their own): held, never filled, so that a
    // change of kind costs no pass over a megabyte.
    try {
        m_activeMemory = std::make_unique_for_overwrite<uint8_t[]>(WorkingBytes(recorded));
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_activeBytes = WorkingBytes(recorded);
    m_activeKind = recorded;
    DebugTrace(2, "**** Module_Search Active 메모리 할당 : SearchKindID(%d) = %d\n", static_cast<int>(kind),
               static_cast<int>(m_activeBytes));
    return true;
}

// Takes no lock itself; callers hold the engine lock.
void CModuleSCH::FreeActiveMemory() {
    m_activeMemory.reset();
    m_activeBytes = 0;
    m_activeKind = -1;
}

// Takes the engine lock, so it waits for a running search.
int CModuleSCH::ActiveMemoryKind() const {
    MgrLock engines(m_engineLock);
    return m_activeKind;
}

// Runs on the caller's thread under the engine lock; the new-address variants below also need the
// new-address kind's working memory.
int CModuleSCH::GetAreaList(uint32_t code, int level, char16_t* parentName, SearchAreaRow* rows, int maxRows) {
    if (!m_started.load(std::memory_order_acquire)) return -1;
    MgrLock engines(m_engineLock);
    return m_manager->GetAreaList(code, level, parentName, rows, maxRows, false);
}

int CModuleSCH::GetNewAddrAreaList(uint32_t code, int level, char16_t* parentName, SearchAreaRow* rows, int maxRows) {
    if (!m_started.load(std::memory_order_acquire)) return -1;
    MgrLock engines(m_engineLock);
    if (!GetActiveMemory(kSearchKindNewAddrDongLi)) return -1;
    return m_manager->GetAreaList(code, level, parentName, rows, maxRows, true);
}

int CModuleSCH::SearchAddrLotNumber(uint32_t code, int main, int sub, int mountain, int maxRows,
                                    SearchNumberRow* rows) {
    if (!m_started.load(std::memory_order_acquire)) return -1;
    MgrLock engines(m_engineLock);
    return m_manager->SearchAddrLotNumber(code, main, sub, mountain, maxRows, rows, false);
}

int CModuleSCH::SearchNewAddrNumber(uint32_t code, int main, int sub, int maxRows, SearchNumberRow* rows) {
    if (!m_started.load(std::memory_order_acquire)) return -1;
    MgrLock engines(m_engineLock);
    if (!GetActiveMemory(kSearchKindNewAddrDongLi)) return -1;
    return m_manager->SearchAddrLotNumber(code, main, sub, 0, maxRows, rows, true);
}

int CModuleSCH::GetAreaName(uint32_t code, char16_t* out, int style) {
    if (!m_started.load(std::memory_order_acquire)) return 0;
    MgrLock engines(m_engineLock);
    return m_manager->GetAreaName(code, out, style);
}

// Runs synchronously on the caller's thread, not through the worker. The count is kept for
// GetBuildingFacilities. A count of zero reports not found whatever the engine answered.
int CModuleSCH::SearchBuildingFacilities(const SearchRequest& request, int* count) {
    if (count) *count = 0;
    if (!m_started.load(std::memory_order_acquire)) return kSchNotFound;
    std::string cp949;
    platform::Utf16ToCp949(SearchText(request.szKeyword, kSchKeywordChars), cp949);
    MgrLock engines(m_engineLock);
    int n = 0;
    const int answer =
        m_manager->SearchBuildingFacilities(request, CutCp949(cp949, kSchKeywordCp949Bytes - 1), &n);
    m_facilityCount = n;
    if (count) *count = n;
    return n == 0 ? kSchNotFound : answer == 2 ? kSchStatusCapped : kSchStatusComplete;
}

int CModuleSCH::GetBuildingFacilities(int start, int count, int* outCount, SearchResult* results) {
    if (outCount) *outCount = 0;
    if (!m_started.load(std::memory_order_acquire)) return kSchNoResults;
    MgrLock engines(m_engineLock);
    // Start equal to the count gives zero rows and 1; a null result array also gives zero rows.
    if (m_facilityCount <= 0 || start < 0 || start > m_facilityCount) return kSchNoResults;
    int n = 0;
    const int want = std::min(count, m_facilityCount - start);
    while (results && n < want) {
        const int got = m_manager->GetFacilityRows(start + n, std::min(15, want - n), results + n);
        if (got <= 0) break;
        n += got;
    }
    if (outCount) *outCount = n;
    return 1;
}

// These look-ups run synchronously under the engine lock and answer 0 before the engines are up.
int CModuleSCH::GetPOIDetail(double buildingKey, uint32_t poiId, SearchResult* results) {
    if (!m_started.load(std::memory_order_acquire)) return 0;
    MgrLock engines(m_engineLock);
    return m_manager->ListBuildingFacilities(buildingKey, poiId, results);
}

int CModuleSCH::FindBuildingOfPlace(uint32_t poiId, double* buildingKey) {
    if (buildingKey) *buildingKey = 0;
    if (!m_started.load(std::memory_order_acquire)) return 0;
    MgrLock engines(m_engineLock);
    return m_manager->FindBuildingOfPoi(poiId, buildingKey);
}

int CModuleSCH::GetPOIRecord(const SearchRequest& request, SearchResult* results) {
    if (!m_started.load(std::memory_order_acquire)) return 0;
    MgrLock engines(m_engineLock);
    return m_manager->ListSubPlaces(request, results);
}

// Needs the telephone working memory. Rows are capped at maxRows, and each name is cut to its
// field, then converted into at most 10 characters. The answer is the rows filled, or 0 without a
// row array.
int CModuleSCH::GetTelAreaCodeList(SearchTelAreaRow* rows, int maxRows) {
    if (!m_started.load(std::memory_order_acquire)) return -1;
    MgrLock engines(m_engineLock);
    if (!GetActiveMemory(kSearchKindPhone)) return -1;
    const TelAreaRow* areas = nullptr;
    const int n = std::min(m_manager->GetTelAreaTable(&areas), std::max(maxRows, 0));
    for (int i = 0; i < n && rows; ++i) {
        rows[i] = {};
        rows[i].wAreaCode = areas[i].wAreaNumber;
        rows[i].nValue = areas[i].count;
        std::u16string name;
        platform::Cp949ToUtf16(CutCp949(areas[i].szName, sizeof areas[i].szName - 1), name);
        SetSearchText(rows[i].szName, 10, name);
    }
    return rows ? n : 0;
}

int CModuleSCH::GetCategoryList(uint32_t code, int level, char16_t* parentName, SearchCategoryRow* rows,
                                int maxRows) {
    // Level 1 lists the children of the code (its low 16 bits), level 0 the children of its parent
    // (its siblings), and level -1 those of its grandparent.
    if (level < -1 || level > 1) return -1;
    if (!m_started.load(std::memory_order_acquire) || !m_manager) return -1;
    uint32_t parent = code & 0xFFFF;
    if (level <= 0) parent = NcSearchCate::ParentIndex(parent);
    if (level < 0) parent = NcSearchCate::ParentIndex(parent);
    MgrLock engines(m_engineLock);
    NcSearchCate& tree = m_manager->CategoryTree();
    if (tree.RecordCount() == 0) return -1;
    // Reads at most kCateNameBytes of CP949, converts, keeps up to capacity - 1 characters and
    // always terminates the output.
    auto toWide = [](const char* cp949, char16_t* out, size_t capacity) {
        std::u16string wide;
        platform::Cp949ToUtf16(std::string_view(cp949, ::strnlen(cp949, kCateNameBytes)), wide);
        const size_t n = std::min(wide.size(), capacity - 1);
        std::copy_n(wide.begin(), n, out);
        out[n] = 0;
    };
    if (parentName) {
        parentName[0] = 0;
        std::string name;
        if (parent != 0 && tree.GetCateName(parent, name) == 1) toWide(name.c_str(), parentName, 28);
    }
    // The answer is the number of categories listed, which can exceed the rows copied when maxRows
    // is smaller.
    const int count = tree.ListCategories(NcSearchCate::LevelOfIndex(parent) + 1, parent);
    for (int i = 0; rows && i < count && i < maxRows; ++i) {
        const CateRow& row = tree.Row(i);
        rows[i] = SearchCategoryRow{};
        rows[i].wCode = static_cast<uint16_t>(row.nIndex);
        toWide(row.szName, rows[i].szName, 28);
        rows[i].nCount = row.wCount;
    }
    return count;
}

int CModuleSCH::GetAroundCateList(uint32_t code, int level, char16_t* parentName, SearchAroundCateRow* rows,
                                  int maxRows) {
    if (level < -1 || level > 1) return -1;
    if (!m_manager) return -1;
    // Decimal codes with two digits a level; for example, 123456 at level 0 lists the children of
    // 1234, and at level -1 those of 12.
    const uint32_t parent = level == -1 ? code / 10000 : level == 0 ? code / 100 : code;
    const int childLevel = NcSearchAroundCate::LevelOfCode(parent) + 1;
    // The around-category engine takes its own lock: no engine lock here,
    // so the map renderer never waits for a running search.
    NcSearchAroundCate& around = m_manager->AroundCategories();
    std::vector<AroundCateRow> list;
    around.ListCategories(childLevel, parent, &list);
    if (parentName) {
        AroundCateRow row;
        std::u16string name;
        if (parent && around.GetAroundRecord(parent, &row)) platform::Cp949ToUtf16(CutCp949(row.szName, 27), name);
        SetSearchText(parentName, kSchCateNameChars, name);
    }
    // Unlike GetCategoryList, the answer is the rows copied, capped by maxRows.
    const int n = std::min(static_cast<int>(list.size()), std::max(maxRows, 0));
    for (int i = 0; i < n && rows; ++i) {
        SearchAroundCateRow& out = rows[i];
        out = {};
        out.nCode = list[static_cast<size_t>(i)].nCode;
        std::u16string name;
        platform::Cp949ToUtf16(CutCp949(list[static_cast<size_t>(i)].szName, 27), name);
        SetSearchText(out.szName, kSchCateNameChars, name);
        out.wValue1 = list[static_cast<size_t>(i)].wValue1;
        out.wValue2 = list[static_cast<size_t>(i)].wValue2;
        out.nValue = list[static_cast<size_t>(i)].nValue;
    }
    return rows ? n : 0;
}

// Swapped under the engine lock, so a running path search keeps the sampler it started with.
void CModuleSCH::SetRouteSampler(SearchRouteSampler sampler) {
    MgrLock engines(m_engineLock);
    m_routeSampler = std::move(sampler);
}

// ---- theme and interchange look-ups -----------------------------------------

int CModuleSCH::DoThemeSearch(const SearchRequest& request, SearchThemeRow* rows, int maxRows) {
    // Runs synchronously and needs the theme working memory. All kThemeRowCount rows in the
    // settings are rewritten, rows past n with defaults, and words[0] holds n. The settings lock
    // is taken inside the engine lock.
    if (!m_started.load(std::memory_order_acquire)) return kSchNotFound;
    MgrLock engines(m_engineLock);
    if (!GetActiveMemory(kSearchKindTheme)) return kSchNotFound;
    NcSearchThemeCate& themes = m_manager->Themes();
    if (themes.BindThemeJob() < 0) return 0;
    themes.SearchThemeListItems(request);
    const int n = std::min({themes.RowCount(), std::max(maxRows, 0), CMgrConfigModuleSCH::kThemeRowCount});
    MgrLock settings(*m_settings->GetLock());
    for (int i = 0; i < CMgrConfigModuleSCH::kThemeRowCount; ++i) {
        SearchThemeRow row;
        if (i < n) m_manager->FillThemeRow(themes.Row(i), 0, row);
        if (i < n && rows) rows[i] = row;
        EncodeSearchThemeRow(row, m_settings->themeRows[i]);
    }
    m_settings->words[0] = n;
    return n;
}

int CModuleSCH::GetThemeList(uint32_t code, int level, ThemeCateRecord* parent, ThemeCateRecord* rows, int maxRows) {
    if (!m_started.load(std::memory_order_acquire)) return -1;
    MgrLock engines(m_engineLock);
    if (!GetActiveMemory(kSearchKindTheme)) return -1;
    NcSearchThemeCate& themes = m_manager->Themes();
    if (themes.BindThemeJob() < 0) return -1;
    // The level of a code by its size: 1..99 level 1, then two digits a level.
    int codeLevel = 0;
    // For example, 0 gives level 0, 5 gives 1, 1234 gives 2 and 123456 gives 3.
    for (uint64_t c = code; c > 0; c /= 100) ++codeLevel;
    uint32_t listParent = 0;
    int listLevel = 0;
    if (level == 1) {
        listParent = code;
        listLevel = codeLevel + 1;
    } else if (level == 0) {
        listParent = code / 100;
        listLevel = std::max(codeLevel, 1);
    } else if (level == -1) {
        listParent = code / 10000;
        listLevel = codeLevel - 1;
    } else {
        return -1;
    }
    if (parent) {
        *parent = {};
        themes.GetThemeCateRecord(listParent, *parent);
    }
    const int n = themes.ListThemes(listLevel, listParent);
    if (n < 0) return -1;
    // The answer is the rows copied, capped by maxRows, not the number listed.
    const int copied = std::min(n, std::max(maxRows, 0));
    for (int i = 0; i < copied && rows; ++i) rows[i] = themes.ListRow(i);
    return copied;
}

int CModuleSCH::SearchThemeItems(const ThemeCateRecord& row) {
    if (!m_started.load(std::memory_order_acquire)) return -1;
    MgrLock engines(m_engineLock);
    if (!GetActiveMemory(kSearchKindTheme)) return -1;
    NcSearchThemeCate& themes = m_manager->Themes();
    if (themes.BindThemeJob() < 0) return -1;
    // Searches with an empty request and the given theme row, and answers how many items were
    // found.
    themes.SearchThemeByTest(SearchRequest{}, row);
    return themes.RowCount();
}

// Reads the rows left by the last theme search; an index outside them answers -1.
int CModuleSCH::GetThemeItemInfo(int index, SearchThemeRow* row) {
    if (!m_started.load(std::memory_order_acquire)) return -1;
    MgrLock engines(m_engineLock);
    NcSearchThemeCate& themes = m_manager->Themes();
    if (index < 0 || index >= themes.RowCount()) return -1;
    if (row) m_manager->FillThemeRow(themes.Row(index), static_cast<uint32_t>(index), *row);
    return 1;
}

// Looks the key up in the theme records, whatever the current rows hold. The name is cut to
// kThemeNameBytes - 1 bytes and the row is filled as row number 0.
int CModuleSCH::FindThemeItemInfo(uint32_t key, SearchThemeRow* row) {
    if (!m_started.load(std::memory_order_acquire)) return 0;
    MgrLock engines(m_engineLock);
    NcSearchThemeCate& themes = m_manager->Themes();
    const int64_t r = themes.FindRecordByKey(key);
    ThemeHitRow hit;
    if (r < 0 || !themes.ReadThemeRecord(static_cast<uint32_t>(r), hit.record, &hit.name)) return 0;
    hit.name = std::string(CutCp949(hit.name, kThemeNameBytes - 1));
    hit.recordNumber = static_cast<uint32_t>(r);
    if (row) m_manager->FillThemeRow(hit, 0, *row);
    return 1;
}

int CModuleSCH::GetThemeRecordOfKey(uint32_t key) {
    if (!m_started.load(std::memory_order_acquire)) return -1;
    MgrLock engines(m_engineLock);
    NcSearchThemeCate& themes = m_manager->Themes();
    // The rows of the last theme search are tried first, then the record look-up. A record number
    // beyond the int range answers -1.
    for (int i = 0; i < themes.RowCount(); ++i)
        if (themes.Row(i).record.Key() == key) return static_cast<int>(themes.Row(i).recordNumber);
    const int64_t r = themes.FindRecordByKey(key);
    return r < 0 || r > INT32_MAX ? -1 : static_cast<int>(r);
}

int CModuleSCH::GetThemeItemFlags(uint32_t key, ThemeItemFlags* out) {
    if (out) *out = {};
    if (!m_started.load(std::memory_order_acquire)) return -1;
    MgrLock engines(m_engineLock);
    NcSearchThemeCate& themes = m_manager->Themes();
    ThemeRecord record;
    bool found = false;
    for (int i = 0; i < themes.RowCount() && !found; ++i) {
        if (themes.Row(i).record.Key() != key) continue;
        record = themes.Row(i).record;
        found = true;
    }
    if (!found) {
        const int64_t r = themes.FindRecordByKey(key);
        if (r < 0 || !themes.ReadThemeRecord(static_cast<uint32_t>(r), record)) return -1;
    }
    if (out) *out = {record.Key(), record.Mask(), record.Mask2()};
    // 1 when the record's mask is set, 0 when it is zero, -1 when the module is not started or the
    // key is unknown; out is reset first in every case.
    return record.Mask() != 0 ? 1 : 0;
}

int CModuleSCH::SearchThemeAround(int32_t x, int32_t y, int32_t radius, int32_t kind, int maxRows,
                                  ThemeAroundRow* rows) {
    // Needs the theme flag from the start parameters and a radius of zero or more; the signed
    // coordinates are passed on as unsigned.
    if (!m_started.load(std::memory_order_acquire) || !m_params.themeFlag || radius < 0) return 0;
    MgrLock engines(m_engineLock);
    NcThemeTiles& tiles = m_manager->Themes().Tiles();
    if (tiles.TileCount() == 0) return 0;
    tiles.SearchThemeTiles(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(radius),
                           static_cast<uint32_t>(kind));
    // The answer is the hits copied, capped by maxRows.
    const int n = std::min(tiles.RowCount(), std::max(maxRows, 0));
    for (int i = 0; i < n && rows; ++i) {
        const ThemeTileHit& hit = tiles.Row(i);
        rows[i] = {static_cast<int32_t>(hit.themeKey), static_cast<int32_t>(hit.value), hit.kindFlags};
    }
    return n;
}

int CModuleSCH::GetHighwayList(ICHighway* rows, int maxRows) {
    if (!m_started.load(std::memory_order_acquire)) return 0;
    MgrLock engines(m_engineLock);
    const NcSearchICJC& ic = m_manager->Interchanges();
    // The answer is the highways copied, capped by maxRows, or 0 before the engines are up.
    const int n = std::min(ic.HighwayCount(), std::max(maxRows, 0));
    for (int i = 0; i < n && rows; ++i) rows[i] = ic.Highway(i);
    return n;
}

int CModuleSCH::GetHighwayICList(ICListRow* rows, int* outCount, int* outHighway, uint32_t x, uint32_t y, int side,
                                 int highway) {
    if (outCount) *outCount = 0;
    if (!m_started.load(std::memory_order_acquire) || !rows) return -1;
    MgrLock engines(m_engineLock);
    // The engine's answer is passed on; without rows or before start it is -1 and outCount stays
    // 0.
    return m_manager->Interchanges().ListHighwayICs(rows, outCount, outHighway, x, y, side, highway);
}

int CModuleSCH::SearchICByName(ICRow* rows, int* outCount, uint32_t x, uint32_t y, int side,
                               std::u16string_view keyword, int order) {
    if (outCount) *outCount = 0;
    if (!m_started.load(std::memory_order_acquire) || !rows) return 0;
    MgrLock engines(m_engineLock);
    int n = 0;
    // The engine's own answer is dropped; the count it gives is returned and stored.
    m_manager->Interchanges().SearchICByKeyword(rows, &n, x, y, side, keyword, order);
    if (outCount) *outCount = n;
    return n;
}

int CModuleSCH::GetNearestICLinks(uint32_t x, uint32_t y, int side, uint32_t* links) {
    // Without an output array, or before start, it answers 0.
    if (!m_started.load(std::memory_order_acquire) || !links) return 0;
    MgrLock engines(m_engineLock);
    return m_manager->Interchanges().GetNearestICLinks(links, x, y, side);
}
