/*
 * Implements the menu style, map style, menu order, sub-menu and tool bar, and screen style
 * settings pages. Each page edits a working copy of a settings record, redraws after each change,
 * and writes it to the live settings through StoreAndSave, which copies under the live lock and
 * then saves. Some pages hand another page part of their record through a CMgrConfigUIInfo pointer
 * before posting the event that opens it: the menu style page passes its menu order sub-record,
 * and the sub-menu page passes its two order sub-records. The map style page puts each change on
 * the screen at once, and puts the stored style back when it is left.
 */
#include "screens/settings/style_pages.h"

#include <algorithm>
#include <string>

#include "foundation/critical_section.h"
#include "foundation/mgr_text.h"
#include "screens/settings/menu_functions.h"
#include "screens/settings/setting_page.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_list.h"

namespace {

// Board ids loaded by InitBoard; kBoardStyles serves both page 120 and page 115.
constexpr int32_t kBoardMenuStyle = 97;
constexpr int32_t kBoardMapStyle = 98;
constexpr int32_t kBoardMenuOrder = 40;
constexpr int32_t kBoardStyles = 99;

// Chapter events posted to open the other settings pages.
constexpr int32_t kEventMenuOrderPage = 116;
constexpr int32_t kEventMapStylePage = 114;
constexpr int32_t kEventMenuStylePage = 115;
constexpr int32_t kEventSubMenuEditor = 119;
constexpr int32_t kEventToolBarEditor = 122;

// Items per page a menu offers (controls 20-24) and their previews.
constexpr int32_t kPageItems[5] = {2, 3, 4, 6, 8};
// Preview image ids. Page-item previews run consecutively from 1191 in kPageItems order, and
// template previews run from 1196 by template index.
constexpr int32_t kPageItemsPreview = 1191;
constexpr int32_t kTemplatePreview = 1196;
constexpr int kTemplates = 4;
// Number of preview pages the map style page steps through with controls 21 and 22.
constexpr int kMapPreviewPages = 4;

// Notice shown when a move is asked for with no row selected.
constexpr char16_t kNothingSelected[] = u"항목이 선택되어 있지 않습니다.";

// Redraws the current chapter's board, if there is a board host.
void Present() {
    if (NvBoardManager* host = ChapterBoardHost()) host->DrawFrame(true, true);
}

// Sets image slot 0 of a control. An id of 0 or less frees the image instead, so a preview
// disappears when the value has no picture.
void Picture(int32_t controlId, int32_t imageId) {
    NvBoardManager* host = ChapterBoardHost();
    if (!host || !host->GetControl(controlId)) return;
    if (imageId > 0) host->LoadControlImage(controlId, 0, imageId);
    else host->FreeControlImage(controlId, 0);
    host->GetControl(controlId)->Invalidate();
}

// Sets the checked state of a control.
void Mark(int32_t controlId, bool on) { SetControlChecked(controlId, on); }

// Stores a record into the live settings (with its children) and saves.
void StoreAndSave(CMgrConfigUISettingDlg& record) {
    CMgrConfigUISetting* live = CMgrConfigUISetting::Instance();
    {
        // The record is copied under the live settings' lock, and saving happens after the lock is
        // released.
        MgrLock hold(*live->GetLock());
        record.Store(&live->Record(), 1);
    }
    live->SaveUISetting();
}

// Each byte becomes one char16_t, which suits the ASCII-only page counter built in the map style
// Draw.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// Sets the layout and colour scheme slot 2 on the board host, then redraws; does nothing without a
// host.
void ApplyMapStyle(int32_t templateIndex, int32_t colourIndex) {
    NvBoardManager* host = ChapterBoardHost();
    if (!host) return;
    host->SetLayout(templateIndex);
    host->SetColorScheme(2, colourIndex);
    host->DrawFrame(true, true);
}

// ---- menu style (117) --------------------------------------------------------

ChapterMenuStylePage::ChapterMenuStylePage(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_record(CMgrConfigUISettingDlgMenuOrder::kAllMenus) {
    InitBoard(kBoardMenuStyle, 2, -1);
    // The record is loaded only here, not on activation, so ActiveChapter redraws the working copy
    // as it stands.
    m_record.Load(nullptr, 1);
}

void ChapterMenuStylePage::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    // Menu button 18 is dimmed unless the global m_tpeg is 1; OnControlEvent also refuses to
    // select that menu then.
    if (CMgrConfigGlobalData::Instance().m_tpeg != 1) BoardHelper().SetControlDim(18, 1);
    Draw();
}

// Checks menu buttons 15-19, item-count buttons 20-24 and template buttons 31-34 for the current
// menu, then sets both previews. Example: 6 items is kPageItems[3], so button 23 is checked and
// control 27 shows image 1194. An item count not in the table checks nothing and clears the
// preview.
void ChapterMenuStylePage::Draw() {
    const int32_t items = m_record.nArrMainMenuMaxPageItem[m_menu];
    const int32_t tpl = m_record.nArrMenuUITempleteIndex[m_menu];
    for (int i = 0; i < 5; ++i) {
        Mark(15 + i, m_menu == i);
        Mark(20 + i, items == kPageItems[i]);
    }
    for (int i = 0; i < kTemplates; ++i) Mark(31 + i, tpl == i);
    const int32_t* at = std::find(std::begin(kPageItems), std::end(kPageItems), items);
    Picture(27, at != std::end(kPageItems) ? kPageItemsPreview + static_cast<int32_t>(at - kPageItems) : 0);
    // A template index outside 0-3 clears preview 26.
    Picture(26, tpl >= 0 && tpl < kTemplates ? kTemplatePreview + tpl : 0);
    Present();
}

void ChapterMenuStylePage::StoreAll() {
    m_record.SetKind(CMgrConfigUISettingDlgMenuOrder::kAllMenus);
    StoreAndSave(m_record);
}

// Selection controls change only the working record and fall through to Draw. Controls 5, 3 and 7
// leave the page and return without redrawing, and unknown ids return at once.
int32_t ChapterMenuStylePage::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    // Reference to the current menu's template, taken before m_menu can change; the template
    // branches run only when m_menu is unchanged in this call.
    int32_t& tpl = m_record.nArrMenuUITempleteIndex[m_menu];
    if (controlId >= 15 && controlId <= 19) {
        // Control 18 (menu index 3) can be chosen only when m_tpeg is 1.
        if (controlId != 18 || CMgrConfigGlobalData::Instance().m_tpeg == 1) m_menu = controlId - 15;
    } else if (controlId >= 20 && controlId <= 24) {
        m_record.nArrMainMenuMaxPageItem[m_menu] = kPageItems[controlId - 20];
    } else if (controlId >= 31 && controlId <= 34) {
        tpl = controlId - 31;
    } else if (controlId == 29 || controlId == 30) {
        // A stored index outside the templates steps from the nearest one.
        tpl = std::clamp(tpl, 0, kTemplates - 1);
        // Example: a stored 7 clamps to 3; control 29 then gives 2, and control 30 leaves it at 3.
        if (controlId == 29 && tpl > 0) --tpl;
        if (controlId == 30 && tpl < kTemplates - 1) ++tpl;
    } else if (controlId == 5) {
        // The menu order sub-record is tagged with the current menu and its address is handed
        // over; the order page uses that pointer as its record.
        m_record.menuOrder.SetKind(m_menu);
        CMgrConfigUIInfo::Instance()->m_pMenuOrderRecord = &m_record.menuOrder;
        ChapterManager::PostChapterEvent(kEventMenuOrderPage);
        return 0;
    } else if (controlId == 3) {
        // Both going to the current position and going back store every menu first.
        StoreAll();
        OnCurrentPosition();
        return 0;
    } else if (controlId == 7) {
        StoreAll();
        OnBack(0);
        return 0;
    } else if (controlId == 6) {
        // Defaults go into the working copy only; they are stored when 3 or 7 is pressed.
        if (AskSettingQuestion(kSettingResetQuestion) == 1) m_record.RestoreDefaults(1);
    } else {
        return 0;
    }
    Draw();
    return 0;
}

