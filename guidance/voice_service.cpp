/*
 * Decides, on each guidance update, which single voice announcement to speak next and builds its
 * sentence of voice ids. NextAnnouncement refreshes the settings, rebuilds the cached lists of
 * upcoming guidance, junction and route points from the bound route, and turns the travelled
 * length into the route's absolute metres. It then lets Evaluate fill one candidate per kind,
 * SelectKind pick one, and BuildKind build it. Distances are matched against per-road-group stage
 * tables, so a point is not re-announced at the stage it last spoke at. Queued requests wait in
 * member fields until BuildKind consumes them. RepeatGuide re-speaks the nearest point at stage 0
 * without touching that bookkeeping.
 */
#include "guidance/voice_service.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "guidance/collect_data.h"
#include "guidance/observe_pos.h"
#include "mapdb/small_readers.h"
#include "platform/clock.h"
#include "settings/global_data.h"
#include "settings/ui_setting.h"

namespace {

// Both bounds are inclusive: In(15, 11, 15) is true.
bool In(int v, int first, int last) { return v >= first && v <= last; }

// Stage tables: groups 0 and 1, groups 2 and 3, group 4 (stage 0 has no
// upper bound).
constexpr VoiceStageRow kHighwayStages[7] = {
    {true, 4000, 0, 3500}, {true, 2000, 2100, 1700}, {true, 1000, 1100, 900}, {true, 500, 700, 490},
    {true, 300, 400, 250}, {true, 100, 150, 50},     {false, 50, 50, 10},
};
// Each row reads as enabled, nominal distance, upper bound, lower bound, in metres. The road
// tables disable stage 1 (2 km), and the small-road table narrows stage 5 to 30..50 m.
constexpr VoiceStageRow kRoadStages[7] = {
    {true, 4000, 0, 1500}, {false, 2000, 2100, 1700}, {true, 1000, 1100, 900}, {true, 500, 700, 490},
    {true, 300, 400, 250}, {true, 100, 150, 30},      {true, 30, 30, 10},
};
constexpr VoiceStageRow kSmallRoadStages[7] = {
    {true, 4000, 0, 1500}, {false, 2000, 2100, 1700}, {true, 1000, 1100, 900}, {true, 500, 700, 490},
    {true, 300, 400, 250}, {true, 40, 50, 30},        {true, 30, 30, 10},
};

// The near window of stage 5 by road group and the group after the turn:
// enabled, speed limit, near distance, lower bound.
struct NearEntry {
    bool enabled;
    int32_t limitKmh, nearM, lowerM;
};
// The near window is keyed by this point's group and the group of the road after the turn
// (column). For example, group 2 with column 3 gives a limit of 60 km/h, near distance 70 m and
// lower bound 30 m. Group 4 and above get a disabled entry, so InNearWindow falls back to the
// table.
NearEntry NearWindow(int group, int column) {
    // A road after the turn of group 5 has no column: the entry is disabled
    // and the stage table's window applies.
    if (column < 0 || column > 4) return {false, 0, 0, 0};
    if (group <= 1) return {true, 80, 100, 30};
    // Only group 2 varies its near distance by the road after the turn: columns 0..2 give 80 m,
    // column 3 gives 70 m and column 4 gives 50 m.
    if (group == 2) return {true, 60, column <= 2 ? 80 : column == 3 ? 70 : 50, 30};
    if (group == 3) return {true, 60, 50, 30};
    return {false, 50, 20, 10};
}

// Codes the final call (stage 6) speaks of.
bool FinalCallCode(int c) {
    // GuideStage drops stage 6 for any code outside these sets, so only these points get a final
    // call.
    return In(c, 11, 15) || In(c, 17, 21) || c == 23 || c == 24 || In(c, 30, 33) || c == 35 || c == 36 ||
           c == 120 || c == 121 || In(c, 150, 153);
}
// Evaluate only lets these codes speak when content switch 4 is on for the group and stage.
bool RoadNameCode(int c) { return In(c, 40, 55) || In(c, 60, 74) || In(c, 96, 99); }
// These two codes are treated as rest areas: they get a rest-area name, a distance to the next
// rest area, and the RestAreasOn gate.
bool RestCode(int c) { return c == 93 || c == 155; }

// The code as spoken at a stage.
int SpokenCode(int c, int stage) {
    // At the final call, many turn codes fold onto four spoken codes (13, 19, 32, 33); at stage 5
    // only 123..130 fold. Every other code at every other stage passes through unchanged.
    if (stage == 6) {
        if (In(c, 11, 15) || c == 35 || c == 150 || c == 152) return 13;
        if (In(c, 17, 21) || c == 23 || c == 24 || c == 36 || c == 151 || c == 153) return 19;
        if (c == 30 || c == 32 || c == 120) return 32;
        if (c == 31 || c == 33 || c == 121) return 33;
    }
    if (stage == 5) {
        if (In(c, 123, 126)) return 32;
        if (In(c, 127, 130)) return 33;
    }
    return c;
}

// The cumulative length at a link index, held inside the table.
int32_t CumAt(const tagSVCROUTEDATA& d, int64_t link) {
    // An empty table yields 0 for any link, so absM and distance calls then all sit at 0.
    if (d.cumLengthM.empty()) return 0;
    // The index is clamped to the table. With 10 entries, link -3 reads entry 0 and link 40 reads
    // entry 9.
    return d.cumLengthM[static_cast<size_t>(std::clamp<int64_t>(link, 0, static_cast<int64_t>(d.cumLengthM.size()) - 1))];
}

// Appends id by id, so the target's own Append decides what happens when it is full.
void AppendAll(const tagSVCSENTENCE& from, tagSVCSENTENCE* out) {
    for (int i = 0; i < from.count; ++i) out->Append(from.ids[i]);
}

}  // namespace

