/*
 * Implements the re-route logic shared by the driving screens on top of DriveRouteLinks.
 * CheckReroute looks each tick at off-route timing, the traffic and alternative-route conditions
 * and arrival, and records a decision. RunRerouteCheck turns an off-route or traffic decision into
 * a prepared route request and update state 4. BeginReroute then starts the planner, and
 * FollowReroute steps it through StepReroute until TakeRouteResult swaps the guided route or the
 * run ends. Background alternative searches move separately through the links' re-route states
 * (background, stopped, gathering, offered), which PollRouteSearch advances. Activation marks the
 * drive service active and the selected route -1; deactivation abandons a running re-route and
 * sets it to 0.
 */
#include "screens/drive/drive_base.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "search/module_sch.h"
#include "settings/global_data.h"
#include "shell/drive_service.h"
#include "shell/run_record.h"

namespace {

// Stays null until SetDriveRouteLinks is called; GetDriveRouteLinks then falls back to the
// program's links, so passing null restores the default.
DriveRouteLinks* g_links = nullptr;

// Planner rejections that end the alternative search at once.
bool Rejected(int result) { return result == 0 || result == -100 || result == -300 || result == -400; }

}  // namespace

void SetDriveRouteLinks(DriveRouteLinks* links) { g_links = links; }
DriveRouteLinks& GetDriveRouteLinks() { return g_links ? *g_links : ProgramDriveRouteLinks(); }

// ---- BaseChapterDrive ------------------------------------------------------------

BaseChapterDrive::BaseChapterDrive(int32_t chapterId) : BaseChapterMU(chapterId) {
    // The request's points start from a fresh RoutePointSet.
    m_routeRequest.points = RoutePointSet();
}

void BaseChapterDrive::ActiveChapter() {
    BaseChapterMU::ActiveChapter();
    CMgrDriveService::Instance().SetActive(1);
    if (CModuleSCH* sch = CModuleSCH::Instance()) sch->ReleaseSearchMemory();
    // The map of a drive screen shows the route under guidance, split at
    // the car; the other screens' maps show the planned routes.
    CMgrConfigGlobalData::Instance().m_selectedRoute.store(-1, std::memory_order_release);
}

// A screen left while its re-route runs stops the planner: no screen would
// follow the route it finds.
void BaseChapterDrive::DeActiveChapter() {
    AbandonReroute();
    CMgrConfigGlobalData::Instance().m_selectedRoute.store(0, std::memory_order_release);
    BaseChapterMU::DeActiveChapter();
}

void BaseChapterDrive::ClearRouteState() {
    Links().BFreeAllRouteResults();
    Links().ClearRouteSlots();
}

void BaseChapterDrive::CopyRouteOptions() { Links().CopyRouteOptions(&m_routeRequest); }

int32_t BaseChapterDrive::PointKind(const DriveCoursePoint& point) {
    // Position types 1 and 2 give kinds 5 and 6, which FillRoutePoints uses to fill the link
    // lists. Otherwise region check 0, 1, 2, 3 maps to 1, 0, 3, 4 (e.g. 2 gives 3), and any other
    // value maps to 0.
    if (point.positionType == 1) return 5;
    if (point.positionType == 2) return 6;
    switch (point.regionCheck) {
    case 1: return 0;
    case 3: return 4;
    case 2: return 3;
    case 0: return 1;
    default: return 0;
    }
}

