/*
 * Two-list editor shared by the sub-menu and tool-bar editors; each derived class differs only in
 * its MenuEditorConfig and in which hand-over slot and id array TakeRecord reads. The constructor
 * builds the candidate ids and the chosen ids from the record's slots, and Rebuild derives the
 * available list (candidates not chosen) while pruning selections and clamping the scroll tops and
 * current index. Each press runs one editing step, then Draw repaints both lists from m_leftTop
 * and m_rightTop. WriteRecord copies the chosen list back into the id slots, zero-padded, and
 * stores the record; Save does this and leaves, and OnApply does it without leaving.
 */
#include "screens/settings/menu_editors.h"

#include <algorithm>

#include "foundation/mgr_text.h"
#include "settings/handover.h"
#include "settings/setting_snapshot.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "uikit/ctrl_list.h"

namespace {

// Messages from the editor close themselves after 5 seconds.
constexpr int kBoxTimeoutMs = 5000;
constexpr int kNoMatch = -1;

// Fields in order: board, maxChosen, filter kind, left rows, right rows, right scroll bar, titles,
// further event; the sub-menu shows 6 left and 5 right rows.
constexpr MenuEditorConfig kSubMenuConfig = {39, kUISubMenuItems, kMenuKindSubMenu, 6, 5, true, true, 120};
// The tool bar shows 2 right rows, hides the right scroll bar and keeps the board's own titles.
constexpr MenuEditorConfig kToolBarConfig = {41, kUISubToolBarItems, kMenuKindToolBar, 6, 2, false, false, 121};

void Tell(const char16_t* text) { ShowMenuMessageBox(1, text, kBoxTimeoutMs); }

// Linear search, so the position of the first match is returned; lists here hold each id at most
// once.
int IndexOf(const std::vector<int32_t>& list, int32_t id) {
    const auto it = std::find(list.begin(), list.end(), id);
    return it == list.end() ? kNoMatch : static_cast<int>(it - list.begin());
}

// Adds an id missing from the set or removes a present one, so a second press on a row undoes the
// first.
void Toggle(std::vector<int32_t>& set, int32_t id) {
    const int at = IndexOf(set, id);
    if (at == kNoMatch) set.push_back(id);
    else set.erase(set.begin() + at);
}

// Null when the layout has no such control or it is not a list, so every caller must skip a
// missing control.
NvCtrlList* ListControl(int32_t id) {
    NvControl* c = BoardHelper::Control(id);
    return c && c->IsKindOf(&NvCtrlList::kClass) ? static_cast<NvCtrlList*>(c) : nullptr;
}

NvCtrlListScroll* ScrollControl(int32_t id) {
    NvControl* c = BoardHelper::Control(id);
    return c && c->IsKindOf(&NvCtrlListScroll::kClass) ? static_cast<NvCtrlListScroll*>(c) : nullptr;
}

// Falls back to an empty string both for an unknown id (text id 0) and for a text id with no text,
// so rows never get a null label.
const char16_t* LabelOf(int32_t id) {
    UIMenuItemInfo info;
    CMgrConfigUIFunctionsMainMenu::GetMenuItemInfo(id, &info);
    const char16_t* text = info.nTextId != 0 ? GetMgrText(1, info.nTextId) : nullptr;
    return text ? text : u"";
}

// The record an editor edits: the one the settings page handed over (taken
// and its slot cleared) or, without one, the editor's own from the live
// settings.
template <class Record>
EditorRecord TakeRecord(Record*& slot, int32_t* (*idsOf)(Record&)) {
    // The slot is cleared before use so the hand-over is taken only once; a second editor opened
    // without a new hand-over loads its own record.
    Record* handed = slot;
    slot = nullptr;
    EditorRecord out;
    if (handed) {
        out.record = handed;
        out.ids = idsOf(*handed);
        return out;
    }
    // The own record is loaded from the live settings and kept in out.own, so it lives as long as
    // the editor; a handed record is only pointed to.
    auto own = std::make_unique<Record>();
    own->Load(nullptr, 1);
    out.record = own.get();
    out.ids = idsOf(*own);
    out.own = std::move(own);
    return out;
}

}  // namespace

