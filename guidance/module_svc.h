#pragma once
// The guidance service module the shell starts after route planning, the
// route screens call to take a planned route into guidance, and the drive
// screens call on every 150 ms update so that guidance reacts to the
// matched position. Its worker thread "MODULESVC" initialises the services
// (message 3) and gathers the guidance points of a route slot (message 4);
// everything else runs on the caller's thread (the main thread).
//
// Guidance state word (in the guidance settings object, which the screens
// poll): 0 no thread, 1 thread up, 2 ready, 3 guiding, 4 suspended (the
// simulated guidance runs), 5 thread stopping, 6 thread ended or its start
// failed.
//
// Names the callers use for the same operation:
//   Start (map folder)          the start-up's "initialise"
//   IsReady                     the start-up's ready poll
//   SuspendGuidance             simulated guidance start (3 -> 4)
//   ResumeGuidance              simulated guidance stop (4 -> 3)
//   UpdatePosition (voice, fix) UpdateGuidance (voice) with the caller's
//                               word on whether the tick took a new fix (a
//                               simulated position counts as well)
//   UpdatePositionSimple(voice) the same step in the replay mode, on the
//                               GPS settings' new-data flag
//   UpdateGuidanceStatus        UpdateGuidance without the voice
//   SaveProgress/RestoreProgress the 728-byte progress block = the trip record
//   ResetProgressTimer          stamps the reference tick of GetGuideElapsed
//   ResetGuideData              ClearGuideRoute, ClearRouteSlots and the
//                               guidance status cleared
//   RestoreGuideRoute           the start-up's restore of the saved route
//
// The periodic step follows the position on every tick (observer, route
// guidance, the published guidance state); what belongs to a new position
// runs once per fix: the cameras, the slogan, user place and user theme
// checks, the trip update and the voice decision. The receiver gives a fix
// a second and the shell ticks every 150 ms, so the trip would otherwise
// take one speed six or seven times.
//
// Locks: m_dataLock guards the gathered slots, the active route and the
// services that read them (observer, route guidance, the small services,
// the last guidance state); the gathering thread builds a slot aside and
// takes the lock only to store it. The state word, the gathering-finished
// flag and the flags below are atomics. Screens read the published state
// from the guidance settings object (one copy per tick under its lock).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/critical_section.h"
#include "foundation/singleton.h"
#include "foundation/thread_annotations.h"
#include "foundation/work_thread.h"
#include "guidance/collect_data.h"
#include "guidance/observe_pos.h"
#include "guidance/route_guide.h"
#include "guidance/section_speed.h"
#include "guidance/toll_price.h"
#include "guidance/trip_info.h"
#include "guidance/user_camera.h"
#include "guidance/user_points.h"
#include "guidance/voice_service.h"
#include "settings/guide_dat.h"
#include "settings/guide_state.h"

class CMgrConfigModuleSVC;
class CMgrConfigModuleGPS;
class CMgrMap;

inline constexpr char16_t kModuleSVCThreadName[] = u"MODULESVC";

enum SvcThreadMessage : uint32_t {
    kSvcMsgQuit = 0,
    kSvcMsgInit = 3,
    kSvcMsgGather = 4,
};

enum SvcModuleState : int32_t {
    kSvcStateNoThread = 0,
    kSvcStateThreadUp = 1,
    kSvcStateReady = 2,
    kSvcStateGuiding = 3,
    kSvcStateSuspended = 4,
    kSvcStateStopping = 5,
    kSvcStateEnded = 6,
};

// The route point record guidance keeps per route point (ten 32-bit
// little-endian values; saved with the route): link index, link id, x, y,
// the distance along the link to the point, five zeros.
GuideRoutePoint EncodeSvcRoutePoint(const tagSVCROUTEPOINTIN& point, int32_t linkId);
tagSVCROUTEPOINTIN DecodeSvcRoutePoint(const GuideRoutePoint& record);

// An alternative route worth offering: where it leaves the active route
// (the index on the active route and the alternative's first own link) and
// the lengths of the replaced piece (L1) and of the detour (L2); where it
// leaves as a distance driven from the active route's start.
struct SvcAlternative {
    int32_t partIndex = 0;
    int32_t partLinkId = 0;
    int32_t branchTravelM = 0;
    int32_t l1M = 0;
    int32_t l2M = 0;
};
// The alternative route rules on the active route, the alternative planned
// from the car and the last guidance state: 1 (filled) when it is offered,
// -1 when a rule drops it.
int EvaluateAlternativeRoute(const tagSVCROUTEDATA& active, const tagSVCROUTEDATA& alternative,
                             const tagSVCGUIDESTATE& last, SvcAlternative* out);

// What the route screens show of a gathered route: its length and time,
// the toll by vehicle class and up to three main roads.
struct SvcRouteSummary {
    int32_t totalLengthM = 0;
    int32_t totalTimeS = 0;
    int32_t tollTotals[kTollVehicleClasses] = {};
    std::u16string mainRoads[3];
};
SvcRouteSummary SummarizeRoute(const tagSVCROUTEDATA& route);