// ---- map style (116) ---------------------------------------------------------

ChapterMapStylePage::ChapterMapStylePage(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kBoardMapStyle, 2, 3);
}

void ChapterMapStylePage::ActiveChapter() {
    // Reloaded on each activation, so unapplied edits from an earlier visit are dropped.
    m_record.Load(nullptr, 1);
    BaseChapterBoard::ActiveChapter();
    Draw();
}

int32_t ChapterMapStylePage::PreviewImage() const {
    // Template 1 uses base 1211, and any other template uses 1203; then come four images per
    // colour and one per page. Example: template 1, colour 1, page 3 gives 1211 + 4 + 2 = 1217.
    const int32_t base = m_record.nMapUITempleteIndex == 1 ? 1211 : 1203;
    return base + 4 * m_record.nMapUIColorTempleteIndex + (m_page - 1);
}

void ChapterMapStylePage::Draw() {
    Mark(15, m_record.nMapUITempleteIndex == 0);
    Mark(16, m_record.nMapUITempleteIndex == 1);
    Mark(28, m_record.nMapUIColorTempleteIndex == 0);
    Mark(29, m_record.nMapUIColorTempleteIndex == 1);
    // Only the two known templates and the two known colours have previews; any other stored value
    // clears the picture.
    const bool known = (m_record.nMapUITempleteIndex == 0 || m_record.nMapUITempleteIndex == 1) &&
                       (m_record.nMapUIColorTempleteIndex == 0 || m_record.nMapUIColorTempleteIndex == 1);
    Picture(23, known ? PreviewImage() : 0);
    // Page counter such as (2/4).
    BoardHelper().SetControlText(
        24, Ascii("(" + std::to_string(m_page) + "/" + std::to_string(kMapPreviewPages) + ")").c_str());
    Present();
}

