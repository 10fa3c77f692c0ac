/*
 * Turns the bound route's tables and the matched position into one guidance state per update.
 * Update takes one of two paths: off the route, or with guidance inactive, it fills only the lanes
 * found by walking the road ahead and the current road. On the route it checks the observed
 * indexes once and then runs the helpers in a fixed order: Names reads the road RoadOfSection
 * filled, Flags reads the events NextEvents filled, and HipassInfo reads the sign ExitInfo filled.
 * The exit sign and its pending mark are the only state carried between updates, and ResetRoute or
 * binding no route clears them.
 */
#include "guidance/route_guide.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/debug_trace.h"
#include "guidance/collect_data.h"
#include "guidance/guide_codes.h"
#include "guidance/user_camera.h"
#include "mapdb/mgr_map.h"
#include "mapdb/road_network.h"
#include "mapdb/service_map.h"
#include "mapdb/small_readers.h"

namespace {

// Classes 0 and 1 take the longer Major distances for lanes and exit signs, and decide whether
// Names clears the next road's signs.
bool IsMajorClass(int32_t roadClass) { return roadClass == 0 || roadClass == 1; }

// A lane code carries the arrow to follow in its high half (set when the
// route was gathered); the low half is the lane map's word.
bool FollowsArrow(int32_t word) { return (static_cast<uint32_t>(word) >> 16) != 0; }

// Lanes with an arrow to follow.
int32_t ArrowLanes(const SvcLaneSet& set) {
    // Counts words whose high half is non-zero; for the words 0x00010003 and 0x00000003 the count
    // is 1.
    int32_t n = 0;
    for (int i = 0; i < set.wordCount; ++i)
        if (FollowsArrow(set.words[i])) ++n;
    return n;
}

// Starts from an empty set so nothing of an earlier update survives. The word count is clamped to
// 0..kSvcLaneWordMax so the copy stays inside the set's array, and arrowLanes is counted from the
// copied words only.
void FillLaneSet(const tagSVCLANEINFO& lane, int atGuidePoint, int32_t distanceM, SvcLaneSet& set) {
    set = SvcLaneSet();
    set.atGuidePoint = atGuidePoint;
    // Arrow classes 16 and 32 mark the arrows as not valid; every other class keeps them valid.
    set.arrowValid = (lane.arrowClass == 16 || lane.arrowClass == 32) ? 0 : 1;
    set.position = lane.position;
    set.wordCount = std::clamp(lane.wordCount, 0, kSvcLaneWordMax);
    for (int i = 0; i < set.wordCount; ++i) set.words[i] = static_cast<int32_t>(lane.words[i]);
    set.arrowLanes = ArrowLanes(set);
    set.distanceM = distanceM;
}

// With two sets shown, the first keeps its arrow to follow only on its run
// of lanes that lead on into the second set's lanes. The other lanes stay:
// only their arrow to follow is cleared, so the road keeps its width on
// screen.
void MergeLaneSets(SvcLaneSet& first) {
    auto arrow = [&](int i) { return FollowsArrow(first.words[i]); };
    // Finds the first run of adjacent lanes with an arrow. With arrow flags 0,1,1,0,1 the run is
    // lanes 1 to 2, lane 4 loses its high half, and arrowLanes becomes 2.
    int begin = 0;
    while (begin < first.wordCount && !arrow(begin)) ++begin;
    // When no lane has an arrow, the words stay as they are and only the count is zeroed.
    if (begin == first.wordCount) {
        first.arrowLanes = 0;
        return;
    }
    int end = begin;
    while (end + 1 < first.wordCount && arrow(end + 1)) ++end;
    for (int i = 0; i < first.wordCount; ++i)
        if (i < begin || i > end) first.words[i] &= 0xFFFF;
    first.arrowLanes = end - begin + 1;
}

// Accepts codes 1 to 92 and 96 to 299, minus the listed exclusions. So 41 and 93 give false, 98
// gives true, and 96 and 97 are excluded although they are in range.
bool TurnImageCode(int32_t code) {
    const bool inRange = (code >= 1 && code <= 92) || (code >= 96 && code <= 299);
    const bool excluded = (code >= 40 && code <= 43) || code == 55 || (code >= 60 && code <= 64) ||
                          (code >= 94 && code <= 97);
    return inRange && !excluded;
}

}  // namespace