void BaseChapterDrive::FillRoutePoints() {
    DriveRouteLinks& links = Links();
    const DriveCourse course = links.Course();
    RoutePointSet& p = m_routeRequest.points;
    // An invalid start or goal keeps what the request held; both callers then replace the start
    // with the matched position.
    if (course.start.valid) {
        p.start = course.start.position;
        p.startKind = PointKind(course.start);
    }
    // A negative via count becomes 0 and a larger one is capped, e.g. -1 gives 0 and
    // kRouteRequestMaxVia+3 gives kRouteRequestMaxVia.
    const int32_t count = course.viaCount < 0 ? 0 : std::min<int32_t>(course.viaCount, kRouteRequestMaxVia);
    p.viaCount = count;
    for (int i = 0; i < kRouteRequestMaxVia; ++i) {
        // An invalid via inside the count is zeroed but still counted in viaCount.
        if (i < count && course.via[i].valid) {
            p.via[i] = course.via[i].position;
            p.viaKind[i] = PointKind(course.via[i]);
        } else {
            // A slot the course leaves empty holds nothing of an older request.
            p.via[i] = MapPoint{};
            p.viaKind[i] = 0;
        }
    }
    if (course.goal.valid) {
        p.goal = course.goal.position;
    }
    // Both link lists are rebuilt from zero on every call.
    p.linkCount1 = p.linkCount2 = 0;
    std::memset(p.links1, 0, sizeof p.links1);
    std::memset(p.links2, 0, sizeof p.links2);
    for (int i = 0; i < count; ++i) {
        const int32_t kind = p.viaKind[i];
        if (kind != 5 && kind != 6) continue;
        int32_t* list = kind == 5 ? p.links1 : p.links2;
        int32_t& n = kind == 5 ? p.linkCount1 : p.linkCount2;
        // Kind 5 fills links1 with flag 0 and kind 6 fills links2 with flag 1; a negative return
        // counts as 0 links.
        n = std::clamp(links.NearestICLinks(p.via[i], kind == 6 ? 1 : 0, list, kRouteRequestMaxLinks), 0,
                       kRouteRequestMaxLinks);
    }
}

void BaseChapterDrive::SetRouteRequest(const RouteRequest& request) {
    // The order matters: route results and slots are freed and the link sets restored before the
    // request is copied, then the points are refilled from the course and the start is set to the
    // matched car position.
    ClearRouteState();
    Links().RestoreAllLinkSets();
    m_routeRequest = request;
    FillRoutePoints();
    m_routeRequest.points.start = Links().MatchedPosition();
}

int BaseChapterDrive::RequestRoute() {
    DriveRouteLinks& links = Links();
    links.PlayRerouteVoice();
    // The links' traffic word and current route option replace what the request held; only a
    // DoReRoute result of 1 counts as started.
    m_routeRequest.sOption.bTP = links.CourseTrafficWord();
    m_routeRequest.uRouteMode = static_cast<uint32_t>(links.CurrentRouteOption());
    return links.DoReRoute(m_routeRequest, 1) == 1 ? 1 : 0;
}

int BaseChapterDrive::GetRouteSearchState() { return Links().GetRouteStatus(); }
int BaseChapterDrive::DoSimpleGathering() { return Links().DoSimpleGathering(); }

int BaseChapterDrive::FinishRouteSearch() {
    // Returns 0 while gathering runs, so StepReroute keeps waiting; once it is idle the links go
    // back to idle with no pending notice.
    if (Links().IsGatheringIdle() != 1) return 0;
    Links().SetReRouteState(kReRouteIdle);
    Links().SetPendingNotice(0);
    return 1;
}

