/*
 * Implements the small settings pages: automatic zoom (101), junction views (100), items drawn per
 * screen (99), automatic theme (102), car type (127) and repeated destinations (87). Each page
 * only declares bindings onto its record; pages 100, 99, 101 and 102 edit the record handed over
 * in CMgrConfigUIInfo, while 127 and 87 edit their own. The zoom page also writes level names and
 * hands the pressed level field to the picker through PickTargetSettingValue before its button
 * rule opens it.
 */
#include "screens/settings/simple_pages.h"

#include "foundation/mgr_text.h"
#include "settings/global_data.h"
#include "settings/handover.h"

namespace {

// Board ids. The car-type page's board (4 in the board tables) is taken by
// the toolkit's sample boards 1-4, so it has its own id beside them.
constexpr int32_t kBoardAutoZoom = 7;
constexpr int32_t kBoardDetailCross = 15;
constexpr int32_t kBoardItemDraw = 9;
constexpr int32_t kBoardAutoTheme = 18;
constexpr int32_t kBoardCarType = 194;
constexpr int32_t kBoardRepeatDest = 6;

// The level picker (chapter 112) is opened by event 110.
constexpr int32_t kEventLevelPicker = 110;
// Text table 1 holds the names of zoom levels 1-14 at 625-638.
constexpr int32_t kLevelTextBase = 624;

// Button i of each row shows and edits index i of eAutoZoomLevelBySpeed or
// eAutoZoomLevelByDistance.
constexpr int32_t kSpeedLevelIds[4] = {18, 19, 20, 21};
constexpr int32_t kDistanceLevelIds[4] = {26, 27, 28, 29};

CMgrConfigUIInfo& Info() { return *CMgrConfigUIInfo::Instance(); }

}  // namespace

// ---- automatic zoom (101) ----------------------------------------------------

ChapterAutoZoomPage::ChapterAutoZoomPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardAutoZoom, 2, 3, 0, 6, 7, true}, TakeHandOver(Info().m_pAutoZoomRecord)) {}

void ChapterAutoZoomPage::DeclareBindings() {
    Radio(12, &m_record->eMapAutoZoomInBy, 1);
    Radio(13, &m_record->eMapAutoZoomInBy, 2);
    // Speed buttons are usable only in mode 1, distance buttons only in mode 2; a usable press
    // posts the picker event.
    for (int32_t id : kSpeedLevelIds) UsableWhen(id, &m_record->eMapAutoZoomInBy, 1, kEventLevelPicker);
    for (int32_t id : kDistanceLevelIds) UsableWhen(id, &m_record->eMapAutoZoomInBy, 2, kEventLevelPicker);
}

void ChapterAutoZoomPage::FillTexts() {
    auto show = [this](int32_t id, int32_t level) {
        // Level n uses text 624 + n, so level 3 shows text 627; a level outside 1-14 or a missing
        // text shows an empty string.
        const char16_t* text = level >= 1 && level <= 14 ? GetMgrText(1, kLevelTextBase + level) : nullptr;
        SetText(id, text ? text : u"");
    };
    for (int i = 0; i < 4; ++i) {
        show(kSpeedLevelIds[i], m_record->eAutoZoomLevelBySpeed[i]);
        show(kDistanceLevelIds[i], m_record->eAutoZoomLevelByDistance[i]);
    }
}

int32_t ChapterAutoZoomPage::OnPagePress(int32_t controlId, int32_t, int32_t) {
    // The level buttons hand their field to the picker; the button rule
    // then opens it (or, dimmed, does nothing, and the slot is cleared
    // again so no later picker finds a stale field).
    for (int i = 0; i < 4; ++i) {
        if (controlId == kSpeedLevelIds[i] || controlId == kDistanceLevelIds[i]) {
            const bool bySpeed = controlId == kSpeedLevelIds[i];
            // A button counts as usable when the mode matches its row, mirroring the UsableWhen
            // rules above.
            const bool usable = m_record->eMapAutoZoomInBy == (bySpeed ? 1 : 2);
            // Pressing distance button 27 in mode 2 stores &eAutoZoomLevelByDistance[1]; the same
            // press in mode 1 stores null.
            Info().PickTargetSettingValue =
                !usable ? nullptr
                        : (bySpeed ? &m_record->eAutoZoomLevelBySpeed[i] : &m_record->eAutoZoomLevelByDistance[i]);
        }
    }
    // Returning 0 lets the button rule run after the slot is filled.
    return 0;
}

