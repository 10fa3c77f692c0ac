/*
 * Four picker screens let the driver choose an administrative area, a category, a fuel brand or a
 * telephone area code for the screen that opened them. Each takes its request or target pointers
 * out of the shared CMgrConfigUIInfo in OnCreate and clears them there. It then fills an entry
 * list from the search or traffic module and shows the list in fixed cells whose button rules post
 * the entry's index plus one. OnPostProcess maps that post code back to an entry. The region and
 * category pickers descend a level while the entry has children and the depth limit allows;
 * otherwise they write the result through the request's pointers and post the return event or go
 * back.
 */
#include "screens/search/code_pickers.h"

#include <algorithm>
#include <memory>

#include "search/cate_tree.h"
#include "search/module_sch.h"
#include "settings/dlg_info.h"
#include "settings/ui_setting.h"
#include "shell/chapter_manager.h"
#include "traffic/module_tpeg.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_list.h"

namespace {

// Every control lookup goes through the board host. Without a host this gives null, and each
// helper below then does nothing.
NvControl* BoardControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

void SetCellText(int32_t id, std::u16string_view text) {
    if (NvControl* c = BoardControl(id)) {
        // The view need not end in a NUL, while SetText takes a plain pointer, so the text is
        // first copied into an owned string to get a terminated buffer.
        const std::u16string owned(text);
        c->SetText(owned.c_str(), false, true);
    }
}

void ShowCell(int32_t id, bool show) {
    if (NvControl* c = BoardControl(id)) {
        // Showing clears the cull flag and hiding sets it; the update flag makes the board draw
        // the control again.
        c->SetCullFlag(!show);
        c->SetUpdateFlag(true);
    }
}

// The back control drawn unpressed again (it may have been left pressed
// when the picker went up a level or another screen came over it).
void ResetPressed(int32_t id) {
    if (NvControl* c = BoardControl(id)) {
        c->m_state = 1;
        c->SetUpdateFlag(true);
    }
}

// A fixed text field up to its first NUL.
std::u16string_view FieldText(const char16_t* field, size_t n) {
    // A field filled to its full length has no NUL. std::find then returns the end, so the view
    // covers all n characters and never reads past the field.
    const char16_t* end = std::find(field, field + n, u'\0');
    return {field, static_cast<size_t>(end - field)};
}

// "%s 전체".
std::u16string WholeOf(std::u16string_view name) { return std::u16string(name) + u" 전체"; }

// The number of rows a list service filled: its count, never more than
// the room it was given.
int RowsFilled(int count, int room) { return std::clamp(count, 0, room); }

CModuleSCH* SearchModule() { return CModuleSCH::Instance(); }

// Whether the area lists any child. A row's count alone cannot say: a road
// of the road-name data and a dong without li count their lots there, and
// descending into them would show an empty picker the driver can only back
// out of.
bool HasAreaChildren(int32_t source, uint32_t code) {
    CModuleSCH* module = SearchModule();
    if (!module) return false;
    char16_t name[64] = {};
    SearchAreaRow row;
    // Room for one row only: the call is a probe, and any positive count means at least one child
    // row exists. A negative result counts as no children.
    const int n = source == 1 ? module->GetNewAddrAreaList(code, 1, name, &row, 1)
                              : module->GetAreaList(code, 1, name, &row, 1);
    return n > 0;
}

}  // namespace

// ---- region picker --------------------------------------------------------------------------

ChapterRegionPicker::ChapterRegionPicker(int32_t chapterId) : BaseChapterUICommon(chapterId) {}

int32_t ChapterRegionPicker::OnCreate() {
    // Control 2 goes up a level before it closes the picker: the screen
    // handles it itself.
    InitBoard(kRegionPickerBoard, -1, 3);
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // The request is copied out and the shared one reset to its defaults, so a later opener that
    // sets only some fields cannot pass on this request's result pointers.
    m_request = info->m_RegionPick;
    info->m_RegionPick = CMgrConfigUIInfo::RegionPickRequest{};
    // Browsing always starts at the top level, parent code 0, at the first entry.
    m_parentCode = 0;
    m_depth = 0;
    m_first = 0;
    return 0;
}

