#pragma once
// The traffic incident screens of both broadcasters (chapters 22 and 23,
// board 84): accidents, road works, rallies and others, filtered by kind or
// limited to the route, ordered by name or by distance. The chosen incident
// shows on a small map centred on it with its distance from here, or, when
// it has no position, as its text page by page.
//
// Board 84 as the news screens use it, and: 9 kind (opens popup 32 with
// 33-38), 10 order (opens popup 29 with 30 and 31), 15 show on the map,
// 17 the map view with the map panel 18 (children: 2 level down, 3 level
// up, 4 the scale, 7 the caption, which shows the text) and the distance
// 19. Only the current-position button is bound: back arrives as control
// event 2.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/coords.h"
#include "render/dib_image.h"
#include "screens/traffic/traffic_lists.h"
#include "screens/traffic/traffic_news.h"

class ChapterTrafficIncident : public ChapterTrafficList {
public:
    static constexpr int kZoomMin = 1;
    static constexpr int kZoomMax = 14;
    static constexpr int kZoomStart = 13;
    // The map panel's states.
    enum PanelState { kPanelIdle = 0, kPanelWanted = 1, kPanelDrawing = 2, kPanelDrawn = 3 };

    ChapterTrafficIncident(int32_t chapterId, TrafficBroadcaster broadcaster,
                           std::unique_ptr<TrafficListSource> source = MakeModuleListSource());
    void OnInitBoard() override;
    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    bool HasCurrent() const { return m_hasCurrent; }
    const TPEGIncidentRow& Current() const { return m_current; }
    int Zoom() const { return m_zoom; }
    int PanelStateNow() const { return m_panelState; }
    int KindMask() const { return m_kindMask; }
    int OnRoute() const { return m_onRoute; }
    int SortOrder() const { return m_sortOrder; }
    bool TextShown() const { return m_textShown; }
    MapPoint Centre() const { return m_centre; }

private:
    void Rebuild();
    // Fills the list rows of the page from m_top (fromStart: top 0, row 0
    // becomes the current incident); false when the list was replaced.
    bool FillPage(bool fromStart);
    // Walks the pages for the incident of a record number.
    void FillPageHolding(int record);
    void ResetEmpty();
    void Choose(int pageRow);
    void HighlightSelected();
    void ShowText(bool fromFirstPage);
    void ShowMapView();
    void ShowLabels() override;
    void MapStep();
    void FinishMap(bool blank);
    static bool HasPosition(const TPEGIncidentRow& row) { return row.x != 0 || row.y != 0; }

    int m_kindMask = 255;
    int m_onRoute = 0;
    int m_sortOrder = 3;
    bool m_showRequest = false;
    int m_requestedRecord = 0;
    int m_scrollTop = 0;  // the scroll bar's top after the screen last set it
    TPEGIncidentRow m_rows[kTrafficListRowsMax];
    int m_rowsShown = 0;
    TPEGIncidentRow m_current;
    bool m_hasCurrent = false;
    bool m_textShown = false;
    int m_zoom = kZoomStart;
    int m_panelState = kPanelIdle;
    MapPoint m_centre;
    DibImage565 m_picture;
};

class ChapterYTNIncident : public ChapterTrafficIncident {
public:
    explicit ChapterYTNIncident(int32_t chapterId = 22,
                                std::unique_ptr<TrafficListSource> source = MakeModuleListSource())
        : ChapterTrafficIncident(chapterId, TrafficBroadcaster::kYTN, std::move(source)) {}
};
class ChapterMBCIncident : public ChapterTrafficIncident {
public:
    explicit ChapterMBCIncident(int32_t chapterId = 23,
                                std::unique_ptr<TrafficListSource> source = MakeModuleListSource())
        : ChapterTrafficIncident(chapterId, TrafficBroadcaster::kMBC, std::move(source)) {}
};

// The label of button 9 for a kind mask and the on-route flag ("경로상정보"
// for 255 with the flag, "전체" without), empty for another mask.
std::u16string IncidentKindLabel(int mask, int onRoute);
// 3 "이름순", 2 "거리순", else empty.
std::u16string IncidentOrderLabel(int order);
