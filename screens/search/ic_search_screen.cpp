#include "screens/search/ic_search_screen.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/search_chapter.h"
#include "search/module_sch.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"

namespace {

constexpr int32_t kTitle = 4;
constexpr int32_t kKeywordBox = 5;
constexpr int32_t kList = 6;
constexpr int32_t kScroll = 7;
constexpr int32_t kKeyboard = 8;
constexpr int32_t kOptionFirst = 10;
constexpr int32_t kPanel = 12;
constexpr int32_t kPanelChoose = 6;
constexpr int32_t kIconBoth = 1046;
constexpr int32_t kIconUsable = 1047;
constexpr char16_t kChooseFirst[] = u"항목을 선택하세요";
constexpr char16_t kOneWayWarning[] =
    u"양방향 진출입을 지원하지 않는 IC 입니다.\\n주행방향에 알맞는 진출입구가 없을 경우\\n"
    u"우회하는 경로가 탐색될 수도 있습니다.";

NvControl* Control(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

template <class T>
T* ControlAs(int32_t id) {
    NvControl* c = Control(id);
    return c && c->IsKindOf(&T::kClass) ? static_cast<T*>(c) : nullptr;
}

std::u16string_view NameOf(const ICRow& row) {
    size_t n = 0;
    while (n < std::size(row.name) && row.name[n] != 0) ++n;
    return {row.name, n};
}

// The row's first word says whether it can be chosen (1 also marks it).
bool Usable(const ICRow& row) { return row.id != 0; }
uint8_t Direction(const ICRow& row) { return row.flags; }

}  // namespace

ChapterSchByIC::ChapterSchByIC(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_icResults(kICResultRows), m_textInput(std::make_unique<NvTextInput>()) {
    InitBoard(kSearchICBoard, 2, 3);
    m_textInput->SetMaxLength(kSearchKeywordMax);
}

ChapterSchByIC::~ChapterSchByIC() = default;

std::u16string ChapterSchByIC::Keyword() const {
    // The keyword box's text: the committed letters and the one being composed.
    return FitText(m_textInput->GetDisplayText());
}

void ChapterSchByIC::ActiveChapter() {
    m_pointRole = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    if (NvControl* title = Control(kTitle)) title->SetText(u"IC 검색", false, true);
    m_options.Clear();
    static const char16_t* const kOptions[2] = {u"거리순", u"이름순"};
    for (int i = 0; i < 2; ++i) {
        m_options.AddById(kOptionFirst + i);
        if (NvControl* c = Control(kOptionFirst + i)) c->SetText(kOptions[i], false, true);
    }
    m_options.SelectById(m_optionButton, true);
    if (NvCtrlComboBox* box = ControlAs<NvCtrlComboBox>(kKeywordBox)) {
        _tagUISTRUCT_DLGINFO info;
        CMgrConfigUIDataDlgInfo::Instance()->GetDlgInfo(kDlgSearchIC, &info);
        box->SetItemCount(info.nRecentTextDataNum);
        for (int i = 0; i < info.nRecentTextDataNum; ++i) {
            const std::u16string text(DlgInfoRecentText(info, i));
            box->SetItemText(i, text.c_str());
        }
        if (NvControl* field = box->GetTextControl()) {
            field->SetCaretEnable(true);
            field->SetText(m_textInput->GetDisplayText(), false, true);
            field->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetLength()), true);
        }
    }
    if (NvControl* panel = Control(kPanel)) {
        if (NvControl* c = NvChildControl(panel, kPanelChoose)) c->SetText(u"IC 선택", false, true);
        if (NvControl* c = NvChildControl(panel, kPanelShow)) c->SetCullFlag(true);
        StylePanelTexts(panel);
    }
    NvCtrlList* list = ControlAs<NvCtrlList>(kList);
    m_rowsPerPage = list ? list->RowCount() : 0;
    if (list) list->SetSubTextMode(true);
    Search();
    if (m_keyboardMode == 255) {
        if (NvCtrlKeyboard* kb = ControlAs<NvCtrlKeyboard>(kKeyboard)) kb->ShowSpecialKeyOnly(true);
        BoardHelper().ShowControl(kPanel, 1);
        m_preview.Refresh();
    } else {
        ShowKeyboard(m_keyboardMode);
    }
    m_fullRedraw = true;
}