int32_t ChapterRegionPicker::OnActivate() {
    ResetPressed(kPickerBack);
    // Each activation, including a return from a screen opened over the picker, rebuilds the list
    // for the current parent code and shows it from the first entry.
    Fill();
    return 0;
}

// Rebuilds m_entries for m_parentCode. It adds an optional head row for the level itself, then one
// entry per row the area service returned (source 1: road-name data, else lot-number data). Then
// it resizes the scroll bar and shows the list from its first entry.
void ChapterRegionPicker::Fill() {
    m_entries.clear();
    char16_t parentName[64] = {};
    std::vector<SearchAreaRow> rows;
    // Without the module, count stays -1, so the row loop below adds nothing and only a head row
    // can appear.
    int count = -1;
    if (CModuleSCH* module = SearchModule()) {
        if (m_request.nSource == 1) {
            rows.resize(kRoadAreaRows);
            count = module->GetNewAddrAreaList(static_cast<uint32_t>(m_parentCode), 1, parentName, rows.data(),
                                               kRoadAreaRows);
            count = RowsFilled(count, kRoadAreaRows);
        } else {
            rows.resize(kLotAreaRows);
            count = module->GetAreaList(static_cast<uint32_t>(m_parentCode), 1, parentName, rows.data(), kLotAreaRows);
            count = RowsFilled(count, kLotAreaRows);
        }
    }
    // The head row carries the parent's own code, so choosing it returns the level itself: 0 at
    // the top (the "전국" row), else the parent area as "<name> 전체". Its bHasChildren stays 0, so
    // Choose always finishes on it.
    if (m_request.bWholeRow == 1) {
        _tagUISTRUCT_REGIONITEM head;
        head.nParentCode = m_parentCode;
        head.nCode = m_parentCode;
        head.strName = NvString(m_depth == 0 ? std::u16string(u"전국") : WholeOf(FieldText(parentName, 64)));
        m_entries.push_back(head);
    }
    for (int i = 0; i < count; ++i) {
        const SearchAreaRow& row = rows[static_cast<size_t>(i)];
        _tagUISTRUCT_REGIONITEM item;
        item.nParentCode = m_parentCode;
        item.nCode = static_cast<int32_t>(row.uAreaCode);
        item.strName = NvString(FieldText(row.szName, 40));
        // Each row costs one more list call to learn whether it can be opened.
        item.bHasChildren = HasAreaChildren(m_request.nSource, row.uAreaCode) ? 1 : 0;
        item.x = static_cast<int32_t>(row.x);
        item.y = static_cast<int32_t>(row.y);
        m_entries.push_back(item);
    }
    const int n = static_cast<int>(m_entries.size());
    // The scroll counts lines of four cells. For example, 21 entries give (21-1)/4+1 = 6 lines
    // with 5 visible. With 20 entries or fewer everything fits the cells and the bar is culled.
    if (NvControl* c = BoardControl(kRegionScroll); c && c->IsKindOf(&NvCtrlBallScroll::kClass)) {
        auto* scroll = static_cast<NvCtrlBallScroll*>(c);
        scroll->m_page = kRegionVisibleLines;
        scroll->SetTotalCount((n - 1) / kRegionCellsPerLine + 1);
        scroll->SetTopIndex(0);
        c->SetCullFlag(n <= kRegionCells);
        c->SetUpdateFlag(true);
    }
    ShowFrom(0);
}

// Puts entries m_first to m_first+19 into the twenty cells. Rules are cleared and set again so
// each filled cell posts its entry index plus one, which leaves 0 meaning no entry. Cells past the
// end are blanked and dimmed and get no rule.
void ChapterRegionPicker::ShowFrom(int first) {
    m_first = std::max(first, 0);
    ClearButtonRules();
    for (int k = 0; k < kRegionCells; ++k) {
        const int32_t cell = kRegionFirstCell + k;
        const int index = m_first + k;
        if (index < static_cast<int>(m_entries.size())) {
            SetControlDim(cell, false, true);
            SetCellText(cell, m_entries[static_cast<size_t>(index)].strName.View());
            AddButtonRule(cell, nullptr, 0, 0, 0, 0, index + 1);
        } else {
            SetCellText(cell, u"");
            SetControlDim(cell, true, true);
        }
    }
}