ChapterMenuEditor::ChapterMenuEditor(int32_t chapterId, const MenuEditorConfig& config, EditorRecord record)
    : BaseChapterUICommon(chapterId),
      m_config(config),
      m_ownRecord(std::move(record.own)),
      m_record(record.record),
      m_ids(record.ids),
      m_idCount(config.maxChosen) {
    // Back and home buttons get the shared layout ids 2 and 3 on both boards.
    InitBoard(config.boardId, kEditorBack, kEditorHome);
    NvArray<int32_t> groups;
    // Candidates are gathered group by group in this order, and that order is the order of the
    // left list.
    for (int group : {6, 0, 1, 2, 3, 4}) CMgrConfigUISetting::AppendMenuGroupIds(group, &groups);
    for (int i = 0; i < groups.GetCount(); ++i) m_candidates.push_back(*groups.GetAt(i));
    CMgrConfigUIFunctionsMainMenu::FilterMenuIds(m_candidates, m_config.filterKind);
    // These two entries are never offered, whatever the filter allows.
    std::erase_if(m_candidates, [](int32_t id) { return id == MENUID_EXT_QUICK_MENU || id == MENUID_EXT_GPS_TEST; });
    // Zero slots are empty and skipped; the chosen list keeps the slots' order.
    for (int i = 0; i < m_idCount; ++i)
        if (m_ids[i] != 0) m_chosen.push_back(m_ids[i]);
    // Chosen ids the filter rejects are dropped here, so a save writes the record without them.
    CMgrConfigUIFunctionsMainMenu::FilterMenuIds(m_chosen, m_config.filterKind);
    Rebuild();
}

ChapterMenuEditor::~ChapterMenuEditor() = default;

ChapterSubMenuEditor::ChapterSubMenuEditor(int32_t chapterId)
    : ChapterMenuEditor(chapterId, kSubMenuConfig,
                        TakeRecord<CMgrConfigUISettingDlgSubMenuOrder>(
                            CMgrConfigUIInfo::Instance()->m_pSubMenuOrder,
                            [](CMgrConfigUISettingDlgSubMenuOrder& r) { return &r.eArrMenuIDSubMenu[0]; })) {}

ChapterToolBarEditor::ChapterToolBarEditor(int32_t chapterId)
    : ChapterMenuEditor(chapterId, kToolBarConfig,
                        TakeRecord<CMgrConfigUISettingDlgHotMenuOrder>(
                            CMgrConfigUIInfo::Instance()->m_pToolBarOrder,
                            [](CMgrConfigUISettingDlgHotMenuOrder& r) { return &r.eArrMenuIDSubToolBar[0]; })) {}

// Rows used are the list control's rows capped by the config; with no list or a list of zero rows
// the config count is used. Example: an 8-row list with leftRows 6 gives 6.
int ChapterMenuEditor::VisibleLeft() const {
    const NvCtrlList* list = ListControl(kEditorLeftList);
    return list && list->RowCount() > 0 ? std::min<int>(list->RowCount(), m_config.leftRows) : m_config.leftRows;
}

int ChapterMenuEditor::VisibleRight() const {
    const NvCtrlList* list = ListControl(kEditorRightList);
    return list && list->RowCount() > 0 ? std::min<int>(list->RowCount(), m_config.rightRows) : m_config.rightRows;
}

// Available keeps the candidates' order. A removed entry therefore returns to its candidate
// position, not to the end.
void ChapterMenuEditor::Rebuild() {
    m_available.clear();
    for (int32_t id : m_candidates)
        if (IndexOf(m_chosen, id) == kNoMatch) m_available.push_back(id);
    std::erase_if(m_leftSelected, [this](int32_t id) { return IndexOf(m_available, id) == kNoMatch; });
    std::erase_if(m_rightSelected, [this](int32_t id) { return IndexOf(m_chosen, id) == kNoMatch; });
    const int n = static_cast<int>(m_chosen.size());
    // With an empty chosen list m_current becomes -1, meaning no current entry.
    if (m_current >= n) m_current = n - 1;
    // Tops are clamped to the last index (0 for an empty list), not to the last full page; Add
    // narrows the left top further.
    m_leftTop = std::clamp(m_leftTop, 0, std::max(0, static_cast<int>(m_available.size()) - 1));
    m_rightTop = std::clamp(m_rightTop, 0, std::max(0, n - 1));
}

