/*
 * Implements the voice guidance page and its child pages on top of RecordPage. Each page binds
 * controls to fields of its record and handles only the presses the bindings leave open. The
 * guidance page stores a pointer to one child of its own record in CMgrConfigUIInfo. The child
 * page's constructor takes that pointer back through TakeHandOver, so the child edits the parent's
 * record in place. The two grid pages share one template over a member pointer to their record's 5
 * x 4 grid. Presets overwrite a whole grid or all sixteen distances at once.
 */
#include "screens/settings/voice_pages.h"

#include <algorithm>

#include "settings/global_data.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/periodic_links.h"
#include "uikit/nv_object.h"

// Rows 0-4, columns left to right.
const VoiceGridPreset kHiwayDefault = {{{1, 1, 1, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}}};
const VoiceGridPreset kHiwayPresetA = {{{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}}};
const VoiceGridPreset kHiwayPresetB = {{{1, 1, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}}};
const VoiceGridPreset kNormalwayDefault = {{{1, 1, 1, 0}, {0, 0, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 0}}};
const VoiceGridPreset kNormalwayPresetA = {{{1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}}};
const VoiceGridPreset kNormalwayPresetB = {{{1, 1, 1, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}}};
// Sixteen values in the order of ChapterCameraDistancePage::Value: the first eight for controls
// 22-29, the rest for controls 39-46.
const int32_t kCameraDistanceDefault[16] = {0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
const int32_t kCameraDistancePresetA[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
const int32_t kCameraDistancePresetB[16] = {0, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0};

namespace {

constexpr int32_t kBoardVoiceGuide = 20;
// The highway and normal-road pages' boards (2 and 3 in the board tables)
// are taken by the toolkit's sample boards 1-4; they have ids beside them.
constexpr int32_t kBoardHiway = 192;
constexpr int32_t kBoardNormalway = 193;
constexpr int32_t kBoardCameraDistance = 12;
constexpr int32_t kBoardSafeDrive = 13;
constexpr int32_t kBoardSpeedAlarm = 17;
constexpr int32_t kBoardEtcVoice = 5;

// Notice shown when control 20 or 21 is pressed while m_extendWave is not 1.
constexpr char16_t kExtendedVoiceOnly[] = u"4G 이상에서만 동작합니다.";

// The first control of each grid row.
constexpr int32_t kGridRowFirst[5] = {27, 31, 35, 39, 43};

// The bits of the safe-driving items by control 14-33.
constexpr uint32_t kSafeDriveBits[20] = {0x1,    0x2,    0x4,    0x8,     0x10,    0x20,    0x40,
                                         0x80,   0x100,  0x200,  0x400,   0x800,   0x1000,  0x2000,
                                         0x80000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000};

// Dereferences the singleton on each call; every page below reaches the shared hand-over pointers
// through it.
CMgrConfigUIInfo& Info() { return *CMgrConfigUIInfo::Instance(); }

}  // namespace

// Cells out of range are ignored. Example: pressing row 2, column 1 with grid[2][1] and grid[0][1]
// both 0 sets grid[0][1] to 1 here, and PressCell then toggles grid[2][1] to 1. Pressing row 0 of
// a column whose master is 1 zeros rows 1-4 here, and the toggle then turns the master off.
void ApplyVoiceGridRule(int32_t (&grid)[5][4], int row, int column) {
    if (row < 0 || row > 4 || column < 0 || column > 3) return;
    if (row == 0) {
        if (grid[0][column] == 1)
            for (int r = 1; r <= 4; ++r) grid[r][column] = 0;
    } else if (grid[row][column] == 0 && grid[0][column] == 0) {
        grid[0][column] = 1;
    }
}

// ---- voice guidance (106) ----------------------------------------------------

ChapterVoiceGuidePage::ChapterVoiceGuidePage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardVoiceGuide, 2, 3, 0, 6, 7, true}, nullptr) {}

void ChapterVoiceGuidePage::DeclareBindings() {
    // Controls 26-28 store turn-point guidance values 1-3.
    for (int32_t v = 1; v <= 3; ++v) Radio(25 + v, &m_record->eTurnPointGuide, v);
    // The children's pages: events 105-109 for 20-24, 111 for 25.
    for (int32_t id = 20; id <= 24; ++id) AddButtonRule4(id, nullptr, 0, 0, 85 + id, 0);
    // Controls 20-24 raise events 105-109 by the 85 + id rule; control 25 breaks the pattern with
    // event 111.
    AddButtonRule4(25, nullptr, 0, 0, 111, 0);
}