void ChapterMapStylePage::StoreAndApply() {
    StoreAndSave(m_record);
    ShowStyle();
}

void ChapterMapStylePage::ShowStyle() {
    ApplyMapStyle(m_record.nMapUITempleteIndex, m_record.nMapUIColorTempleteIndex);
    // The page's own controls are drawn in the new style too: a control
    // keeps the images it loaded, so the board loads afresh.
    if (NvBoardManager* host = ChapterBoardHost()) host->LoadBoard(m_boardId);
}

int32_t ChapterMapStylePage::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    switch (controlId) {
        case 15:
        case 16:
            m_record.nMapUITempleteIndex = controlId - 15;
            // A new template starts its previews at page 1.
            m_page = 1;
            break;
        case 28:
        case 29: m_record.nMapUIColorTempleteIndex = controlId - 28; break;
        // Controls 26 and 27 pick the same colours as 28 and 29.
        case 26: m_record.nMapUIColorTempleteIndex = 0; break;
        case 27: m_record.nMapUIColorTempleteIndex = 1; break;
        // The page stays within 1..kMapPreviewPages.
        case 21: m_page = std::max(1, m_page - 1); break;
        case 22: m_page = std::min(kMapPreviewPages, m_page + 1); break;
        // Control 5 stores and stays on the page; control 7 stores and leaves.
        case 5: StoreAndApply(); break;
        case 7:
            StoreAndApply();
            OnBack(0);
            return 0;
        case 6:
            if (AskSettingQuestion(kSettingResetQuestion) != 1) return 0;
            m_record.RestoreDefaults(1);
            // On the screen at once; stored only by 5 or 7.
            ShowStyle();
            break;
        default: return 0;
    }
    Draw();
    return 0;
}