// Copies at most units - 1 code units and zero-fills the rest of the field, so the field is always
// terminated; a null field or units of 0 or less writes nothing. With units 4 and a five-unit text
// whose third unit is a high surrogate, n drops from 3 to 2, and the field gets two units and two
// zeros.
void CopyStateName(const std::u16string& text, char16_t* field, int units) {
    if (!field || units <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(units - 1));
    // Never cut a surrogate pair in two.
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    std::copy_n(text.data(), n, field);
    std::fill(field + n, field + units, u'\0');
}

int CMneRouteGuideService::Init(CMgrMap* map) {
    if (!map) return 0;
    m_map = map;
    return 1;
}

void CMneRouteGuideService::ResetRoute() {
    m_exit = SvcExitSign();
    m_exitPending = 0;
}

// Only the pointer is kept, not the tables. A null route also clears the carried exit sign, while
// binding a route keeps that sign until ResetRoute is called.
void CMneRouteGuideService::BindSlot(const tagSVCROUTEDATA* route, int guidanceActive) {
    if (!route) ResetRoute();
    m_route = route;
    m_guidanceActive = guidanceActive;
}

// Ids of 0 or less give an empty name. When an injected look-up is set it takes over entirely;
// otherwise the record is read from the map's name file while its lock is held, and a missing file
// or record gives an empty name.
std::u16string CMneRouteGuideService::Name(int32_t nameId) const {
    if (nameId <= 0) return {};
    if (m_nameOf) return m_nameOf(nameId);
    CMneNameMapFile* names = m_map ? m_map->Names() : nullptr;
    if (!names) return {};
    MgrLock hold(names->Lock());
    const MneNameRecord* r = names->GetName(static_cast<uint32_t>(nameId));
    return r ? std::u16string(r->text) : std::u16string();
}

// Maps a route link index through the section table to its road section; an index outside either
// table leaves the road at its defaults. The sign count is clamped to 0..3, while all three ids
// are copied as stored.
void CMneRouteGuideService::RoadOfSection(int32_t linkIndex, SvcRoadInfo& road) const {
    road = SvcRoadInfo();
    const tagSVCROUTEDATA& d = *m_route;
    if (linkIndex < 0 || static_cast<size_t>(linkIndex) >= d.section.size()) return;
    const int32_t s = d.section[static_cast<size_t>(linkIndex)];
    if (s < 0 || static_cast<size_t>(s) >= d.sections.size()) return;
    const tagSVCROADSECTION& sec = d.sections[static_cast<size_t>(s)];
    road.roadClass = sec.roadClass;
    road.signCount = std::clamp(sec.signCount, 0, 3);
    for (int i = 0; i < 3; ++i) road.signIds[i] = sec.signIds[i];
    CopyStateName(sec.name, road.name, kSvcStateNameUnits);
}

// The matched class stands when there is no map, no link id or no link record. With a record, its
// class replaces the matched one, and the record supplies the three sign words, a count of the
// non-zero ones and the name. For example, signs 5, 0 and 9 give a count of 2.
void CMneRouteGuideService::RoadOfLink(const tagMAPMATCHINFO& match, SvcRoadInfo& road) const {
    road = SvcRoadInfo();
    road.roadClass = match.roadClass;
    MneLinkGuideRecord r{};
    if (!m_map || match.linkId == 0 || m_map->GetLinkRecord(static_cast<uint32_t>(match.linkId), &r) != 1) return;
    road.roadClass = r.roadClass;
    const int32_t signs[3] = {r.word22, r.word24, r.word26};
    std::copy(std::begin(signs), std::end(signs), road.signIds);
    road.signCount = static_cast<int32_t>(std::count_if(std::begin(signs), std::end(signs), [](int32_t v) { return v != 0; }));
    // Name takes a signed id, so an id above INT32_MAX leaves the road without a name.
    if (r.nameId > 0 && r.nameId <= static_cast<uint32_t>(INT32_MAX))
        CopyStateName(Name(static_cast<int32_t>(r.nameId)), road.name, kSvcStateNameUnits);
}