// Groups outside 0..4 get no table. Every caller treats that as "no stage" or "not in window".
const VoiceStageRow* VoiceStageTable(int group) {
    if (group == 0 || group == 1) return kHighwayStages;
    if (group == 2 || group == 3) return kRoadStages;
    if (group == 4) return kSmallRoadStages;
    return nullptr;
}

// Highway example at d = 950: stage 0 needs at least 3500 m, stage 1 needs 1700..2100 m, and stage
// 2 covers 900..1100 m, so the result is 2. At d = 1500, no row matches and the result is
// kVoiceNoStage.
int VoiceStageOf(int group, int32_t d) {
    const VoiceStageRow* t = VoiceStageTable(group);
    if (!t) return kVoiceNoStage;
    // Stage 0 is open upward: any distance at or beyond its lower bound is stage 0, however far.
    if (d >= t[0].lowerM) return 0;
    for (int i = 1; i <= 6; ++i)
        if (t[i].enabled && d >= t[i].lowerM && d <= t[i].upperM) return i;
    return kVoiceNoStage;
}

// Highway (group 0) turning onto group 0 at 40 km/h gives an upper bound of 40*(150-100)/80+100 =
// 125 m, so the window is 30..125 m. At 80 km/h or more, the table's own 50..150 m applies.
bool InNearWindow(int group, int nextGroup, int32_t speedKmh, int32_t d) {
    const VoiceStageRow* t = VoiceStageTable(group);
    if (!t) return false;
    const NearEntry e = NearWindow(group, nextGroup);
    if (e.enabled && speedKmh < e.limitKmh) {
        const int32_t upper =
            speedKmh <= 0 ? t[5].upperM : speedKmh * (t[5].upperM - e.nearM) / e.limitKmh + e.nearM;
        return d >= e.lowerM && d <= upper;
    }
    return d >= t[5].lowerM && d <= t[5].upperM;
}

// ---------------------------------------------------------------- state

int CMgrVoiceService::Init() {
    // Init returns 1 unconditionally. The route pointer is kept, and settings are read once here,
    // then again before each announcement.
    Reset();
    RefreshSettings();
    return 1;
}

// Release clears everything Reset clears and also unbinds the route, so Evaluate sees no route
// until BindRoute is called again.
void CMgrVoiceService::Release() {
    Reset();
    m_route = nullptr;
}

// Reset clears the guidance history and also every queued request. ResetGuidance alone keeps the
// queued requests.
void CMgrVoiceService::Reset() {
    ResetGuidance();
    m_direct[0] = m_direct[1] = -1;
    m_camera = SvcCameraEvent();
    m_cameraPending = 0;
    m_slogan = m_userPoint = m_userTheme = m_distanceCall = 0;
}

void CMgrVoiceService::ResetGuidance() {
    m_lastKind = -1;
    std::fill(m_lastPoint, m_lastPoint + kVoiceKinds, -1);
    std::fill(m_lastStage, m_lastStage + kVoiceKinds, kVoiceNoStage);
    m_lastCameraId = 0;
    m_lastCameraStage = kVoiceNoStage;
    // Setting the cached indices to -1 forces the next UpdateLists to rebuild, since real indices
    // never match them.
    m_listGuideIndex = m_listRouteIndex = -1;
    m_guideCount = m_junctionCount = m_routeCount = 0;
    m_lastSaid = SvcVoiceAnnouncement();
    m_oneTime = 0;
}

void CMgrVoiceService::BindRoute(const tagSVCROUTEDATA* route) {
    // Only a new pointer invalidates the lists. Binding the same pointer again keeps them, along
    // with the per-kind history.
    if (route != m_route) {
        m_route = route;
        m_listGuideIndex = m_listRouteIndex = -1;
        m_guideCount = m_junctionCount = m_routeCount = 0;
    }
}

void CMgrVoiceService::SetDriveInfo(int32_t speedKmh, int paused) {
    m_speedKmh = speedKmh;
    // Any nonzero value counts as paused. It is passed to the user's stage and content switches.
    m_paused = paused ? 1 : 0;
}

void CMgrVoiceService::SetUserSettings(const UISettingRecord& record) {
    m_user.Load(record);
    // Once settings are set explicitly, RefreshSettings no longer refreshes m_user from its own
    // source.
    m_userPinned = true;
}

void CMgrVoiceService::RefreshSettings() {
    // The bank compatibility and the extended-bank flag are re-read from the global data on every
    // call, whether pinned or not.
    if (!m_userPinned) m_user.Refresh();
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    m_make.SetBaseCompat(global.m_waveBaseCompat);
    m_extendedBank = global.m_extendWave;
}

// This is a two-slot queue. An id pushed while both slots are full is dropped without notice.
// BuildKind speaks slot 0 and shifts slot 1 forward.
void CMgrVoiceService::PushVoiceId(int32_t id) {
    for (int32_t& slot : m_direct) {
        if (slot < 0) {
            slot = id;
            return;
        }
    }
}

