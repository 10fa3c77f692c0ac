/*
 * Runs the map display settings page and the time picker it opens. The page binds radio groups and
 * on/off pairs to fields of the map settings record. It shows preview pictures that follow the car
 * mark, font and route colour choices. Before a child page opens, it hands that page a pointer
 * into the record through the shared UI info slots. The capture switch lives outside the record:
 * it is read from the device condition at construction and written back on apply and on reset,
 * while the time picker edits its hand-over target in 12-hour form and writes 24-hour values only
 * on apply.
 */
#include "screens/settings/map_display_page.h"

#include <cstdio>

#include "settings/global_data.h"
#include "settings/handover.h"
#include "shell/system_bridge.h"

namespace {

constexpr int32_t kBoardMap = 8;
constexpr int32_t kBoardTimePicker = 83;

// The tab pages' root controls, in tab order.
constexpr int32_t kMapTabPages[] = {2, 32, 50, 61, 77, 90, 113};

// Child pages and the events that open them.
constexpr int32_t kEventPOIPage = 96;
constexpr int32_t kEventItemDrawPage = 97;
constexpr int32_t kEventJunctionPage = 98;
constexpr int32_t kEventAutoZoomPage = 99;
constexpr int32_t kEventAutoThemePage = 100;
constexpr int32_t kEventTimePicker = 76;

CMgrConfigUIInfo& Info() { return *CMgrConfigUIInfo::Instance(); }

// Widens ASCII byte by byte; used here only for digit text from snprintf.
std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

}  // namespace

ChapterMapDisplayPage::ChapterMapDisplayPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardMap, 138, 139, 145, 142, 143, true}, nullptr) {
    int capture = 0;
    // The switch is 1 only when reading the condition returns 0 and its value is 1; any failure
    // reads as off.
    m_captureSwitch = GetConditionValue(COND_CAPTURE, &capture) == 0 && capture == 1 ? 1 : 0;
}

int32_t ChapterMapDisplayPage::CarMarkPreview(int32_t carMark) {
    // Marks 1 to 6 map to pictures 793 to 798; anything else gives 0.
    return carMark >= 1 && carMark <= 6 ? 792 + carMark : 0;
}

int32_t ChapterMapDisplayPage::FontPreview(int32_t type, int32_t size) {
    // Type 1 gives 1068, 1069 or 1070 for size 1, 2 or 3, and 1069 for any other size. Types 2 and
    // 3 add the size to 1070 or 1073, so type 3 size 2 gives 1075. Everything else gives 1069.
    if (type == 1) return size == 1 ? 1068 : size == 3 ? 1070 : 1069;
    if ((type == 2 || type == 3) && size >= 1 && size <= 3) return (type == 2 ? 1070 : 1073) + size;
    return 1069;
}

int32_t ChapterMapDisplayPage::RouteColourPreview(int32_t colour) {
    switch (colour) {
        case 1: return 823;
        case 2: return 822;
        case 3: return 825;
        case 4: return 824;
        default: return 0;
    }
}

void ChapterMapDisplayPage::DeclareBindings() {
    CMgrConfigUISettingDlgMap& r = *m_record;
    for (int32_t page : kMapTabPages) AddTabPage(page);
    // Radio ids follow the value, so car mark v uses control 10+v (11 to 16). Map colour uses 17
    // to 19, font type 20 to 22 and font size 23 to 25.
    for (int32_t v = 1; v <= 6; ++v) Radio(10 + v, &r.eCarMark, v);
    for (int32_t v = 1; v <= 3; ++v) {
        Radio(16 + v, &r.eMapColor, v);
        Radio(19 + v, &r.eMapFontType, v);
        Radio(22 + v, &r.eMapFontSize, v);
        Radio(57 + v, &r.ePOIViewLevel, v);
        Radio(100 + v, &r.e3DViewAngle, v);
    }
    for (int32_t v = 1; v <= 4; ++v) {
        // Day route colour uses 37 to 40, night route colour 41 to 44 and night mode 106 to 109.
        Radio(36 + v, &r.eRouteColorDay, v);
        Radio(40 + v, &r.eRouteColorNight, v);
        Radio(105 + v, &r.eNightMode, v);
    }
    OnOff(70, 71, &r.bDetailCross);
    OnOff(73, 74, &r.bZoomCross);
    OnOff(75, 76, &r.bOverSpeedSign);
    Radio(83, &r.eMapAutoZoomIn, 1);
    Radio(84, &r.eMapAutoZoomIn, 2);
    Radio(87, &r.eAutoThemePopup, 1);
    Radio(88, &r.eAutoThemePopup, 2);
    OnOff(104, 105, &r.b3DBuilding);
    OnOff(128, 129, &r.bRoadLinePopup);
    // The capture switch binds to the member rather than the record, so Reset and OnApply write it
    // to the device themselves.
    OnOff(130, 131, &m_captureSwitch);
    OnOff(132, 133, &r.bViewGPSLog);
    Radio(134, &r.eNaviMode, 1);
    Radio(135, &r.eNaviMode, 2);
    OnOff(136, 137, &r.bUseTrip);
    // The child pages; the slot is filled in OnPagePress, the rule posts.
    AddButtonRule4(56, nullptr, 0, 0, kEventPOIPage, 0);
    AddButtonRule4(57, nullptr, 0, 0, kEventItemDrawPage, 0);
    // These buttons are usable only while their field holds the given value, and then post the
    // child page's event. Button 86 opens the same item-draw page as 57, but with the auto-zoom
    // record.
    UsableWhen(72, &r.bDetailCross, 1, kEventJunctionPage);
    UsableWhen(85, &r.eMapAutoZoomIn, 1, kEventAutoZoomPage);
    UsableWhen(86, &r.eMapAutoZoomIn, 1, kEventItemDrawPage);
    UsableWhen(89, &r.eAutoThemePopup, 1, kEventAutoThemePage);
    UsableWhen(110, &r.eNightMode, 4, kEventTimePicker);
    UsableWhen(111, &r.eNightMode, 4, kEventTimePicker);
}