// Takes the lane record that nextLane names for the current link, and shows it only at or before
// the next guidance point's link. A second set is added only when the first set lies before that
// link and the very next lane record sits on it, within the pair distance and with an arrow. On a
// major road, a set 1200 m ahead and one 800 m past it give two sets; on a minor road, a set 600 m
// ahead is past the 500 m limit and nothing shows.
void CMneRouteGuideService::BuildLaneGuide(const SvcObserveResult& at, int32_t carClass, tagSVCGUIDESTATE& s) const {
    const tagSVCROUTEDATA& d = *m_route;
    const size_t li = static_cast<size_t>(at.linkIndex);
    if (li >= d.nextLane.size()) return;
    const int32_t r = d.nextLane[li];
    if (r < 0 || static_cast<size_t>(r) >= d.lanes.size()) return;
    const tagSVCLANEINFO& lane = d.lanes[static_cast<size_t>(r)];
    const int32_t gpIndex = at.guidePointIndex;
    if (gpIndex < 0 || static_cast<size_t>(gpIndex) >= d.guidePoints.size()) return;
    const int32_t gpLink = d.guidePoints[static_cast<size_t>(gpIndex)].linkIndex;
    if (lane.linkIndex > gpLink) return;  // beyond the next guidance point

    // The lane link's cumulative route length less the car's absolute travel, both counted along
    // the route.
    const int32_t distance = d.cumLengthM[static_cast<size_t>(lane.linkIndex)] - at.travelAbsM;
    const bool major = IsMajorClass(carClass);
    FillLaneSet(lane, lane.linkIndex == gpLink ? 1 : 0, distance, s.lanes[0]);
    int sets = 1;
    if (lane.linkIndex != gpLink && static_cast<size_t>(r) + 1 < d.lanes.size() &&
        d.lanes[static_cast<size_t>(r) + 1].linkIndex == gpLink) {
        const tagSVCLANEINFO& second = d.lanes[static_cast<size_t>(r) + 1];
        const int32_t apart = d.cumLengthM[static_cast<size_t>(second.linkIndex)] -
                              d.cumLengthM[static_cast<size_t>(lane.linkIndex)];
        FillLaneSet(second, 1, distance + apart, s.lanes[1]);
        if (apart <= (major ? kLanePairMajorM : kLanePairMinorM) && s.lanes[1].arrowLanes > 0) sets = 2;
        else s.lanes[1] = SvcLaneSet();
    }
    const int32_t limit = major ? kLaneShowMajorM : kLaneShowMinorM;
    if (distance > limit) {
        // Both sets are cleared together, so a second set never shows without the first.
        s.lanes[0] = s.lanes[1] = SvcLaneSet();
        sets = 0;
    }
    DebugTrace(3, "LANE CNT %d DIST %d / %d\n", sets, distance, limit);
    // Merging runs after the limit check and only with two sets. It trims the first set's arrows
    // to the run of lanes that leads on.
    if (sets == 2) MergeLaneSets(s.lanes[0]);
    s.laneDisplay = sets;
}

