/*
 * Edits the start, end and weekdays of one alarm window in place, through the pointer that
 * CMgrConfigUIInfo::PickTargetAlarm holds when the board is initialised, or in a record of its own
 * when none is handed over. OnInitBoard takes that pointer, clears it and keeps a snapshot so that
 * back can restore the alarm. A start or end press points m_pTimeTarget at m_picked and posts the
 * picker event. ActiveChapter runs again on return and copies the picked hour and minute into the
 * chosen end. Confirm validates the window with CheckTimes and then closes the screen.
 */
#include "screens/places/alarm_time.h"

#include "screens/places/place_parts.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_format.h"

using namespace places;

ChapterSetAlramTime::ChapterSetAlramTime(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_info(CMgrConfigUIInfo::Instance()) {
    // No back control of the base: the hidden back's press is this
    // screen's own (it restores the alarm).
    InitBoard(74, -1, 3);
}

ChapterSetAlramTime::~ChapterSetAlramTime() {
    // A picker that never opened must not write into a screen that is gone.
    if (m_info->m_pTimeTarget == &m_picked) m_info->m_pTimeTarget = nullptr;
}

void ChapterSetAlramTime::OnInitBoard() {
    // The hand-over is cleared at once, so a later screen never edits this record by mistake.
    m_alarm = m_info->PickTargetAlarm ? m_info->PickTargetAlarm : &m_own;
    m_info->PickTargetAlarm = nullptr;
    m_saved = *m_alarm;
}

// Only the three exact sets match a preset: 31 selects weekdays, 96 the weekend and 127 every day.
// Any other set, such as 0 or 63, selects other.
int32_t ChapterSetAlramTime::PresetOf(int32_t days) {
    switch (days) {
        case kWeekdays: return kPresetWeekdays;
        case kWeekend: return kPresetWeekend;
        case kEveryDay: return kPresetEveryDay;
        default: return kPresetOther;
    }
}

int ChapterSetAlramTime::CheckTimes(const _tagUISTRUCT_ALARMDATA& alarm) {
    const PackedTimeOfDay& s = alarm.lStartTime;
    const PackedTimeOfDay& e = alarm.lEndTime;
    // Seconds play no part.
    if (s.uHour == e.uHour && s.uMinute == e.uMinute) return 0;
    // An end earlier in the day than the start gives 2, as in 22:00 to 06:00. A window of 09:00 to
    // 17:30 gives 1, and 09:00 to 09:00 already returned 0 above.
    if (e.uHour < s.uHour || (e.uHour == s.uHour && e.uMinute < s.uMinute)) return 2;
    return 1;
}

void ChapterSetAlramTime::ActiveChapter() {
    // m_picking is set only by a start or end press, so an ordinary activation skips this block.
    if (m_picking) {
        // Back from the time picker: it left the time as it was unless the
        // driver chose one.
        m_picking->uHour = m_picked.uHour;
        m_picking->uMinute = m_picked.uMinute;
        m_picking = nullptr;
        if (m_info->m_pTimeTarget == &m_picked) m_info->m_pTimeTarget = nullptr;
    }
    BaseChapterBoard::ActiveChapter();
    BoardHelper helper;
    // The base board's back control is hidden on every activation; its press is handled as kBack
    // below.
    helper.ShowControl(kBack, 0);
    ShowTimes();
    m_presets.Clear();
    // The group is rebuilt with presets 13 to 16 on each activation, before ShowDays selects one
    // of them.
    for (int32_t id = kPresetWeekdays; id <= kPresetOther; ++id) m_presets.AddById(id);
    ShowDays();
    m_fullRedraw = true;
}

void ChapterSetAlramTime::ShowTimes() {
    BoardHelper helper;
    for (const auto& [id, time] : {std::pair{kStart, m_alarm->lStartTime}, std::pair{kEnd, m_alarm->lEndTime}})
        helper.SetControlText(id, FormatWide("%02d시 %02d분", time.uHour, time.uMinute).c_str());
}

void ChapterSetAlramTime::ShowDays() {
    BoardHelper helper;
    for (int bit = 0; bit < 7; ++bit)
        helper.SetCheckBoxChecked(kFirstDay + bit, (m_alarm->nDayOfWeek >> bit) & 1);
    m_presets.SelectById(PresetOf(m_alarm->nDayOfWeek), true);
    m_fullRedraw = true;
}

int32_t ChapterSetAlramTime::OnControlEvent(int32_t id, int32_t /*value*/, int32_t /*action*/) {
    switch (id) {
        // Back puts the snapshot back, which undoes day changes and picked times alike.
        case kBack:
            *m_alarm = m_saved;
            return OnBack(1);
        case kStart:
        case kEnd:
            m_picking = id == kStart ? &m_alarm->lStartTime : &m_alarm->lEndTime;
            // The picker starts from the current hour and minute with the seconds at 0;
            // ActiveChapter copies its result back.
            m_picked = {m_picking->uHour, m_picking->uMinute, 0};
            m_info->m_pTimeTarget = &m_picked;
            ChapterManager::PostChapterEvent(kEventTimePicker);
            return 1;
        case kPresetWeekdays: m_alarm->nDayOfWeek = kWeekdays; break;
        case kPresetWeekend: m_alarm->nDayOfWeek = kWeekend; break;
        case kPresetEveryDay: m_alarm->nDayOfWeek = kEveryDay; break;
        // Other clears every day, so the driver then ticks the days one by one.
        case kPresetOther: m_alarm->nDayOfWeek = 0; break;
        case kConfirm: {
            const int check = CheckTimes(*m_alarm);
            // Equal times keep the screen open. An end before the start is accepted after a
            // notice.
            if (check == 0) {
                Notice(u"알람의 시작시각과 종료시각이 같습니다.\n시각을 수정해 주십시오.");
                return 1;
            }
            if (check == 2) Notice(u"알람 종료가 시작보다 빠르므로\n설정하신 요일의 다음날 종료됩니다.");
            return OnBack(0);
        }
        default:
            if (id >= kFirstDay && id < kFirstDay + 7) {
                // Toggles one bit. With 31 set, kFirstDay + 5 toggles 32, which gives 63 and
                // selects preset other.
                m_alarm->nDayOfWeek ^= 1 << (id - kFirstDay);
                break;
            }
            return 0;
    }
    // After every preset or day change, the check boxes and the preset are redrawn together so
    // they agree.
    ShowDays();
    return 1;
}