int BaseChapterDrive::CheckReroute(int32_t trafficAllowed) {
    DriveRouteLinks& links = Links();
    // During a guidance hold nothing is checked, and the decision stays what the caller set.
    if (links.GuidanceHold()) return 1;
    links.StampRerouteCheck(0);
    const int results = links.SumRouteResults();
    const int32_t plannerState = links.PlannerState();
    const uint32_t now = platform::GetTickCount();
    // The timer starts at the first off-route tick. While the state is idle or offered, getting
    // back onto a route link resumes route zero and stops the timer; staying off for
    // kOffRouteHoldMs decides an off-route re-route. The unsigned difference survives a wrap:
    // since 0xFFFFFF00 and now 0x100 gives 512.
    if (links.OffRouteFlag() == 1) {
        if (!m_offRouteTiming) {
            m_offRouteTiming = true;
            m_offRouteSince = now;
        }
        const int32_t state = links.ReRouteState();
        if (state == kReRouteIdle || state == kReRouteOffered) {
            if (links.IsOnRouteLink() == 1) {
                links.ResumeRouteZero();
                m_offRouteTiming = false;
            } else if (now - m_offRouteSince >= kOffRouteHoldMs) {
                m_offRouteTiming = false;
                m_rerouteDecision = kRerouteOffRoute;
                return 0;
            }
        } else if (state == kReRouteBackground) {
            // A background alternative search is stopped once the car leaves the route;
            // PollRouteSearch then frees its result.
            links.SetStopFlag(1);
            links.SetReRouteState(kReRouteStopped);
        } else if (state != kReRouteStopped) {
            DebugTrace(1, "RRP fail\n");
        }
    } else {
        m_offRouteTiming = false;
        const int32_t tpeg = links.TpegAutoReroute();
        const int32_t alternative = links.RouteWithAlternative();
        // Both the traffic and the alternative paths need no held route results, match state 1,
        // guidance state 3 and the planner in one of its two idle states.
        if ((tpeg == 1 || alternative == 1) && results <= 0 && links.MatchState() == 1 &&
            links.GuidanceState() == 3 && (plannerState == kPlannerStateIdleA || plannerState == kPlannerStateIdleB)) {
            const uint32_t lastAlternative = links.LastAlternativeTick();
            const int32_t sinceRoute = links.SinceLastRouteMs();
            const uint32_t guideMs = links.GuideElapsedMs();
            const bool enough = links.RemainingDistanceM() > kEnoughDistanceM && links.RemainingTimeS() > kEnoughTimeS;
            const int32_t reState = links.ReRouteState();
            // 0 minutes: the traffic re-route is off.
            const int32_t minutes = links.TpegAutoRerouteMinutes();
            // E.g. with 5 minutes set, guidance must have run at least 300000 ms; traffic data
            // from before the year 2000 or a zero trafficAllowed blocks it.
            if (enough && minutes > 0 && minutes * 60.0 * 1000.0 <= static_cast<double>(guideMs) &&
                reState == kReRouteIdle && tpeg == 1 && links.TrafficYear() >= 2000 && trafficAllowed != 0) {
                m_rerouteDecision = kRerouteTraffic;
                return 0;
            }
            // A negative time since the last route counts as long enough; searches are spaced by
            // kAlternativeSpacingMs from the last alternative tick.
            if (enough && alternative == 1 && (sinceRoute < 0 || sinceRoute >= static_cast<int32_t>(kAlternativeMinMs)) &&
                guideMs >= kAlternativeMinMs && now - lastAlternative >= kAlternativeSpacingMs && reState == kReRouteIdle) {
                links.BroadcastStatus(6, 4);
                links.StampRerouteCheck(1);
                ClearRouteState();
                FillRoutePoints();
                m_routeRequest.points.start = links.MatchedPosition();
                m_routeRequest.uRouteMode = static_cast<uint32_t>(links.CurrentRouteOption());
                CopyRouteOptions();
                m_routeRequest.sOption.bTP = 1;
                // The buffer is static, so every screen shares it.
                static int32_t ahead[kMaxDetourLinks];
                const int n = links.RouteLinksAhead(kDetourAheadM, ahead, kMaxDetourLinks);
                // With no links ahead, the earlier detour links stay as they are.
                if (n > 0) {
                    links.ClearDetourLinks();
                    links.AddDetourLinks(n, ahead);
                }
                const int result = links.DoReRoute(m_routeRequest, 6);
                // A started search becomes background work, which PollRouteSearch follows.
                if (result == 1) {
                    links.SetReRouteState(kReRouteBackground);
                } else if (Rejected(result)) {
                    links.BroadcastStatus(7, 4);
                }
            }
            // This is checked even when no search started on this tick; a passed alternative drops
            // all route state.
            if (links.CheckAlternativePassed() == 1) {
                ClearRouteState();
                links.SetReRouteState(kReRouteIdle);
                links.SetPendingNotice(0);
                m_rerouteDecision = kRerouteAlternativeDropped;
                return 1;
            }
        }
    }
    // Arrival is checked on every path that gets here, on route or off; voices 501 and then 472
    // are queued.
    if (links.ArrivalFlag() == 1) {
        links.EndGuidanceAndClearCourse();
        links.ResetTripInfo(1);
        links.ClearRouteAndGuideState();
        links.PushVoiceId(501);
        links.PushVoiceId(472);
        DebugTrace(1, "[DRIVE] arrived: guidance ends\n");
        runrecord::Arrival();
        m_rerouteDecision = kRerouteArrived;
        return 1;
    }
    m_rerouteDecision = kRerouteNothing;
    return 1;
}