void CMneRouteGuideService::FindLanesAhead(const tagMAPMATCHINFO& match, tagSVCGUIDESTATE& s) const {
    // Off the route: the first lanes within 500 m along the road. The road
    // goes on onto a single follow-on link (not an expressway's), or at a
    // fork of two roads of different classes onto the ordinary one (class
    // 7 or below) when the other is minor (8 and above); anywhere else the
    // way on is unclear and no lanes are shown.
    CMneExtLaneMapFile* lanes = m_map ? m_map->Lanes() : nullptr;
    CMneRoadLineMapFile* lines = m_map ? m_map->RoadLines() : nullptr;
    CMnePathMapFile* paths = m_map ? m_map->Paths() : nullptr;
    if (!lanes || !lines || match.linkId == 0) return;
    auto classOf = [&](uint32_t linkId, int32_t* lengthM) {
        MneLinkGuideRecord r{};
        if (m_map->GetLinkRecord(linkId, &r) != 1) return -1;
        // Lengths are capped at 1000000 m, so adding them to aheadM stays inside int32.
        if (lengthM) *lengthM = static_cast<int32_t>(std::min<uint32_t>(r.length, 1000000));
        return static_cast<int>(r.roadClass);
    };
    uint32_t linkId = static_cast<uint32_t>(match.linkId);
    // aheadM starts as what is left of the matched link and is never negative. It grows by each
    // follow-on link's length, so the loop ends once lanes would lie past kLaneShowMinorM, or
    // after kLaneWalkLinks links.
    int32_t aheadM = std::max(match.distanceToEndM, 0);
    std::vector<MnePathEntry> next;
    for (int step = 0; step < kLaneWalkLinks && aheadM <= kLaneShowMinorM; ++step) {
        MneLaneInfo info{};
        bool haveLanes = false;
        {
            MgrLock hold(lanes->Lock());
            if (const MneLaneInfo* l = lanes->GetLaneInfo(linkId)) {
                info = *l;
                haveLanes = true;
            }
        }
        const SvcLaneWords words = haveLanes ? DecodeLaneWords(info.value4, info.lanes) : SvcLaneWords();
        // The first link with decoded lane words ends the walk. Its set is placed at the link's
        // last shape point, is marked valid, and carries the distance walked so far.
        if (words.count > 0) {
            std::vector<MapPoint> shape;
            if (lines->GetLinkShapeCopy(linkId, 1, shape) != 1 || shape.empty()) return;
            SvcLaneSet& set = s.lanes[0];
            set = SvcLaneSet();
            set.arrowValid = 1;
            set.position = shape.back();
            set.wordCount = std::min(words.count, kSvcLaneWordMax);
            for (int i = 0; i < set.wordCount; ++i) set.words[i] = words.words[i];
            set.arrowLanes = ArrowLanes(set);
            set.distanceM = aheadM;
            s.laneDisplay = 1;
            return;
        }
        if (!paths || paths->GetLinkPathCopy(linkId, next) != 1) return;
        int32_t lengthM[2] = {};
        uint32_t onto = 0;
        int32_t ontoLengthM = 0;
        if (next.size() == 1) {
            const int c = classOf(next[0].linkId, &lengthM[0]);
            if (c <= 0) return;
            onto = next[0].linkId;
            ontoLengthM = lengthM[0];
        } else if (next.size() == 2) {
            const int a = classOf(next[0].linkId, &lengthM[0]), b = classOf(next[1].linkId, &lengthM[1]);
            if (a <= 0 || b <= 0 || a == b) return;
            // A fork of classes 3 and 9 goes onto the class-3 link; classes 3 and 6, or 9 and 12,
            // stop the walk.
            if (a <= 7 && b >= 8) {
                onto = next[0].linkId;
                ontoLengthM = lengthM[0];
            } else if (b <= 7 && a >= 8) {
                onto = next[1].linkId;
                ontoLengthM = lengthM[1];
            } else {
                return;
            }
        } else {
            return;
        }
        linkId = onto;
        aheadM += ontoLengthM;
    }
}

// Times are cumulative link times less the share of the link's time still ahead, rounded half up.
// With 60 s for 1000 m and 260 m left, (60*260*2 + 1000) / 2000 gives 16 s. Totals and travelled
// values count from route point 0, remains are floored at 0, and the next-route-point fields are
// filled only for points 1 to last.
void CMneRouteGuideService::Distances(const SvcObserveResult& at, int32_t linkLengthM, int32_t linkTimeS,
                                      tagSVCGUIDESTATE& s) const {
    const tagSVCROUTEDATA& d = *m_route;
    const size_t li = static_cast<size_t>(at.linkIndex);
    const int32_t cumTime = d.cumTimeS[li];
    // The link's time scaled by what is left of it, rounded half up.
    const int64_t left = linkLengthM > 0 ? (int64_t{linkTimeS} * at.remainOnLinkM * 2 + linkLengthM) / (2 * linkLengthM)
                                         : 0;
    const int32_t travelAbsM = at.travelAbsM;
    const int32_t travelAbsS = static_cast<int32_t>(cumTime - left);
    // A route point's time is its link's cumulative time less the share of that time for the
    // stretch from the point to the link's end.
    auto pointTime = [&](int k) {
        const tagSVCROUTEPOINT& p = d.routePoints[static_cast<size_t>(k)];
        const size_t pl = static_cast<size_t>(p.linkIndex);
        const int32_t toEnd = d.cumLengthM[pl] - CMneObserveCurrentPos::RoutePointAbsM(d, k);
        const int32_t len = d.lengthM[pl];
        const int64_t share = len > 0 ? (int64_t{d.timeS[pl]} * toEnd * 2 + len) / (2 * len) : 0;
        return static_cast<int32_t>(d.cumTimeS[pl] - share);
    };
    const int last = static_cast<int>(d.routePoints.size()) - 1;
    const int32_t originM = CMneObserveCurrentPos::RoutePointAbsM(d, 0), goalM = CMneObserveCurrentPos::RoutePointAbsM(d, last);
    const int32_t originS = pointTime(0), goalS = pointTime(last);
    s.totalLengthM = goalM - originM;
    s.totalTimeS = goalS - originS;
    s.travelLengthM = travelAbsM - originM;
    s.travelTimeS = travelAbsS - originS;
    s.remainLengthM = std::max(0, goalM - travelAbsM);
    s.remainTimeS = std::max(0, goalS - travelAbsS);
    s.linkLengthM = linkLengthM;
    s.linkTimeS = linkTimeS;
    const int k = at.routePointIndex;
    if (k >= 1 && k <= last) {
        const tagSVCROUTEPOINT& p = d.routePoints[static_cast<size_t>(k)];
        s.nextRoutePointCode = p.code;
        s.nextRoutePointLengthM = CMneObserveCurrentPos::RoutePointAbsM(d, k) - originM;
        s.nextRoutePointTimeS = pointTime(k) - originS;
        s.nextRoutePointRemainM = std::max(0, CMneObserveCurrentPos::RoutePointAbsM(d, k) - travelAbsM);
        s.nextRoutePointRemainS = std::max(0, pointTime(k) - travelAbsS);
    }
}

