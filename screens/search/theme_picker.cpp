/*
 * Runs the two-list theme picker. On the first activation, ActiveChapter takes the level from the
 * handed-over theme code and name. It then fills the left list with that level's entries and the
 * right list with the children of the entry chosen on the left, and sets the row images and the
 * path label. Choosing on the right either steps one level down, where the left list takes the
 * right one's entries and page, or writes the chosen theme into the shared UI info and posts the
 * event of its screen. Update follows both scroll bars and draws the board. Selections are page
 * rows, so an entry's index is always the list's top plus the selected row.
 */
#include "screens/search/theme_picker.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/theme_search.h"
#include "search/module_sch.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_list.h"
#include "uikit/image_resource.h"

namespace {

// The record holds its name in code page 949, so it is converted to UTF-16 both for the rows and
// for the hand-over.
std::u16string NameOf(const ThemeCateRecord& c) {
    std::u16string name;
    platform::Cp949ToUtf16(c.name, name);
    return name;
}

}  // namespace

// For example, children 3 at depth 2 gives kStepDown, but the same entry at depth 4 gives kTheme.
// A childless flagged course gives kCourse, while a flagged course with children counts as
// list-like and steps down.
ThemePick DecideThemePick(int children, uint8_t flag, uint8_t kind, int depth) {
    const bool listLike = children > 0 || (flag == 1 && kind != kThemeItemCourse && kind != kThemeItemCourseList);
    if (listLike) return depth < kThemePickerMaxDepth ? ThemePick::kStepDown : ThemePick::kTheme;
    if (flag == 1 && kind == kThemeItemCourse) return ThemePick::kCourse;
    if (flag == 1 && kind == kThemeItemCourseList) return ThemePick::kCourseList;
    return ThemePick::kTheme;
}

// The left list indexes the table by depth, and the right one by depth + 1, or depth + 4 for state
// 4. Depth 3 dimmed gives 7, which is clamped to 6 (695). Depth 4 on the right gives 5 (694). The
// 0 returned for a depth outside 0..4 makes SetRowImages skip the row.
int32_t ThemeDepthImage(int list, int state, int depth) {
    if (depth < 0 || depth > kThemePickerMaxDepth) return 0;
    int at = depth;
    if (list == 1) at = state == 4 ? depth + 4 : depth + 1;
    // The dimmed rows of the deepest levels have no image of their own.
    at = std::min(at, static_cast<int>(kThemeDepthImages.size()) - 1);
    return kThemeDepthImages[static_cast<size_t>(at)];
}

// Joining stops at depth, at the fifth name or at once for null names. For depth 1 with names A
// and B the result is "A / B". An empty name still adds its separator.
std::u16string ThemePathText(const std::u16string* names, int depth) {
    std::u16string out;
    for (int d = 0; names && d <= depth && d < kThemePickerPathNames; ++d) {
        if (d > 0) out += u" / ";
        out += names[d];
    }
    return out;
}

ChapterSelTheme::ChapterSelTheme(int32_t chapterId) : BaseChapterBoard(chapterId) { InitBoard(kSelThemeBoard, 2, 3); }