void CMgrVoiceService::SetCameraEvent(const SvcCameraEvent& camera) {
    if (!camera.announce) return;
    // Each stage of a camera is warned once; over speed (type 4) warns again.
    const bool same = camera.cameraId == m_lastCameraId && camera.stage == m_lastCameraStage;
    // A repeat of the last spoken camera and stage is only let through for type 4, and only after
    // kOverSpeedRepeatMs since the last alarm. Any other repeat returns here.
    if (same && (camera.warningType != 4 || platform::GetTickCount() - m_lastAlarmMs < kOverSpeedRepeatMs)) return;
    // A second report of the camera and stage already pending would only overwrite it, so it is
    // ignored.
    if (m_cameraPending && camera.cameraId == m_camera.cameraId && camera.stage == m_camera.stage) return;
    m_camera = camera;
    if (m_camera.displayedStage <= 0) {
        // The stage whose distance the camera is shown at.
        static constexpr int32_t kNominal[6] = {4000, 2000, 1000, 500, 300, 100};
        // This keeps the last, smallest nominal that is still at or above the distance. At 1100 m,
        // 4000 and 2000 qualify and 1000 does not, so the displayed stage is 1. Beyond 4000 m
        // nothing matches and the field keeps its value.
        for (int s = 0; s <= 5; ++s)
            if (kNominal[s] >= camera.distanceM) m_camera.displayedStage = s;
    }
    // A camera entering the 1 km window at 1100 m is "1 km" ahead, not the
    // 2 km of the stage it is still shown at.
    if (m_camera.stage >= 1 && m_camera.stage <= 5) m_camera.displayedStage = std::max(m_camera.displayedStage, m_camera.stage);
    m_cameraPending = 1;
}

// Returns 1 only when nothing is queued. Turn, route-point and junction announcements are not
// counted, since they come from the route each update.
int CMgrVoiceService::IsIdle() const {
    return m_direct[0] < 0 && m_direct[1] < 0 && !m_cameraPending && !m_slogan && !m_userPoint && !m_userTheme &&
                   !m_distanceCall && !m_oneTime
               ? 1
               : 0;
}

CMgrVoiceService::NameVoice CMgrVoiceService::NameFileVoice(CMneNameMapFile* names) {
    // The lambda holds the raw map-file pointer, so the file must outlive every copy of the
    // returned function. Each lookup takes the file's lock for the duration of one GetName call.
    return [names](int32_t nameId) {
        VoiceNameIds out;
        if (!names || nameId <= 0) return out;
        MgrLock hold(names->Lock());
        const MneNameRecord* r = names->GetName(static_cast<uint32_t>(nameId));
        // A name yields at most one voice id; a zero value24 yields an empty result.
        if (r && r->value24 != 0) out.ids[out.count++] = static_cast<int32_t>(r->value24);
        return out;
    };
}

VoiceNameIds CMgrVoiceService::NameVoiceOf(int32_t nameId) const {
    // Ids of 0 or below, or no lookup installed, give an empty result without calling the lookup.
    return nameId > 0 && m_nameVoice ? m_nameVoice(nameId) : VoiceNameIds();
}

VoiceNameIds CMgrVoiceService::Spoken(const VoiceNameIds& name) const {
    // Spoken names live in the extended bank: without it none are said.
    return m_extendedBank ? name : VoiceNameIds();
}

// ---------------------------------------------------------------- lists

CMgrVoiceService::GuidePointEntry CMgrVoiceService::MakeGuideEntry(int i) const {
    // The caller must pass a valid index into guidePoints of a bound route. absM puts the point on
    // the same scale as m_travelAbsM, so absM - travel is the distance ahead.
    const tagSVCROUTEDATA& d = *m_route;
    const tagSVCGUIDEPOINT& g = d.guidePoints[static_cast<size_t>(i)];
    GuidePointEntry e;
    e.index = i;
    e.flags = g.flags;
    e.code = g.turnCode;
    // A rest area the route passes without a turn is spoken as one.
    if ((g.flags & GUIDE_REST) && !RestCode(e.code) && !(g.flags & GUIDE_TOLL) &&
        CMneMakeVoiceData::TurnPhraseId(e.code) == 0)
        e.code = 93;
    // Both road groups feed the stage tables: group picks the table, and nextGroup picks the
    // near-window column.
    e.group = VoiceRoadGroup(g.roadClass, g.laneCount);
    e.nextGroup = VoiceRoadGroup(g.nextRoadClass, g.nextLaneCount);
    e.linkIndex = g.linkIndex;
    e.absM = CumAt(d, g.linkIndex);
    e.price = g.tollPrice;
    e.junctionName = g.junctionName;
    e.junction = NameVoiceOf(g.junctionName);
    e.direction1 = NameVoiceOf(g.directionName1);
    e.direction2 = NameVoiceOf(g.directionName2);
    e.nextRoad = NameVoiceOf(g.nextRoadName);
    // Only rest codes carry a rest-area name, taken from the second name.
    if (RestCode(e.code)) e.restArea = NameVoiceOf(g.secondName);
    const int n = static_cast<int>(d.guidePoints.size());
    const bool rest = RestCode(e.code);
    // Looks ahead for the next relevant point, stopping at the first point whose code is
    // kTurnCodeOrigin or above. A rest area looks for the next rest-flagged point; anything else
    // looks for the next turn or toll whose code is not 93..96. e.next is left untouched when none
    // is found.
    for (int k = i + 1; k < n; ++k) {
        const tagSVCGUIDEPOINT& o = d.guidePoints[static_cast<size_t>(k)];
        if (o.turnCode >= kTurnCodeOrigin) break;
        if (rest ? (o.flags & GUIDE_REST) != 0 : ((o.flags & (GUIDE_TURN | GUIDE_TOLL)) && !In(o.turnCode, 93, 96))) {
            e.next = k;
            break;
        }
    }
    return e;
}

