#pragma once
// The settings pages that only bind their controls: automatic zoom (101),
// junction views (100), the map screens an item is drawn on (99),
// automatic theme pop-ups (102), car type (127) and the repeated
// destinations pop-up (87).
#include "screens/settings/setting_page.h"

// Automatic zoom: by speed or by distance, and the four levels of each
// (the level buttons open the level picker on their field, usable only in
// their mode).
class ChapterAutoZoomPage : public RecordPage<CMgrConfigUISettingDlgAutoZoom> {
public:
    explicit ChapterAutoZoomPage(int32_t chapterId = 101);

protected:
    void DeclareBindings() override;
    void FillTexts() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;
};

class ChapterDetailCrossPage : public RecordPage<CMgrConfigUISettingDlgDetailCross> {
public:
    explicit ChapterDetailCrossPage(int32_t chapterId = 100);

protected:
    void DeclareBindings() override;
    void HideMissing() override;
};

class ChapterItemDrawPage : public RecordPage<CMgrConfigUISettingDlgItemDrawScreen> {
public:
    explicit ChapterItemDrawPage(int32_t chapterId = 99);

protected:
    void DeclareBindings() override;
};

class ChapterAutoThemePage : public RecordPage<CMgrConfigUISettingDlgAutoTheme> {
public:
    explicit ChapterAutoThemePage(int32_t chapterId = 102);

protected:
    void DeclareBindings() override;
};

class ChapterCarTypePage : public RecordPage<CMgrConfigUISettingDlgCarInfo> {
public:
    explicit ChapterCarTypePage(int32_t chapterId = 127);

protected:
    void DeclareBindings() override;
};

class ChapterRepeatDestPage : public RecordPage<CMgrConfigUISettingDlgRepeat> {
public:
    explicit ChapterRepeatDestPage(int32_t chapterId = 87);

protected:
    void DeclareBindings() override;
};