int32_t ChapterRegionPicker::OnPreLButtonDown(int32_t controlId, int32_t value, int32_t /*action*/) {
    // Returning 1 consumes the press.
    if (controlId == kPickerBack) {
        Up();
        return 1;
    }
    if (controlId == kRegionScroll) {
        ShowFrom(kRegionCellsPerLine * value);
        Redraw();
        return 1;
    }
    return 0;
}

int32_t ChapterRegionPicker::OnPostProcess(int32_t /*controlId*/, int32_t postCode) {
    // Post codes outside 1..size are ignored, so a code from an older list cannot index past
    // m_entries.
    if (postCode > 0 && postCode <= static_cast<int32_t>(m_entries.size())) Choose(postCode - 1);
    return 0;
}

void ChapterRegionPicker::Choose(int index) {
    const _tagUISTRUCT_REGIONITEM entry = m_entries[static_cast<size_t>(index)];
    // Descends only while the new depth stays below the limit. With nDepthLimit 2, a choice at
    // depth 0 opens depth 1, and at depth 1 the entry is returned even if it has children.
    if (entry.bHasChildren && m_depth + 1 < m_request.nDepthLimit) {
        ++m_depth;
        m_parentCode = entry.nCode;
        Fill();
        Redraw();
        return;
    }
    // Each result pointer is optional; a null one is skipped.
    if (m_request.pResultCode) *m_request.pResultCode = static_cast<uint32_t>(entry.nCode);
    if (m_request.pResultPos) *m_request.pResultPos = MapPoint{entry.x, entry.y};
    // With a dialog key, the chosen code is also stored under that key in the dialog-info store,
    // and the store is saved at once.
    if (m_request.strDialogKey.GetLength() > 0) {
        CMgrConfigUIDataDlgInfo* store = CMgrConfigUIDataDlgInfo::Instance();
        const std::u16string key = m_request.strDialogKey.ToU16String();
        store->SetAreaCode(key.c_str(), static_cast<uint32_t>(entry.nCode));
        store->Save(nullptr);
    }
    if (m_request.nReturnEvent != 0) {
        // The next screen finds where the result went.
        CMgrConfigUIInfo::RegionPickRequest& pick = CMgrConfigUIInfo::Instance()->m_RegionPick;
        pick.pResultCode = m_request.pResultCode;
        pick.pResultPos = m_request.pResultPos;
        ChapterManager::PostChapterEvent(m_request.nReturnEvent);
    } else {
        // Without a return event, the picker only goes back, with the results already written.
        OnBack(0);
    }
}

void ChapterRegionPicker::Up() {
    // At the top level the picker closes. Otherwise the parent code loses one level, e.g. 4113
    // becomes 41, and the list for that code is rebuilt.
    if (m_parentCode == 0) {
        OnBack(1);
        return;
    }
    // Area codes nest two decimal digits a level.
    m_parentCode /= 100;
    // The depth never drops below 0, even if the code and the depth disagree.
    m_depth = std::max(m_depth - 1, 0);
    ::PlayTouchCancel();
    Fill();
    Redraw();
}

// ---- category picker ------------------------------------------------------------------------

ChapterCategoryPicker::ChapterCategoryPicker(int32_t chapterId) : BaseChapterUICommon(chapterId) {}