// The lists are rebuilt only when the guidance or route-point index changes, so calling this on
// every update costs little while the vehicle stays between points.
void CMgrVoiceService::UpdateLists(int gi, int ri) {
    if (!m_route) {
        m_guideCount = m_junctionCount = m_routeCount = 0;
        return;
    }
    if (gi == m_listGuideIndex && ri == m_listRouteIndex) return;
    m_listGuideIndex = gi;
    m_listRouteIndex = ri;
    m_guideCount = m_junctionCount = m_routeCount = 0;
    const tagSVCROUTEDATA& d = *m_route;
    const int n = static_cast<int>(d.guidePoints.size());
    // The scan stops once both lists hold two entries, or at the goal or the first point with a
    // code of kTurnCodeOrigin or above. The goal is spoken through the route-point list.
    for (int i = std::max(gi, 0); i < n && (m_guideCount < 2 || m_junctionCount < 2); ++i) {
        const tagSVCGUIDEPOINT& g = d.guidePoints[static_cast<size_t>(i)];
        // The goal is the route points' to announce.
        if (g.turnCode >= kTurnCodeOrigin || (g.flags & GUIDE_GOAL)) break;
        if (m_guideCount < 2 && (g.flags & (GUIDE_TURN | GUIDE_REST | GUIDE_TOLL)))
            m_guide[m_guideCount++] = MakeGuideEntry(i);
        // A point flagged both as a turn and as a junction lands in both lists, which is why
        // Evaluate skips the current guidance point for junction names.
        if (m_junctionCount < 2 && (g.flags & (GUIDE_JUNCTION | GUIDE_DIRECTION)))
            m_junction[m_junctionCount++] = MakeGuideEntry(i);
    }
    const int rn = static_cast<int>(d.routePoints.size());
    // Route point 0 is the origin of the absolute scale (see TravelAbsM) and is never announced,
    // so the scan starts at 1.
    for (int k = std::max(ri, 1); k < rn && m_routeCount < 2; ++k) {
        const tagSVCROUTEPOINT& p = d.routePoints[static_cast<size_t>(k)];
        RoutePointEntry e;
        e.index = k;
        e.code = p.code;
        e.absM = CMneObserveCurrentPos::RoutePointAbsM(d, k);
        // The road group of its link: the section's class with the lanes of
        // the next guidance point on or after it.
        const size_t li = static_cast<size_t>(std::clamp<int32_t>(p.linkIndex, 0, static_cast<int32_t>(d.section.size()) - 1));
        // With no usable section, the road class defaults to 16 and the lanes to 0, giving
        // whatever group VoiceRoadGroup assigns to those.
        int roadClass = 16, lanes = 0;
        if (!d.section.empty() && static_cast<size_t>(d.section[li]) < d.sections.size())
            roadClass = d.sections[static_cast<size_t>(d.section[li])].roadClass;
        // The first guidance point at or after the route point's link supplies the lanes. Its road
        // class wins only when it sits on exactly the same link.
        for (const tagSVCGUIDEPOINT& g : d.guidePoints) {
            if (g.linkIndex >= p.linkIndex) {
                lanes = g.laneCount;
                if (g.linkIndex == p.linkIndex) roadClass = g.roadClass;
                break;
            }
        }
        e.group = VoiceRoadGroup(roadClass, lanes);
        m_routePoints[m_routeCount++] = e;
    }
}

// Shifts the travelled length by route point 0's absolute position. For example, 1200 m travelled
// with point 0 at 300 m gives 1500 m, comparable with absM.
int32_t CMgrVoiceService::TravelAbsM(const tagSVCGUIDESTATE& state) const {
    if (!m_route || m_route->routePoints.empty()) return state.travelLengthM;
    return state.travelLengthM + CMneObserveCurrentPos::RoutePointAbsM(*m_route, 0);
}

int CMgrVoiceService::GuideStage(const GuidePointEntry& p, int32_t d) const {
    int stage = VoiceStageOf(p.group, d);
    // Stage 5 also needs the speed-dependent near window, so at low speed the near call comes
    // later.
    if (stage == 5 && !InNearWindow(p.group, p.nextGroup, m_speedKmh, d)) stage = kVoiceNoStage;
    // The final call is only for codes in FinalCallCode, and it is dropped when voice amount 2 is
    // set and the speed is 40 km/h or more.
    if (stage == 6 && (!FinalCallCode(p.code) || (m_user.VoiceAmount() == 2 && m_speedKmh >= 40)))
        stage = kVoiceNoStage;
    return stage;
}

int CMgrVoiceService::RouteStage(const RoutePointEntry& p, int32_t d) const {
    // Route points have no final call: the arrival itself is announced.
    const int stage = VoiceStageOf(p.group, d);
    return stage == 6 ? kVoiceNoStage : stage;
}

// ---------------------------------------------------------------- decision