void BaseChapterDrive::PollRouteSearch() {
    DriveRouteLinks& links = Links();
    const int32_t state = links.ReRouteState();
    auto idle = [&links] {
        links.SetReRouteState(kReRouteIdle);
        links.SetPendingNotice(0);
    };
    switch (state) {
    // While the planner is busy nothing changes. When done, a background search gathers; a stopped
    // one frees its results and goes idle, as does any other status. Each case broadcasts 7 with
    // value 4.
    case kReRouteBackground:
    case kReRouteStopped: {
        const int status = links.GetRouteStatus();
        if (status == kRouteBusy) return;
        if (status == kRouteDone && state == kReRouteBackground) {
            links.DoSimpleGathering();
            links.SetReRouteState(kReRouteGathering);
        } else {
            if (status == kRouteDone) links.BFreeAllRouteResults();
            idle();
        }
        links.BroadcastStatus(7, 4);
        return;
    }
    case kReRouteGathering:
        if (links.IsGatheringIdle() != 1) return;
        // The offer is made only when both the alternative check and the continuity check are
        // positive; otherwise everything is cleared.
        if (links.CheckAlternativeRoute() > 0 && links.CheckRouteContinuity(0) > 0) {
            links.SetReRouteState(kReRouteOffered);
        } else {
            ClearRouteState();
            idle();
        }
        return;
    case kReRouteOffered: {
        const int32_t passed = links.BranchPassedDistanceM();
        const uint32_t now = platform::GetTickCount();
        // Every kAlternativeMinMs the link is checked: two off-link checks (-1) drop the offer.
        // Back on the link the count resets, and the offer is dropped if it is no longer held.
        if (now - links.AlternativeCheckStamp() >= kAlternativeMinMs) {
            links.SetAlternativeCheckStamp(now);
            if (links.IsOnRouteLink() == -1) {
                if (links.IncrementOffRouteCount() >= 2) {
                    ClearRouteState();
                    idle();
                }
            } else {
                links.ResetOffRouteCount();
                if (links.AlternativeHeld() == 0) idle();
            }
            return;
        }
        // Between checks the offer lapses after the branch distance passed: 1200 m on road class
        // ≤1, 600 on ≤4, 300 on ≤6, otherwise 200, and 600 without a match. E.g. class 3 with 650
        // m passed drops it.
        int32_t limit = 600;
        if (links.MatchState() == 1) {
            const int32_t roadClass = links.MatchRoadClass();
            limit = roadClass <= 1 ? 1200 : roadClass <= 4 ? 600 : roadClass <= 6 ? 300 : 200;
        }
        if (passed >= limit) {
            ClearRouteState();
            idle();
        }
        return;
    }
    default:
        return;
    }
}

int BaseChapterDrive::TakeRouteResult(const RouteRequest& request) {
    DriveRouteLinks& links = Links();
    if (links.GetRouteLinkCount() <= 0) return 0;
    // A negative continuity result also frees the new results.
    if (links.CheckRouteContinuity(0) < 0) {
        ClearRouteState();
        return 0;
    }
    // The new slot is checked before guidance stops: a slot guidance cannot
    // take leaves the old route guided.
    const int32_t progress = links.RouteProgress();
    if (links.IsRouteSlotReady(0) != 1) {
        DebugTrace(1, "[DRIVE] the new route cannot be guided; the old route stays\n");
        return 0;
    }
    links.StopGuidance();
    links.ClearGuideRoute();
    if (links.SetGuideRouteSlot(0) != 1) return 0;
    // After the slot is set, link sets and route state are cleared before guidance starts on it.
    links.SelectAADSlot(0);
    links.ClearAllLinkSets();
    ClearRouteState();
    links.StartGuidance();
    if (links.SaveGuideData() == 1) links.StoreRoutedCourse(request, progress);
    links.ResetRouteMatch();
    runrecord::Reroute("taken");
    return 1;
}

int BaseChapterDrive::StartReroute() {
    // The deadline and the failure trace's elapsed time count from here, even when the request is
    // refused.
    m_rerouteStartTick = platform::GetTickCount();
    runrecord::Reroute("start");
    if (RequestRoute() != 1) {
        m_rerouteStage = 0;
        return 0;
    }
    m_rerouteStage = 1;
    return 1;
}

