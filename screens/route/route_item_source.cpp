// The route item table over guidance's gathered tables (see route_items.h).
#include <algorithm>

#include "guidance/collect_data.h"
#include "guidance/module_svc.h"
#include "screens/route/route_items.h"

namespace {

// Reads a gathered table at an index, giving 0 for a negative or past-the-end index, so a guide
// point or section naming a link outside the tables measures as 0 instead of reading out of range.
int32_t At(const std::vector<int32_t>& v, int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : 0;
}

}  // namespace

// Merges route points, turns and road sections into one list along the route. A point sits at its
// measure plus the origin offset, and a turn at the cumulative length of its link. A road runs
// from the start of its first link (cumulative minus that link's length) to the end of its last
// link. Example: links of 100 m and 200 m give cumulative 100 and 300, so a section over link 1
// alone runs from 100 to 300.
RouteItemTable BuildRouteItems(const tagSVCROUTEDATA& d) {
    RouteItemTable table;
    table.linkIds = d.linkIds;
    table.totalLengthM = d.totalLengthM;
    const int32_t links = static_cast<int32_t>(d.linkIds.size());
    for (size_t i = 0; i < d.routePoints.size(); ++i) {
        const tagSVCROUTEPOINT& p = d.routePoints[i];
        RouteItem item;
        item.kind = kRouteItemPoint;
        item.index = static_cast<int32_t>(i);
        item.name = p.text;
        item.position = p.position;
        item.imageCode = p.code;
        item.startM = item.endM = p.measureM + d.originOffsetM;
        table.items.push_back(item);
    }
    for (size_t i = 0; i < d.guidePoints.size(); ++i) {
        const tagSVCGUIDEPOINT& g = d.guidePoints[i];
        // The route points are listed as points already.
        if (g.flags & (GUIDE_ORIGIN | GUIDE_GOAL)) continue;
        RouteItem item;
        item.kind = kRouteItemTurn;
        item.index = static_cast<int32_t>(i);
        item.name = g.text;
        item.position = g.position;
        item.imageCode = g.turnCode;
        item.startM = item.endM = At(d.cumLengthM, g.linkIndex);
        table.items.push_back(item);
    }
    for (size_t i = 0; i < d.sections.size(); ++i) {
        const tagSVCROADSECTION& s = d.sections[i];
        // A section with a negative or reversed link range, or one starting past the route's
        // links, is dropped; one running past the last link is kept and clipped on the next lines.
        if (s.firstLink < 0 || s.lastLink < s.firstLink || s.firstLink >= links) continue;
        RouteItem item;
        item.kind = kRouteItemRoad;
        item.index = static_cast<int32_t>(i);
        item.name = s.name;
        item.imageCode = s.roadKind;
        item.roadNumber = s.numberId;
        item.firstLink = s.firstLink;
        item.lastLink = std::min(s.lastLink, links - 1);
        item.startM = At(d.cumLengthM, s.firstLink) - At(d.lengthM, s.firstLink);
        item.endM = At(d.cumLengthM, item.lastLink);
        // The road's position is the first shape point of its first link; it stays default when
        // that shape index is outside the shape table.
        const int32_t shapeAt = At(d.shapeFirst, s.firstLink);
        if (shapeAt >= 0 && static_cast<size_t>(shapeAt) < d.shape.size())
            item.position = d.shape[static_cast<size_t>(shapeAt)];
        table.items.push_back(item);
    }
    // Along the route; at one place a point, then a turn, then a road.
    auto rank = [](int32_t kind) { return kind == kRouteItemPoint ? 0 : kind == kRouteItemTurn ? 1 : 2; };
    // A road that begins on the first link begins, for the driver, where
    // the route does.
    auto place = [&](const RouteItem& item) { return std::max(item.startM, d.originOffsetM); };
    // A stable sort keeps the gathering order (by index within each kind) among items with equal
    // place and kind. Example: with origin offset 50, a road starting at 0 sorts at 50, ties with
    // the start point and is ranked after it.
    std::stable_sort(table.items.begin(), table.items.end(), [&](const RouteItem& a, const RouteItem& b) {
        if (place(a) != place(b)) return place(a) < place(b);
        return rank(a.kind) < rank(b.kind);
    });
    return table;
}

// Empties out first, so a missing service or a failed read leaves an empty table and returns 0. A
// negative slot reads the guided route, any other value the stored slot; returns 1 on success.
int LoadRouteItems(int32_t slot, RouteItemTable* out) {
    *out = RouteItemTable{};
    CModuleSVC* svc = CModuleSVC::Instance();
    if (!svc) return 0;
    tagSVCROUTEDATA data;
    const int ok = slot < 0 ? svc->GetActiveRoute(&data) : svc->GetSlotRoute(slot, &data);
    if (ok != 1) return 0;
    *out = BuildRouteItems(data);
    return 1;
}

// chosen holds indices into table.items. Out-of-range indices and non-road items are skipped, and
// each road adds the ids of its links firstLink..lastLink in order; overlapping roads add repeated
// ids.
std::vector<int32_t> AvoidLinksOf(const RouteItemTable& table, const std::vector<int32_t>& chosen) {
    std::vector<int32_t> ids;
    for (int32_t i : chosen) {
        if (i < 0 || static_cast<size_t>(i) >= table.items.size()) continue;
        const RouteItem& item = table.items[static_cast<size_t>(i)];
        if (item.kind != kRouteItemRoad) continue;
        for (int32_t link = item.firstLink; link <= item.lastLink; ++link)
            if (link >= 0 && static_cast<size_t>(link) < table.linkIds.size())
                ids.push_back(table.linkIds[static_cast<size_t>(link)]);
    }
    return ids;
}

// Returns the indices of matching items in ascending order, which the detour page relies on to
// keep its marks sorted.
std::vector<int32_t> FilterRouteItems(const RouteItemTable& table, int32_t filter) {
    std::vector<int32_t> rows;
    for (size_t i = 0; i < table.items.size(); ++i)
        if (filter == kRouteItemFilterAll || table.items[i].kind == filter) rows.push_back(static_cast<int32_t>(i));
    return rows;
}