void CMgrVoiceService::Evaluate(const tagSVCGUIDESTATE& state, tagSVCVOICECANDIDATE* t) {
    // Every kind starts inactive, with weight 4 and no stage. The array is indexed by kind, which
    // SelectKind's stable sort uses as the last tiebreak.
    for (int k = 0; k < kVoiceKinds; ++k) t[k] = tagSVCVOICECANDIDATE{0, 0, k, 4, kVoiceNoStage};
    // The shorter of the two per-link tables bounds both the distance-call link and the value of
    // the user-queued kinds.
    const int32_t linkCount =
        m_route ? static_cast<int32_t>(std::min(m_route->linkIds.size(), m_route->cumLengthM.size())) : 0;
    // Route-based kinds are only considered while matched to the route or arrived. Direct ids,
    // cameras, slogans, user points and the one-time call do not depend on it.
    const bool guiding = m_route && (state.matchState == kSvcMatchOnRoute || state.matchState == kSvcMatchArrived);
    const int32_t travel = m_travelAbsM;

    // A direct id ranks by its own id value; a camera ranks with value 0.
    if (m_direct[0] >= 0) t[kVoiceDirect] = {1, m_direct[0], kVoiceDirect, 4, kVoiceNoStage};
    if (m_cameraPending) t[kVoiceCamera] = {1, 0, kVoiceCamera, 4, m_camera.stage};

    // Turns, route points and junction names weigh by the link index of the
    // next guidance point (the goal's when only the goal is left), so that
    // they outweigh a one-time call.
    int32_t pointLink = 0;
    if (m_route && state.guidePointIndex >= 0 &&
        static_cast<size_t>(state.guidePointIndex) < m_route->guidePoints.size())
        pointLink = m_route->guidePoints[static_cast<size_t>(state.guidePointIndex)].linkIndex;
    if (guiding && m_guideCount > 0) {
        const GuidePointEntry& p = m_guide[0];
        const int32_t d = p.absM - travel;
        // A point already passed (negative distance) has no stage.
        const int stage = d >= 0 ? GuideStage(p, d) : kVoiceNoStage;
        // The same point at the same stage as last spoken is skipped. The next stage, or a new
        // point, speaks again.
        bool ok = stage != kVoiceNoStage && !(m_lastPoint[kVoiceTurn] == p.index && m_lastStage[kVoiceTurn] == stage) &&
                  m_user.StageEnabled(p.group, stage, m_paused);
        if (ok && p.code == 96) ok = m_user.ContentSwitch(p.group, stage, 3, m_paused);
        if (ok && RoadNameCode(p.code)) ok = m_user.ContentSwitch(p.group, stage, 4, m_paused);
        // At stage 0, codes 93, 96 and 155 are never announced.
        if (ok && stage == 0 && (p.code == 93 || p.code == 96 || p.code == 155)) ok = false;
        if (ok && RestCode(p.code)) ok = m_user.RestAreasOn();
        // A route point strictly before the turn takes precedence. At an equal distance, both the
        // turn and the route point stay active.
        if (ok && m_routeCount > 0 && m_routePoints[0].absM < p.absM) ok = false;
        if (ok) t[kVoiceTurn] = {1, pointLink, kVoiceTurn, 4, stage};
    }
    if (guiding && m_routeCount > 0) {
        const RoutePointEntry& p = m_routePoints[0];
        const int32_t d = p.absM - travel;
        const int stage = d >= 0 ? RouteStage(p, d) : kVoiceNoStage;
        bool ok = stage != kVoiceNoStage &&
                  !(m_lastPoint[kVoiceRoutePoint] == p.index && m_lastStage[kVoiceRoutePoint] == stage);
        if (ok && m_guideCount > 0 && m_guide[0].absM < p.absM) ok = false;
        if (ok) t[kVoiceRoutePoint] = {1, pointLink, kVoiceRoutePoint, 4, stage};
    }
    if (guiding && m_user.JunctionNamesOn()) {
        for (int j = 0; j < m_junctionCount; ++j) {
            const GuidePointEntry& p = m_junction[j];
            // Junction names are only spoken within 10..50 m on groups 0 and 1, and 10..30 m
            // elsewhere. Only once per point, and only when a spoken name exists, i.e. the
            // extended bank is on.
            if (p.index == state.guidePointIndex || p.group >= 5 || m_lastPoint[kVoiceJunction] == p.index) continue;
            const int32_t d = p.absM - travel;
            const int32_t far = p.group <= 1 ? 50 : 30;
            if (d < 10 || d > far || Spoken(p.junction).count == 0) continue;
            // The first junction in the window wins; stage 5 only serves the tiebreak in
            // SelectKind.
            t[kVoiceJunction] = {1, pointLink, kVoiceJunction, 4, 5};
            break;
        }
    }
    if (m_slogan && m_user.AreaSlogansOn()) t[kVoiceAreaSlogan] = {1, linkCount, kVoiceAreaSlogan, 4, kVoiceNoStage};
    if (m_userPoint) t[kVoiceUserPoint] = {1, linkCount, kVoiceUserPoint, 4, kVoiceNoStage};
    if (m_userTheme) t[kVoiceUserTheme] = {1, linkCount, kVoiceUserTheme, 4, kVoiceNoStage};
    // m_distanceCall is a link index. The distance is measured to the cumulative length of the
    // link before it, and the call is offered from 700 m ahead down to 0.
    if (guiding && m_distanceCall > 0 && m_distanceCall < linkCount) {
        const int32_t d = CumAt(*m_route, m_distanceCall - 1) - travel;
        if (d >= 0 && d <= 700) t[kVoiceDistanceCall] = {1, m_distanceCall, kVoiceDistanceCall, 4, kVoiceNoStage};
    }
    // Value 1 ranks the one-time call below any candidate with a larger value.
    if (m_oneTime) t[kVoiceOneTime] = {1, 1, kVoiceOneTime, 4, kVoiceNoStage};
}

int CMgrVoiceService::SelectKind(tagSVCVOICECANDIDATE* table) {
    // Sorts descending by active, then value, then weight, then stage. The stable sort keeps kind
    // order among full ties, and the caller's table is left unsorted.
    tagSVCVOICECANDIDATE sorted[kVoiceKinds];
    std::copy(table, table + kVoiceKinds, sorted);
    std::stable_sort(sorted, sorted + kVoiceKinds, [](const tagSVCVOICECANDIDATE& a, const tagSVCVOICECANDIDATE& b) {
        if (a.active != b.active) return a.active > b.active;
        if (a.value != b.value) return a.value > b.value;
        if (a.weight != b.weight) return a.weight > b.weight;
        return a.stage > b.stage;
    });
    if (!sorted[0].active) return -1;
    int pick = 0;
    // Rotation: if the top kind also spoke last time and another is active, the second one speaks.
    // With Evaluate's uniform weight of 4 this holds whenever a second candidate exists, so a turn
    // that just spoke yields once to, say, a pending camera.
    if (sorted[1].active && sorted[0].kind == m_lastKind && sorted[0].weight >= sorted[1].weight) pick = 1;
    m_lastKind = sorted[pick].kind;
    return sorted[pick].kind;
}

