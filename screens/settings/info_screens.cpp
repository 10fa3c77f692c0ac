/*
 * Drives several small screens of the menu group. The theme menu reads the search database's
 * top-level theme list when it activates, to label its category buttons. On a press it reads the
 * list again and stores the chosen theme's code and name in the shared UI info singleton before
 * posting a chapter event. The version screen turns the map manager's version record into six
 * texts. The other chapters map button presses to events, open a popup panel, or mirror a sample
 * board's keyboard and combo box into a text input whose kept text is clipped to 18 UTF-16 units.
 */
#include "screens/settings/info_screens.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "foundation/debug_trace.h"
#include "mapdb/mgr_map.h"
#include "mapdb/version_check.h"
#include "platform/codepage.h"
#include "search/module_sch.h"
#include "search/theme_search.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"

namespace {

// Capacity passed to GetThemeList; the buttons below use only rows 0 to 4 of it.
constexpr int kThemeRows = 100;
// The category buttons 5..9 and the list row each one takes.
struct ThemeButton {
    int32_t controlId;
    int row;
};
// Button order is not row order: control 5 takes row 0, 9 row 1, 8 row 2, 6 row 3 and 7 row 4.
// OnActivate and ChooseTheme both walk this table, so changing it moves both the label and the
// stored theme.
constexpr ThemeButton kThemeButtons[] = {{5, 0}, {9, 1}, {8, 2}, {6, 3}, {7, 4}};

// Clears the whole shared name buffer first, so the copied text is always followed by zeros. The
// copy takes at most limit units and at most one less than the buffer size, which leaves the last
// unit as a terminator. For example, a limit of 52 on a 20-unit name copies all 20 units.
void StoreThemeName(std::u16string_view name, size_t limit) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    std::fill(std::begin(info->m_szThemeName), std::end(info->m_szThemeName), u'\0');
    name.substr(0, std::min(limit, name.size())).copy(info->m_szThemeName, std::size(info->m_szThemeName) - 1);
}

}  // namespace

// ---------------------------------------------------------------- theme menu

ChapterThemeMenu::ChapterThemeMenu(int32_t chapterId) : BaseChapterUICommon(chapterId) {
    InitBoard(kBoardId, 2, 3);
}

int32_t ChapterThemeMenu::OnActivate() {
    BoardHelper helper;
    helper.SetControlText(kOwnThemes, kThemeMenuOwnText);
    // The category buttons carry the names of the database's themes.
    ThemeCateRecord parent;
    std::vector<ThemeCateRecord> rows(kThemeRows);
    // Asks for the top level (both leading arguments zero). count is the number of rows filled,
    // and a button whose row is at or past it keeps its board text.
    const int count = CModuleSCH::Instance()->GetThemeList(0, 0, &parent, rows.data(), kThemeRows);
    for (const ThemeButton& b : kThemeButtons) {
        if (b.row >= count) continue;
        std::u16string name;
        platform::Cp949ToUtf16(rows[static_cast<size_t>(b.row)].name, name);
        // An empty conversion also leaves the board's own label in place.
        if (!name.empty()) helper.SetControlText(b.controlId, name.c_str());
    }
    return 0;
}

// The speed-camera button clears both theme words and stores the fixed speed name. A category
// button stores its row's code and converted name. Any other control returns 0 and changes
// nothing.
int ChapterThemeMenu::ChooseTheme(int32_t controlId) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    if (controlId == kSpeedTheme) {
        info->m_nThemeWords[0] = 0;
        info->m_nThemeWords[1] = 0;
        StoreThemeName(kThemeMenuSpeedName, 52);
        return 1;
    }
    for (const ThemeButton& b : kThemeButtons) {
        if (b.controlId != controlId) continue;
        // The top-level list is read anew on each press; rows the database
        // does not have stay empty (code 0, no name).
        ThemeCateRecord parent;
        std::vector<ThemeCateRecord> rows(kThemeRows);
        const int count = CModuleSCH::Instance()->GetThemeList(0, 0, &parent, rows.data(), kThemeRows);
        // The press still returns 1 when the row is missing, so the category event is posted with
        // an empty selection.
        const ThemeCateRecord row = b.row < count ? rows[static_cast<size_t>(b.row)] : ThemeCateRecord();
        info->m_nThemeCode = static_cast<int32_t>(row.code);
        std::u16string name;
        platform::Cp949ToUtf16(row.name, name);
        // The limit leaves one unit of the name buffer for the terminator.
        StoreThemeName(name, CMgrConfigUIInfo::kThemeNameUnits - 1);
        return 1;
    }
    return 0;
}