void ChapterSchByIC::DeActiveChapter() {
    if (NvCtrlKeyboard* kb = ControlAs<NvCtrlKeyboard>(kKeyboard); kb && m_keyboardMode != 255) m_keyboardMode = kb->Group();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterSchByIC::ShowKeyboard(int layout) {
    m_keyboardMode = layout;
    BoardHelper().ShowControl(kPanel, 0);
    m_preview.Stop();
    if (NvCtrlKeyboard* kb = ControlAs<NvCtrlKeyboard>(kKeyboard)) kb->SetMode(layout, true);
    m_fullRedraw = true;
}

void ChapterSchByIC::ClearSelection() {
    if (NvCtrlList* list = ControlAs<NvCtrlList>(kList)) list->ClearSelection();
    m_selectedIndex = -1;
}

void ChapterSchByIC::Search() {
    std::fill(m_icResults.begin(), m_icResults.end(), ICRow{});
    const MapPoint here = CurrentSearchPosition();
    const int side = m_pointRole == 0 ? 1 : 0;
    int count = 0;
    if (CModuleSCH* module = CModuleSCH::Instance())
        module->SearchICByName(m_icResults.data(), &count, static_cast<uint32_t>(here.x), static_cast<uint32_t>(here.y),
                               side, Keyword(), m_optionButton == kOptionFirst ? 0 : 1);
    count = std::clamp(count, 0, kICResultRows);
    if (count != m_icCount) {
        m_icCount = count;
        m_topIndex = 0;
        m_selectedIndex = -1;
    }
    FillRows();
    std::string names;
    for (int i = 0; i < std::min(m_icCount, kICResultRows); ++i)
        names += (i ? "|" : "") + platform::Utf16ToUtf8(NameOf(m_icResults[static_cast<size_t>(i)]));
    DebugTrace(2, "[SEARCH] chapter %d keyword \"%s\": %d interchanges: %s\n", m_chapterId,
               platform::Utf16ToUtf8(Keyword()).c_str(), m_icCount, names.c_str());
}

void ChapterSchByIC::FillRows() {
    NvCtrlList* list = ControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(65);
    if (m_selectedIndex >= m_topIndex && m_selectedIndex < m_topIndex + m_rowsPerPage)
        list->SetCurSel(m_selectedIndex - m_topIndex);
    else
        list->ClearSelection();
    if (NvCtrlListScroll* scroll = ControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(m_icCount);
        scroll->SetTopIndex(m_topIndex);
    }
    for (int row = 0; row < m_rowsPerPage && m_topIndex + row < m_icCount; ++row) {
        const ICRow& ic = m_icResults[static_cast<size_t>(m_topIndex + row)];
        const std::u16string name(NameOf(ic));
        std::u16string sub;
        FormatAreaNameWithDistance({static_cast<int32_t>(ic.x), static_cast<int32_t>(ic.y)}, sub);
        list->SetRowText(row, name.c_str(), false, false);
        list->SetRowText(row, sub.c_str(), true, false);
        const int32_t icon = Direction(ic) == kICBothDirections ? kIconBoth : ic.id == 1 ? kIconUsable : 0;
        if (icon) {
            list->SetRowIconRsc(row, 0, icon, false);
            list->SetRowIconPos(row, 0, 10, 5, false);
        }
    }
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
}

void ChapterSchByIC::RunPreview() {
    if (m_selectedIndex < 0 || m_selectedIndex >= m_icCount) return;
    const ICRow& ic = m_icResults[static_cast<size_t>(m_selectedIndex)];
    NvControl* panel = Control(kPanel);
    if (panel)
        if (NvControl* choose = NvChildControl(panel, kPanelChoose)) choose->SetCullFlag(!Usable(ic));
    const MapPoint at{static_cast<int32_t>(ic.x), static_cast<int32_t>(ic.y)};
    const int step = m_preview.Run(kPanel, at, at, m_level);
    if (step == SearchMapPreview::kBusy || !panel) return;
    const std::u16string name(NameOf(ic));
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(name.c_str(), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelLevelText))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + m_level), false, true);
    if (NvCtrlKeyboard* kb = ControlAs<NvCtrlKeyboard>(kKeyboard)) kb->ShowSpecialKeyOnly(true);
    panel->SetUpdateFlag(true);
    m_fullRedraw = true;
}