int32_t ChapterMapStylePage::OnBack(int withSound) {
    CMgrConfigUISettingDlgUIStyleMap stored;
    // A fresh record loaded from the live settings, so a style shown but not stored is replaced by
    // the saved one.
    stored.Load(nullptr, 1);
    ApplyMapStyle(stored.nMapUITempleteIndex, stored.nMapUIColorTempleteIndex);
    return BaseChapterBoard::OnBack(withSound);
}

int32_t ChapterMapStylePage::OnCurrentPosition() {
    CMgrConfigUISettingDlgUIStyleMap stored;
    stored.Load(nullptr, 1);
    // The same restore runs before going to the current position.
    ApplyMapStyle(stored.nMapUITempleteIndex, stored.nMapUIColorTempleteIndex);
    return BaseChapterBoard::OnCurrentPosition();
}

// ---- menu order (118) --------------------------------------------------------

ChapterMenuOrderPage::ChapterMenuOrderPage(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kBoardMenuOrder, 2, 3);
    // Takes the record handed over by the menu style page. On a null result the page owns a record
    // of its own, built with kind 0.
    m_record = TakeHandOver(CMgrConfigUIInfo::Instance()->m_pMenuOrderRecord);
    if (!m_record) {
        m_own = std::make_unique<CMgrConfigUISettingDlgMenuOrder>(0);
        m_record = m_own.get();
    }
    m_record->Load(nullptr, 1);
    Reload();
}

int32_t* ChapterMenuOrderPage::Slots() {
    // The record's kind selects the menu; an out-of-range kind is clamped, so -1 gives menu 0.
    const int menu = std::clamp(m_record->GetKind(), 0, kUIMainMenuPages - 1);
    return m_record->eArrMenuIDMainMenu[menu];
}

// Splits the menu's non-zero slots, in order, into shown entries that pass the main-menu filter
// and hidden ones; zero slots are dropped. The selection is cleared, and focus goes to the first
// row, or to -1 when nothing is shown.
void ChapterMenuOrderPage::Reload() {
    m_shown.clear();
    m_hidden.clear();
    const int32_t* slots = Slots();
    for (int i = 0; i < kUIMainMenuPageItems; ++i) {
        if (slots[i] == 0) continue;
        if (CMgrConfigUIFunctionsMainMenu::PassesMenuFilter(slots[i], kMenuKindMain)) m_shown.push_back(slots[i]);
        else m_hidden.push_back(slots[i]);
    }
    m_selected.clear();
    m_focus = m_shown.empty() ? -1 : 0;
    m_top = 0;
}

void ChapterMenuOrderPage::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    Draw();
}

void ChapterMenuOrderPage::Update() {
    // Polls the scroll bar's top row on each update; a change redraws the list.
    if (NvControl* c = BoardHelper::Control(12); c && c->IsKindOf(&NvCtrlListScroll::kClass)) {
        const int top = static_cast<NvCtrlListScroll*>(c)->GetTopIndex();
        if (top != m_top) {
            m_top = top;
            Draw();
        }
    }
    BaseChapterBoard::Update();
}

// Keeps m_selected sorted and free of duplicates: a row already selected is removed, otherwise it
// is inserted in order. Focus moves to the row either way.
void ChapterMenuOrderPage::ToggleRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_shown.size())) return;
    const auto at = std::lower_bound(m_selected.begin(), m_selected.end(), row);
    if (at != m_selected.end() && *at == row) m_selected.erase(at);
    else m_selected.insert(at, row);
    m_focus = row;
}