int CMgrVoiceService::NextAnnouncement(const tagSVCGUIDESTATE& state, tagSVCSENTENCE* out) {
    tagSVCSENTENCE local;
    // A null out still builds and consumes the announcement, into a local sentence that is thrown
    // away.
    tagSVCSENTENCE* s = out ? out : &local;
    s->Clear();
    RefreshSettings();
    UpdateLists(state.guidePointIndex, state.routePointIndex);
    // Must run before Evaluate and BuildKind, which read m_travelAbsM rather than the state.
    m_travelAbsM = TravelAbsM(state);
    tagSVCVOICECANDIDATE table[kVoiceKinds];
    Evaluate(state, table);
    const int kind = SelectKind(table);
    if (kind < 0) return 0;
    const int ok = BuildKind(kind, table[kind], state, s);
    // A failed or empty build returns 0 with a cleared sentence. m_lastKind is already updated by
    // then.
    if (ok != 1 || s->count == 0) {
        s->Clear();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- building

int CMgrVoiceService::BuildKind(int kind, const tagSVCVOICECANDIDATE& c, const tagSVCGUIDESTATE& state,
                                tagSVCSENTENCE* out) {
    SvcVoiceAnnouncement said;
    said.kind = kind;
    said.stage = c.stage;
    int ok = 0;
    switch (kind) {
    case kVoiceDirect:
        // The direct id is popped whether or not SingleId succeeds, so a failing id is not
        // retried.
        said.code = m_direct[0];
        ok = m_make.SingleId(m_direct[0], out);
        m_direct[0] = m_direct[1];
        m_direct[1] = -1;
        break;
    case kVoiceCamera: {
        const SvcCameraEvent cam = m_camera;
        // A type-4 repeat that SetCameraEvent let through gets only the alarm sound. Style 2 maps
        // to id 4, style 3 to 5, and any other style to 3.
        if (cam.warningType == 4 && cam.cameraId == m_lastCameraId && cam.stage == m_lastCameraStage) {
            // Still too fast at a camera already warned of: the alarm alone.
            const int style = m_user.CameraStyle();
            ok = m_make.SingleId(style == 2 ? 4 : style == 3 ? 5 : 3, out);
            m_cameraPending = 0;
            m_lastAlarmMs = platform::GetTickCount();
            said.code = cam.kind;
            said.distanceM = cam.distanceM;
            said.pointIndex = cam.cameraId;
            break;
        }
        ok = m_make.CameraIds(0, cam.kind, cam.stage, cam.speedLimitKmh, cam.distanceM, cam.displayedStage,
                              m_user.CameraStyle(), cam.secondCamera, out);
        // A second camera is appended only at stage 5, and only after the first part built. A
        // failure of the second part leaves the first as is.
        if (ok == 1 && cam.stage == 5 && cam.secondCamera) {
            tagSVCSENTENCE follow;
            if (m_make.CameraIds(1, cam.secondKind, 5, cam.secondLimitKmh, 0, 5, m_user.CameraStyle(), 0, &follow) == 1)
                AppendAll(follow, out);
        }
        // The pending camera is cleared even when building failed, so a failed camera warning is
        // not retried.
        m_cameraPending = 0;
        m_lastAlarmMs = platform::GetTickCount();
        m_lastCameraId = cam.cameraId;
        m_lastCameraStage = cam.stage;
        said.code = cam.kind;
        said.distanceM = cam.distanceM;
        said.pointIndex = cam.cameraId;
        break;
    }
    case kVoiceTurn: {
        const GuidePointEntry p = m_guide[0];
        const int32_t d = p.absM - m_travelAbsM;
        // Said only once built: a sentence that fails stays due for the next
        // update (the selection lets the other kinds speak in between).
        ok = PlayRouteGuide(p, c.stage, d, state, out);
        // The history is marked only on success, so Evaluate offers the same point and stage again
        // next update.
        if (ok == 1) {
            m_lastPoint[kVoiceTurn] = p.index;
            m_lastStage[kVoiceTurn] = c.stage;
        }
        // Only the near call (stage 5) may be followed by a short "then" announcement of the next
        // point.
        if (ok == 1 && c.stage == 5) FollowUpKind(kVoiceTurn, p.absM, out);
        said.code = p.code;
        said.distanceM = d;
        said.pointIndex = p.index;
        break;
    }
    case kVoiceRoutePoint: {
        const RoutePointEntry p = m_routePoints[0];
        const int32_t d = p.absM - m_travelAbsM;
        ok = PlayPosGuide(p, c.stage, d, out);
        if (ok == 1) {
            m_lastPoint[kVoiceRoutePoint] = p.index;
            m_lastStage[kVoiceRoutePoint] = c.stage;
        }
        if (ok == 1 && c.stage == 5) FollowUpKind(kVoiceRoutePoint, p.absM, out);
        said.code = p.code;
        said.distanceM = d;
        said.pointIndex = p.index;
        break;
    }
    case kVoiceJunction:
        // Re-finds the first junction in the distance window, repeating Evaluate's tests except
        // the group and name checks. Flag GUIDE_JUNCTION selects variant 2 and a direction-only
        // point selects 3.
        for (int j = 0; j < m_junctionCount; ++j) {
            const GuidePointEntry& p = m_junction[j];
            const int32_t d = p.absM - m_travelAbsM;
            if (p.index == state.guidePointIndex || d < 10 || d > (p.group <= 1 ? 50 : 30)) continue;
            ok = m_make.JunctionName(Spoken(p.junction), (p.flags & GUIDE_JUNCTION) ? 2 : 3, out);
            if (ok == 1) m_lastPoint[kVoiceJunction] = p.index;
            said.code = p.code;
            said.distanceM = d;
            said.pointIndex = p.index;
            break;
        }
        break;
    case kVoiceAreaSlogan:
        said.code = m_slogan;
        ok = m_make.AreaSlogan(m_slogan, out);
        // The slogan, user point and user theme each stay queued until a build succeeds.
        if (ok == 1) m_slogan = 0;
        break;
    case kVoiceUserPoint:
        said.code = m_userPoint;
        ok = m_make.SingleId(m_userPoint, out);
        if (ok == 1) m_userPoint = 0;
        break;
    case kVoiceUserTheme:
        said.code = m_userTheme;
        ok = m_make.SingleId(m_userTheme, out);
        if (ok == 1) m_userTheme = 0;
        break;
    case kVoiceDistanceCall: {
        // This is the same distance Evaluate tested, so it lies within 0..700 m when the call was
        // chosen.
        const int32_t d = m_route ? CumAt(*m_route, m_distanceCall - 1) - m_travelAbsM : 0;
        said.code = m_distanceCall;
        said.distanceM = d;
        ok = m_make.DistanceCall(d, out);
        if (ok == 1) m_distanceCall = 0;
        break;
    }
    case kVoiceOneTime:
        // The one-time call speaks the fixed id 424 and clears its flag on success.
        said.code = 424;
        ok = m_make.SingleId(424, out);
        if (ok == 1) m_oneTime = 0;
        break;
    default:
        break;
    }
    // m_lastSaid changes only for a successful, non-empty sentence.
    if (ok == 1 && out->count > 0) m_lastSaid = said;
    return ok;
}

int CMgrVoiceService::PlayRouteGuide(const GuidePointEntry& p, int stage, int32_t d, const tagSVCGUIDESTATE& state,
                                     tagSVCSENTENCE* out) {
    const VoiceStageRow* t = VoiceStageTable(p.group);
    DebugTrace(3, "RouteGuide Play ==> Distance:%d/%d, TurnCode : %d\n", d, t && stage <= 6 ? t[stage].nominalM : 0,
               p.code);
    // A point whose code is kTurnCodeOrigin or above is spoken as a route point.
    if (p.code >= kTurnCodeOrigin) return m_make.RoutePoint(stage, d, p.code, 0, out);
    if (RestCode(p.code)) {
        // nextRest is the distance from this rest area to the next one found by MakeGuideEntry, or
        // -1 when there is none.
        const int32_t nextRest =
            p.next >= 0 && m_route && static_cast<size_t>(p.next) < m_route->guidePoints.size()
                ? CumAt(*m_route, m_route->guidePoints[static_cast<size_t>(p.next)].linkIndex) - p.absM
                : -1;
        return m_make.RestArea(p.code, stage, d, Spoken(p.restArea), nextRest, out);
    }
    if (p.code == 94 || p.code == 95) {
        // Codes 94 and 95 take their lane data from the state's hipass record. lanes[0] is the
        // lane value and lanes[2] is the count of lane numbers, clamped to 0..kSvcHipassLaneMax.
        const int laneValue = state.hipass.found ? state.hipass.lanes[0] : 0;
        // The lane numbers of the gate ahead (the builder leaves out a call
        // of none or more than six).
        const int laneCount = state.hipass.found ? std::clamp(state.hipass.lanes[2], 0, kSvcHipassLaneMax) : 0;
        if (m_make.TollGate(stage, d, p.price, laneValue, state.hipass.numbers, laneCount, out) != 1) return 0;
        // At the near call with no lane value, id 1508 is appended after the toll sentence.
        if (stage == 5 && laneValue == 0) out->Append(1508);
        return 1;
    }
    VoiceTurnInput in;
    in.phraseSet = kPhraseSetA;
    in.stage = stage;
    in.distanceM = d;
    // The final and near calls speak the folded code from SpokenCode.
    in.turnCode = SpokenCode(p.code, stage);
    in.voiceAmount = m_user.VoiceAmount();
    // Content switches 1, 2 and 4 add the junction, direction and next-road names. For code 96,
    // switch 3 must also be on before the next road is said.
    if (m_user.ContentSwitch(p.group, stage, 1, m_paused)) in.junction = Spoken(p.junction);
    if (m_user.ContentSwitch(p.group, stage, 2, m_paused)) {
        in.direction1 = Spoken(p.direction1);
        in.direction2 = Spoken(p.direction2);
    }
    if (m_user.ContentSwitch(p.group, stage, 4, m_paused) && !(p.code == 96 && !m_user.ContentSwitch(p.group, stage, 3, m_paused)))
        in.nextRoad = Spoken(p.nextRoad);
    // A named crossing just before an unnamed point makes the near stage
    // speak of "the next crossing".
    if (stage == 5 && p.junctionName == 0 && m_route) {
        const tagSVCROUTEDATA& r = *m_route;
        const tagSVCGUIDEPOINT* previous =
            p.index > 0 && static_cast<size_t>(p.index) <= r.guidePoints.size()
                ? &r.guidePoints[static_cast<size_t>(p.index - 1)]
                : nullptr;
        const int previousLink = previous ? previous->linkIndex : -1;
        auto nameOf = [&](int link) -> int32_t {
            if (link < 0 || static_cast<size_t>(link) >= r.section.size()) return 0;
            const size_t s = static_cast<size_t>(r.section[static_cast<size_t>(link)]);
            return s < r.sections.size() ? r.sections[s].nameId : 0;
        };
        const int32_t own = nameOf(p.linkIndex);
        const int32_t previousName = nameOf(previousLink);
        // Between two roads of class 12 at the previous point there is no
        // crossing to speak of.
        const bool walk = !(previous && previous->roadClass == 12 && previous->nextRoadClass == 12);
        const int last = static_cast<int>(r.cumLengthM.size()) - 1;
        for (int k = std::min(p.linkIndex - 1, last); walk && k > previousLink && k >= 0; --k) {
            const int32_t before = p.absM - CumAt(r, k);
            if (before >= 131) break;
            const int32_t name = nameOf(k);
            // Reaching the previous point's road name ends the search without a crossing.
            if (name != 0 && name == previousName) break;   // still the previous point's road
            if (name != 0 && name != own) {
                in.nearbyCrossing = 1;
                break;
            }
        }
    }
    return m_make.TurnAnnouncement(in, p.group, out);
}

// Route points build a plain route-point sentence; the table lookup only feeds the trace.
int CMgrVoiceService::PlayPosGuide(const RoutePointEntry& p, int stage, int32_t d, tagSVCSENTENCE* out) {
    const VoiceStageRow* t = VoiceStageTable(p.group);
    DebugTrace(3, "PosGuide Play ==> Distance:%d/%d, TurnCode : %d\n", d, t && stage <= 6 ? t[stage].nominalM : 0,
               p.code);
    return m_make.RoutePoint(stage, d, p.code, 0, out);
}

void CMgrVoiceService::FollowUpKind(int kind, int32_t announcedAbsM, tagSVCSENTENCE* out) {
    if (!m_route) return;
    const tagSVCROUTEDATA& r = *m_route;
    // The follow-up may speak of the first cached route point beyond the announced one.
    const RoutePointEntry* nextPoint = nullptr;
    for (int k = 0; k < m_routeCount; ++k) {
        if (m_routePoints[k].absM > announcedAbsM) {
            nextPoint = &m_routePoints[k];
            break;
        }
    }
    int roadAfter = 5;
    const GuidePointEntry* nextTurn = nullptr;
    GuidePointEntry turnAfter;
    if (kind == kVoiceTurn) {
        const GuidePointEntry& p = m_guide[0];
        roadAfter = p.nextGroup;
        // For a turn, the next turn is rebuilt from p.next, except on group 4. For a route point,
        // it is the first cached guidance entry beyond it whose code is outside 93..96.
        if (p.group != 4 && p.next >= 0) {
            turnAfter = MakeGuideEntry(p.next);
            nextTurn = &turnAfter;
        }
    } else {
        roadAfter = m_routePoints[0].group;
        for (int k = 0; k < m_guideCount; ++k) {
            if (m_guide[k].absM > announcedAbsM && !In(m_guide[k].code, 93, 96)) {
                nextTurn = &m_guide[k];
                break;
            }
        }
    }
    // The next turn is chosen only when strictly before the next route point; ties go to the route
    // point.
    const bool turnFirst = nextTurn && (!nextPoint || nextTurn->absM < nextPoint->absM);
    if (!turnFirst && !nextPoint) {
        DebugTrace(3, "Next VoiceService 없음.\n");
        return;
    }
    const int32_t gap = (turnFirst ? nextTurn->absM : nextPoint->absM) - announcedAbsM;
    const bool major = roadAfter <= 1 || (!turnFirst && nextPoint->group <= 1);
    // The limit is 1000 m after a group 0 or 1 road (or before a group 0 or 1 route point), and
    // 300 m otherwise. An 800 m gap is spoken after a highway turn but not after a group 2 one.
    if (gap > (major ? 1000 : 300)) return;  // too far to be spoken with this one
    tagSVCSENTENCE follow;
    const int ok = turnFirst ? m_make.FollowUpTurn(gap, nextTurn->code, &follow)
                             : m_make.RoutePoint(5, gap, nextPoint->code, 1, &follow);
    // A failed follow-up leaves the main sentence unchanged.
    if (ok == 1) AppendAll(follow, out);
    (void)r;
}

// Speaks the nearest turn or route point at stage 0, whatever the distance. It leaves the per-kind
// history, m_lastKind and the queued requests untouched.
int CMgrVoiceService::RepeatGuide(const tagSVCGUIDESTATE& state, tagSVCSENTENCE* out) {
    tagSVCSENTENCE local;
    tagSVCSENTENCE* s = out ? out : &local;
    s->Clear();
    RefreshSettings();
    UpdateLists(state.guidePointIndex, state.routePointIndex);
    m_travelAbsM = TravelAbsM(state);
    // The turn wins ties with a route point here, unlike FollowUpKind.
    const bool turnFirst = m_guideCount > 0 && (m_routeCount == 0 || m_guide[0].absM <= m_routePoints[0].absM);
    int ok = 0;
    if (turnFirst) {
        ok = PlayRouteGuide(m_guide[0], 0, m_guide[0].absM - m_travelAbsM, state, s);
    } else if (m_routeCount > 0) {
        ok = m_make.RoutePoint(0, m_routePoints[0].absM - m_travelAbsM, m_routePoints[0].code, 0, s);
    }
    if (ok != 1 || s->count == 0) {
        s->Clear();
        return 0;
    }
    return 1;
}