void ChapterSchByIC::Update() {
    if (NvCtrlListScroll* scroll = ControlAs<NvCtrlListScroll>(kScroll); scroll && scroll->GetTopIndex() != m_topIndex) {
        m_topIndex = scroll->GetTopIndex();
        Search();
    }
    if (m_options.GetCheckedId() != m_optionButton) m_options.SelectById(m_optionButton, true);
    RunPreview();
    if (NvBoardManager* host = ChapterBoardHost()) {
        host->UpdateFrame(CurrentTickCount());
        host->DrawFrame(m_fullRedraw, m_present);
    }
    m_fullRedraw = false;
}

int ChapterSchByIC::Choose() {
    if (m_selectedIndex < 0 || m_selectedIndex >= m_icCount) {
        ShowChapterMessageBox(1, kChooseFirst, 5000);
        return 0;
    }
    const ICRow& ic = m_icResults[static_cast<size_t>(m_selectedIndex)];
    if (Direction(ic) != kICBothDirections) ShowChapterMessageBox(1, kOneWayWarning, 5000);
    RememberKeyword(kDlgSearchIC, Keyword());
    _tagUISTRUCT_COURSEPOS pos{};
    pos.ePositionType = m_pointRole != 0 ? 2 : 1;
    pos.eRegionCheck = 0;
    pos.PosInfo.wcPosition.x = static_cast<int32_t>(ic.x);
    pos.PosInfo.wcPosition.y = static_cast<int32_t>(ic.y);
    const std::u16string name = FitText(NameOf(ic), kCourseNameUnits - 1);
    std::copy(name.begin(), name.end(), pos.PosInfo.szName);
    CMgrConfigUIInfo::Instance()->ChosenInterchange = pos;
    DebugTrace(2, "[SEARCH] interchange chosen (role %d): %s\n", m_pointRole, platform::Utf16ToUtf8(name).c_str());
    ChapterManager::PostChapterEvent(kEventInterchangeChosen);
    return 1;
}

int32_t ChapterSchByIC::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    switch (id) {
        case kKeywordBox: {
            NvCtrlComboBox* box = ControlAs<NvCtrlComboBox>(kKeywordBox);
            NvControl* field = box ? box->GetTextControl() : nullptr;
            if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
                m_textInput->SetText(FitText(box->GetItemText(value)).c_str());
                if (field) {
                    field->SetText(m_textInput->GetDisplayText(), false, true);
                    field->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetLength()), true);
                }
            } else if (action == 0 && field) {
                m_textInput->SetCaretPos(field->GetCaretIndex());
            }
            if (m_keyboardMode == 255 || m_keyboardMode > 2) ShowKeyboard(0);
            ClearSelection();
            return 1;
        }
        case kList:
            if (action < 0 || m_topIndex + action >= m_icCount) {
                ClearSelection();
                return 1;
            }
            m_selectedIndex = action + m_topIndex;
            m_keyboardMode = 255;
            BoardHelper().ShowControl(kPanel, 1);
            if (NvCtrlKeyboard* kb = ControlAs<NvCtrlKeyboard>(kKeyboard)) kb->ShowSpecialKeyOnly(true);
            m_preview.Refresh();
            m_fullRedraw = true;
            return 1;
        case kKeyboard:
            if (action >= 1 && action <= 4) {
                ShowKeyboard(action - 1);
                ClearSelection();
                return 1;
            }
            if (action == kKeyboardActionKey) {
                m_textInput->PressKey(value);
                if (NvCtrlComboBox* box = ControlAs<NvCtrlComboBox>(kKeywordBox))
                    if (NvControl* field = box->GetTextControl()) {
                        field->SetText(m_textInput->GetDisplayText(), false, true);
                        field->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetLength()), true);
                    }
                ClearSelection();
                Search();
            }
            return 1;
        case kOptionFirst:
        case kOptionFirst + 1:
            m_optionButton = id;
            m_options.SelectById(id, true);
            Search();
            return 1;
        case kPanel:
            switch (action) {
                case kPanelLevelDown:
                    if (m_level > kPreviewLevelMin) --m_level;
                    m_preview.Refresh();
                    break;
                case kPanelLevelUp:
                    if (m_level < kPreviewLevelMax) ++m_level;
                    m_preview.Refresh();
                    break;
                case kPanelShow:
                case kPanelChoose:
                case kPanelAction2: Choose(); break;
                default: break;
            }
            return 1;
        default: return 0;
    }
}
