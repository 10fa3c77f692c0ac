/*
 * Screens for the driver's safety points: registering the current matched road position with a
 * speed limit, listing and searching the stored points with a map preview, and editing one point's
 * name and limit. The list hands the chosen point and its place in the store to the edit dialog
 * through the shared UI info object. The edit dialog hands a pointer to its working record to the
 * speed chooser through the same object, and the chooser then writes the limit into that record
 * instead of adding a point. Additions, replacements and deletions are saved at once, and a failed
 * add or replace restores a snapshot of the store taken before it. Screens leave by posting
 * chapter events rather than closing themselves.
 */
#include "screens/places/safe_points.h"

#include <algorithm>
#include <cstdio>

#include "foundation/debug_trace.h"
#include "foundation/nv_time.h"
#include "platform/codepage.h"
#include "screens/places/place_parts.h"
#include "screens/search/keyword_list_parts.h"
#include "screens/search/search_chapter.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_value.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"

using namespace places;

namespace {

constexpr int32_t kEventDone = 43;
constexpr int32_t kEventBack = 90;
// Button layout ids 6 to 15 map in order to these ten limits, and the two functions below read the
// table in both directions.
constexpr int32_t kSpeeds[] = {30, 40, 50, 60, 70, 80, 90, 100, 110, 120};

}  // namespace

int32_t SafeLocSpeedOfButton(int32_t layoutId) {
    // Works as an offset into the table: id 9 gives kSpeeds[3], which is 60, and any id outside
    // 6..15 gives 0, which callers read as "not a speed button".
    return layoutId >= 6 && layoutId <= 15 ? kSpeeds[layoutId - 6] : 0;
}

int32_t SafeLocButtonOfSpeed(int32_t limit) {
    // This is a linear search. For example, a limit of 80 is found at i = 5 and gives button 11.
    for (int i = 0; i < 10; ++i)
        if (kSpeeds[i] == limit) return 6 + i;
    // A limit that is not in the table, such as the 0 of a fresh record, yields -1, so callers
    // test for a positive id.
    return -1;
}

int SafeLocSpeedTextId(int32_t limit) {
    // Limits of 40 to 120 in steps of ten map to consecutive text ids, so 60 gives 640 + 2 = 642.
    // Every other value falls back to 639.
    return limit >= 40 && limit <= 120 && limit % 10 == 0 ? 640 + (limit - 40) / 10 : 639;
}

std::u16string SafeLocRowText(const _tagUISTRUCT_USERSAFEDEST& point) {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The stored time is turned into calendar fields. Only the year, month and day reach the row.
    NvTime(static_cast<double>(point.tTime)).GetDateTime(&year, &month, &day, &hour, &minute, &second);
    const std::string name = platform::Utf16ToUtf8(FieldText(point.PosInfo.szName, kCourseNameUnits));
    // The "\r" separates the two lines that the list's Fill splits apart. The year is cut to two
    // digits, and the name is passed as UTF-8 because %s takes narrow text.
    return FormatWide("%s [%dkm/h]\r%02d.%02d.%02d ", name.c_str(), point.nLimit, year % 100, month, day);
}

// ---- the speed choice: registration (148) and the edit dialog's limit (151) ------------

ChapterRegCurPosSafeLoc::ChapterRegCurPosSafeLoc(int32_t chapterId)
    : BaseChapterBoard(chapterId),
      m_info(CMgrConfigUIInfo::Instance()),
      m_store(CMgrConfigUIDataUserSafeDest::Instance()) {
    InitBoard(80, 2, 3);
}

