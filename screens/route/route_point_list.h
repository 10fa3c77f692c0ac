#pragma once
// Editing the current course before routing:
//   ChapterRoutePointList (30, board 24): the start, the via points and the
//     destination in a list with a preview of the chosen point or of the
//     whole course; points added through the point-search menu, replaced,
//     deleted, reordered, the course saved or loaded, the route started.
//     While a route is guided, back drops the edits (the course taken when
//     the screen was made comes back).
//   ChapterCourseICPoints (29, board 75): the motorway entry and exit
//     interchanges of the course, chosen on the interchange picker or
//     removed.
//   ChapterRoutePointInsert (92, board 76): a chosen interchange placed
//     among the course's points on a working copy.
//   ChapterRoutePointOrder (88, board 24): the points moved up and down on
//     a working copy, written into the course or dropped.
#include <cstdint>
#include <string>

#include "screens/route/route_edit_parts.h"
#include "settings/course_current.h"
#include "shell/chapter_base.h"

inline constexpr int32_t kRoutePointListChapter = 30;
inline constexpr int32_t kCourseICPointsChapter = 29;
inline constexpr int32_t kRoutePointOrderChapter = 88;
inline constexpr int32_t kRoutePointInsertChapter = 92;
inline constexpr int32_t kRoutePointListBoard = 24;
inline constexpr int32_t kCourseICPointsBoard = 75;
inline constexpr int32_t kRoutePointInsertBoard = 76;

// Images of the course rows: the destination's flag, the via points' flags
// from 2732 (2731 + n for the insertion rows), the start's mark.
inline constexpr int32_t kImageGoalFlag = 2730;
inline constexpr int32_t kImageViaFlagBase = 2732;
inline constexpr int32_t kImageStartMark = 2333;

// Where a new point goes for the add button: 17 (after the last point)
// when nothing is chosen, the course is empty or the last point is chosen,
// else after the chosen point.
int32_t RoutePointInsertSlot(int32_t selected, int32_t validCount);
// The first visible row that shows `selected` with `rows` rows a page.
int32_t RoutePointFirstRow(int32_t selected, int32_t rows);

class ChapterRoutePointList : public BaseChapterBoard {
public:
    // Layout ids of board 24.
    static constexpr int32_t kTitle = 4;
    static constexpr int32_t kStartText = 5;
    static constexpr int32_t kChangeStart = 6;
    static constexpr int32_t kList = 7;
    static constexpr int32_t kScroll = 8;
    static constexpr int32_t kPanelSwitch1 = 9;
    static constexpr int32_t kPanelSwitch2 = 10;
    static constexpr int32_t kChangeOrder = 11;
    static constexpr int32_t kPanelSwitch3 = 12;
    static constexpr int32_t kLengthText = 16;
    static constexpr int32_t kClearSelection = 17;
    static constexpr int32_t kPreview = 19;
    static constexpr int32_t kOptionPanel1 = 20;
    static constexpr int32_t kICPoints = 21;
    static constexpr int32_t kAddPoint = 22;
    static constexpr int32_t kOptionPanel2 = 23;
    static constexpr int32_t kDeleteAll = 24;
    static constexpr int32_t kDeleteOne = 25;
    static constexpr int32_t kOptionPanel3 = 26;
    static constexpr int32_t kLoadCourse = 27;
    static constexpr int32_t kSaveCourse = 28;
    // Chapter events.
    static constexpr int32_t kEventChangePoint = 61;
    static constexpr int32_t kEventAddPoint = 82;
    static constexpr int32_t kEventOrder = 83;
    static constexpr int32_t kEventLoadCourse = 84;
    static constexpr int32_t kEventSaveCourse = 85;
    static constexpr int32_t kEventRoute = 12;
    static constexpr int32_t kEventMapMove = 42;
    static constexpr int32_t kEventICPoints = 28;

    explicit ChapterRoutePointList(int32_t chapterId);

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    int32_t OnBack(int withSound) override;

