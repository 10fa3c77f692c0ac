/*
 * Gives the list screens one way to reach the current board's controls through ChapterBoardHost;
 * each helper does nothing when the host or the control is missing. ShowListKeyboard and
 * ShowListMapPanel form a pair that trades the keyboard and the map panel for the same place, each
 * undoing the other's change to the keyboard's special-key-only mode.
 */
#include "screens/search/keyword_list_parts.h"

#include <string>

#include "settings/dlg_info.h"
#include "shell/board_helper.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_value.h"

NvControl* ListBoardControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

void ListRecentKeywords(int32_t keywordBoxId, const char16_t* dialogKey) {
    NvCtrlComboBox* box = ListBoardControlAs<NvCtrlComboBox>(keywordBoxId);
    if (!box) return;
    _tagUISTRUCT_DLGINFO info;
    CMgrConfigUIDataDlgInfo::Instance()->GetDlgInfo(dialogKey, &info);
    box->SetItemCount(info.nRecentTextDataNum);
    for (int i = 0; i < info.nRecentTextDataNum; ++i)
        box->SetItemText(i, std::u16string(DlgInfoRecentText(info, i)).c_str());
}

void ShowKeywordAndCount(int32_t keywordBoxId, NvTextInput& typed, int32_t count) {
    NvCtrlComboBox* box = ListBoardControlAs<NvCtrlComboBox>(keywordBoxId);
    NvControl* field = box ? box->GetTextControl() : nullptr;
    if (!field) return;
    field->SetText(typed.GetDisplayText(), false, true);
    // The first SetText writes the typed text. The second, with its first flag true, adds the
    // count text beside it.
    field->SetText(CountText(count).c_str(), true, true);
    field->SetCaretEnable(true);
    field->SetCaretIndex(static_cast<uint16_t>(typed.GetLength()), true);
}

void ShowListKeyboard(int32_t keyboardId, int32_t panelId, int32_t layout) {
    BoardHelper().ShowControl(panelId, 0);
    if (NvCtrlKeyboard* kb = ListBoardControlAs<NvCtrlKeyboard>(keyboardId)) {
        // This undoes the special-key-only reduction from ShowListMapPanel before the layout is
        // set.
        kb->ShowSpecialKeyOnly(false);
        kb->SetMode(layout, true);
        kb->SetUpdateFlag(true);
    }
}

void ShowListMapPanel(int32_t keyboardId, int32_t panelId) {
    if (NvCtrlKeyboard* kb = ListBoardControlAs<NvCtrlKeyboard>(keyboardId)) kb->ShowSpecialKeyOnly(true);
    BoardHelper().ShowControl(panelId, 1);
}

NvControl* LabelListPreview(int32_t panelId, bool noMap, int32_t level) {
    NvControl* panel = ListBoardControl(panelId);
    if (!panel) return nullptr;
    if (NvControl* c = NvChildControl(panel, 4))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + level), false, true);
    // An empty text is written when the map is present, which clears a note left by an earlier
    // preview.
    if (NvControl* c = NvChildControl(panel, 1))
        c->SetText(noMap ? u"지도를 표시할 수 없습니다" : u"", false, true);
    return panel;
}