int32_t ChapterMenuEditor::OnBoardLoaded() {
    BoardHelper helper;
    for (int32_t id : {kEditorLeftList, kEditorRightList})
        if (NvCtrlList* list = ListControl(id)) list->SetCheckMode(true);
    if (m_config.titles) {
        helper.SetControlText(kEditorTitleLeft, u"보조 메뉴 편집");
        helper.SetControlText(kEditorTitleRight, u"보조 메뉴 등록");
    }
    helper.ShowControl(kEditorRightScroll, m_config.rightScroll ? 1 : 0);
    return 0;
}

int32_t ChapterMenuEditor::OnActivate() {
    Draw();
    return 0;
}

void ChapterMenuEditor::Draw() {
    // Without a host board there is nothing to paint; the editing state stays valid.
    if (!BoardHelper::Host()) return;
    BoardHelper helper;
    if (NvCtrlList* list = ListControl(kEditorLeftList)) {
        for (int r = 0; r < list->RowCount(); ++r) {
            const size_t at = static_cast<size_t>(m_leftTop + r);
            // Rows past the visible count or past the end of the list are blanked and unchecked.
            const bool has = r < VisibleLeft() && at < m_available.size();
            list->SetRowText(r, has ? LabelOf(m_available[at]) : u"", false, true);
            list->SetRowCheck(r, has && IndexOf(m_leftSelected, m_available[at]) != kNoMatch);
        }
        // The left list shows its choice only by check marks, so any row selection is removed.
        list->ClearSelection();
    }
    if (NvCtrlList* list = ListControl(kEditorRightList)) {
        for (int r = 0; r < list->RowCount(); ++r) {
            const size_t at = static_cast<size_t>(m_rightTop + r);
            const bool has = r < VisibleRight() && at < m_chosen.size();
            list->SetRowText(r, has ? LabelOf(m_chosen[at]) : u"", false, true);
            list->SetRowCheck(r, has && IndexOf(m_rightSelected, m_chosen[at]) != kNoMatch);
        }
        // The current entry is highlighted while it is on the page.
        const int row = m_current - m_rightTop;
        // The current entry is selected only when it lies within the visible rows, e.g. current 7
        // with top 5 and 5 visible rows selects row 2.
        if (m_current >= 0 && row >= 0 && row < VisibleRight()) list->SetCurSel(row);
        else list->ClearSelection();
    }
    if (NvCtrlListScroll* scroll = ScrollControl(kEditorLeftScroll)) {
        scroll->SetTotalCount(static_cast<int32_t>(m_available.size()));
        scroll->SetTopIndex(m_leftTop);
    }
    if (NvCtrlListScroll* scroll = ScrollControl(kEditorRightScroll)) {
        scroll->SetTotalCount(static_cast<int32_t>(m_chosen.size()));
        scroll->SetTopIndex(m_rightTop);
    }
    // Select-all is checked only when every chosen entry is selected; selections are pruned to
    // chosen ids and unique, so equal sizes mean all.
    SetChecked(kEditorSelectAll, !m_chosen.empty() && m_rightSelected.size() == m_chosen.size(), true);
    Redraw();
}

// For the lists action carries the pressed row, for the scroll bars value carries the new top
// index. Returns 1 when the press was handled, 0 to let other handlers take it.
int32_t ChapterMenuEditor::OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) {
    switch (controlId) {
        case kEditorLeftList: ToggleLeft(action); break;
        case kEditorRightList: ToggleRight(action); break;
        case kEditorLeftScroll:
            m_leftTop = std::clamp<int>(value, 0, std::max(0, static_cast<int>(m_available.size()) - 1));
            break;
        case kEditorRightScroll:
            m_rightTop = std::clamp<int>(value, 0, std::max(0, static_cast<int>(m_chosen.size()) - 1));
            break;
        case kEditorSelectAll: SelectAll(IsChecked(kEditorSelectAll)); break;
        case kEditorAdd: Add(); break;
        case kEditorRemove: Remove(); break;
        case kEditorUp: MoveUp(); break;
        case kEditorDown: MoveDown(); break;
        // Save and further return at once without Draw, since the page is being left.
        case kEditorSave: Save(); return 1;
        case kEditorFurther: ChapterManager::PostChapterEvent(m_config.furtherEvent); return 1;
        default: return 0;
    }
    Draw();
    return 1;
}

