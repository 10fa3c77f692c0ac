#pragma once
// The route settings: the route page (103) with the stored default route
// option and the route-with switches, the weights page (104) with the seven
// weights of the optimum route, and the route conditions pages (25 "경로
// 탐색 조건 지정", 26 "경로 재탐색") that set the current course's options and
// start a route search at once.
#include "screens/settings/setting_page.h"

class ChapterRouteSettingPage : public RecordPage<CMgrConfigUISettingDlgRoute> {
public:
    explicit ChapterRouteSettingPage(int32_t chapterId = 103);
    // The page's default option and two switches go to the current course
    // too.
    int32_t OnApply() override;

protected:
    void DeclareBindings() override;
    void HideMissing() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;
};

class ChapterRouteWeightPage : public RecordPage<CMgrConfigUISettingDlgRouteOption> {
public:
    explicit ChapterRouteWeightPage(int32_t chapterId = 104);

    // Weight n (0-6) one step up or down, stopping at 0 and 10.
    void Step(int weight, int delta);
    uint8_t Weight(int weight) const;

protected:
    void DeclareBindings() override {}
    void FillTexts() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;

private:
    uint8_t* WeightField(int weight) const;
};

class ChapterRouteConditions : public BaseChapterBoard {
public:
    explicit ChapterRouteConditions(int32_t chapterId);

    void ActiveChapter() override;
    void Update() override;
    int32_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // Writes the working values into the course (and, when they differ,
    // into the stored defaults), sets the request type and asks for the
    // route progress screen.
    void StartSearch();

    int32_t m_option = 1;
    int32_t m_wizard = 0;
    int32_t m_traffic = 0;
    int32_t m_keep = 0;

private:
    void Refresh();

    uint32_t m_lastSelTick = 0;
    bool m_selSeen = false;
};