int32_t ChapterVoiceGuidePage::OnPagePress(int32_t controlId, int32_t, int32_t) {
    CMgrConfigUISettingDlgVoiceGuide& r = *m_record;
    CMgrConfigUIInfo& info = Info();
    // The two grids need the extended voice bank.
    if ((controlId == 20 || controlId == 21) && CMgrConfigGlobalData::Instance().m_extendWave != 1) {
        // The notice returns 1 before any record pointer is handed over.
        ShowSettingNotice(kExtendedVoiceOnly);
        return 1;
    }
    // Each button stores the address of the matching child of this page's record in the
    // CMgrConfigUIInfo field that the child page's constructor reads with TakeHandOver. The method
    // returns 0 for every control that gets this far.
    switch (controlId) {
        case 20: info.m_pVoiceHiwayRecord = &r.hiway; break;
        case 21: info.m_pVoiceNormalwayRecord = &r.normalway; break;
        case 22: info.m_pSafeVoiceDistRecord = &r.safeVoiceGuideDist; break;
        case 23: info.m_pSafeDriveItemRecord = &r.safeDriveGuideItem; break;
        case 24: info.m_pSpeedAlarmRecord = &r.speedOverAlram; break;
        case 25: info.m_pEtcVoiceItemRecord = &r.etcVoiceGuideItem; break;
        default: break;
    }
    return 0;
}

// ---- grids (107, 108) --------------------------------------------------------

template <class GridRecord>
ChapterVoiceGridPage<GridRecord>::ChapterVoiceGridPage(int32_t chapterId, int32_t boardId, GridRecord* handed,
                                                   int32_t (GridRecord::*grid)[5][4], const VoiceGridPreset* presetA,
                                                   const VoiceGridPreset* presetB)
      : RecordPage<GridRecord>(chapterId, {boardId, 2, 3, 0, 8, 6, false}, handed),
      m_grid(grid),
      m_presetA(presetA),
      m_presetB(presetB) {}

// Cell (row, column) is control kGridRowFirst[row] + column, so row 0 spans controls 27-30 and row
// 4 spans 43-46.
template <class GridRecord>
void ChapterVoiceGridPage<GridRecord>::DeclareBindings() {
    // The cells show their values; the page toggles them itself (the rules
    // come first).
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 4; ++column)
            this->AddCheckBinding(kGridRowFirst[row] + column, &Grid()[row][column], 4, 1, 0, nullptr, 0, 0, 0, 0, 0);
}

template <class GridRecord>
void ChapterVoiceGridPage<GridRecord>::PressCell(int row, int column) {
    // The rule reads the cell's value from before the toggle, so it must run first; swapping the
    // two steps would invert which presses clear or raise the master.
    ApplyVoiceGridRule(Grid(), row, column);
    int32_t& cell = Grid()[row][column];
    cell = cell == 0 ? 1 : 0;
}

template <class GridRecord>
int32_t ChapterVoiceGridPage<GridRecord>::OnPagePress(int32_t controlId, int32_t, int32_t) {
    // Control 7 picks preset A and control 9 preset B; any other control gets no preset.
    const VoiceGridPreset* preset = controlId == 7 ? m_presetA : controlId == 9 ? m_presetB : nullptr;
    if (preset) {
        // A preset replaces all twenty cells as one block, without applying the grid rules.
        std::copy(&preset->cells[0][0], &preset->cells[0][0] + 20, &Grid()[0][0]);
    } else if (controlId >= kGridRowFirst[0] && controlId < kGridRowFirst[4] + 4) {
        // Row starts are four apart, so the offset splits by 4: control 38 gives cell 11, which is
        // row 2, column 3.
        const int cell = controlId - kGridRowFirst[0];
        PressCell(cell / 4, cell % 4);
    } else {
        // Any other control returns 0; handled presses refresh every bound control and return 1.
        return 0;
    }
    this->RefreshAll();
    return 1;
}

// The hand-over pointer is taken at construction, so the guidance page must have set
// m_pVoiceHiwayRecord before this page is built.
ChapterHiwayVoicePage::ChapterHiwayVoicePage(int32_t chapterId)
    : ChapterVoiceGridPage(chapterId, kBoardHiway, TakeHandOver(Info().m_pVoiceHiwayRecord),
                           &CMgrConfigUISettingDlgVoiceGuideHiway::bArrBasicVoiceGuideHiway, &kHiwayPresetA,
                           &kHiwayPresetB) {}

ChapterNormalwayVoicePage::ChapterNormalwayVoicePage(int32_t chapterId)
    : ChapterVoiceGridPage(chapterId, kBoardNormalway, TakeHandOver(Info().m_pVoiceNormalwayRecord),
                           &CMgrConfigUISettingDlgVoiceGuideNormalway::bArrBasicVoiceGuideNormalway, &kNormalwayPresetA,
                           &kNormalwayPresetB) {}

// The template's members are defined only in this file, so both record types are instantiated here
// for other files to link against.
template class ChapterVoiceGridPage<CMgrConfigUISettingDlgVoiceGuideHiway>;
template class ChapterVoiceGridPage<CMgrConfigUISettingDlgVoiceGuideNormalway>;

// ---- camera distances (109) --------------------------------------------------

