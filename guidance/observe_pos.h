#pragma once
// The current-position observer: places each map-matched position on the
// guided route. It looks for the matched link in the current route-point
// section, keeps the index of the next route point, gives the next
// guidance point and decides the match state (on the route, off it with or
// without a new route, arrived) that route guidance and the re-route
// handling act on. Main thread only (the periodic guidance step).
#include <cstdint>

#include "foundation/coords.h"
#include "settings/guide_state.h"
#include "settings/module_gps.h"

struct tagSVCROUTEDATA;

// Where the observer put the car.
struct SvcObserveResult {
    int32_t linkIndex = 0;
    int32_t routePointIndex = 0;   // the next route point
    int32_t guidePointIndex = 0;   // the next guidance point (stored per link)
    MapPoint position{};
    int32_t segmentIndex = 0;      // of the match record
    int32_t remainOnLinkM = 0;     // left on the current link
    int32_t travelAbsM = 0;        // from the first link's start (cumulative-table measure)
};

// What the observer needs beside the match record.
struct SvcObserveInput {
    int32_t speedKmh = 0;          // GPS speed
    int paused = 0;                // guidance paused (simulated): full search, no arrival test
    // The next events of the last guidance state, for the arrival test.
    int32_t eventCount = 0;
    int32_t eventCode[2] = {};
    int32_t eventDistanceM[2] = {};
};

class CMneObserveCurrentPos {
public:
    // Speeds at or below this are "slow": off the route without a new route.
    static constexpr int32_t kSlowKmh = 10;
    // Link kind of the match record on which no new route is wanted.
    static constexpr int32_t kNoRerouteLinkKind = 7;
    // Arrival: the goal as the next event less than this ahead, or as the
    // second event at most kArriveSecondM ahead.
    static constexpr int32_t kArriveFirstM = 26;
    static constexpr int32_t kArriveSecondM = 50;
    // On the link after a route point's link the index still advances
    // unless the car is more than this past the point.
    static constexpr int32_t kAdvanceLateM = 100;

    // Binds the route (it must outlive the binding). 0 for null or a route
    // without links; the previous binding is then dropped.
    int Bind(const tagSVCROUTEDATA* route);
    // Whether Bind would take the route: links with their lengths and at
    // least a start and a goal.
    static bool CanBind(const tagSVCROUTEDATA* route);
    void Unbind();
    int IsBound() const { return m_route != nullptr; }
    // Route-point index back to 1.
    void ResetIndex();
    int GetRoutePointIndex() const { return m_routePointIndex; }

    // -1 without a route, 0 for an invalid match record (status or link id
    // 0; the indexes are left alone), else the match state 1..4.
    int Observe(const tagMAPMATCHINFO& match, const SvcObserveInput& in, SvcObserveResult* out,
                int32_t* linkLengthM, int32_t* linkTimeS);

    // The route-measure helpers guidance shares (cumulative-table measures,
    // from the first link's start).
    static int32_t RoutePointAbsM(const tagSVCROUTEDATA& d, int index);

private:
    int FindLink(int32_t linkId, int fullSearch) const;
    int OffRouteState(const tagMAPMATCHINFO& match, int32_t speedKmh) const;
    void AdvanceRoutePoint(int linkIndex, int32_t travelAbsM, int fullSearch);
    static int IsArrived(const SvcObserveInput& in);

    const tagSVCROUTEDATA* m_route = nullptr;
    int m_routePointIndex = 1;
};
