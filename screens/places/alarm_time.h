#pragma once
// The alarm time of a registered place (chapter 79, board 74): the start
// and end time and the weekdays of the alarm window of the place the
// register dialog edits. It edits the dialog's record in place through the
// pointer the dialog hands over and keeps a copy to restore on back. The
// time picker (chapter 82) edits an hour and minute of this screen's own;
// the chosen end of the window takes them when the screen is current again.
#include <cstdint>

#include "settings/reg_dest.h"
#include "settings/ui_setting.h"
#include "shell/chapter_base.h"
#include "uikit/ctrl_button.h"

class CMgrConfigUIInfo;

class ChapterSetAlramTime : public BaseChapterBoard {
public:
    enum Control : int32_t {
        kBack = 2,
        kStart = 11,
        kEnd = 12,
        kPresetWeekdays = 13,
        kPresetWeekend = 14,
        kPresetEveryDay = 15,
        kPresetOther = 16,
        kFirstDay = 17,  // 17..23: bits 0..6
        kConfirm = 24,
    };
    // The day sets of presets 13, 14 and 15 (16: any other set).
    static constexpr int32_t kWeekdays = 31;
    static constexpr int32_t kWeekend = 96;
    static constexpr int32_t kEveryDay = 127;

    explicit ChapterSetAlramTime(int32_t chapterId);
    ~ChapterSetAlramTime() override;

    void OnInitBoard() override;
    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // The preset a day set selects.
    static int32_t PresetOf(int32_t days);
    // The confirm checks: 0 refused (same start and end), 1 accepted, 2
    // accepted with the end on the next day.
    static int CheckTimes(const _tagUISTRUCT_ALARMDATA& alarm);

private:
    void ShowTimes();
    void ShowDays();

    NvRadioButtonGroup m_presets;
    CMgrConfigUIInfo* m_info;
    _tagUISTRUCT_ALARMDATA* m_alarm = nullptr;
    _tagUISTRUCT_ALARMDATA m_saved;
    // Edited when the screen was opened without an alarm to edit.
    _tagUISTRUCT_ALARMDATA m_own;
    // The time the picker edits, and the end of the window it is for (null
    // while no picker is open).
    tagUISTRUCT_NIGHTTIME m_picked{};
    PackedTimeOfDay* m_picking = nullptr;
};