int32_t ChapterCategoryPicker::OnCreate() {
    InitBoard(kCategoryPickerBoard, -1, 3);
    // The four page controls 20 to 23 are registered with the page switcher, so Fill can show only
    // the one that matches the list length.
    for (int p = 0; p < kCategoryPages; ++p) m_pages.Add(kCategoryFirstPage + p, 0, 0);
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    m_request = info->m_CategoryPick;
    info->m_CategoryPick = CMgrConfigUIInfo::CategoryPickRequest{};
    if (m_chapterId == kChapterCategoryPickerMenu && !m_request.pFirstResult && !m_request.pSecondResult) {
        // Opened from the main menu or a drive screen without a request:
        // the choice goes on to the category search (event 43), which finds
        // the code where the menu's code-list request put it, else in the
        // pending category.
        if (info->m_pCodeListResult) {
            // The menu's code-list pointer is consumed and nulled, so it serves one pick only.
            m_request.pFirstResult = reinterpret_cast<uint32_t*>(info->m_pCodeListResult);
            info->m_pCodeListResult = nullptr;
        } else {
            m_request.pFirstResult = &info->PendingCategory;
        }
        // A return event already in the request is kept; only an empty one becomes 43.
        if (m_request.nReturnEvent == 0) m_request.nReturnEvent = kPickerReturnEvent;
        info->m_nCodeListKind = 0;
    }
    m_parentCode = 0;
    m_depth = 0;
    m_first = 0;
    return 0;
}

int32_t ChapterCategoryPicker::OnActivate() {
    ResetPressed(kPickerBack);
    // Source 1 is the nearby-search tree, which gets its own title.
    if (m_request.nSource == 1) SetCellText(kCategoryTitle, u"주변검색");
    Fill();
    return 0;
}

int32_t ChapterCategoryPicker::ParentOf(int32_t code) const {
    // Nearby-search codes drop two decimal digits a level, e.g. 1203 gives 12. Codes of the search
    // data take NcSearchCate::ParentIndex instead.
    if (m_request.nSource == 1) return code / 100;
    return static_cast<int32_t>(NcSearchCate::ParentIndex(static_cast<uint32_t>(code)));
}