// Walks the event table in order and keeps the first two events still ahead. It skips road-name
// events, the origin, passed route and guidance points, and events before the car. Event distances
// count from originOffsetM: with the car at 1000 and events at 1300 and 1800, eventDistanceM
// becomes 300 and then 500, the second measured from the first.
void CMneRouteGuideService::NextEvents(const SvcObserveResult& at, tagSVCGUIDESTATE& s) const {
    const tagSVCROUTEDATA& d = *m_route;
    const int32_t travelM = at.travelAbsM - d.originOffsetM;
    int32_t previousM = 0;
    for (const tagSVCEVENT& e : d.events) {
        if (s.eventCount >= 2) break;
        if (e.kind == kSvcEventRoadName) continue;
        int32_t code = 0;
        MapPoint position{};
        if (e.kind == kSvcEventRoutePoint) {
            if (e.index < 1 || e.index < at.routePointIndex) continue;  // the origin and passed points
            const tagSVCROUTEPOINT& p = d.routePoints[static_cast<size_t>(e.index)];
            code = p.code;
            position = p.position;
        } else {
            if (e.index < at.guidePointIndex) continue;
            const tagSVCGUIDEPOINT& g = d.guidePoints[static_cast<size_t>(e.index)];
            code = g.turnCode;
            position = g.position;
        }
        if (e.distanceM < travelM) continue;
        if (s.eventCount == 0) {
            s.eventPosition = position;
            s.eventDistanceM[0] = e.distanceM - travelM;
        } else {
            s.eventDistanceM[1] = e.distanceM - previousM;
        }
        s.eventCode[s.eventCount] = code;
        previousM = e.distanceM;
        ++s.eventCount;
    }
}

// Fills the four names of the current guidance point and the road of the link after it, clamped to
// the last link. At a junction point between two roads of class 0 or 1, the next road's signs are
// cleared. This reads s.road, so RoadOfSection must run first.
void CMneRouteGuideService::Names(const SvcObserveResult& at, tagSVCGUIDESTATE& s) const {
    const tagSVCROUTEDATA& d = *m_route;
    const tagSVCGUIDEPOINT& g = d.guidePoints[static_cast<size_t>(at.guidePointIndex)];
    CopyStateName(Name(g.junctionName), s.junctionName, kSvcStateNameUnits);
    CopyStateName(Name(g.directionName1), s.directionName1, kSvcStateNameUnits);
    CopyStateName(Name(g.directionName2), s.directionName2, kSvcStateNameUnits);
    CopyStateName(Name(g.nextRoadName), s.nextRoadName, kSvcStateNameUnits);
    const int32_t after = std::min<int32_t>(g.linkIndex + 1, static_cast<int32_t>(d.linkIds.size()) - 1);
    RoadOfSection(after, s.nextRoad);
    if (IsMajorClass(s.road.roadClass) && IsMajorClass(s.nextRoad.roadClass) && (g.flags & GUIDE_JUNCTION)) {
        s.nextRoad.signCount = 0;
        std::fill(std::begin(s.nextRoad.signIds), std::end(s.nextRoad.signIds), 0);
    }
}