// Null until the board has a host, so every caller checks the result before casting.
NvControl* ChapterSelTheme::Control(int32_t id) const {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

// Asks the module for at most 100 entries under code. The mode argument is 0 for the root code 0
// and 1 otherwise. Item counts are left at -1 here, and ShowList fills them in later. Without a
// module the list is empty, and a negative count from the module becomes 0.
std::vector<ChapterSelTheme::Row> ChapterSelTheme::ListOf(uint32_t code) const {
    std::vector<Row> rows;
    CModuleSCH* module = CModuleSCH::Instance();
    if (!module) return rows;
    std::vector<ThemeCateRecord> cates(kThemePickerRows);
    ThemeCateRecord parent;
    const int n = std::clamp(module->GetThemeList(code, code == 0 ? 0 : 1, &parent, cates.data(), kThemePickerRows), 0,
                             kThemePickerRows);
    for (int i = 0; i < n; ++i) {
        Row row;
        row.cate = cates[static_cast<size_t>(i)];
        std::vector<ThemeCateRecord> children(kThemePickerRows);
        // One more module query per entry, made only to count its children. DecideThemePick uses
        // that count to decide whether choosing the entry steps down.
        row.children = std::max(0, module->GetThemeList(row.cate.code, 1, &parent, children.data(), kThemePickerRows));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The kept m_leftTop goes back to the scroll bar, so a reactivated or stepped-down picker stays on
// the same page.
void ChapterSelTheme::FillLeft() {
    m_left = ListOf(m_parent);
    if (auto* scroll = static_cast<NvCtrlListScroll*>(Control(kTpLeftScroll)); scroll && scroll->IsKindOf(&NvCtrlListScroll::kClass)) {
        scroll->SetTotalCount(static_cast<int32_t>(m_left.size()));
        scroll->SetTopIndex(m_leftTop);
    }
}

// The right list holds the children of the left entry at m_leftTop + m_leftSel: top 10 with row 2
// chosen gives entry 12. With no left choice, or one past the entries, the right list stays empty.
void ChapterSelTheme::FillRight() {
    const int at = m_leftTop + m_leftSel;
    m_right.clear();
    if (m_leftSel >= 0 && at >= 0 && at < static_cast<int>(m_left.size()))
        m_right = ListOf(m_left[static_cast<size_t>(at)].cate.code);
    if (auto* scroll = static_cast<NvCtrlListScroll*>(Control(kTpRightScroll)); scroll && scroll->IsKindOf(&NvCtrlListScroll::kClass)) {
        scroll->SetTotalCount(static_cast<int32_t>(m_right.size()));
        scroll->SetTopIndex(m_rightTop);
    }
}

void ChapterSelTheme::ShowList(bool right) {
    auto* list = static_cast<NvCtrlList*>(Control(right ? kTpRightList : kTpLeftList));
    if (!list || !list->IsKindOf(&NvCtrlList::kClass)) return;
    std::vector<Row>& rows = right ? m_right : m_left;
    const int top = right ? m_rightTop : m_leftTop;
    const int selected = right ? m_rightSel : m_leftSel;
    list->ClearRows();
    std::string shown;
    CModuleSCH* module = CModuleSCH::Instance();
    for (int i = 0; i < list->RowCount(); ++i) {
        const int at = top + i;
        // Rows past the entries stay blank.
        if (at < 0 || at >= static_cast<int>(rows.size())) continue;
        Row& row = rows[static_cast<size_t>(at)];
        // Items are counted only for entries that come into view, and the count is cached in the
        // row; this is why rows is a mutable reference. With no module, or a negative count, the
        // row shows 0.
        if (row.items < 0) row.items = module ? std::max(0, module->SearchThemeItems(row.cate)) : 0;
        const std::u16string name = NameOf(row.cate);
        const std::u16string text = name + FormatWide(" (%d)", row.items);
        list->SetRowText(i, text.c_str(), false, false);
        // The joined row texts only feed the trace line below.
        shown += (shown.empty() ? "" : "|") + platform::Utf16ToUtf8(text);
    }
    // The selection is a page row. It is restored only when that row holds an entry; otherwise the
    // list shows no selection.
    if (selected >= 0 && selected < list->RowCount() && top + selected < static_cast<int>(rows.size()))
        list->SetCurSel(selected);
    else
        list->ClearSelection();
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
    DebugTrace(2, "[SEARCH] theme picker depth %d %s list from %d: %s\n", m_depth, right ? "right" : "left", top,
               shown.c_str());
}

// Both lists take the images of the current depth for states 1 and 2, and only the right list
// takes state 4. A zero image, or a failed load, leaves the row's earlier image in place. Depth
// changes call this again, since the images tell the depth.
void ChapterSelTheme::SetRowImages() {
    for (int side = 0; side < 2; ++side) {
        auto* list = static_cast<NvCtrlList*>(Control(side == 0 ? kTpLeftList : kTpRightList));
        if (!list || !list->IsKindOf(&NvCtrlList::kClass)) continue;
        for (int i = 0; i < list->RowCount(); ++i) {
            NvCtrlRadioButton* row = list->Row(i);
            if (!row) continue;
            for (int state : {1, 2, 4}) {
                if (side == 0 && state == 4) continue;
                const int32_t image = ThemeDepthImage(side, state, m_depth);
                if (image == 0) continue;
                if (auto rsc = NvLoadImageRsc(image)) row->m_images[state] = std::move(rsc);
            }
            row->SetUpdateFlag(true);
        }
    }
    m_fullRedraw = true;
}

// Only the name at the current depth is rewritten, to the left selection or to empty. PathText
// joins names up to m_depth, so names left over from deeper trips are never shown.
void ChapterSelTheme::ShowPath() {
    const int at = m_leftTop + m_leftSel;
    if (m_depth < kThemePickerPathNames)
        m_path[static_cast<size_t>(m_depth)] =
            m_leftSel >= 0 && at >= 0 && at < static_cast<int>(m_left.size()) ? NameOf(m_left[static_cast<size_t>(at)].cate)
                                                                             : std::u16string();
    const std::u16string text = PathText();
    BoardHelper().SetControlText(kTpPath, text.c_str());
    DebugTrace(2, "[SEARCH] theme picker path: %s\n", platform::Utf16ToUtf8(text).c_str());
}

// Only the first activation reads the handed-over theme: a negative code is taken as 0, and the
// name is read up to its first zero or the end of the buffer. Later activations keep the level,
// pages, selections and path. Without a host nothing is filled. FillLeft must run before
// FillRight, because the right list reads m_left.
void ChapterSelTheme::ActiveChapter() {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    if (!m_init) {
        m_init = true;
        m_parent = static_cast<uint32_t>(std::max(0, info->m_nThemeCode));
        size_t n = 0;
        while (n < std::size(info->m_szThemeName) && info->m_szThemeName[n] != 0) ++n;
        m_title.assign(info->m_szThemeName, n);
        m_leftSel = 0;
        m_rightSel = -1;
    }
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    BoardHelper().SetControlText(kTpTitle, m_title.c_str());
    FillLeft();
    ShowList(false);
    FillRight();
    ShowList(true);
    SetRowImages();
    ShowPath();
    m_fullRedraw = true;
}

// Writes the chosen entry's code and name into the shared UI info and clears both theme words. The
// name buffer is zeroed first and receives at most kThemeNameUnits - 1 units, so it stays
// terminated.
void ChapterSelTheme::HandOver(const Row& row, ThemePick pick) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    CModuleSCH* module = CModuleSCH::Instance();
    info->m_nThemeCode = static_cast<int32_t>(row.cate.code);
    info->m_nThemeWords[0] = 0;
    info->m_nThemeWords[1] = 0;
    const std::u16string name = NameOf(row.cate);
    std::fill(std::begin(info->m_szThemeName), std::end(info->m_szThemeName), u'\0');
    std::copy_n(name.begin(), std::min<size_t>(name.size(), CMgrConfigUIInfo::kThemeNameUnits - 1), info->m_szThemeName);
    int32_t event = kEventThemeResults;
    if (pick == ThemePick::kCourse || pick == ThemePick::kCourseList) {
        // The entry stands for the first item of its kind among its items.
        const uint8_t kind = pick == ThemePick::kCourse ? kThemeItemCourse : kThemeItemCourseList;
        // SearchThemeItems runs for this entry before GetThemeItemInfo reads items, so item i is
        // one of this entry's items.
        const int items = module ? module->SearchThemeItems(row.cate) : 0;
        SearchThemeRow item;
        int number = -1;
        // The loop body runs only when items is above 0, which needs a module, so module is not
        // null here. The scan stops at the first item of the wanted kind.
        for (int i = 0; i < items && number < 0; ++i)
            if (module->GetThemeItemInfo(i, &item) == 1 && item.bThemeKind == kind) number = i;
        // Word 0 carries the found item's number, or 0 when no item of that kind exists.
        info->m_nThemeWords[0] = std::max(number, 0);
        if (pick == ThemePick::kCourse) {
            if (number < 0) item = SearchThemeRow{};
            // For a course, the found row goes into the result row, or a blank row when none was
            // found. The copy is bounded by the smaller of the two sizes.
            std::memcpy(info->m_abResultRow, &item, std::min(sizeof item, sizeof info->m_abResultRow));
            info->m_nThemeWords[1] = static_cast<int32_t>(item.nThemeKey);
            event = kEventOpenCourse;
        } else {
            event = kEventThemeCourseList;
        }
    }
    DebugTrace(2, "[SEARCH] theme picker hands over %s (code %u, item %d), event %d\n",
               platform::Utf16ToUtf8(name).c_str(), row.cate.code, info->m_nThemeWords[0], event);
    ChapterManager::PostChapterEvent(event);
}

// row is a page row of the right list.
void ChapterSelTheme::OnRight(int row) {
    const int at = m_rightTop + row;
    if (row < 0 || at < 0 || at >= static_cast<int>(m_right.size())) return;  // a blank row
    // Copied because FillRight below rebuilds m_right.
    const Row entry = m_right[static_cast<size_t>(at)];
    const ThemePick pick =
        DecideThemePick(entry.children, ThemeCateFlag(entry.cate), ThemeCateKind(entry.cate), m_depth);
    if (pick != ThemePick::kStepDown) {
        m_rightSel = row;
        ShowList(true);
        HandOver(entry, pick);
        return;
    }
    ++m_depth;
    const int leftAt = m_leftTop + m_leftSel;
    // On a step down the left entry becomes the parent. Its children were the right list, so the
    // new left list is the old right one. Keeping m_rightTop as m_leftTop and row as m_leftSel
    // leaves the same entry chosen on the same page, and the new right list starts at its first
    // page with nothing chosen.
    if (leftAt >= 0 && leftAt < static_cast<int>(m_left.size())) m_parent = m_left[static_cast<size_t>(leftAt)].cate.code;
    m_leftSel = row;
    m_leftTop = m_rightTop;
    m_rightSel = -1;
    m_rightTop = 0;
    FillLeft();
    ShowList(false);
    FillRight();
    ShowList(true);
    SetRowImages();
    ShowPath();
}

// action is the tapped page row. A left choice resets the right list to its first page with
// nothing chosen and renames the path at this depth. The return value is 1 for the two lists and 0
// for any other control, so those are left to the caller.
int32_t ChapterSelTheme::OnControlEvent(int32_t id, int32_t, int32_t action) {
    switch (id) {
        case kTpLeftList:
            if (action < 0 || m_leftTop + action >= static_cast<int>(m_left.size())) return 1;  // a blank row
            m_leftSel = action;
            m_rightSel = -1;
            m_rightTop = 0;
            FillRight();
            ShowList(true);
            ShowPath();
            return 1;
        case kTpRightList: OnRight(action); return 1;
        default: return 0;
    }
}

// A moved left scroll bar also refills the right list, because the same page row now points at
// another left entry.
void ChapterSelTheme::Update() {
    // The scroll bars move the lists' first rows.
    if (auto* scroll = static_cast<NvCtrlListScroll*>(Control(kTpLeftScroll));
        scroll && scroll->IsKindOf(&NvCtrlListScroll::kClass) && scroll->GetTopIndex() != m_leftTop) {
        // The scroll bar's top is clamped to 0..size-1, which is 0 for an empty list.
        m_leftTop = std::clamp(scroll->GetTopIndex(), 0, std::max(0, static_cast<int>(m_left.size()) - 1));
        ShowList(false);
        FillRight();
        ShowList(true);
    }
    if (auto* scroll = static_cast<NvCtrlListScroll*>(Control(kTpRightScroll));
        scroll && scroll->IsKindOf(&NvCtrlListScroll::kClass) && scroll->GetTopIndex() != m_rightTop) {
        m_rightTop = std::clamp(scroll->GetTopIndex(), 0, std::max(0, static_cast<int>(m_right.size()) - 1));
        ShowList(true);
    }
    if (NvBoardManager* host = ChapterBoardHost()) {
        host->UpdateFrame(CurrentTickCount());
        host->DrawFrame(m_fullRedraw, m_present);
    }
    // Cleared after drawing, so a full redraw is asked for only on the frame after something sets
    // the flag.
    m_fullRedraw = false;
}
