/*
 * Serves the traffic module's news and incident list queries from two plain vectors that tests
 * fill directly or through ReceiveNews and ReceiveIncidents. Each Make call rebuilds an index list
 * of table positions that pass the mask and clears the rebuilt flag. The Get calls then read rows
 * and texts through that index list into the module's structs. A Receive call sets the flag, so
 * rows and texts are refused until the next Make call. The make counters and the last* fields
 * record each Make call's arguments for the tests to check.
 */
#pragma once
// The traffic module's list queries over a table of news items and
// incidents, as the module answers them: filtered and sorted lists, pages
// of rows, and the "rebuilt" answer after a message arrived until the list
// is made again. Receiving keeps the receive time as it is (the module
// stamps none before the first valid fix) unless a time is given.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "screens/traffic/traffic_lists.h"

namespace traffictest {

struct FakeNews {
    uint16_t category = 1;
    std::u16string title;
    std::u16string text;
};

struct FakeIncident {
    uint16_t type = 1;
    std::u16string title;
    std::u16string text;
    int32_t x = 0, y = 0;   // 0, 0: no position
    int32_t distanceM = 0;
    bool onRoute = false;
};

class FakeTrafficLists : public TrafficListSource {
public:
    // --- what the test does
    void ReceiveNews(std::vector<FakeNews> items) {
        news = std::move(items);
        // Until the next MakeNewsList, GetNewsList and GetNewsInfo answer kTpegNewsRebuilt instead
        // of rows or text.
        newsRebuilt = true;
    }
    void ReceiveIncidents(std::vector<FakeIncident> items) {
        incidents = std::move(items);
        incidentsRebuilt = true;
    }

    // --- the queries
    int GetReceiveStatus(TPEGReceiveStatus* out) override {
        *out = status;
        // Always succeeds and copies status as it stands, default-constructed unless the test sets
        // it.
        return 1;
    }
    int MakeNewsList(int categoryMask, int sortOrder, int* count) override {
        ++newsMakes;
        lastNewsMask = categoryMask;
        lastNewsOrder = sortOrder;
        newsList.clear();
        // A category passes when it shares any bit with the mask, so 255 passes categories 1 to
        // 128; newsList holds positions in news, not copies.
        for (size_t i = 0; i < news.size(); ++i)
            if (news[i].category & categoryMask) newsList.push_back(static_cast<int>(i));
        // Only order 2 sorts, by title; the sort is stable, so equal titles keep table order, and
        // every other order keeps table order.
        if (sortOrder == 2)
            std::stable_sort(newsList.begin(), newsList.end(), [&](int a, int b) { return news[a].title < news[b].title; });
        newsRebuilt = false;
        *count = static_cast<int>(newsList.size());
        // An empty result still sets count to 0 but answers kTpegNoNews instead of 0.
        return newsList.empty() ? kTpegNoNews : 0;
    }
    int GetNewsList(int start, TPEGNewsRow* rows, int* count) override {
        if (newsRebuilt) {
            *count = 0;
            return kTpegNewsRebuilt;
        }
        int n = 0;
        // On entry *count is the room in rows, on exit the rows filled: with 15 listed, start 12
        // and room 6, rows 12 to 14 come back with count 3; a start past the end gives 0 rows and
        // still returns 0.
        for (; n < *count && start + n < static_cast<int>(newsList.size()); ++n) {
            const FakeNews& item = news[static_cast<size_t>(newsList[static_cast<size_t>(start + n)])];
            rows[n] = TPEGNewsRow{};
            rows[n].wRow = static_cast<uint16_t>(start + n);
            rows[n].wCategory = item.category;
            // wRow is the place in the filtered list, while wRecord is the position in the whole
            // table.
            rows[n].wRecord = static_cast<uint16_t>(newsList[static_cast<size_t>(start + n)]);
            Copy(item.title, rows[n].szTitle, 61);
        }
        *count = n;
        return 0;
    }
    int GetNewsInfo(int listIndex, TPEGNewsInfo* out) override {
        if (newsRebuilt) return kTpegNewsRebuilt;
        // listIndex counts places in the filtered list, not table positions.
        if (listIndex < 0 || listIndex >= static_cast<int>(newsList.size())) return kTpegNoNews;
        *out = TPEGNewsInfo{};
        Copy(news[static_cast<size_t>(newsList[static_cast<size_t>(listIndex)])].text, out->szText, 2000);
        return 0;
    }
    // The sort order is only recorded, so incidents keep table order, and both coordinates are
    // ignored; a nonzero onRouteOnly drops incidents off the route before the mask test.
    int MakeIncidentList(int typeMask, int sortOrder, int onRouteOnly, int32_t, int32_t, int* count) override {
        ++incidentMakes;
        lastIncidentMask = typeMask;
        lastIncidentOrder = sortOrder;
        lastOnRoute = onRouteOnly;
        incidentList.clear();
        for (size_t i = 0; i < incidents.size(); ++i) {
            if (onRouteOnly && !incidents[i].onRoute) continue;
            if (incidents[i].type & typeMask) incidentList.push_back(static_cast<int>(i));
        }
        incidentsRebuilt = false;
        *count = static_cast<int>(incidentList.size());
        return incidentList.empty() ? kTpegNoIncident : 0;
    }
    int GetIncidentList(int start, TPEGIncidentRow* rows, int* count) override {
        if (incidentsRebuilt) {
            *count = 0;
            return kTpegIncidentRebuilt;
        }
        int n = 0;
        for (; n < *count && start + n < static_cast<int>(incidentList.size()); ++n) {
            const int record = incidentList[static_cast<size_t>(start + n)];
            const FakeIncident& item = incidents[static_cast<size_t>(record)];
            rows[n] = TPEGIncidentRow{};
            rows[n].wRow = static_cast<uint16_t>(start + n);
            rows[n].wType = item.type;
            // The distance is passed on as stored, not worked out from x and y.
            rows[n].nDistanceM = item.distanceM;
            rows[n].x = item.x;
            rows[n].y = item.y;
            rows[n].wRecord = static_cast<uint16_t>(record);
            Copy(item.title, rows[n].szTitle, 61);
        }
        *count = n;
        return 0;
    }
    int GetIncidentInfo(int listIndex, TPEGIncidentInfo* out) override {
        if (incidentsRebuilt) return kTpegIncidentRebuilt;
        if (listIndex < 0 || listIndex >= static_cast<int>(incidentList.size())) return kTpegNoIncident;
        *out = TPEGIncidentInfo{};
        Copy(incidents[static_cast<size_t>(incidentList[static_cast<size_t>(listIndex)])].text, out->szDetail, 1000);
        return 0;
    }

    std::vector<FakeNews> news;
    std::vector<FakeIncident> incidents;
    TPEGReceiveStatus status;
    // Each flag is true only between a Receive call and the next Make call of its kind; filling
    // the vectors directly leaves them false.
    bool newsRebuilt = false, incidentsRebuilt = false;
    std::vector<int> newsList, incidentList;
    int newsMakes = 0, incidentMakes = 0;
    // -1 means no Make call has happened yet.
    int lastNewsMask = -1, lastNewsOrder = -1;
    int lastIncidentMask = -1, lastIncidentOrder = -1, lastOnRoute = -1;

private:
    static void Copy(const std::u16string& text, char16_t* out, size_t chars) {
        // One char is kept for the terminator, so a 200-char title into 61 chars copies 60 and
        // writes 0 at index 60; chars must be at least 1.
        const size_t n = std::min(text.size(), chars - 1);
        std::copy_n(text.data(), n, out);
        out[n] = 0;
    }
};

}  // namespace traffictest
