// Guided routes drawn as tables for the guidance tests: a straight road
// north of links of given lengths, guidance points, lane records and via
// points at chosen links, turned into the tables gathering would leave
// (origin at the start of the first link, goal at the end of the last).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "guidance/collect_data.h"

inline constexpr MapPoint kDrawnStart{66585000, 19660000};

// A point metres north of kDrawnStart by the approximate distance.
inline MapPoint DrawnNorth(int32_t metres) {
    MapPoint p = kDrawnStart;
    while (static_cast<int32_t>(GetApproxDistance(kDrawnStart, p)) < metres) ++p.y;
    return p;
}

struct DrawnLane {
    int32_t linkIndex;
    std::vector<uint32_t> words;  // lane codes as gathered (the arrow to follow in the high half)
};

struct DrawnRoute {
    std::vector<int32_t> lengths;     // per link, metres
    std::vector<int32_t> ids;         // link ids (default 1000, 1001, ...)
    int32_t roadClass = 0;
    std::vector<int32_t> guideLinks;  // a guidance point at the end of each (the last: the goal)
    std::vector<int32_t> guideCodes;
    std::vector<DrawnLane> lanes;
    std::vector<int32_t> viaLinks;    // via points at the end of these links
};

inline tagSVCROUTEDATA BuildDrawnRoute(const DrawnRoute& r) {
    tagSVCROUTEDATA d;
    const int n = static_cast<int>(r.lengths.size());
    int32_t cum = 0;
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        cum += r.lengths[k];
        d.linkIds.push_back(k < r.ids.size() ? r.ids[k] : 1000 + i);
        d.lengthM.push_back(r.lengths[k]);
        d.cumLengthM.push_back(cum);
        d.timeS.push_back(r.lengths[k] / 10);
        d.cumTimeS.push_back(cum / 10);
        d.highwayEntry.push_back(0);
        d.repeatedMark.push_back(0);
        d.section.push_back(0);
    }
    tagSVCROADSECTION section;
    section.roadClass = r.roadClass;
    section.name = u"누리로";
    section.lastLink = n - 1;
    d.sections.push_back(section);
    for (size_t g = 0; g < r.guideLinks.size(); ++g) {
        tagSVCGUIDEPOINT p;
        p.linkIndex = r.guideLinks[g];
        p.roadClass = r.roadClass;
        p.turnCode = g < r.guideCodes.size() ? r.guideCodes[g] : 318;
        p.flags = g + 1 == r.guideLinks.size() ? GUIDE_GOAL : GUIDE_TURN;
        p.position = DrawnNorth(d.cumLengthM[static_cast<size_t>(p.linkIndex)]);
        d.guidePoints.push_back(p);
        if (g + 1 < r.guideLinks.size())
            d.events.push_back({kSvcEventGuidePoint, static_cast<int32_t>(g), p.linkIndex,
                                d.cumLengthM[static_cast<size_t>(p.linkIndex)], 0});
    }
    for (int i = 0, g = 0; i < n; ++i) {
        while (g + 1 < static_cast<int>(d.guidePoints.size()) && d.guidePoints[static_cast<size_t>(g)].linkIndex < i) ++g;
        d.nextGuidePoint.push_back(g);
    }
    std::vector<int32_t> pointLinks{0};
    pointLinks.insert(pointLinks.end(), r.viaLinks.begin(), r.viaLinks.end());
    pointLinks.push_back(n - 1);
    for (size_t k = 0; k < pointLinks.size(); ++k) {
        tagSVCROUTEPOINT p;
        p.linkIndex = pointLinks[k];
        p.measureM = k == 0 ? 0 : d.cumLengthM[static_cast<size_t>(p.linkIndex)];
        p.position = DrawnNorth(p.measureM);
        p.code = k == 0 ? 300 : k + 1 == pointLinks.size() ? 318 : 301 + static_cast<int32_t>(k);
        d.routePoints.push_back(p);
        if (k > 0 && k + 1 < pointLinks.size())
            d.events.push_back({kSvcEventRoutePoint, static_cast<int32_t>(k), p.linkIndex, p.measureM, 0});
    }
    std::stable_sort(d.events.begin(), d.events.end(),
                     [](const tagSVCEVENT& a, const tagSVCEVENT& b) { return a.linkIndex < b.linkIndex; });
    d.events.push_back({kSvcEventRoutePoint, static_cast<int32_t>(pointLinks.size()) - 1, n - 1, cum, 0});
    for (const DrawnLane& l : r.lanes) {
        tagSVCLANEINFO lane;
        lane.linkIndex = l.linkIndex;
        lane.position = DrawnNorth(d.cumLengthM[static_cast<size_t>(l.linkIndex)]);
        lane.wordCount = static_cast<int32_t>(l.words.size());
        std::copy(l.words.begin(), l.words.end(), lane.words);
        d.lanes.push_back(lane);
    }
    for (int i = 0; i < n; ++i) {
        int32_t next = -1;
        for (size_t k = 0; k < d.lanes.size() && next < 0; ++k)
            if (d.lanes[k].linkIndex >= i) next = static_cast<int32_t>(k);
        d.nextLane.push_back(next);
    }
    d.totalLengthM = cum;
    d.totalTimeS = cum / 10;
    return d;
}