void ChapterRegCurPosSafeLoc::OnInitBoard() {
    // The working record is reset on every entry, so a point left over from an earlier visit is
    // never added.
    CMgrConfigUIDataUserSafeDest::ResetItem(&m_record);
    m_valid = true;
    m_noticeShown = false;
    // A pointer here means the edit dialog sent the driver to pick a limit. The pointer is taken
    // once and cleared, and the chosen limit is written into the dialog's record instead of a new
    // point.
    if (m_info->PickTargetSafeDest) {
        m_target = m_info->PickTargetSafeDest;
        m_info->PickTargetSafeDest = nullptr;
        m_addMode = false;
        return;
    }
    m_addMode = true;
    m_target = &m_record;
    tagMAPMATCHINFO match;
    CMgrConfigModuleGPS::Instance()->GetMatchInfo(&match);
    // Without a match status or a road link there is nothing to register. Update then shows the
    // notice and posts back.
    if (match.status == 0 || match.linkId == 0) {
        m_valid = false;
        return;
    }
    const MapPoint position{match.x, match.y};
    m_record.nDir = match.headingDeg;
    m_record.tTime = NvTime().GetTime();
    CMgrConfigUIDataUserSafeDest::TileOfPosition(position, m_record.TileIDx, m_record.TileIDy);
    m_record.LinkID = match.linkId;
    m_record.PosInfo.wcPosition = position;
    std::u16string area;
    GetAreaNameOfPoint(position, area);
    // The new point's name starts as the name of the area around the position.
    SetFieldText(m_record.PosInfo.szName, kCourseNameUnits, area);
}

void ChapterRegCurPosSafeLoc::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    BoardHelper().SetControlText(kTitle, m_addMode ? u"안전운전지점 등록" : u"제한 속도 선택");
    m_speeds.Clear();
    for (int32_t id = kFirstSpeed; id <= kLastSpeed; ++id) m_speeds.AddById(id);
    // The button of the target's current limit is checked. A limit outside the table leaves all
    // buttons unchecked.
    const int32_t button = SafeLocButtonOfSpeed(m_target ? m_target->nLimit : 0);
    if (button > 0) m_speeds.SelectById(button, true);
    else m_speeds.UncheckAll(true);
}

void ChapterRegCurPosSafeLoc::Update() {
    // m_noticeShown limits the notice to one showing per entry, because Update keeps being called
    // while the box is open.
    if (!m_valid && !m_noticeShown) {
        m_noticeShown = true;
        DebugTrace(2, "[PLACES] chapter %d: no matched road, nothing registered\n", m_chapterId);
        // The box's loop carries out the messages that come meanwhile (a
        // chapter event among them), so this screen may be gone once it
        // closes: nothing of it is used after.
        Notice(u"GPS 신호가 잡히지 않았거나\n도로 위가 아닙니다.");
        ChapterManager::PostChapterEvent(kEventBack);
        return;
    }
    const int32_t button = SafeLocButtonOfSpeed(m_target ? m_target->nLimit : 0);
    // The checked button is set again on every update so that it follows the target's limit.
    if (button > 0) m_speeds.SelectById(button, false);
    BaseChapterBoard::Update();
}

int32_t ChapterRegCurPosSafeLoc::OnControlEvent(int32_t id, int32_t /*value*/, int32_t /*action*/) {
    const int32_t limit = SafeLocSpeedOfButton(id);
    // A control that is not a speed button is not handled here, so 0 lets the base board deal with
    // it.
    if (limit == 0) return 0;
    // Without a matched position there is nothing to register, whether or
    // not the notice has been shown yet.
    if (!m_valid || !m_target) return 1;
    m_target->nLimit = limit;
    if (m_addMode) {
        // A point that cannot be saved leaves the store as it was: it is not
        // kept in memory for a later save either.
        const CMgrConfigUIDataUserSafeDest::Snapshot before = m_store->TakeSnapshot();
        // The number is taken before the add, and the snapshot restore also undoes it if the add
        // or the save fails.
        m_record.nIndex = m_store->TakeNextNumber();
        const int added = m_store->AddItem(m_record, 1);
        // Saving is attempted only after a successful add. Otherwise saved stays 0 and the failure
        // path runs.
        const int saved = added == 1 ? m_store->Save(nullptr) : 0;
        DebugTrace(2, "[PLACES] chapter %d: safety point \"%s\" limit %d link %d added %d saved %d\n", m_chapterId,
                   platform::Utf16ToUtf8(FieldText(m_record.PosInfo.szName, kCourseNameUnits)).c_str(), limit,
                   m_record.LinkID, added, saved);
        if (added != 1 || saved != 1) {
            m_store->RestoreSnapshot(before);
            // Said as it is; the screen stays for another try or back.
            Notice(u"지점을 저장하지 못했습니다.");
            return 1;
        }
        Notice(u"현재 위치가 안전운전지점으로\n등록되었습니다.");
    }
    // The event is posted in both modes. In edit mode the limit has already been written into the
    // edit dialog's record.
    ChapterManager::PostChapterEvent(kEventDone);
    return 1;
}