// Builds m_entries for m_parentCode from one of two trees: source 1 lists nearby-search
// categories, any other source the search data's categories. Entries carry nResult1 and, in the
// nearby tree, nResult2, the values Choose writes back. Each row is probed for one child row to
// set bHasChildren.
void ChapterCategoryPicker::Fill() {
    m_entries.clear();
    CModuleSCH* module = SearchModule();
    char16_t parentName[kSchCateNameChars] = {};
    if (m_request.nSource == 1) {
        SearchAroundCateRow rows[kListRows];
        // Without the module the count is -1, which RowsFilled turns into 0.
        int count = module ? module->GetAroundCateList(static_cast<uint32_t>(m_parentCode), 1, parentName, rows,
                                                       kListRows)
                           : -1;
        count = RowsFilled(count, kListRows);
        // In the nearby tree a head row appears below the top level even without bWholeRow, so the
        // level itself can always be chosen there. At the top only bWholeRow adds it, named "전체",
        // with nResult1 0 and nResult2 0.
        if (m_request.bWholeRow == 1 || m_depth > 0) {
            _tagUISTRUCT_CODEITEM head;
            head.nParentCode = m_parentCode;
            head.nCode = m_parentCode;
            head.nResult1 = 0;
            head.nResult2 = m_parentCode;
            // The parent's own category index: its row among its siblings.
            if (m_parentCode != 0 && module) {
                SearchAroundCateRow siblings[kListRows];
                const int n = RowsFilled(module->GetAroundCateList(static_cast<uint32_t>(m_parentCode), 0, nullptr,
                                                                   siblings, kListRows),
                                         kListRows);
                // If no sibling row matches the parent, nResult1 stays 0.
                for (int i = 0; i < n; ++i)
                    if (static_cast<int32_t>(siblings[i].nCode) == m_parentCode) head.nResult1 = siblings[i].wValue1;
            }
            head.strName = NvString(m_depth == 0 ? std::u16string(u"전체")
                                                 : WholeOf(FieldText(parentName, kSchCateNameChars)));
            m_entries.push_back(head);
        }
        for (int i = 0; i < count; ++i) {
            _tagUISTRUCT_CODEITEM item;
            item.nParentCode = m_parentCode;
            item.nCode = static_cast<int32_t>(rows[i].nCode);
            // nResult1 takes the row's wValue1 and nResult2 the code itself, so the two result
            // pointers receive different values.
            item.nResult1 = rows[i].wValue1;
            item.nResult2 = static_cast<int32_t>(rows[i].nCode);
            item.strName = NvString(FieldText(rows[i].szName, kSchCateNameChars));
            // The rows carry no child count: the list under the row tells.
            SearchAroundCateRow child;
            item.bHasChildren = module->GetAroundCateList(rows[i].nCode, 1, nullptr, &child, 1) > 0 ? 1 : 0;
            m_entries.push_back(item);
        }
    } else {
        SearchCategoryRow rows[kListRows];
        int count = module ? module->GetCategoryList(static_cast<uint32_t>(m_parentCode), 1, parentName, rows,
                                                     kListRows)
                           : -1;
        count = RowsFilled(count, kListRows);
        // In the search data a head row needs both bWholeRow and a level below the top. Its code
        // and nResult1 keep only the low 16 bits of the parent code, e.g. 0x10203 gives 0x0203.
        if (m_request.bWholeRow == 1 && m_depth > 0) {
            _tagUISTRUCT_CODEITEM head;
            head.nParentCode = m_parentCode;
            head.nCode = m_parentCode & 0xFFFF;
            head.nResult1 = m_parentCode & 0xFFFF;
            head.strName = NvString(WholeOf(FieldText(parentName, kSchCateNameChars)));
            m_entries.push_back(head);
        }
        for (int i = 0; i < count; ++i) {
            _tagUISTRUCT_CODEITEM item;
            item.nParentCode = m_parentCode;
            item.nCode = rows[i].wCode;
            // nResult2 stays -1 in this tree, so Choose leaves pSecondResult untouched.
            item.nResult1 = rows[i].wCode;
            item.strName = NvString(FieldText(rows[i].szName, kSchCateNameChars));
            SearchCategoryRow child;
            // A row with a nonzero count is taken as openable without asking; otherwise one child
            // row is probed.
            item.bHasChildren =
                rows[i].nCount != 0 || (module && module->GetCategoryList(rows[i].wCode, 1, nullptr, &child, 1) > 0)
                    ? 1
                    : 0;
            m_entries.push_back(item);
        }
    }
    // One page control per page count; none for an empty list.
    const int n = static_cast<int>(m_entries.size());
    // For example, 31 entries give (31-1)/15 = 2, so only the third page control is shown. Any
    // list past 45 entries uses the fourth, and an empty list shows none.
    m_pages.ShowOnlyIndex(n > 0 ? std::min((n - 1) / kCategoryRows, kCategoryPages - 1) : -1);
    // Every page control goes back to page 0 to match ShowFrom(0) below.
    for (int p = 0; p < kCategoryPages; ++p)
        if (NvControl* c = BoardControl(kCategoryFirstPage + p); c && c->IsKindOf(&NvCtrlTieScroll::kClass))
            static_cast<NvCtrlTieScroll*>(c)->SetCurPage(0, true);
    ShowFrom(0);
}

// Same scheme as the region picker, over fifteen rows starting at row control 5.
void ChapterCategoryPicker::ShowFrom(int first) {
    m_first = std::max(first, 0);
    ClearButtonRules();
    for (int k = 0; k < kCategoryRows; ++k) {
        const int32_t row = kCategoryFirstRow + k;
        const int index = m_first + k;
        if (index < static_cast<int>(m_entries.size())) {
            SetControlDim(row, false, true);
            SetCellText(row, m_entries[static_cast<size_t>(index)].strName.View());
            AddButtonRule(row, nullptr, 0, 0, 0, 0, index + 1);
        } else {
            SetCellText(row, u"");
            SetControlDim(row, true, true);
        }
    }
}

int32_t ChapterCategoryPicker::OnPreLButtonDown(int32_t controlId, int32_t value, int32_t /*action*/) {
    if (controlId == kPickerBack) {
        Up();
        return 1;
    }
    if (controlId >= kCategoryFirstPage && controlId < kCategoryFirstPage + kCategoryPages) {
        // Pages are 15 rows: page value 2 shows entries from 30 on.
        ShowFrom(kCategoryRows * value);
        Redraw();
        return 1;
    }
    return 0;
}

int32_t ChapterCategoryPicker::OnPostProcess(int32_t /*controlId*/, int32_t postCode) {
    if (postCode > 0 && postCode <= static_cast<int32_t>(m_entries.size())) Choose(postCode - 1);
    return 0;
}