// The own-themes press posts its event directly. Every other press goes through ChooseTheme, and
// the speed or category event is posted only when that stored a theme; otherwise the result is 0.
int32_t ChapterThemeMenu::OnPreLButtonDown(int32_t controlId, int32_t, int32_t) {
    if (controlId == kOwnThemes) {
        ChapterManager::PostChapterEvent(kEventOwnThemes);
        return 1;
    }
    if (ChooseTheme(controlId) != 1) return 0;
    ChapterManager::PostChapterEvent(controlId == kSpeedTheme ? kEventSpeed : kEventCategory);
    return 1;
}

// ---------------------------------------------------------------- version screen

void FormatVersionTexts(const MneVersionRecord& record, std::u16string texts[6]) {
    texts[0] = u"Pelox Wiz PC (" + MneVersionFieldText(record.programVersion) + u")";
    // Controls 19..23: the dates of files 2, 3, 4, 0 and 1.
    constexpr int kFiles[5] = {2, 3, 4, 0, 1};
    // kFiles maps each text slot to an index in the record's fileDate, so text 1 comes from file 2
    // and text 5 from file 1.
    for (int i = 0; i < 5; ++i) {
        std::u16string date = MneVersionFieldText(record.fileDate[static_cast<size_t>(kFiles[i])]);
        // Only a date of six digits (yymmdd) is cut into its parts; anything
        // else reads as an unreadable trailer does.
        const bool sixDigits =
            date.size() == 6 && std::all_of(date.begin(), date.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
        if (!sixDigits) date = u"000000";
        // For example, 240315 becomes 24.03.15. A field of any other length, or one with a
        // non-digit, shows as 00.00.00.
        texts[i + 1] = date.substr(0, 2) + u"." + date.substr(2, 2) + u"." + date.substr(4, 2);
    }
}

ChapterVersionInfo::ChapterVersionInfo(int32_t chapterId) : BaseChapterBoard(chapterId) { InitBoard(kBoardId, 2, 3); }

// Base activation runs first, so the board exists before its texts are replaced. When the map
// manager does not return 1, no full redraw is requested either.
void ChapterVersionInfo::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    MneVersionRecord record;
    if (CMgrMap::Instance()->GetVersionInfo(record) != 1) return;  // the board's own texts stay
    std::u16string texts[6];
    FormatVersionTexts(record, texts);
    BoardHelper helper;
    // Controls 18 through 23 receive texts 0 through 5 in order.
    for (int i = 0; i < 6; ++i) helper.SetControlText(kFirstText + i, texts[i].c_str());
    m_fullRedraw = true;
}

int32_t ChapterVersionInfo::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    if (controlId == 6) return OnBack(1);
    return 0;
}

// ---------------------------------------------------------------- plain boards and samples

ChapterPlainBoard::ChapterPlainBoard(int32_t chapterId, int32_t boardId) : BaseChapterBoard(chapterId) {
    InitBoard(boardId, 2, 3);
}

ChapterSampleIndex::ChapterSampleIndex(int32_t chapterId) : BaseChapterBoard(chapterId) { InitBoard(kBoardId, 2, 3); }

int32_t ChapterSampleIndex::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    // Buttons 5 through 9 index kEvents from 0, so control 7 posts event 145. Anything outside
    // that range, including a control below 5, returns 0.
    const int32_t n = controlId - kFirstButton;
    if (n < 0 || n >= static_cast<int32_t>(std::size(kEvents))) return 0;
    ChapterManager::PostChapterEvent(kEvents[n]);
    return 1;
}

ChapterSamplePanel::ChapterSamplePanel(int32_t chapterId) : BaseChapterBoard(chapterId) { InitBoard(23, 2, 3); }

int32_t ChapterSamplePanel::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    if (controlId != kButton) return 0;
    BoardHelper helper;
    // One column of four rows, its bottom edge on the button's top edge.
    helper.ResizeDynamicPanel(kPanel, 1, 4);
    PlaceNodeAboveControl(kPanel, 1, 0, kButton, 0, 0);
    helper.OpenPopup(kPanel, 1, 0, 0);
    // Set on every press and never cleared in this code.
    m_panelPlaced = true;
    m_fullRedraw = true;
    return 1;
}

// ---------------------------------------------------------------- sample 158