// ---- the list (149) ------------------------------------------------------------------------

ChapterMngRegSafeLoc::ChapterMngRegSafeLoc(int32_t chapterId)
    : BaseChapterBoard(chapterId),
      m_info(CMgrConfigUIInfo::Instance()),
      m_store(CMgrConfigUIDataUserSafeDest::Instance()) {
    InitBoard(37, 2, 3);
    // The search text is limited to the same length as the recent keywords it can be filled from.
    m_search.SetMaxLength(kDlgRecentTextUnits);
}

void ChapterMngRegSafeLoc::OnInitBoard() {
    // An empty search clears any earlier filter before the lists are rebuilt, and the view state
    // is then reset to the top with nothing selected.
    m_store->SearchByName(u"");
    m_store->RebuildLists(1);
    m_scale = 13;
    m_preview.Stop();
    m_firstRow = 0;
    m_rowCount = 0;
    m_selected = -1;
    m_keyboardMode = 0;
}

void ChapterMngRegSafeLoc::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    BoardHelper helper;
    if (NvCtrlList* list = ListBoardControlAs<NvCtrlList>(kList)) list->SetSubTextMode(true);
    if (NvControl* panel = ListBoardControl(kPanel)) {
        StylePanelTexts(panel);
        for (int child : {5, 6, 7})
            if (NvControl* c = NvChildControl(panel, child)) c->SetCullFlag(true);
    }
    ListRecentKeywords(kKeyword, kDialogKey);
    Fill();
    ShowKeyword();
    // The map panel comes back only when the keyboard was hidden and a point is still selected.
    // Otherwise the last keyboard layout is shown, and a hidden one becomes layout 0.
    if (m_keyboardMode == kKeyboardHidden && ValidSelection()) {
        ReduceKeyboard();
        m_preview.Refresh();
    } else {
        ShowKeyboard(m_keyboardMode == kKeyboardHidden ? 0 : m_keyboardMode);
    }
    m_fullRedraw = true;
}