void ChapterCategoryPicker::Choose(int index) {
    const _tagUISTRUCT_CODEITEM entry = m_entries[static_cast<size_t>(index)];
    // Unlike the region picker, the depth may reach the limit itself: with nDepthLimit 1 the top
    // level can still descend once.
    if (entry.bHasChildren && m_depth < m_request.nDepthLimit) {
        ++m_depth;
        m_parentCode = entry.nCode;
        Fill();
        Redraw();
        return;
    }
    // -1 marks a value the entry does not carry; the target then keeps what it held.
    if (m_request.pFirstResult && entry.nResult1 != -1) *m_request.pFirstResult = static_cast<uint32_t>(entry.nResult1);
    if (m_request.pSecondResult && entry.nResult2 != -1)
        *m_request.pSecondResult = static_cast<uint32_t>(entry.nResult2);
    if (m_request.nReturnEvent != 0) {
        // As in the region picker, the pointers go back into the shared request for the screen
        // that the return event opens.
        CMgrConfigUIInfo::CategoryPickRequest& pick = CMgrConfigUIInfo::Instance()->m_CategoryPick;
        pick.pFirstResult = m_request.pFirstResult;
        pick.pSecondResult = m_request.pSecondResult;
        ChapterManager::PostChapterEvent(m_request.nReturnEvent);
    } else {
        OnBack(0);
    }
}

void ChapterCategoryPicker::Up() {
    // Climbs only when below the top with a nonzero parent; otherwise the picker closes with
    // OnBack(1).
    if (m_depth > 0 && m_parentCode != 0) {
        m_parentCode = ParentOf(m_parentCode);
        --m_depth;
        ::PlayTouchCancel();
        Fill();
        Redraw();
        return;
    }
    OnBack(1);
}

// ---- fuel-brand picker ----------------------------------------------------------------------

ChapterOilBrandPicker::ChapterOilBrandPicker(int32_t chapterId) : BaseChapterUICommon(chapterId) {}

int32_t ChapterOilBrandPicker::OnCreate() {
    InitBoard(kCategoryPickerBoard, kPickerBack, 3);
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // Only the first result pointer of the shared category request is used, and it is cleared
    // there so it is not reused.
    m_target = info->m_CategoryPick.pFirstResult;
    info->m_CategoryPick.pFirstResult = nullptr;
    // eOilFilter 4 selects the LPG list; any other value selects the gasoline and diesel list.
    m_listCode = CMgrConfigUISetting::Instance()->Record().eOilFilter == 4 ? kLpgList : kOilList;
    return 0;
}

int32_t ChapterOilBrandPicker::OnActivate() {
    ResetPressed(kPickerBack);
    // This picker never pages, so all four page controls are hidden.
    for (int p = 0; p < kCategoryPages; ++p) ShowCell(kCategoryFirstPage + p, false);
    Fill();
    return 0;
}

void ChapterOilBrandPicker::Fill() {
    m_entries.clear();
    char16_t title[28] = {};
    TPEGOilBrandRow rows[kBrandRows];
    int count = 0;
    const int result = CModuleTPEG::Instance()->GetOilBrandList(m_listCode, 1, title, rows, &count, kBrandRows);
    // Only a result of 0 fills the list. Otherwise there are no entries, and every row below is
    // blanked and dimmed.
    if (result == 0) {
        const std::u16string_view name = FieldText(title, 28);
        // The head entry carries the list code itself, named "<title> 전체", so choosing it selects
        // the whole list rather than one brand.
        m_entries.push_back({m_listCode, NvString(WholeOf(name))});
        for (int i = 0; i < RowsFilled(count, kBrandRows); ++i)
            m_entries.push_back({rows[i].nCode, NvString(FieldText(rows[i].szName, 28))});
        SetCellText(kCategoryTitle, name);
    }
    ClearButtonRules();
    // Entries map straight to rows from the first one, and the post codes are index plus one as in
    // the other pickers.
    for (int k = 0; k < kCategoryRows; ++k) {
        const int32_t row = kCategoryFirstRow + k;
        if (k < static_cast<int>(m_entries.size())) {
            SetControlDim(row, false, true);
            SetCellText(row, m_entries[static_cast<size_t>(k)].strName.View());
            AddButtonRule(row, nullptr, 0, 0, 0, 0, k + 1);
        } else {
            SetCellText(row, u"");
            SetControlDim(row, true, true);
        }
    }
}