// Moves the selected rows up one place each; nothing moves when the topmost selection is row 0.
// Walking in ascending order keeps adjacent rows together. Example: with rows {2,3} selected, rows
// 1 and 2 are swapped, then rows 2 and 3, so both entries rise and the old row 1 ends at 3.
// Returns 1 only when rows moved.
int ChapterMenuOrderPage::MoveUp() {
    if (m_selected.empty()) {
        ShowSettingNotice(kNothingSelected);
        return 0;
    }
    if (m_selected.front() == 0) return 0;
    for (int& row : m_selected) {
        std::swap(m_shown[static_cast<size_t>(row)], m_shown[static_cast<size_t>(row - 1)]);
        --row;
    }
    if (m_focus > 0) --m_focus;
    return 1;
}

// Mirror of MoveUp, walking from the last selection so that adjacent rows move together; stops
// when the last selection is already at the bottom.
int ChapterMenuOrderPage::MoveDown() {
    if (m_selected.empty()) {
        ShowSettingNotice(kNothingSelected);
        return 0;
    }
    const int last = static_cast<int>(m_shown.size()) - 1;
    if (m_selected.back() >= last) return 0;
    for (auto it = m_selected.rbegin(); it != m_selected.rend(); ++it) {
        std::swap(m_shown[static_cast<size_t>(*it)], m_shown[static_cast<size_t>(*it + 1)]);
        ++*it;
    }
    if (m_focus >= 0 && m_focus < last) ++m_focus;
    return 1;
}

void ChapterMenuOrderPage::WriteBack() {
    int32_t* slots = Slots();
    std::fill(slots, slots + kUIMainMenuPageItems, 0);
    // Entries beyond kUIMainMenuPageItems are dropped.
    size_t n = 0;
    // The entries hidden now (a switch that is off) keep their place after
    // the shown ones, so they come back when the switch is turned on.
    for (const std::vector<int32_t>* list : {&m_shown, &m_hidden})
        for (int32_t id : *list)
            if (n < static_cast<size_t>(kUIMainMenuPageItems)) slots[n++] = id;
    StoreAndSave(*m_record);
}

// Fills every visible row. Rows past the list get an empty label and no check, and an entry with
// no text id or no text shows an empty label. Without a list control the page is only presented.
void ChapterMenuOrderPage::Draw() {
    NvControl* c = BoardHelper::Control(11);
    if (!c || !c->IsKindOf(&NvCtrlList::kClass)) {
        Present();
        return;
    }
    auto* list = static_cast<NvCtrlList*>(c);
    const int rows = list->RowCount();
    if (m_focus >= 0 && rows > 0) {
        if (m_focus < m_top) m_top = m_focus;
        // m_top moves just enough to keep the focus on screen. Example: 5 rows, focus 7, top 0
        // gives top 3, showing entries 3-7.
        if (m_focus >= m_top + rows) m_top = m_focus - rows + 1;
    }
    for (int r = 0; r < rows; ++r) {
        const int at = m_top + r;
        const bool has = at < static_cast<int>(m_shown.size());
        const char16_t* label = u"";
        if (has) {
            UIMenuItemInfo info;
            CMgrConfigUIFunctionsMainMenu::GetMenuItemInfo(m_shown[static_cast<size_t>(at)], &info);
            const char16_t* text = info.nTextId != 0 ? GetMgrText(1, info.nTextId) : nullptr;
            if (text) label = text;
        }
        list->SetRowText(r, label, false, true);
        list->SetRowCheck(r, has && std::binary_search(m_selected.begin(), m_selected.end(), at));
    }
    // The highlight is set only when the focus row is visible.
    const int row = m_focus - m_top;
    if (m_focus >= 0 && row >= 0 && row < rows) list->SetCurSel(row);
    else list->ClearSelection();
    // The scroll bar gets the number of shown entries and the same top row.
    if (NvControl* s = BoardHelper::Control(12); s && s->IsKindOf(&NvCtrlListScroll::kClass)) {
        static_cast<NvCtrlListScroll*>(s)->SetTotalCount(static_cast<int32_t>(m_shown.size()));
        static_cast<NvCtrlListScroll*>(s)->SetTopIndex(m_top);
    }
    Present();
}