void ChapterMngRegSafeLoc::DeActiveChapter() {
    m_preview.Stop();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterMngRegSafeLoc::ShowKeyword() { ShowKeywordAndCount(kKeyword, m_search, m_rowCount); }

void ChapterMngRegSafeLoc::ShowKeyboard(int32_t layout) {
    m_keyboardMode = layout;
    // The preview is stopped whenever a keyboard layout is shown.
    m_preview.Stop();
    ShowListKeyboard(kKeyboard, kPanel, layout);
    m_fullRedraw = true;
}

void ChapterMngRegSafeLoc::ReduceKeyboard() {
    m_keyboardMode = kKeyboardHidden;
    ShowListMapPanel(kKeyboard, kPanel);
    m_fullRedraw = true;
}

void ChapterMngRegSafeLoc::Fill() {
    // The filter follows the typed text on every fill.
    m_store->SearchByName(m_search.GetDisplayText());
    const int32_t count = m_store->GetCount(CMgrConfigUIDataUserSafeDest::kModeFiltered);
    // A change in the number of matches makes the old first row meaningless, so the page goes back
    // to the top.
    if (count != m_rowCount) {
        m_rowCount = count;
        m_firstRow = 0;
    }
    if (NvCtrlListScroll* scroll = ListBoardControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(m_rowCount);
        scroll->SetTopIndex(m_firstRow);
    }
    NvCtrlList* list = ListBoardControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    std::string traced;
    // Rows are bounded both by the page size and by the rows the list control actually has. The
    // loop stops at the first entry the store cannot return.
    for (int i = 0; i < kRowsPerPage && i < list->RowCount(); ++i) {
        _tagUISTRUCT_USERSAFEDEST point;
        if (m_store->GetItem(m_firstRow + i, &point, CMgrConfigUIDataUserSafeDest::kModeFiltered) != 1) break;
        // The row's two lines: the name with the limit, then the date.
        const std::u16string row = SafeLocRowText(point);
        const size_t cut = row.find(u'\r');
        list->SetRowText(i, row.substr(0, cut).c_str(), false, false);
        list->SetRowText(i, cut == std::u16string::npos ? u"" : row.substr(cut + 1).c_str(), true, false);
        const std::u16string name = FieldText(point.PosInfo.szName, kCourseNameUnits);
        traced += (traced.empty() ? "" : "|") + platform::Utf16ToUtf8(name);
    }
    // The highlight is shown only when the selected entry lies on the visible page.
    if (m_selected >= m_firstRow && m_selected < m_firstRow + kRowsPerPage && ValidSelection())
        list->SetCurSel(m_selected - m_firstRow);
    else
        list->ClearSelection();
    list->SetUpdateFlag(true);
    DebugTrace(2, "[PLACES] chapter 149: %d points, rows from %d: %s\n", m_rowCount, m_firstRow, traced.c_str());
    m_fullRedraw = true;
}

void ChapterMngRegSafeLoc::Update() {
    if (NvCtrlListScroll* scroll = ListBoardControlAs<NvCtrlListScroll>(kScroll);
        scroll && scroll->GetTopIndex() != m_firstRow) {
        // The scroll bar's top index is clamped into 0..count-1, with 0 for an empty list, before
        // the page is filled again.
        m_firstRow = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_rowCount - 1));
        Fill();
    }
    BoardHelper helper;
    helper.SetControlDim(kDelete, ValidSelection() ? 0 : 1);
    helper.SetControlDim(kModify, ValidSelection() ? 0 : 1);
    RunPreview();
    BaseChapterBoard::Update();
}

void ChapterMngRegSafeLoc::RunPreview() {
    // An idle preview has nothing to draw.
    if (m_preview.GetState() == SearchMapPreview::kIdle) return;
    _tagUISTRUCT_USERSAFEDEST point;
    // When the selection has gone or can no longer be read, for example after a new filter, the
    // preview is stopped.
    if (!ValidSelection() || m_store->GetItem(m_selected, &point, CMgrConfigUIDataUserSafeDest::kModeFiltered) != 1) {
        m_preview.Stop();
        return;
    }
    const int step = m_preview.Run(kPanel, point.PosInfo.wcPosition, CurrentSearchPosition(), m_scale);
    // A busy step is tried again on the next Update.
    if (step == SearchMapPreview::kBusy) return;
    NvControl* panel = LabelListPreview(kPanel, step == SearchMapPreview::kNoMap, m_scale);
    if (!panel) return;
    if (NvControl* c = NvChildControl(panel, 0))
        c->SetText(FieldText(point.PosInfo.szName, kCourseNameUnits).c_str(), false, true);
    // Once the map is drawn, the keyboard gives way to the panel.
    ReduceKeyboard();
    panel->SetUpdateFlag(true);
}

void ChapterMngRegSafeLoc::Delete() {
    if (!ValidSelection()) {
        Notice(u"항목이 선택되어 있지 않습니다.");
        return;
    }
    if (!AskYesNo(u"선택하신 항목을 삭제하시겠습니까?")) return;
    if (m_store->DeleteItem(m_selected, CMgrConfigUIDataUserSafeDest::kModeFiltered, 0) != 1) {
        Notice(u"항목이 삭제되지 않았습니다.");
        return;
    }
    m_rowCount = m_store->GetCount(CMgrConfigUIDataUserSafeDest::kModeFiltered);
    // The page moves back one row when it would otherwise run past the end. For example, with 7
    // matches, first row 1 and one deletion, 6 < 1 + 6 gives first row 0.
    if (m_firstRow != 0 && m_rowCount < m_firstRow + kRowsPerPage) --m_firstRow;
    // The entry before the deleted one becomes selected. At 0 the selection stays 0, which is the
    // entry that moved up.
    if (m_selected > 0) --m_selected;
    Fill();
    // With no points left, the selection is dropped and the keyboard returns.
    if (m_rowCount == 0) {
        m_selected = -1;
        ShowKeyboard(0);
    } else if (ValidSelection()) {
        m_preview.Refresh();
    }
    m_store->Save(nullptr);
}