void ChapterMapDisplayPage::HideMissing() {
    // Covers the capture on/off pair and controls 118, 124 and 122, all tied to the global
    // m_capture value.
    HideUnless(CMgrConfigGlobalData::Instance().m_capture, {130, 131, 118, 124, 122});
}

void ChapterMapDisplayPage::FillTexts() {
    for (int i = 0; i < 2; ++i) {
        char text[32];
        // Two digits each: hour 7 and minute 5 become 07 and 05, joined with the hour and minute
        // suffixes into controls 110 and 111.
        std::snprintf(text, sizeof(text), "%02d", m_record->lNightModeUserTime[i].uHour);
        char minute[32];
        std::snprintf(minute, sizeof(minute), "%02d", m_record->lNightModeUserTime[i].uMinute);
        SetText(110 + i, (Ascii(text) + u"시 " + Ascii(minute) + u"분").c_str());
    }
    DrawPreviews();
}

void ChapterMapDisplayPage::DrawPreviews() {
    SetPicture(29, CarMarkPreview(m_record->eCarMark));
    SetPicture(31, FontPreview(m_record->eMapFontType, m_record->eMapFontSize));
    SetPicture(46, RouteColourPreview(m_record->eRouteColorDay));
    SetPicture(48, RouteColourPreview(m_record->eRouteColorNight));
}

// A press on a button whose enabling value is not set stores null in that slot. The result is
// always 0.
int32_t ChapterMapDisplayPage::OnPagePress(int32_t controlId, int32_t, int32_t) {
    CMgrConfigUISettingDlgMap& r = *m_record;
    CMgrConfigUIInfo& info = Info();
    // A child page takes its record from the slot; a dimmed button opens
    // nothing, so its slot stays empty.
    switch (controlId) {
        case 56: info.m_pPOIRecord = &r.poi; break;
        case 57: info.m_pItemDrawRecord = &r.poiDrawScreen; break;
        case 72: info.m_pDetailCrossRecord = r.bDetailCross == 1 ? &r.detailCross : nullptr; break;
        case 85: info.m_pAutoZoomRecord = r.eMapAutoZoomIn == 1 ? &r.autoZoom : nullptr; break;
        case 86: info.m_pItemDrawRecord = r.eMapAutoZoomIn == 1 ? &r.autoZoomDrawScreen : nullptr; break;
        case 89: info.m_pAutoThemeRecord = r.eAutoThemePopup == 1 ? &r.autoTheme : nullptr; break;
        case 110:
        case 111:
            // controlId - 110 picks the first or the second user time.
            info.m_pTimeTarget = r.eNightMode == 4 ? &r.lNightModeUserTime[controlId - 110] : nullptr;
            break;
        default: break;
    }
    return 0;
}

void ChapterMapDisplayPage::AfterPress(int32_t controlId) {
    // Only presses in the car mark (11 to 16), font (20 to 25) and route colour (37 to 44) ranges
    // redraw the previews; map colour 17 to 19 does not.
    if ((controlId >= 11 && controlId <= 16) || (controlId >= 20 && controlId <= 25) ||
        (controlId >= 37 && controlId <= 44)) {
        DrawPreviews();
        Redraw();
    }
}

void ChapterMapDisplayPage::Reset() {
    // Only a confirmed question (1) resets: the defaults are restored into the record and the
    // capture condition is cleared at once.
    if (AskSettingQuestion(kSettingResetQuestion) != 1) return;
    m_record->RestoreDefaults(1);
    // The device's capture switch goes off at once, before any apply.
    m_captureSwitch = 0;
    SetConditionValue(COND_CAPTURE, 0);
}