int BaseChapterDrive::StepReroute() {
    // Returns -1 when nothing runs or the run failed, 0 while waiting and 1 when the route is
    // ready; the deadline is checked first on every step.
    if (m_rerouteStage == 0) return -1;
    if (platform::GetTickCount() - m_rerouteStartTick >= kRerouteDeadlineMs) {
        StopReroute("the route planner gave no route in time");
        return -1;
    }
    if (m_rerouteStage == 1) {
        const int status = GetRouteSearchState();
        if (status == kRouteDone) {
            if (DoSimpleGathering() != 1) {
                EndReroute("the route could not be gathered");
                return -1;
            }
            m_rerouteStage = 2;
        } else if (status == kRouteFailed || status == -1) {
            EndReroute("the route planner found no route");
            return -1;
        } else {
            return 0;
        }
    }
    // Stage 2 waits here until gathering is idle.
    if (FinishRouteSearch() != 1) return 0;
    m_rerouteStage = 0;
    return 1;
}

void BaseChapterDrive::StopReroute(const char* why) {
    // Unlike EndReroute, this also sets the planner's stop flag.
    Links().SetStopFlag(1);
    EndReroute(why);
}

void BaseChapterDrive::EndReroute(const char* why) {
    DebugTrace(0, "[DRIVE] re-route failed after %u ms (%s); the old route stays\n",
               platform::GetTickCount() - m_rerouteStartTick, why);
    runrecord::Reroute("failed");
    m_rerouteStage = 0;
}

void BaseChapterDrive::AbandonReroute() {
    // The broadcast reuses the run's 2 or 3, but OnRerouteEnded is not called.
    if (m_rerouteStage == 0) return;
    StopReroute("the screen was left");
    Links().BroadcastStatus(7, m_rerouteStatusValue);
}

int BaseChapterDrive::RunRerouteCheck(bool simulation) {
    // The state is cleared on every check; while a re-route runs nothing is checked. Simulation
    // skips CheckReroute and returns 1.
    m_updateState = 0;
    if (RerouteRunning()) return 0;
    m_rerouteDecision = kRerouteNothing;
    DriveRouteLinks& links = Links();
    const int checked = simulation ? 1 : CheckReroute(links.GlobalRouteRequest().sOption.bTP);
    if (m_rerouteDecision == kRerouteOffRoute || m_rerouteDecision == kRerouteTraffic) {
        // Course state 7 and a request built from the global one are set up; update state 4 makes
        // the next Update call BeginReroute.
        links.SetCourseState(7);
        SetRouteRequest(links.GlobalRouteRequest());
        m_updateState = 4;
        return 0;
    }
    return checked;
}

void BaseChapterDrive::BeginReroute() {
    m_updateState = 0;
    if (RerouteRunning()) return;
    const bool traffic = m_rerouteDecision == kRerouteTraffic;
    // 3 for traffic and 2 for off-route, used by every status 6 and 7 broadcast of this run.
    m_rerouteStatusValue = traffic ? 3 : 2;
    OnRerouteShown(traffic);
    Links().BroadcastStatus(6, m_rerouteStatusValue);
    // A refused start ends the run at once, with OnRerouteEnded(false) and broadcast 7.
    if (StartReroute() != 1) {
        DebugTrace(1, "[DRIVE] the route planner refused the re-route; the old route stays\n");
        runrecord::Reroute("failed");
        EndRerouteRun(false);
    }
}

void BaseChapterDrive::FollowReroute() {
    if (!RerouteRunning()) return;
    const int step = StepReroute();
    // 0 means still waiting; -1 ends the run as not taken, and its failure is already traced.
    if (step == 0) return;
    bool taken = false;
    if (step == 1) {
        taken = TakeRouteResult(Links().GlobalRouteRequest()) == 1;
        if (!taken) {
            DebugTrace(1, "[DRIVE] the new route was not taken; the old route stays\n");
            runrecord::Reroute("failed");
        }
    }
    EndRerouteRun(taken);
}

void BaseChapterDrive::EndRerouteRun(bool taken) {
    // Only a taken route resets the start fix.
    if (taken) CMgrDriveService::Instance().ResetStartFix();
    OnRerouteEnded(taken);
    Links().BroadcastStatus(7, m_rerouteStatusValue);
}