// nearVia is judged only when there are more than two route points and the next route point is
// neither the origin nor the goal. For class-0 cars, guidance points sharing the current link's
// highwayEntry value are scanned, and the first one with sign bits sets junctionAhead.
// showTurnImage reads the first event, so NextEvents must run before this.
void CMneRouteGuideService::Flags(const SvcObserveResult& at, int32_t carClass, tagSVCGUIDESTATE& s) const {
    const tagSVCROUTEDATA& d = *m_route;
    const int points = static_cast<int>(d.routePoints.size());
    const int k = at.routePointIndex;
    if (points > 2 && k > 0 && k < points - 1) {
        const int32_t aheadM = CMneObserveCurrentPos::RoutePointAbsM(d, k) - at.travelAbsM;
        const int32_t lineM =
            static_cast<int32_t>(GetApproxDistance(at.position, d.routePoints[static_cast<size_t>(k)].position));
        s.nearVia = (aheadM >= 0 && aheadM <= kNearViaRouteM) || lineM <= kNearViaLineM ? 1 : 0;
    }
    const size_t li = static_cast<size_t>(at.linkIndex);
    if (carClass == 0 && li < d.highwayEntry.size()) {
        const int32_t entry = d.highwayEntry[li];
        for (size_t g = static_cast<size_t>(at.guidePointIndex); g < d.guidePoints.size(); ++g) {
            if (d.guidePoints[g].highwayEntry != entry) break;
            if (d.guidePoints[g].flags & kGuideSignBits) {
                s.junctionAhead = 1;
                break;
            }
        }
    }
    s.repeatedLink = li < d.repeatedMark.size() && d.repeatedMark[li] ? 1 : 0;
    const tagSVCGUIDEPOINT& g = d.guidePoints[static_cast<size_t>(at.guidePointIndex)];
    s.showTurnImage = g.roadClass != 0 && s.eventCount > 0 && s.eventDistanceM[0] <= kTurnImageM &&
                              TurnImageCode(s.eventCode[0])
                          ? 1
                          : 0;
}

// Looks up the toll gate on the current guidance point's link, using the heading of that link's
// last shape segment; this needs at least two shape points. A positive lane count sets found and
// copies the two values and up to kSvcHipassLaneMax lane numbers. shown follows exitSign.show, so
// ExitInfo must run first.
void CMneRouteGuideService::HipassInfo(const SvcObserveResult& at, tagSVCGUIDESTATE& s) const {
    const tagSVCROUTEDATA& d = *m_route;
    // The high-pass table is built in: without a map its own copy serves.
    CMneHipassMapFile builtIn;
    CMneHipassMapFile* hipass = m_map && m_map->Hipass() ? m_map->Hipass() : &builtIn;
    const tagSVCGUIDEPOINT& g = d.guidePoints[static_cast<size_t>(at.guidePointIndex)];
    const size_t li = static_cast<size_t>(g.linkIndex);
    if (li >= d.tollGateId.size() || d.tollGateId[li] <= 0 || li >= d.shapeLast.size() ||
        li >= d.shapeFirst.size())
        return;
    // The heading of the gate link's last shape segment.
    const int32_t first = d.shapeFirst[li], last = d.shapeLast[li];
    if (first < 0 || last <= first || static_cast<size_t>(last) >= d.shape.size()) return;
    const int32_t heading =
        MapBearingDeg(d.shape[static_cast<size_t>(last) - 1], d.shape[static_cast<size_t>(last)]);
    int value1 = 0, value2 = 0;
    uint8_t lanes[kSvcHipassLaneMax] = {};
    const int n = hipass->GetHipassLanes(d.tollGateId[li], heading, &value1, &value2, lanes);
    if (n <= 0) return;
    s.hipass.found = 1;
    s.hipass.shown = s.exitSign.show == 1 ? 1 : 0;
    s.hipass.lanes[0] = value1;
    s.hipass.lanes[1] = value2;
    s.hipass.lanes[2] = std::min(n, kSvcHipassLaneMax);
    for (int i = 0; i < s.hipass.lanes[2]; ++i) s.hipass.numbers[i] = lanes[i];
}