// Row is relative to the visible page; a press on a blank or out-of-range row does nothing.
void ChapterMenuEditor::ToggleLeft(int row) {
    const size_t at = static_cast<size_t>(m_leftTop + row);
    if (row < 0 || row >= VisibleLeft() || at >= m_available.size()) return;
    Toggle(m_leftSelected, m_available[at]);
}

void ChapterMenuEditor::ToggleRight(int row) {
    const size_t at = static_cast<size_t>(m_rightTop + row);
    if (row < 0 || row >= VisibleRight() || at >= m_chosen.size()) return;
    // The pressed entry becomes current even when the press unchecks it, so up and down move the
    // last pressed entry.
    m_current = static_cast<int>(at);
    Toggle(m_rightSelected, m_chosen[at]);
}

void ChapterMenuEditor::SelectAll(bool on) {
    m_rightSelected.clear();
    if (on) m_rightSelected = m_chosen;
}

// Returns 1 when entries were added, 0 after showing a message.
int ChapterMenuEditor::Add() {
    if (m_leftSelected.empty()) {
        Tell(kEditorTextNothingChosen);
        return 0;
    }
    // The whole selection is refused when it would overflow: 12 chosen plus 3 selected with a
    // maximum of 14 adds none of them.
    if (m_chosen.size() + m_leftSelected.size() > static_cast<size_t>(m_config.maxChosen)) {
        Tell(kEditorTextTooMany);
        return 0;
    }
    // Entries are appended in the order they were checked.
    m_chosen.insert(m_chosen.end(), m_leftSelected.begin(), m_leftSelected.end());
    m_leftSelected.clear();
    Rebuild();
    // The left list's last page stays full.
    m_leftTop = std::min(m_leftTop, std::max(0, static_cast<int>(m_available.size()) - VisibleLeft()));
    return 1;
}

int ChapterMenuEditor::Remove() {
    if (m_rightSelected.empty()) {
        Tell(kEditorTextNothingChosen);
        return 0;
    }
    // Every selected entry is removed at once; Rebuild then clamps the current index to the
    // shortened list.
    std::erase_if(m_chosen, [this](int32_t id) { return IndexOf(m_rightSelected, id) != kNoMatch; });
    m_rightSelected.clear();
    Rebuild();
    return 1;
}

int ChapterMenuEditor::MoveUp() {
    // Moving needs a current entry, which only a press on a right-list row sets.
    if (m_current < 0) {
        Tell(kEditorTextNothingChosen);
        return 0;
    }
    if (m_current == 0) {
        Tell(kEditorTextAtTop);
        return 0;
    }
    std::swap(m_chosen[static_cast<size_t>(m_current)], m_chosen[static_cast<size_t>(m_current - 1)]);
    --m_current;
    // The right list scrolls up so the moved entry stays visible.
    if (m_current < m_rightTop) m_rightTop = m_current;
    return 1;
}

int ChapterMenuEditor::MoveDown() {
    if (m_current < 0) {
        Tell(kEditorTextNothingChosen);
        return 0;
    }
    if (m_current + 1 >= static_cast<int>(m_chosen.size())) {
        Tell(kEditorTextAtBottom);
        return 0;
    }
    std::swap(m_chosen[static_cast<size_t>(m_current)], m_chosen[static_cast<size_t>(m_current + 1)]);
    ++m_current;
    // Example: top 0 and 5 visible rows; moving current from 4 to 5 sets the top to 1.
    if (m_current >= m_rightTop + VisibleRight()) m_rightTop = m_current - VisibleRight() + 1;
    return 1;
}

void ChapterMenuEditor::WriteRecord() {
    // All m_idCount slots are written, so slots after the last chosen entry are cleared to 0.
    for (int i = 0; i < m_idCount; ++i)
        m_ids[i] = i < static_cast<int>(m_chosen.size()) ? m_chosen[static_cast<size_t>(i)] : 0;
    // The record is stored into the live settings first, then written to the UI settings file.
    m_record->Store(nullptr, 1);
    m_record->SaveSettings();
}

int32_t ChapterMenuEditor::OnApply() {
    WriteRecord();
    return 1;
}

void ChapterMenuEditor::Save() {
    WriteRecord();
    // Leaves the editor after the write; the back button alone leaves without one.
    OnBack(0);
}