ChapterCameraDistancePage::ChapterCameraDistancePage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardCameraDistance, 2, 3, 0, 8, 6, false}, TakeHandOver(Info().m_pSafeVoiceDistRecord)) {}

// Treats the array as sixteen consecutive ints and clamps n, so Value(20) yields the last value
// and Value(-1) the first.
int32_t& ChapterCameraDistancePage::Value(int n) {
    return (&m_record->bArrSafeVoiceGuideType[0][0][0])[std::clamp(n, 0, 15)];
}

void ChapterCameraDistancePage::DeclareBindings() {
    // Values 0-7 go to controls 22-29 and values 8-15 to controls 39-46; value 10, for instance,
    // is control 41.
    for (int n = 0; n < 16; ++n) Toggle(n < 8 ? 22 + n : 39 + (n - 8), &Value(n));
}

// Labels the two groups of eight.
void ChapterCameraDistancePage::FillTexts() {
    SetText(13, u"주요 카메라류");
    SetText(30, u"이동식 카메라류");
}

int32_t ChapterCameraDistancePage::OnPagePress(int32_t controlId, int32_t, int32_t) {
    // A preset copies all sixteen values through Value; any other control returns 0.
    const int32_t* preset = controlId == 7 ? kCameraDistancePresetA : controlId == 9 ? kCameraDistancePresetB : nullptr;
    if (!preset) return 0;
    for (int n = 0; n < 16; ++n) Value(n) = preset[n];
    RefreshAll();
    return 1;
}

// ---- safe-driving items (110) --------------------------------------------------

ChapterSafeDriveItemPage::ChapterSafeDriveItemPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardSafeDrive, 2, 3, 0, 6, 7, true}, TakeHandOver(Info().m_pSafeDriveItemRecord)) {}

void ChapterSafeDriveItemPage::DeclareBindings() {
    // Control 14 + i sets bit kSafeDriveBits[i]. The table is not in bit order: control 28 holds
    // 0x80000, and controls 29-33 hold 0x4000 to 0x40000.
    for (int i = 0; i < 20; ++i) Bit(14 + i, &m_record->nSafeDriveGuideItem, kSafeDriveBits[i]);
}

int32_t ChapterSafeDriveItemPage::OnPagePress(int32_t controlId, int32_t, int32_t) {
    // Control 8 clears every item bit at once.
    if (controlId != 8) return 0;
    m_record->nSafeDriveGuideItem = 0;
    RefreshAll();
    return 1;
}

// ---- speed alarm (111) -------------------------------------------------------

ChapterSpeedAlarmPage::ChapterSpeedAlarmPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardSpeedAlarm, 2, 3, 0, 6, 7, true}, TakeHandOver(Info().m_pSpeedAlarmRecord)) {}

void ChapterSpeedAlarmPage::DeclareBindings() {
    CMgrConfigUISettingDlgSpeedOverAlram& r = *m_record;
    // Controls 17 and 18 switch the alarm, 19-21 pick kinds 1-3, and 22-24 store limits 0, 5 and
    // 10 in a byte field.
    OnOff(17, 18, &r.bSpeedOverAlram);
    for (int32_t v = 1; v <= 3; ++v) Radio(18 + v, &r.eSpeedOverAlramType, v);
    RadioByte(22, &r.ySpeedOverAlramLimit, 0);
    RadioByte(23, &r.ySpeedOverAlramLimit, 5);
    RadioByte(24, &r.ySpeedOverAlramLimit, 10);
}

// Controls that are not present are skipped.
void ChapterSpeedAlarmPage::HideMissing() {
    // The kind buttons sound their sample sentence instead of the touch.
    for (int32_t id : {19, 20, 21})
        if (NvControl* control = BoardHelper::Control(id)) control->m_touchSound = 0;
}

int32_t ChapterSpeedAlarmPage::OnPagePress(int32_t controlId, int32_t, int32_t) {
    if (controlId >= 19 && controlId <= 21) {
        // Plays one sentence through the periodic links; the method returns 0 for every control,
        // these three included.
        const uint32_t sentence = static_cast<uint32_t>(controlId - 16);  // 3, 4, 5
        GetPeriodicLinks().PlayVoice(1, 0, &sentence, 1);
    }
    return 0;
}

// ---- other voice items (113) ---------------------------------------------------

ChapterEtcVoiceItemPage::ChapterEtcVoiceItemPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardEtcVoice, 2, 3, 0, 6, 7, true}, TakeHandOver(Info().m_pEtcVoiceItemRecord)) {}

void ChapterEtcVoiceItemPage::DeclareBindings() {
    // Controls 11-13 carry bits 1, 2 and 4 of one item mask.
    Bit(11, &m_record->nEtcVoiceGuideItem, 1);
    Bit(12, &m_record->nEtcVoiceGuideItem, 2);
    Bit(13, &m_record->nEtcVoiceGuideItem, 4);
}