int32_t ChapterOilBrandPicker::OnPostProcess(int32_t /*controlId*/, int32_t postCode) {
    // Post codes outside 1..size are ignored.
    if (postCode <= 0 || postCode > static_cast<int32_t>(m_entries.size())) return 0;
    const int32_t code = m_entries[static_cast<size_t>(postCode - 1)].nCode;
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    // The chosen code is stored as the UI setting nOilCateCode and saved before the target
    // pointer, if any, is written and the picker goes back.
    ui->Record().nOilCateCode = code;
    ui->SaveMapSetting();
    if (m_target) *m_target = static_cast<uint32_t>(code);
    OnBack(0);
    return 0;
}

// ---- area-code picker -----------------------------------------------------------------------

ChapterTelAreaPicker::ChapterTelAreaPicker(int32_t chapterId) : BaseChapterUICommon(chapterId) {}

int32_t ChapterTelAreaPicker::OnCreate() {
    InitBoard(kRegionPickerBoard, kPickerBack, 3);
    CMgrConfigUIInfo::RegionPickRequest& pick = CMgrConfigUIInfo::Instance()->m_RegionPick;
    // The target word and the dialog key come from the shared region request and are cleared
    // there.
    m_target = pick.pAreaCodeWord;
    m_dialogKey = pick.strDialogKey;
    pick.pAreaCodeWord = nullptr;
    pick.strDialogKey = NvString();
    return 0;
}

// Entries are built once when the board loads, not on each activation.
int32_t ChapterTelAreaPicker::OnBoardLoaded() {
    SearchTelAreaRow rows[kAreaRows];
    const int count = SearchModule() ? RowsFilled(SearchModule()->GetTelAreaCodeList(rows, kAreaRows), kAreaRows) : 0;
    for (int i = 0; i < count; ++i)
        if (rows[i].wAreaCode != 0) m_entries.push_back({rows[i].wAreaCode, NvString(FieldText(rows[i].szName, 10))});
    // Twenty cells and no paging: at most the first twenty are reachable.
    for (int k = 0; k < kRegionCells; ++k) {
        const int32_t cell = kRegionFirstCell + k;
        if (k < static_cast<int>(m_entries.size())) {
            const Entry& e = m_entries[static_cast<size_t>(k)];
            const std::string code = std::to_string(e.wCode);
            // The cell shows the name and the code with a leading 0: code 31 reads as "<name>
            // (031)".
            std::u16string text = e.strName.ToU16String() + u" (0";
            text.append(code.begin(), code.end());
            text += u")";
            SetCellText(cell, text);
            AddButtonRule(cell, nullptr, 0, 0, 0, kPickerReturnEvent, k + 1);
        } else {
            SetCellText(cell, u"");
            SetControlDim(cell, true, true);
        }
    }
    return 0;
}

int32_t ChapterTelAreaPicker::OnActivate() {
    ResetPressed(kPickerBack);
    // This list has no scroll bar.
    ShowCell(kRegionScroll, false);
    return 0;
}

// Writes the chosen code to the dialog store under the key, if one was given, and to the target
// word. This handler itself posts no event and does not go back.
int32_t ChapterTelAreaPicker::OnPostProcess(int32_t /*controlId*/, int32_t postCode) {
    if (postCode <= 0 || postCode > static_cast<int32_t>(m_entries.size())) return 0;
    const uint16_t code = m_entries[static_cast<size_t>(postCode - 1)].wCode;
    if (m_dialogKey.GetLength() > 0) {
        CMgrConfigUIDataDlgInfo* store = CMgrConfigUIDataDlgInfo::Instance();
        const std::u16string key = m_dialogKey.ToU16String();
        store->SetAreaCode(key.c_str(), code);
        store->Save(nullptr);
    }
    if (m_target) *m_target = code;
    return 0;
}