// Pairs the link at linkIndex with the next one on the route, so the route's last link has no
// record. When an injected look-up is set it takes over; otherwise the record is copied out of the
// turn file while its lock is held.
bool CMneRouteGuideService::TurnRecord(int32_t linkIndex, MneTurnInfo* out) const {
    const tagSVCROUTEDATA& d = *m_route;
    if (linkIndex < 0 || static_cast<size_t>(linkIndex) + 1 >= d.linkIds.size() ||
        static_cast<size_t>(linkIndex) >= d.cumLengthM.size())
        return false;
    const uint32_t from = static_cast<uint32_t>(d.linkIds[static_cast<size_t>(linkIndex)]);
    const uint32_t to = static_cast<uint32_t>(d.linkIds[static_cast<size_t>(linkIndex) + 1]);
    if (m_turnOf) return m_turnOf(from, to, out);
    CMneExtTBTMapFile* turns = m_map ? m_map->Turns() : nullptr;
    if (!turns) return false;
    MgrLock hold(turns->Lock());
    const MneTurnInfo* t = turns->GetTurnInfo(from, to);
    if (!t) return false;
    *out = *t;
    return true;
}

// The exit sign of the guidance point ahead. A turn-by-turn record's number
// N reads in decimal: digits 5 to 7 the sign (kept x 10000), N mod 10 the
// sub-number, N / 1000000 the number class (13 to 16: two-part signs).
void CMneRouteGuideService::ExitInfo(const SvcObserveResult& at, tagSVCGUIDESTATE& s) {
    const tagSVCROUTEDATA& d = *m_route;
    const int points = static_cast<int>(d.guidePoints.size());
    const tagSVCGUIDEPOINT& g = d.guidePoints[static_cast<size_t>(at.guidePointIndex)];
    auto clear = [&] {
        ResetRoute();
        s.exitSign = m_exit;
    };
    // The carried sign is cleared when there is no next guidance point, when the point lacks
    // either attribute or the turn flag, or when it is class 0 with turn code 96.
    if (at.guidePointIndex + 1 >= points || g.attributes[0] == 0 || g.attributes[1] == 0 || !(g.flags & GUIDE_TURN) ||
        (g.roadClass == 0 && g.turnCode == 96))
        return clear();
    // The first point ahead whose record is not a lane-change record (kind
    // 3); none before the goal: the sign stays as it was.
    int k = at.guidePointIndex;
    MneTurnInfo t{};
    // Reaching the last guidance point keeps the carried sign; a point with no turn record clears
    // it.
    for (;; ++k) {
        if (k + 1 >= points) {
            s.exitSign = m_exit;
            return;
        }
        if (!TurnRecord(d.guidePoints[static_cast<size_t>(k)].linkIndex, &t)) return clear();
        if (t.type != 3) break;
    }
    const tagSVCGUIDEPOINT& p = d.guidePoints[static_cast<size_t>(k)];
    const int32_t pointM = d.cumLengthM[static_cast<size_t>(p.linkIndex)];
    const int32_t toPointM = pointM - at.travelAbsM;
    const int32_t number = t.value8;
    // For N = 14012345 the sign is 234, the sub-number 5 and the class 14, so the two-part sign is
    // kept as 2340000.
    const int32_t sign = (number / 10) % 1000;
    const int32_t sub = number % 10;
    const int32_t numberClass = number / 1000000;
    const bool twoPart = numberClass >= 13 && numberClass <= 16;
    // The record's own distance is used when positive; otherwise it is 1000 m on class 0 or 1 and
    // 300 m elsewhere.
    const int32_t showM = t.value3 > 0 ? t.value3 : IsMajorClass(p.roadClass) ? kExitShowMajorM : kExitShowMinorM;

    SvcExitSign e;
    e.kind = static_cast<int32_t>(t.type);
    if (t.type == 1 && p.exitDistanceM > 0) {
        // An exit stretch: the sign from where the stretch begins.
        if (sign == 0 || toPointM > p.exitDistanceM || (twoPart && sub == 0)) {
            // The sign is left blank when there is no sign, when the car has not yet entered the
            // stretch, or when a two-part sign has no sub-number.
            m_exit = SvcExitSign();
        } else if (toPointM > p.exitDistanceM - kExitSettleM) {
            m_exitPending = twoPart ? 2 : 1;
            m_exit = SvcExitSign();
        } else {
            e.show = 1;
            e.number = sign * 10000;
            e.subNumber = sub;
            e.distanceM = toPointM;
            m_exit = e;
            m_exitPending = 0;
        }
    } else if (t.type == 1 && sign != 0 && twoPart) {
        e.number = sign * 10000;
        e.subNumber = sub;
        e.distanceM = toPointM;
        e.show = toPointM <= showM ? 1 : 0;
        m_exit = e;
    } else {
        // The record as stored, counted to the next guidance point; a
        // two-part sign of a later point is counted to that point and shown
        // from as much farther away.
        int32_t distanceM = d.cumLengthM[static_cast<size_t>(g.linkIndex)] - at.travelAbsM;
        // Counted to the current guidance point's link. Only the two-part case below counts to the
        // later point, and widens the reach by the stretch length or by the gap between the two
        // points.
        int32_t reachM = showM;
        if (t.type == 1 && twoPart && sub != 0) {
            reachM += p.exitDistanceM > 0 ? p.exitDistanceM : pointM - d.cumLengthM[static_cast<size_t>(g.linkIndex)];
            distanceM = toPointM;
        }
        e.number = number;
        e.subNumber = t.value1;
        // The pending mark is cleared only when a stretch sign shows or the route is reset; until
        // then, signs from this branch show at distance 0.
        if (m_exitPending) {
            e.show = 1;
            e.distanceM = 0;
        } else {
            e.distanceM = distanceM;
            e.show = distanceM <= reachM ? 1 : 0;
        }
        m_exit = e;
    }
    s.exitSign = m_exit;
}

