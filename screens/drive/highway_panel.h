#pragma once
// The highway panel of the full-map drive screen: while the route runs on
// a motorway, the next notable facility with its exit, a list of the next
// facilities on the same road (three rows at a time, up to 200, with their
// services and the average speed of the stretch before each, filtered by
// class) and a bar of the road's progress with named markers.
#include <cstdint>
#include <memory>
#include <vector>

#include "screens/drive/drive_guide_view.h"
#include "screens/drive/part_digits.h"
#include "screens/drive/scene_handler.h"

inline constexpr int kHighwayRowMax = 200;
inline constexpr int kHighwayMarkerMax = 15;
inline constexpr uint32_t kHighwayScrollBackMs = 5000;

// The point the panel names as the next facility (-1 none) and the exit
// candidate (-1 none), from the current point over its road.
struct HighwayFacility {
    int32_t shown = -1;
    int32_t exit = -1;
};
HighwayFacility FindNextFacility(const DriveGuideView& v);
// The rows of a filter (0 all classes, 1 junctions, directions and tolls,
// 2 rest areas and tolls) from the current point along its road.
std::vector<int32_t> HighwayRows(const DriveGuideView& v, int32_t filter);
// Service codes to picture offsets (2842 + n); the rest-area picture 2858
// follows when no fuel code is present and fewer than four were set.
std::vector<int32_t> ServicePictures(const DriveGuidePointRow& point);

class HighwayPanelPart : public SceneHandler {
public:
    HighwayPanelPart() : SceneHandler("HighwayPanelPart") {}
    void Activate(int32_t chapterId) override;
    void OnDeactivate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;

    // The next Update rebuilds the road markers (after a re-route, and
    // when the drive screen leaves).
    static void ResetRoadMarkers();

    int32_t Filter() const { return m_filter; }
    int32_t ScrollOffset() const { return m_scrollOffset; }
    const std::vector<int32_t>& RowList() const { return m_rows; }
    const std::vector<int32_t>& MarkerList() const { return m_markers; }
    int32_t BarPercent() const { return m_barPercent; }

private:
    void NextFacility(const DriveGuideView& v);
    void Rows(const DriveGuideView& v);
    void Row(const DriveGuideView& v, int r, int32_t index);
    void Markers(const DriveGuideView& v);

    int32_t m_chapter = 16;
    PartImage m_digits{2713}, m_small{2714}, m_point{2710};
    int32_t m_filter = 0;
    int32_t m_listIndex = -1;
    int32_t m_listFilter = 0;
    std::vector<int32_t> m_rows;
    // The tables the rows and markers were built on (held, so a new table
    // never shares an old one's address).
    std::shared_ptr<const DriveGuideRouteTable> m_listTable;
    std::shared_ptr<const DriveGuideRouteTable> m_markerTable;
    int32_t m_scrollOffset = 0;
    uint32_t m_scrollTick = 0;
    BoardSection m_rowRects[3];
    BoardSection m_sixthPlace[3];  // each row's sixth service control, in its row
    int32_t m_sixthPlaceRead[3] = {};
    std::vector<int32_t> m_markers;   // the road's facility points
    std::vector<int32_t> m_shownMarkers;
    int32_t m_roadLength = 0;
    int32_t m_barPercent = 0;
    static int32_t s_markerRoad;
};
