/*
 * GuideDriveSession opens the map, the wave banks and the guidance module for a data root, and Run
 * drives a simulated car along a DemoDrive under a fake clock, recording each voice announcement
 * it makes. The calls go Open, then Run any number of times, then Close, which the destructor also
 * calls. Run places the route in the planner's first slot, has the module gather and start
 * guidance, and then each tick steps the simulator, publishes its match record and a GPS fix, lets
 * the module update and collects any pending voice. Close shuts the map and the module only if
 * this session opened them.
 */
#include "tools/writers/guide_drive_run.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "guidance/module_svc.h"
#include "mapdb/mgr_map.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "positioning/route_simulator.h"
#include "settings/global_data.h"
#include "settings/module_gps.h"
#include "settings/module_rp.h"
#include "settings/module_svc.h"
#include "settings/route_point_set.h"

namespace writers {
namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// How long the guidance thread may take to end when the session closes.
constexpr uint32_t kStopWaitMs = 10000;

// The guidance thread's own work; the bound only ends a hang.
template <class Pred>
bool WaitFor(Pred done) {
    // Polls once a millisecond for at most 20000 tries, about twenty seconds.
    for (int i = 0; i < 20000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The route as the route thread leaves it in the planner's first slot.
bool PutInPlanner(const DemoDrive& drive) {
    MgrConfigModuleRP* planner = MgrConfigModuleRP::Instance();
    // Fails on a missing planner or an empty route, before anything is changed.
    if (!planner || drive.links.empty()) return false;
    RouteRequest request;
    request.uRouteMode = 1;
    request.points.start = drive.start;
    request.points.goal = drive.goal;
    request.points.viaCount = static_cast<int32_t>(drive.viaLinks.size());
    std::vector<int32_t> traffic;
    // The value list holds each link id with only its low 27 bits kept.
    for (int32_t id : drive.links) traffic.push_back(id & 0x7FFFFFF);
    RouteResultInput in;
    in.values = traffic.data();
    in.linkCount = static_cast<int32_t>(drive.links.size());
    in.mode = 1;
    in.links = drive.links.data();
    in.inlineCount = static_cast<int32_t>(drive.viaLinks.size());
    // At most kRouteRequestMaxVia via points are copied; a via index beyond the route's links
    // fails the whole placement.
    for (size_t k = 0; k < drive.viaLinks.size() && k < static_cast<size_t>(kRouteRequestMaxVia); ++k) {
        const size_t link = static_cast<size_t>(drive.viaLinks[k]);
        if (link >= drive.links.size()) return false;
        // The via point is the second shape point of the via link.
        request.points.via[k] = DemoDrivenShape(drive.links[link])[1];
        in.inlineValues[k] = drive.viaLinks[k];
    }
    planner->FreeAllResults();
    MgrLock hold(*planner->GetLock());
    planner->RouteRequest() = EncodeRouteRequest(request);
    // The planner reports success with 1; any other value fails.
    return planner->AddRouteResult(in, 0) == 1;
}

}  // namespace

GuideDriveSession::~GuideDriveSession() { Close(); }

bool GuideDriveSession::Open(const std::string& root, std::string* error) {
    // Closing first lets Open be called again on a used session.
    Close();
    CMgrMap* map = CMgrMap::Instance();
    // A map already open is used as it is and is not closed by this session.
    if (!map->IsOpen()) {
        if (map->Open(root) != 1) return Fail(error, "the map does not open: " + map->LastOpenFailure());
        m_openedMap = true;
    }
    CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    const std::u16string config = platform::Utf8ToUtf16(root);
    // The folder array is cleared before copying, so no tail of a longer earlier path remains.
    std::fill(std::begin(global.m_configFolder), std::end(global.m_configFolder), u'\0');
    std::copy(config.begin(), config.end(), global.m_configFolder);
    m_banks.OpenWaveBanks(platform::ResolveUnder(root, "MAP"));
    global.m_extendWave = m_banks.ExtendedOpen() ? 1 : 0;
    global.m_waveBaseCompat = m_banks.BaseCompatibility() ? 1 : 0;
    CModuleSVC* module = CModuleSVC::Instance();
    if (!module->IsInitialised()) {
        if (module->Start(u"MAP") != 1) return Fail(error, "the guidance module does not start");
        m_startedModule = true;
        // Init state 0 means still starting; only 1 counts as ready.
        if (!WaitFor([module] { return module->GetInitState() != 0; }) || module->GetInitState() != 1)
            return Fail(error, "the guidance module did not become ready");
    }
    m_open = true;
    return true;
}

void GuideDriveSession::Close() {
    // Only what this session started is stopped, so a module or map found running stays up.
    if (m_startedModule) CModuleSVC::Instance()->Stop(kStopWaitMs);
    if (m_openedMap) CMgrMap::Instance()->Close();
    m_startedModule = m_openedMap = false;
    if (!m_open) return;
    m_open = false;
    m_banks.Close();
}

bool GuideDriveSession::Run(const GuideDriveOptions& o, std::vector<GuideDriveAnnouncement>* out, std::string* error) {
    if (!m_open) return Fail(error, "no data root open");
    CModuleSVC* module = CModuleSVC::Instance();
    CMgrConfigModuleSVC* data = CMgrConfigModuleSVC::Instance();
    CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
    // Earlier guidance and any pending voice are cleared, so this drive's announcements start
    // clean.
    module->StopGuidance();
    module->ResetGuideData();
    data->ClearPendingVoice();
    if (!PutInPlanner(o.drive)) return Fail(error, "the route cannot be put in the route slot");
    if (module->DoSimpleGathering() != 1) return Fail(error, "the gathering was refused");
    if (!WaitFor([module] { return module->IsGatheringIdle() == 1; }) || module->GetGatheredSlotCount() < 1)
        return Fail(error, "the route's guidance points were not gathered");
    if (module->SetGuideRouteSlot(0) != 1 || module->StartGuidance() != 1)
        return Fail(error, "the route cannot be guided");
    if (o.routeOut) module->GetActiveRoute(o.routeOut);

    // The fake clock starts at 1000000 ms and, while useClock lives, is what
    // platform::GetTickCount reads, so the drive runs at simulated rather than real time.
    platform::FakeClock clock(1000000);
    platform::ScopedClock useClock(clock);
    CMneSimulator sim;
    sim.Bind(CMgrMap::Instance(), data);
    if (!sim.LoadRoute()) {
        // Guidance has already started, so it is stopped before failing.
        module->StopGuidance();
        return Fail(error, "the route has no readable shape");
    }
    sim.SetSpeed(o.speedKmh);
    sim.GoToStart();
    sim.SetStepTick(platform::GetTickCount());

    uint32_t busyUntilMs = 0;
    bool arrived = false;
    uint32_t quietAfterEndMs = 0;
    for (uint32_t t = 0; t <= o.maxDriveMs; t += o.tickMs) {
        // The first pass reports the start position without moving.
        if (t > 0) {
            clock.Advance(o.tickMs);
            if (!sim.AtEnd()) sim.Step();
            sim.SetStepTick(platform::GetTickCount());
        }
        tagMAPMATCHINFO record;
        // The drive ends when the simulator has no record.
        if (!sim.GetRecord(&record)) break;
        gps->SetMatchInfo(record);
        GpsFixRecord fix;
        fix.status = 'A';
        // Once the simulator stands at the end, the fix reports speed 0.
        fix.speedKmh = static_cast<uint8_t>(std::clamp(sim.AtEnd() ? 0 : o.speedKmh, 0, 255));
        gps->PublishFix(fix);
        // The module is told the voice is idle only after the last announcement's audio time has
        // passed.
        const bool idle = t >= busyUntilMs;
        const auto stepStart = std::chrono::steady_clock::now();
        module->UpdatePosition(idle ? 1 : 0, 1);
        if (o.stepMicros)
            o.stepMicros->push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - stepStart).count());

        SvcPendingVoice v;
        if (data->GetPendingVoice(&v) == 1 && v.count > 0) {
            data->ClearPendingVoice();
            GuideDriveAnnouncement a;
            const SvcVoiceAnnouncement said = module->GetLastAnnouncement();
            a.timeMs = t;
            a.travelM = sim.TravelledM();
            a.kind = said.kind;
            a.stage = said.stage;
            a.code = said.code;
            a.distanceM = said.distanceM;
            a.pointIndex = said.pointIndex;
            uint64_t bytes = 0;
            for (int i = 0; i < v.count; ++i) {
                a.clips.push_back(static_cast<uint32_t>(v.clips[i]));
                bytes += m_banks.GetDecodedSize(static_cast<uint32_t>(v.clips[i]));
            }
            // Decoded bytes are counted at 44100 per second: 88200 bytes give 2000 ms.
            a.audioMs = static_cast<uint32_t>(bytes * 1000 / 44100);
            const tagSVCCAMERASTATE camera = data->GetCameraState();
            a.sectionActive = camera.section.active;
            a.sectionLengthM = camera.section.lengthM;
            a.sectionDrivenM = camera.section.drivenM;
            a.sectionAllowedS = camera.section.allowedS;
            // At least 1 ms of busy time, so even an empty clip marks one tick as busy.
            busyUntilMs = t + std::max<uint32_t>(a.audioMs, 1);
            if (out) out->push_back(std::move(a));
        }
        const tagSVCGUIDESTATE state = data->GetGuideState();
        // Arrival is noted once; the optional prompts are queued only on that first tick.
        if (!arrived && state.matchState == kSvcMatchArrived) {
            arrived = true;
            if (o.arrivalPrompts) {
                module->PushVoiceId(501);
                module->PushVoiceId(472);
            }
        }
        // The drive ends once the car stands at the goal and nothing is left
        // to say.
        if ((arrived || sim.AtEnd()) && t >= busyUntilMs && data->HasPendingVoice() == 0) {
            quietAfterEndMs += o.tickMs;
            // The quiet time must exceed 3000 ms: with 100 ms ticks the loop stops on the 31st
            // quiet tick.
            if (quietAfterEndMs > 3000) break;
        } else {
            quietAfterEndMs = 0;
        }
    }
    // Guidance is stopped and cleared whether the loop ended by quiet, by a missing record or by
    // maxDriveMs.
    module->StopGuidance();
    module->ResetGuideData();
    return true;
}

}  // namespace writers