int32_t ChapterMenuOrderPage::OnControlEvent(int32_t controlId, int32_t value, int32_t action) {
    switch (controlId) {
        // The list's action is taken as a visible row, and m_top offsets it to an entry.
        case 11: ToggleRow(m_top + action); break;
        // The scroll bar's value becomes the top row, never negative.
        case 12: m_top = std::max(0, value); break;
        case 7: MoveUp(); break;
        case 8: MoveDown(); break;
        case 6:
            if (AskSettingQuestion(kSettingResetQuestion) != 1) return 0;
            // Reset reloads the lists from the restored record; nothing is stored until control 5
            // is pressed.
            m_record->RestoreDefaults(1);
            Reload();
            break;
        case 5:
            WriteBack();
            OnBack(0);
            return 0;
        default: return 0;
    }
    Draw();
    return 0;
}

int32_t ChapterMenuOrderPage::OnCurrentPosition() {
    // Going to the current position also writes back.
    WriteBack();
    return BaseChapterBoard::OnCurrentPosition();
}

// ---- sub-menu and tool bar (120) -----------------------------------------------

ChapterSubMenuStylePage::ChapterSubMenuStylePage(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kBoardStyles, 2, 3);
    m_record.Load(nullptr, 1);
}

void ChapterSubMenuStylePage::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    BoardHelper helper;
    // Board 99 is shared with page 115, and these captions are set on each activation of this
    // page.
    helper.SetControlText(4, u"보조메뉴 설정");
    helper.SetControlText(12, u"보조메뉴 사용자 설정");
    helper.SetControlText(13, u"보조툴바 사용자 설정");
    helper.SetControlText(14, u"설정");
    helper.SetControlText(15, u"설정");
    Present();
}

int32_t ChapterSubMenuStylePage::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    CMgrConfigUIInfo& info = *CMgrConfigUIInfo::Instance();
    switch (controlId) {
        case 14:
            // The editors get pointers into m_record, so they work on this page's copy, which
            // control 7 stores and saves.
            info.m_pSubMenuOrder = &m_record.subMenuOrder;
            ChapterManager::PostChapterEvent(kEventSubMenuEditor);
            break;
        case 15:
            info.m_pToolBarOrder = &m_record.hotMenuOrder;
            ChapterManager::PostChapterEvent(kEventToolBarEditor);
            break;
        case 7:
            StoreAndSave(m_record);
            ChapterManager::PostChapterEvent(kChapterEventBack);
            break;
        case 6:
            // Reset stores and saves at once, unlike the other pages in this file, which only
            // restore their working copy.
            if (AskSettingQuestion(kSettingResetQuestion) != 1) break;
            m_record.RestoreDefaults(1);
            StoreAndSave(m_record);
            break;
        default: break;
    }
    return 0;
}

// ---- screen style (115) --------------------------------------------------------

ChapterScreenStylePage::ChapterScreenStylePage(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kBoardStyles, 2, 3);
}

int32_t ChapterScreenStylePage::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    switch (controlId) {
        // Controls 14 and 15 open the map style and menu style pages.
        case 14: ChapterManager::PostChapterEvent(kEventMapStylePage); break;
        case 15: ChapterManager::PostChapterEvent(kEventMenuStylePage); break;
        case 7: OnBack(0); break;
        // Reset stores both default styles and puts the default map style on the screen straight
        // away.
        case 6: {
            if (AskSettingQuestion(kSettingResetQuestion) != 1) break;
            CMgrConfigUISettingDlgUIStyleMap map;
            map.RestoreDefaults(1);
            StoreAndSave(map);
            ApplyMapStyle(map.nMapUITempleteIndex, map.nMapUIColorTempleteIndex);
            CMgrConfigUISettingDlgUIStyleMenu menus(CMgrConfigUISettingDlgMenuOrder::kAllMenus);
            menus.RestoreDefaults(1);
            StoreAndSave(menus);
            break;
        }
        default: break;
    }
    return 0;
}