class CModuleSVC;

class CModuleSVCThread : public CMgrWorkThread {
public:
    CModuleSVCThread(CModuleSVC* module, CMgrConfigModuleSVC* data) : m_module(module), m_data(data) {}
    ~CModuleSVCThread() override;

    const char16_t* GetThreadName() const override { return kModuleSVCThreadName; }
    const MgrQueueInfo* GetQueueInfo() const override { return &kMgrModuleQueueInfo; }
    int InitInstance() override;
    void Run() override;
    int ExitInstance() override;
    // State 5, message 0, then a bounded wait; the thread ends on its own
    // (it is never killed).
    int StopThread(uint32_t timeoutMs) override;

private:
    CModuleSVC* m_module;
    CMgrConfigModuleSVC* m_data;
};

class CModuleSVC : public MgrSingletonT<CModuleSVC> {
public:
    // The start waits this long for the thread to come up.
    static constexpr uint32_t kStartWaitMs = 10000;
    static constexpr uint32_t kPostTimeoutMs = 1000;
    // A gathering not finished after this long no longer blocks the next.
    static constexpr uint32_t kGatherBoundMs = 60000;
    static constexpr uint32_t kRerouteCheckMs = 60000;
    // Alternative route rules.
    static constexpr int32_t kAltPartAheadM = 2999;
    static constexpr int32_t kAltMinDrivenM = 500;
    static constexpr int32_t kAltMinRemainM = 1999;

    CModuleSVC();
    ~CModuleSVC() override;

    // --- start and stop (shell)
    // 1 when the thread runs and message 3 was posted; 0 when already
    // initialised, a settings object is missing, or the thread does not
    // come up in time.
    int Start(const std::u16string& mapFolder);
    // Initialised and state 2.
    int IsReady() const;
    // 0 while starting, 1 ready, -2 when the start failed (the thread
    // ended, or never came up).
    int GetInitState() const;
    // Ends the thread (bounded) and frees the services; 1 when it ended.
    int Stop(uint32_t timeoutMs);

    // --- gathering (route progress screen, re-route)
    int DoSimpleGathering();
    int IsGatheringIdle() const { return m_gatherFinished.load(std::memory_order_acquire); }

    // --- guidance control
    int SetGuideRouteSlot(int slot);
    int StartGuidance();
    int StopGuidance();
    int SuspendGuidance();
    int ResumeGuidance();
    void ClearGuideRoute();
    void ClearRouteSlots();
    void ResetGuideData();
    void ResetRouteTracking();
    int AttachGuideRoute();
    void RequestGuideRepeat() { m_repeatRequest.store(1, std::memory_order_release); }
    void ResetTripInfo(int keepText);
    int IsOnRouteLink();
    int CheckAlternativeRoute();
    int CheckAlternativePassed();
    int StampRerouteCheck(int force);
    uint32_t GetGuideElapsed() const;
    void SetPendingNotice(int32_t value);
    void PushVoiceId(int32_t id);
    // Accepts the saved route loaded into the guidance settings: gathers
    // its links with the route points from the records (on the calling
    // thread) and makes it the active route; the settings' route, which the
    // file filled with its link ids only, gets the gathered path, sections
    // and guidance points. 1 accepted, 0 refused.
    int RestoreGuideRoute(int pointCount, const GuideRoutePoint* points, int32_t routeKind, int32_t routeWord);

    // --- trip record and progress
    TripRecord GetTripRecord() const;
    void SetTripRecord(const TripRecord& record);
    // The trip panel's figures: plannedS is the guided route's planned time
    // of the stretch driven (the guidance state's travelled time), carType
    // the UI setting that picks the toll class.
    TripPanelFigures GetTripPanelFigures(int32_t plannedS, int32_t carType) const;
    TripRecord SaveProgress() const { return GetTripRecord(); }
    void RestoreProgress(const TripRecord& record) { SetTripRecord(record); }
    void ResetProgressTimer();

    // --- periodic guidance (drive screens, main thread)
    // 1 after a guidance step on a new position, -1 otherwise (no new fix,
    // no fix yet, or the step failed) and without the GPS settings, -2
    // without the guidance settings. UpdatePosition takes newFix (1: the
    // tick picked up a new fix) or the GPS settings' new-data flag (a
    // simulated position); the others take the flag alone.
    int UpdatePosition(int voiceAllowed, int newFix);
    int UpdatePositionSimple(int voiceAllowed);
    int UpdateGuidance(int withVoice);
    int UpdateGuidanceStatus();

    // --- what the thread runs
    int InitServices(const std::u16string& mapFolder);
    int SimpleGathering(int slot);
    int Release();