void ChapterMngRegSafeLoc::Modify() {
    if (!ValidSelection()) {
        Notice(u"항목이 선택되어 있지 않습니다.");
        return;
    }
    _tagUISTRUCT_USERSAFEDEST point;
    if (m_store->GetItem(m_selected, &point, CMgrConfigUIDataUserSafeDest::kModeFiltered) != 1) return;
    // The edit dialog's OnInitBoard reads both values and clears them.
    m_info->PendingSafeDest = point;
    // The dialog changes the point by its place in the store, which the
    // filter does not move.
    m_info->PendingSafeDestIndex = m_store->GetStoredIndex(m_selected, CMgrConfigUIDataUserSafeDest::kModeFiltered);
    ChapterManager::PostChapterEvent(kEventModify);
}

int32_t ChapterMngRegSafeLoc::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    NvCtrlList* list = ListBoardControlAs<NvCtrlList>(kList);
    switch (id) {
        case kKeyboard:
            // Actions 1 to 4 are the mode keys and choose layouts 0 to 3.
            if (action >= 1 && action <= 4) {
                // Only the mode keys change the layout.
                ShowKeyboard(action - 1);
            } else if (action == kKeyboardActionKey) {
                m_search.PressKey(value);
                Fill();
                ShowKeyword();
            }
            // Any keyboard event drops the selection, because the filtered rows may have changed
            // under it.
            m_selected = -1;
            if (list) list->ClearSelection();
            return 1;
        case kKeyword: {
            NvCtrlComboBox* box = ListBoardControlAs<NvCtrlComboBox>(kKeyword);
            // Action 4 with an index inside the combo box picks a recent keyword. It is cut to one
            // unit less than the search field holds before it becomes the filter.
            if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
                m_search.SetText(FitText(box->GetItemText(value), kDlgRecentTextUnits - 1).c_str());
                Fill();
            } else if (box) {
                // Other actions only bring the caret of the search text in line with the field.
                if (NvControl* field = box->GetTextControl()) m_search.SetCaretPos(field->GetCaretIndex());
            }
            if (m_keyboardMode == kKeyboardHidden) {
                m_selected = -1;
                if (list) list->ClearSelection();
                ShowKeyboard(0);
            }
            ShowKeyword();
            return 1;
        }
        case kList:
            // The action is the pressed row on the page. A row at or beyond the number of matches
            // is ignored.
            if (action < 0 || m_firstRow + action >= m_rowCount) return 1;
            m_selected = m_firstRow + action;
            ReduceKeyboard();
            m_preview.Refresh();
            return 1;
        case kPanel:
            // Action 2 lowers the scale and action 3 raises it, each within the preview's limits.
            // Other actions, or a scale already at its limit, change nothing.
            if (action == 2 && m_scale > kPreviewLevelMin) --m_scale;
            else if (action == 3 && m_scale < kPreviewLevelMax) ++m_scale;
            else return 1;
            m_preview.Refresh();
            return 1;
        case kDelete: Delete(); return 1;
        case kModify: Modify(); return 1;
        case kClose: ChapterManager::PostChapterEvent(kEventBack); return 1;
        default: return 0;
    }
}

// ---- the edit dialog (150) ---------------------------------------------------------------------

ChapterEditRegSafeLoc::ChapterEditRegSafeLoc(int32_t chapterId)
    : BaseChapterBoard(chapterId),
      m_info(CMgrConfigUIInfo::Instance()),
      m_store(CMgrConfigUIDataUserSafeDest::Instance()) {
    InitBoard(79, 2, 3);
    // The limit applies to typing only, since OnInitBoard puts in the stored name whole.
    m_name.SetMaxLength(kNameChars);
}