int32_t ChapterMapDisplayPage::OnApply() {
    // The base apply runs first and its result is returned; the capture condition is written
    // whatever that result is.
    const int32_t saved = BaseChapterSetting::OnApply();
    SetConditionValue(COND_CAPTURE, m_captureSwitch == 1 ? 1 : 0);
    return saved;
}

// ---- time picker (82) ---------------------------------------------------------

ChapterTimePicker::ChapterTimePicker(int32_t chapterId)
    : SettingPageBase(chapterId, {kBoardTimePicker, 2, 3, 0, 0, 6, false}),
      m_target(TakeHandOver(Info().m_pTimeTarget)) {
    // Converts the stored 24-hour time: 0 becomes 12 am, 1 to 11 stay am, 12 is 12 pm, and 13 to
    // 23 become 1 to 11 pm. With no target the picker starts at 12:00 am.
    const int32_t hour = m_target ? m_target->uHour : 0;
    m_minute = m_target ? m_target->uMinute : 0;
    if (hour == 0) {
        m_hour = 12;
        m_pm = false;
    } else if (hour < 12) {
        m_hour = hour;
        m_pm = false;
    } else if (hour == 12) {
        m_hour = 12;
        m_pm = true;
    } else {
        m_hour = hour - 12;
        m_pm = true;
    }
}

int32_t ChapterTimePicker::Hour24() const {
    // Back to 24-hour form: pm adds 12 to 1 to 11 and keeps 12, while am maps 12 to 0. So 12 am is
    // 0 and 3 pm is 15.
    if (m_pm) return m_hour >= 1 && m_hour <= 11 ? m_hour + 12 : m_hour == 0 ? 12 : m_hour;
    return m_hour == 12 ? 0 : m_hour;
}

int32_t ChapterTimePicker::OnApply() {
    // Without a target nothing is written and 0 is returned.
    if (!m_target) return 0;
    m_target->uHour = static_cast<uint8_t>(Hour24());
    m_target->uMinute = static_cast<uint8_t>(m_minute);
    return 1;
}

void ChapterTimePicker::Focus(int field) {
    // Any field other than 1 means the hour. Focusing a field clears what was typed in it, so the
    // next digit starts a new value.
    m_focus = field == 1 ? 1 : 0;
    m_typed[m_focus].clear();
}

// Digits build the focused value, so hour 1 then 2 gives 12. Hour 1 then 3 makes 13, which is over
// 12, so focus moves to minutes and the 3 is appended to the minute text. A digit that would push
// the minutes past 59 is ignored.
void ChapterTimePicker::TypeDigit(int digit) {
    const char c = static_cast<char>('0' + digit);
    if (m_focus == 0) {
        const std::string text = m_typed[0] + c;
        const int value = std::stoi(text);
        if (value <= 12) {
            m_typed[0] = text;
            m_hour = value;
            return;
        }
        // Too big for an hour: the digit goes on in the minute field.
        m_focus = 1;
    }
    const std::string text = m_typed[1] + c;
    const int value = std::stoi(text);
    if (value <= 59) {
        m_typed[1] = text;
        m_minute = value;
    }
}

void ChapterTimePicker::DeleteDigit() {
    // Deleting in an empty minute field moves back to the hour field. The remaining text, or 0
    // when none is left, becomes the value.
    if (m_focus == 1 && m_typed[1].empty()) m_focus = 0;
    std::string& text = m_typed[m_focus];
    if (!text.empty()) text.pop_back();
    const int value = text.empty() ? 0 : std::stoi(text);
    if (m_focus == 0) m_hour = value;
    else m_minute = value;
}

void ChapterTimePicker::PressKey(int key) {
    // Keys 0 to 9 carry digits 1 to 9 then 0, so key 9 types 0. Key 10 clears both fields and key
    // 11 deletes; other keys do nothing.
    if (key >= 0 && key <= 9) TypeDigit((key + 1) % 10);
    else if (key == 10) {
        m_hour = 0;
        m_minute = 0;
        m_typed[0].clear();
        m_typed[1].clear();
    } else if (key == 11) {
        DeleteDigit();
    }
}

void ChapterTimePicker::FillTexts() {
    char hour[16];
    char minute[16];
    std::snprintf(hour, sizeof(hour), "%02d", m_hour);
    std::snprintf(minute, sizeof(minute), "%02d", m_minute);
    SetText(8, Ascii(hour).c_str());
    SetText(9, Ascii(minute).c_str());
    SetText(7, m_pm ? u"오후" : u"오전");
    // The checked field shows where the next digit goes.
    SetChecked(8, m_focus == 0, true);
    SetChecked(9, m_focus == 1, true);
}

int32_t ChapterTimePicker::OnPagePress(int32_t controlId, int32_t value, int32_t) {
    switch (controlId) {
        case 7: ToggleHalf(); break;
        case 8: Focus(0); break;
        case 9: Focus(1); break;
        case 10: PressKey(value); break;
        // Unhandled controls return 0 without a redraw.
        default: return 0;
    }
    FillTexts();
    Redraw();
    return 1;
}
