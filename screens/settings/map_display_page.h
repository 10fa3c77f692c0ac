#pragma once
// The map display page (chapter 97): car mark, map colours and fonts, route
// colours, POI density, junction views, 3D view, night mode, automatic zoom
// and theme pop-ups and the screen capture switch, on seven tab pages with
// live previews, and the child pages that edit its child records. The
// capture switch is no UI setting: it lives in the device's condition value
// 7 and is written there on apply (and cleared at once by a reset).
//
// The time picker (chapter 82) edits the night-mode start or end time the
// map page hands over, in 12-hour form with a keypad.
#include <string>

#include "screens/settings/setting_page.h"

struct tagUISTRUCT_NIGHTTIME;

class ChapterMapDisplayPage : public RecordPage<CMgrConfigUISettingDlgMap> {
public:
    explicit ChapterMapDisplayPage(int32_t chapterId = 97);

    int32_t OnApply() override;
    int32_t CaptureSwitch() const { return m_captureSwitch; }

    // The preview images of a value set (0: none).
    static int32_t CarMarkPreview(int32_t carMark);
    static int32_t FontPreview(int32_t type, int32_t size);
    static int32_t RouteColourPreview(int32_t colour);

protected:
    void DeclareBindings() override;
    void HideMissing() override;
    void FillTexts() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;
    void AfterPress(int32_t controlId) override;
    void Reset() override;

private:
    void DrawPreviews();

    int32_t m_captureSwitch = 0;
};

class ChapterTimePicker : public SettingPageBase {
public:
    explicit ChapterTimePicker(int32_t chapterId = 82);

    // Writes the time (24-hour form) into the target.
    int32_t OnApply() override;

    // The picker's steps (the keypad's keys 0-11, the AM/PM switch, the
    // focus), for the controls and for tests.
    void PressKey(int key);
    void ToggleHalf() { m_pm = !m_pm; }
    void Focus(int field);  // 0 hour, 1 minute
    int32_t Hour12() const { return m_hour; }
    int32_t Minute() const { return m_minute; }
    bool IsPm() const { return m_pm; }
    int FocusedField() const { return m_focus; }
    // The time as it would be stored.
    int32_t Hour24() const;

protected:
    void DeclareBindings() override {}
    void FillTexts() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;

private:
    void TypeDigit(int digit);
    void DeleteDigit();

    tagUISTRUCT_NIGHTTIME* m_target = nullptr;
    int32_t m_hour = 12;
    int32_t m_minute = 0;
    bool m_pm = false;
    int m_focus = 0;
    // What was typed into each field since it got the focus.
    std::string m_typed[2];
};