    // Makes already gathered tables the active route (tools, benchmarks);
    // 1, or 0 when the tables cannot be guided.
    int AdoptRouteData(tagSVCROUTEDATA data);
    // The route under guidance and the slots (tests, tools).
    int GetActiveRoute(tagSVCROUTEDATA* out) const;
    // The gathered tables of route slot n (0..3); 0 when it holds none.
    int GetSlotRoute(int slot, tagSVCROUTEDATA* out) const;
    int GetGatheredSlotCount() const;
    // 1 when SetGuideRouteSlot would take the slot: gathered, with a route
    // the position observer can follow.
    int IsSlotGuidable(int slot) const;
    // What the voice service said last (tools, tests).
    SvcVoiceAnnouncement GetLastAnnouncement() const;
    // The summary of gathered slot n, or of the route under guidance; 1, or
    // 0 when there is none.
    int GetSlotSummary(int slot, SvcRouteSummary* out) const;
    int GetActiveSummary(SvcRouteSummary* out) const;
    int IsInitialised() const { return m_initialised.load(std::memory_order_acquire); }
    // The services' stores and readers (tests): null keeps the default.
    void SetUserPointSources(SvcPointSource theme, SvcPointSource poi);
    void SetAreaCodeLookup(std::function<int(const MapPoint&, int32_t*)> lookup);

private:
    struct Slot {
        int gathered = 0;
        tagSVCROUTEDATA data;
    };
    int FindGatheringSlot() const;
    // Gathers a route into out and, with tables, also into the form the
    // guidance settings keep it (both from the one gathering).
    int GatherInto(const std::vector<int32_t>& links, const std::vector<int32_t>& traffic,
                   const std::vector<tagSVCROUTEPOINTIN>& points, tagSVCROUTEDATA* out, GuideRoute* tables = nullptr);
    int GuidanceStep(int withVoice, int voiceDecision, int newFix);
    int TakeNewMatchData();
    void RunSmallServices(const tagMAPMATCHINFO& match, const GpsFixRecord& fix, int guiding, tagSVCGUIDESTATE& state)
        NAVI_REQUIRES(m_dataLock);

    CMgrConfigModuleSVC* m_data = nullptr;
    CMgrConfigModuleGPS* m_gps = nullptr;
    CMgrMap* m_map = nullptr;
    MgrWorkerPtr<CModuleSVCThread> m_thread;

    std::atomic<int> m_gatherFinished{1};
    std::atomic<uint32_t> m_gatherStartMs{0};
    std::atomic<uint32_t> m_gatherTickMs{0};
    std::atomic<int> m_initialised{0};
    std::atomic<int> m_repeatRequest{0};
    std::atomic<int> m_startFailed{0};
    std::atomic<uint32_t> m_guideStartMs{0};
    std::atomic<uint32_t> m_restoreTickMs{0};
    std::atomic<uint32_t> m_rerouteCheckMs{0};

    // Services in the order they are built (destroyed in reverse).
    CMneCollectData m_collect;        // the gathering thread only (and the restore, while it is idle)
    CMgrCriticalSection m_gatherLock; // one gathering at a time
    mutable CMgrCriticalSection m_dataLock;
    CMneObserveCurrentPos m_observer NAVI_GUARDED_BY(m_dataLock);
    CMneRouteGuideService m_guide NAVI_GUARDED_BY(m_dataLock);
    CMgrVoiceService m_voice NAVI_GUARDED_BY(m_dataLock);
    CMgrTripService m_trip;           // its own lock
    CMgrLocalSloganService m_slogan NAVI_GUARDED_BY(m_dataLock);
    CMgrUserPoiService m_userPoi NAVI_GUARDED_BY(m_dataLock);
    CMgrUserThemeService m_userTheme NAVI_GUARDED_BY(m_dataLock);
    CMneCalTollPrice m_toll;
    CMgrAndoService m_ando NAVI_GUARDED_BY(m_dataLock);
    tagSVCCAMERASTATE m_sectionCamera NAVI_GUARDED_BY(m_dataLock);
    int m_overSpeed NAVI_GUARDED_BY(m_dataLock) = 0;
    CMgrUserCameraService m_userCamera NAVI_GUARDED_BY(m_dataLock);

    Slot m_slots[4] NAVI_GUARDED_BY(m_dataLock);
    int m_gatheredCount NAVI_GUARDED_BY(m_dataLock) = 0;
    tagSVCROUTEDATA m_active NAVI_GUARDED_BY(m_dataLock);
    int m_activePresent NAVI_GUARDED_BY(m_dataLock) = 0;
    tagSVCGUIDESTATE m_lastState NAVI_GUARDED_BY(m_dataLock);
    int32_t m_lastMatchedLink NAVI_GUARDED_BY(m_dataLock) = 0;
    // The alternative route offered (slot 0 after a re-route).
    int m_altAvailable NAVI_GUARDED_BY(m_dataLock) = 0;
    int32_t m_altLinkId NAVI_GUARDED_BY(m_dataLock) = 0;
    SvcPointSource m_themeSource NAVI_GUARDED_BY(m_dataLock);
    SvcPointSource m_poiSource NAVI_GUARDED_BY(m_dataLock);
    std::function<int(const MapPoint&, int32_t*)> m_areaCode NAVI_GUARDED_BY(m_dataLock);
};
