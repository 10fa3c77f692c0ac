/*
 * Places each map-matched position on a bound route. Bind checks the route's tables and resets the
 * route-point index to 1. Observe then finds the matched link, turns the match into a distance
 * from the first link's start, moves the route-point index forward and returns the match state.
 * The route-point index is the only state kept between calls: FindLink reads it to pick the
 * section it searches, so each Observe depends on how far the previous one advanced it.
 */
#include "guidance/observe_pos.h"

#include <algorithm>

#include "guidance/collect_data.h"
#include "guidance/guide_codes.h"

bool CMneObserveCurrentPos::CanBind(const tagSVCROUTEDATA* route) {
    // At least two route points are needed so that the section between route points index-1 and
    // index always exists.
    return route && !route->linkIds.empty() && route->cumLengthM.size() == route->linkIds.size() &&
           route->routePoints.size() >= 2;
}

int CMneObserveCurrentPos::Bind(const tagSVCROUTEDATA* route) {
    if (!CanBind(route)) {
        m_route = nullptr;
        return 0;
    }
    m_route = route;
    ResetIndex();
    return 1;
}

void CMneObserveCurrentPos::Unbind() { m_route = nullptr; }

void CMneObserveCurrentPos::ResetIndex() { m_routePointIndex = 1; }

int32_t CMneObserveCurrentPos::RoutePointAbsM(const tagSVCROUTEDATA& d, int index) {
    return d.routePoints[static_cast<size_t>(index)].measureM + d.originOffsetM;
}

int CMneObserveCurrentPos::FindLink(int32_t linkId, int fullSearch) const {
    const tagSVCROUTEDATA& d = *m_route;
    const int n = static_cast<int>(d.linkIds.size());
    const int points = static_cast<int>(d.routePoints.size());
    // Clamping keeps next-1 and next valid. With route points on link indexes 0, 3 and 7 and index
    // 1, links 0..3 are searched first.
    const int next = std::clamp(m_routePointIndex, 1, points - 1);
    const int first = std::clamp(d.routePoints[static_cast<size_t>(next - 1)].linkIndex, 0, n - 1);
    const int last = std::clamp(d.routePoints[static_cast<size_t>(next)].linkIndex, 0, n - 1);
    for (int i = first; i <= last; ++i)
        if (d.linkIds[static_cast<size_t>(i)] == linkId) return i;
    if (fullSearch) {
        for (int i = 0; i < n; ++i)
            if (d.linkIds[static_cast<size_t>(i)] == linkId) return i;
        return -1;
    }
    // Only the first link after the section, and only when the section does
    // not end at the goal.
    if (next < points - 1 && last + 1 < n && d.linkIds[static_cast<size_t>(last + 1)] == linkId) return last + 1;
    return -1;
}

int CMneObserveCurrentPos::OffRouteState(const tagMAPMATCHINFO& match, int32_t speedKmh) const {
    // Link kind 7, or 10 km/h or less, means off the route without a new route; 11 km/h on another
    // link kind asks for one.
    if (match.linkKind == kNoRerouteLinkKind || speedKmh <= kSlowKmh) return kSvcMatchOffNoReroute;
    return kSvcMatchOffReroute;
}

void CMneObserveCurrentPos::AdvanceRoutePoint(int linkIndex, int32_t travelAbsM, int fullSearch) {
    const tagSVCROUTEDATA& d = *m_route;
    const int points = static_cast<int>(d.routePoints.size());
    const int lastPoint = points - 1;
    if (fullSearch) {
        // The paused search takes the first point at or after the car's link whose measure is not
        // behind the car, or the goal when none is.
        int next = lastPoint;
        for (int k = 1; k < points; ++k) {
            const tagSVCROUTEPOINT& p = d.routePoints[static_cast<size_t>(k)];
            if (p.linkIndex >= linkIndex && RoutePointAbsM(d, k) >= travelAbsM) {
                next = k;
                break;
            }
        }
        m_routePointIndex = next;
        return;
    }
    const int k = std::clamp(m_routePointIndex, 1, lastPoint);
    m_routePointIndex = k;
    if (k >= lastPoint) return;  // never past the goal
    const tagSVCROUTEPOINT& p = d.routePoints[static_cast<size_t>(k)];
    const int32_t pointAbs = RoutePointAbsM(d, k);
    // Example: a point on link 4 at 1200 m. On link 4 at 1250 m the index advances; on link 5 at
    // 1290 m (90 m past) it advances; at 1350 m it stays.
    if (linkIndex == p.linkIndex) {
        if (travelAbsM > pointAbs) m_routePointIndex = k + 1;
    } else if (linkIndex == p.linkIndex + 1) {
        if (travelAbsM - pointAbs <= kAdvanceLateM) m_routePointIndex = k + 1;
    }
}

int CMneObserveCurrentPos::IsArrived(const SvcObserveInput& in) {
    auto isGoal = [](int32_t code) { return code >= kTurnCodeGoal && code <= kTurnCodeGoal + 2; };
    // The two distances are added in 64 bits so that large values cannot overflow before the 50 m
    // test.
    if (in.eventCount >= 1 && isGoal(in.eventCode[0]) && in.eventDistanceM[0] < kArriveFirstM) return 1;
    if (in.eventCount >= 2 && isGoal(in.eventCode[1]) &&
        int64_t{in.eventDistanceM[0]} + in.eventDistanceM[1] <= kArriveSecondM)
        return 1;
    return 0;
}

int CMneObserveCurrentPos::Observe(const tagMAPMATCHINFO& match, const SvcObserveInput& in, SvcObserveResult* out,
                                   int32_t* linkLengthM, int32_t* linkTimeS) {
    if (!m_route) return kSvcMatchNoRoute;
    if (match.status == 0 || match.linkId == 0) return kSvcMatchNone;
    const tagSVCROUTEDATA& d = *m_route;
    const int fullSearch = in.paused ? 1 : 0;
    const int linkIndex = FindLink(match.linkId, fullSearch);
    if (linkIndex < 0) {
        // Match status 2 off the route never asks for a new route, whatever the speed or link
        // kind.
        if (match.status == 2) return kSvcMatchOffNoReroute;
        return OffRouteState(match, in.speedKmh);
    }
    const size_t li = static_cast<size_t>(linkIndex);
    const int32_t linkLength = d.lengthM[li];
    // The remaining distance is clamped to the link's length. With a cumulative length of 1500 m
    // and 300 m left, travelAbs is 1200 m.
    const int32_t remain = std::clamp(match.distanceToEndM, 0, std::max(linkLength, 0));
    const int32_t travelAbs = d.cumLengthM[li] - remain;
    AdvanceRoutePoint(linkIndex, travelAbs, fullSearch);
    if (out) {
        out->linkIndex = linkIndex;
        out->routePointIndex = m_routePointIndex;
        out->guidePointIndex = li < d.nextGuidePoint.size() ? d.nextGuidePoint[li] : 0;
        out->position = {match.x, match.y};
        out->segmentIndex = match.segmentIndex;
        out->remainOnLinkM = remain;
        out->travelAbsM = travelAbs;
    }
    if (linkLengthM) *linkLengthM = linkLength;
    if (linkTimeS) *linkTimeS = li < d.timeS.size() ? d.timeS[li] : 0;
    // The arrival test is skipped while paused, so the simulation never reports arrival.
    if (!in.paused && IsArrived(in)) return kSvcMatchArrived;
    return kSvcMatchOnRoute;
}