int CMneRouteGuideService::Update(int matchState, const tagMAPMATCHINFO& match, int32_t linkLengthM,
                                  int32_t linkTimeS, const SvcObserveResult& observed, tagSVCGUIDESTATE* out) {
    if (!out || matchState < kSvcMatchNoRoute || matchState > kSvcMatchOnRoute) return 0;
    // A state that places the car on a route needs the route's tables: with
    // no slot bound the bind has failed.
    if (!m_route && (matchState == kSvcMatchOnRoute || matchState == kSvcMatchArrived)) return 0;
    tagSVCGUIDESTATE s;
    s.matchState = matchState;
    // A bound route with guidance inactive takes the off-route path, as does any state other than
    // on-route or arrived.
    const bool onRoute = m_route && m_guidanceActive &&
                         (matchState == kSvcMatchOnRoute || matchState == kSvcMatchArrived);
    if (!onRoute) {
        FindLanesAhead(match, s);
        RoadOfLink(match, s.road);
        s.offRoute = matchState == kSvcMatchOffReroute ? 1 : 0;
        *out = s;
        return 1;
    }
    const tagSVCROUTEDATA& d = *m_route;
    const int32_t links = static_cast<int32_t>(d.linkIds.size());
    const int32_t points = static_cast<int32_t>(d.routePoints.size());
    const int32_t guides = static_cast<int32_t>(d.guidePoints.size());
    // The indexes are checked once here, so the helpers below index the route tables directly.
    if (observed.linkIndex < 0 || observed.linkIndex >= links || observed.routePointIndex < 0 ||
        observed.routePointIndex >= points || observed.guidePointIndex < 0 || observed.guidePointIndex >= guides) {
        DebugTrace(1, "Matching Index Invalide Data : LinkIdx : %d/%d, PosIdx : %d/%d, GPidx : %d/%d\n",
                   observed.linkIndex, links, observed.routePointIndex, points, observed.guidePointIndex, guides);
        return 0;
    }
    BuildLaneGuide(observed, match.roadClass, s);
    RoadOfSection(observed.linkIndex, s.road);
    s.linkIndex = observed.linkIndex;
    s.routePointIndex = observed.routePointIndex;
    s.guidePointIndex = observed.guidePointIndex;
    s.matchedPosition = observed.position;
    s.matchSegment = observed.segmentIndex;
    Distances(observed, linkLengthM, linkTimeS, s);
    NextEvents(observed, s);
    Names(observed, s);
    ExitInfo(observed, s);
    HipassInfo(observed, s);
    Flags(observed, match.roadClass, s);
    s.onRoute = matchState == kSvcMatchOnRoute ? 1 : 0;
    s.arrived = matchState == kSvcMatchArrived ? 1 : 0;
    *out = s;
    return 1;
}