namespace {

// 36 bytes of UTF-16: 18 characters, never half a surrogate pair.
std::u16string FitSampleText(std::u16string_view text) {
    // Takes at most 18 units. When the cut falls just after a high surrogate, that unit is dropped
    // too, so the result can be 17 units. A text of 18 or fewer units is returned whole.
    size_t n = std::min<size_t>(text.size(), 18);
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    return std::u16string(text.substr(0, n));
}

// Returns the keyword control only when the board host exists and that control is a combo box;
// otherwise it returns null, and callers check before use.
NvCtrlComboBox* SampleBox() {
    NvBoardManager* host = ChapterBoardHost();
    NvControl* c = host ? host->GetControl(ChapterSampleKeyword::kKeyword) : nullptr;
    return c && c->IsKindOf(&NvCtrlComboBox::kClass) ? static_cast<NvCtrlComboBox*>(c) : nullptr;
}

}  // namespace

ChapterSampleKeyword::ChapterSampleKeyword(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kBoardId, 2, 3);
    // Matches the 18-unit cut of FitSampleText.
    m_input.SetMaxLength(18);
}

void ChapterSampleKeyword::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    NvBoardManager* host = ChapterBoardHost();
    if (!host) return;
    // The radio group is cleared before it is filled on each activation, so controls 12 and 13 are
    // not added twice.
    m_group.Clear();
    m_group.AddById(12);
    m_group.AddById(13);
    // Each control is cast only after its class check; a missing or differently typed control is
    // skipped.
    if (NvControl* c = host->GetControl(kList); c && c->IsKindOf(&NvCtrlList::kClass))
        static_cast<NvCtrlList*>(c)->SetSubTextMode(true);
    if (NvControl* c = host->GetControl(kKeyboard); c && c->IsKindOf(&NvCtrlKeyboard::kClass))
        static_cast<NvCtrlKeyboard*>(c)->SetMode(m_inputMode, true);
    if (NvControl* panel = host->GetControl(kPanel)) {
        if (NvControl* c = NvChildControl(panel, 6)) c->SetText(u"상세정보", false, true);
        if (NvControl* c = NvChildControl(panel, 7)) c->SetText(u"바로탐색", false, true);
    }
    m_fullRedraw = true;
}

void ChapterSampleKeyword::TakeText() {
    // m_text is what Text() returns. It is refreshed after each keyboard key and after a combo-box
    // item is picked, but not when action 0 copies the field.
    m_text = FitSampleText(m_input.GetDisplayText());
    DebugTrace(2, "[SAMPLE] keyword \"%s\"\n", platform::Utf16ToUtf8(m_text).c_str());
}

// Action 0 on the keyword box copies the field's text and caret into the input. Action 4 takes
// item value clipped to 18 units, puts the caret at its end and writes it back to the field. Every
// keyword event returns 1, even when nothing applied.
int32_t ChapterSampleKeyword::OnControlEvent(int32_t controlId, int32_t value, int32_t action) {
    NvCtrlComboBox* box = SampleBox();
    NvControl* field = box ? box->GetTextControl() : nullptr;
    if (controlId == kKeyword) {
        if (action == 0 && field) {
            // A null text from the field becomes an empty input.
            m_input.SetText(field->GetText(false) ? field->GetText(false) : u"");
            m_input.SetCaretPos(field->GetCaretIndex());
        } else if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
            m_input.SetText(FitSampleText(box->GetItemText(value)).c_str());
            m_input.SetCaretPos(m_input.GetLength());
            if (field) field->SetText(m_input.GetDisplayText(), false, true);
            TakeText();
        }
        return 1;
    }
    if (controlId != kKeyboard) return 0;
    // Keyboard actions 1 to 4 choose input modes 0 to 3; mode 3 also writes a placeholder into the
    // field.
    if (action >= 1 && action <= 4) {
        m_inputMode = action - 1;
        if (m_inputMode == 3 && field) field->SetText(u"[0]", true, true);
        return 1;
    }
    // A key press edits the input, then mirrors the text and caret into the field before m_text is
    // refreshed. Other keyboard actions return 1 without any change.
    if (action == kKeyboardActionKey) {
        m_input.PressKey(value);
        if (field) {
            field->SetText(m_input.GetDisplayText(), false, true);
            field->SetCaretEnable(true);
            field->SetCaretIndex(static_cast<uint16_t>(m_input.GetCaretPos()), true);
        }
        TakeText();
        m_fullRedraw = true;
    }
    return 1;
}