    int32_t Selected() const { return m_selected; }
    int32_t FirstRow() const { return m_top; }
    int32_t PointCount() const { return m_count; }
    int32_t Level() const { return m_level; }

private:
    CMgrConfigUIInfoCourseCurrent& Course() const { return *CMgrConfigUIInfoCourseCurrent::Instance(); }
    void FillList();
    void SyncButtons();
    void SyncScroll();
    void RequestPreview();
    void RunPreview();
    void OnAdd();
    void OnDeleteAll();
    void OnDeleteOne();
    void OnMapView();
    void SwitchOptionPanel(int32_t panel);
    void AfterDelete();

    int32_t m_rows = 6;
    int32_t m_top = 0;
    int32_t m_count = 0;
    int32_t m_selected = -1;
    int32_t m_level = 13;
    bool m_fitted = false;
    int32_t m_optionPanel = kOptionPanel2;
    MapPoint m_centre;
    std::u16string m_centreName;
    RoutePanelPreview m_preview;
};

class ChapterCourseICPoints : public BaseChapterBoard {
public:
    // Layout ids of board 75.
    static constexpr int32_t kClose = 6;
    static constexpr int32_t kEntryName = 13;
    static constexpr int32_t kExitName = 14;
    static constexpr int32_t kChooseEntry = 15;
    static constexpr int32_t kChooseExit = 16;
    static constexpr int32_t kRemove = 17;
    static constexpr int32_t kEventEntry = 86;
    static constexpr int32_t kEventExit = 87;

    explicit ChapterCourseICPoints(int32_t chapterId);

    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

private:
    void Refresh();
};

class ChapterRoutePointInsert : public BaseChapterBoard {
public:
    // Layout ids of board 76: rows 12-16 of the list 17.
    static constexpr int32_t kBack = 5;
    static constexpr int32_t kConfirm = 6;
    static constexpr int32_t kPendingName = 9;
    static constexpr int32_t kFirstRow = 12;
    static constexpr int32_t kRows = 5;
    static constexpr int32_t kList = 17;
    static constexpr int32_t kScroll = 18;
    static constexpr int32_t kEventDone = 43;

    explicit ChapterRoutePointInsert(int32_t chapterId);

    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    int32_t InsertIndex() const { return m_insertIndex; }
    const CMgrConfigUIInfoCourse& Working() const { return m_working; }

private:
    void Rebuild();
    void FillRows();
    int32_t RowCount() const;

    CMgrConfigUIInfoCourse m_base;     // the course as it was, without the pending point
    CMgrConfigUIInfoCourse m_working;  // with the pending point at the chosen index
    _tagUISTRUCT_COURSEPOS m_pending;
    int32_t m_insertIndex = -1;
    int32_t m_top = 0;
};

class ChapterRoutePointOrder : public BaseChapterBoard {
public:
    // Layout ids of board 24 as the order page uses it.
    static constexpr int32_t kTitle = 4;
    static constexpr int32_t kStartText = 5;
    static constexpr int32_t kList = 7;
    static constexpr int32_t kScroll = 8;
    static constexpr int32_t kLengthText = 16;
    static constexpr int32_t kClearSelection = 17;
    static constexpr int32_t kPreview = 19;
    static constexpr int32_t kUp = 29;
    static constexpr int32_t kDown = 30;
    static constexpr int32_t kApply = 31;
    static constexpr int32_t kCancel = 32;

    explicit ChapterRoutePointOrder(int32_t chapterId);

    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    int32_t OnBack(int withSound) override;

    int32_t Selected() const { return m_selected; }
    const CMgrConfigUIInfoCourse& Working() const { return m_working; }

private:
    void FillList();
    void Move(int direction);
    void Apply();
    void RunPreview();

    CMgrConfigUIInfoCourse m_working;
    int32_t m_rows = 6;
    int32_t m_top = 0;
    int32_t m_selected = -1;
    int32_t m_level = 13;
    RoutePanelPreview m_preview;
};