// ---- junction views (100) ----------------------------------------------------

ChapterDetailCrossPage::ChapterDetailCrossPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardDetailCross, 2, 3, 0, 5, 6, true}, TakeHandOver(Info().m_pDetailCrossRecord)) {}

void ChapterDetailCrossPage::DeclareBindings() {
    OnOff(17, 18, &m_record->bDetailCrossFullScreen);
    OnOff(19, 20, &m_record->bDetailCrossTunnel);
    OnOff(21, 22, &m_record->bDetailCrossUnderRoad);
}

void ChapterDetailCrossPage::HideMissing() {
    // Without the junction-image feature, the full-screen pair and three related controls are
    // hidden.
    HideUnless(CMgrConfigGlobalData::Instance().m_crossImage, {17, 18, 9, 10, 13});
}

// ---- items drawn per screen (99) ---------------------------------------------

ChapterItemDrawPage::ChapterItemDrawPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardItemDraw, 2, 3, 0, 5, 6, true}, TakeHandOver(Info().m_pItemDrawRecord)) {}

void ChapterItemDrawPage::DeclareBindings() {
    OnOff(17, 18, &m_record->screens.bFullMap);
    OnOff(19, 20, &m_record->screens.bSplitLeftMap);
    OnOff(21, 22, &m_record->screens.bSplitRightMap);
}

// ---- automatic theme (102) ---------------------------------------------------

ChapterAutoThemePage::ChapterAutoThemePage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardAutoTheme, 2, 3, 0, 6, 7, true}, TakeHandOver(Info().m_pAutoThemeRecord)) {}

void ChapterAutoThemePage::DeclareBindings() {
    // The masks don't follow the control order: control 11 holds bit 2 and 12 bit 1, so a value of
    // 3 checks both 11 and 12.
    Bit(11, &m_record->nThemeCate, 2);
    Bit(12, &m_record->nThemeCate, 1);
    Bit(13, &m_record->nThemeCate, 4);
    Bit(14, &m_record->nThemeCate, 8);
    Bit(15, &m_record->nThemeCate, 16);
}

// ---- car type (127) ----------------------------------------------------------

ChapterCarTypePage::ChapterCarTypePage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardCarType, 2, 3, 0, 6, 7, true}, nullptr) {}

void ChapterCarTypePage::DeclareBindings() {
    // Controls 9-14 store car types 1-6.
    for (int32_t type = 1; type <= 6; ++type) Radio(8 + type, &m_record->eCarType, type);
}

// ---- repeated destinations (87) -----------------------------------------------

ChapterRepeatDestPage::ChapterRepeatDestPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardRepeatDest, 2, 3, 0, 5, 6, true}, nullptr) {}

void ChapterRepeatDestPage::DeclareBindings() {
    CMgrConfigUISettingDlgRepeat& r = *m_record;
    // Controls 19-21 store filter types 1-3; 24-26 store times 10, 20 and 30; 27-29 store line
    // counts 3, 5 and 7.
    for (int32_t type = 1; type <= 3; ++type) Radio(18 + type, &r.eRepeatCountFilterType, type);
    OnOff(22, 23, &r.bRepeatDestPopupUse);
    Radio(24, &r.nRepeatDestPopupTime, 10);
    Radio(25, &r.nRepeatDestPopupTime, 20);
    Radio(26, &r.nRepeatDestPopupTime, 30);
    Radio(27, &r.nRepeatDestPopupMaxLine, 3);
    Radio(28, &r.nRepeatDestPopupMaxLine, 5);
    Radio(29, &r.nRepeatDestPopupMaxLine, 7);
    // The two toggles flip their fields on each press instead of storing a fixed value.
    Toggle(30, &r.bRepeatDestPopupHomeNOffice);
    Toggle(31, &r.bRepeatDestPopupFindName);
}