void ChapterEditRegSafeLoc::OnInitBoard() {
    m_storedIndex = m_info->PendingSafeDestIndex;
    m_record = m_info->PendingSafeDest;
    // The hand-over is cleared so that a later entry into this screen does not reuse it.
    m_info->PendingSafeDestIndex = 0;
    CMgrConfigUIDataUserSafeDest::ResetItem(&m_info->PendingSafeDest);
    // The stored name whole, also one longer than can be typed (an area
    // name registered on 148): what the driver does not edit is kept.
    m_name.SetText(FieldText(m_record.PosInfo.szName, kCourseNameUnits).c_str());
}

void ChapterEditRegSafeLoc::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    // Each activation starts the keyboard in mode 0.
    if (NvCtrlKeyboard* kb = ListBoardControlAs<NvCtrlKeyboard>(kKeyboard)) kb->SetMode(0, true);
    ShowName();
    ShowSpeed();
}

void ChapterEditRegSafeLoc::ShowName() {
    if (NvControl* c = ListBoardControl(kName)) {
        c->SetText(m_name.GetDisplayText(), false, true);
        c->SetCaretEnable(true);
        c->SetCaretShow(true);
        // The caret is placed after the last character of the name.
        c->SetCaretIndex(static_cast<uint16_t>(m_name.GetLength()), true);
        c->SetUpdateFlag(true);
    }
}

void ChapterEditRegSafeLoc::ShowSpeed() {
    // The limit is shown as table text, so it is redrawn on activation after the speed chooser has
    // written into m_record.
    BoardHelper().SetControlText(kSpeed, TableText(SafeLocSpeedTextId(m_record.nLimit)).c_str());
}

int32_t ChapterEditRegSafeLoc::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    // Every press takes the typed name first.
    SetFieldText(m_record.PosInfo.szName, kCourseNameUnits, m_name.GetDisplayText());
    switch (id) {
        case kName:
            // A press on the field only moves the caret of the name.
            if (NvControl* c = ListBoardControl(kName)) m_name.SetCaretPos(c->GetCaretIndex());
            ShowName();
            return 1;
        case kKeyboard:
            if (action >= 1 && action <= 4) {
                if (NvCtrlKeyboard* kb = ListBoardControlAs<NvCtrlKeyboard>(kKeyboard)) kb->SetMode(action - 1, true);
            } else if (action == kKeyboardActionKey) {
                m_name.PressKey(value);
                // The record is brought up to date after the key as well, so it already holds the
                // new name.
                SetFieldText(m_record.PosInfo.szName, kCourseNameUnits, m_name.GetDisplayText());
            }
            ShowName();
            return 1;
        case kSpeed:
            // The speed chooser writes the chosen limit straight into this record, which is why
            // the pointer handed over is to m_record itself.
            m_info->PickTargetSafeDest = &m_record;
            ChapterManager::PostChapterEvent(kEventSpeed);
            return 1;
        case kSave: {
            // The point is replaced by its place in the store (handed over by
            // the list), never through the list's current filter. A change
            // that cannot be saved is undone in memory too.
            const CMgrConfigUIDataUserSafeDest::Snapshot before = m_store->TakeSnapshot();
            // The store is written at the index handed over by the list, so the replace does not
            // depend on the filter.
            const int stored = m_store->SetItem(m_storedIndex, m_record, 0, 1);
            const int saved = stored == 1 ? m_store->Save(nullptr) : 0;
            DebugTrace(2, "[PLACES] chapter 150: point %d \"%s\" limit %d stored %d saved %d\n", m_storedIndex,
                       platform::Utf16ToUtf8(FieldText(m_record.PosInfo.szName, kCourseNameUnits)).c_str(),
                       m_record.nLimit, stored, saved);
            if (stored != 1 || saved != 1) {
                m_store->RestoreSnapshot(before);
                Notice(u"지점을 저장하지 못했습니다.");
                return 1;
            }
            Notice(u"지점이 수정되었습니다.");
            // The screen is left only after a successful save. A failure keeps the dialog open
            // with its edits.
            ChapterManager::PostChapterEvent(kEventBack);
            return 1;
        }
        case kCancel: ChapterManager::PostChapterEvent(kEventBack); return 1;
        default: return 0;
    }
}
