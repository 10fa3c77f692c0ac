/*
 * The fuel-station search around the current position on board 45. A query made of fuel kind,
 * brand filter, radius, sort order and name goes to the traffic module's SearchOilStation; pages
 * are then fetched by top index and drawn into the list. The UI settings seed the fuel kind and
 * brand, and choosing a fuel saves both back. Activation searches again only when the query
 * differs from the one last sent; otherwise it redraws the kept page. Selecting a row collapses
 * the keyboard and starts a map preview that Update advances. The panel buttons zoom, show the
 * place on the map or set it as a course point, and the brand picker writes its result straight
 * into the query's brand filter.
 */
#include "screens/search/oil_price_search.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/keyword_list_parts.h"
#include "screens/search/search_chapter.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/route_point_helpers.h"
#include "shell/ui_format.h"
#include "traffic/module_tpeg.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"
#include "uikit/image_resource.h"

namespace {

// Indexed by the radius button's offset from kRadiusFirst; "전체" at index 0 sends 0 m. The label
// array below runs parallel to it.
constexpr int32_t kRadiusMetres[] = {0, 1000, 5000, 10000, 20000};
constexpr const char16_t* kRadiusLabels[] = {u"전체", u"1km", u"5km", u"10km", u"20km"};
constexpr const char16_t* kFuelLabels[] = {u"휘발유", u"경유", u"LPG"};
// Fuel button i sets kind 1, 2 or 4, parallel to kFuelLabels.
constexpr int32_t kFuelKinds[] = {1, 2, 4};
// Rows whose icon shows in every state.
constexpr uint16_t kRowIconAttr = 15;

// Ends at the first zero unit, or at units when there is none.
std::u16string Field(const char16_t* text, size_t units) {
    return std::u16string(text, std::find(text, text + units, u'\0'));
}

// Below 1000 the metre format gets the integer; otherwise the km format gets metres / 1000.0, so
// 2500 prints as 2.5.
std::u16string DistanceText(int32_t metres, const char* metreFormat, const char* kmFormat) {
    return metres < 1000 ? FormatWide(metreFormat, metres) : FormatWide(kmFormat, metres / 1000.0);
}

// The position is not compared, so moving alone does not trigger a new search on activation. The
// whole name array is compared, unit by unit.
bool SameQuery(const TPEGOilStationQuery& a, const TPEGOilStationQuery& b) {
    return a.nBrandFilter == b.nBrandFilter && a.nMaxDistanceM == b.nMaxDistanceM && a.nSortOrder == b.nSortOrder &&
           a.nFuelKind == b.nFuelKind && std::equal(std::begin(a.szName), std::end(a.szName), std::begin(b.szName));
}

}  // namespace

std::u16string OilRowMainText(const TPEGOilStationRow& row) {
    return Field(row.szName, 36) + FormatWide("\\r%d원 ", row.wPrice);
}

std::u16string OilRowSubText(const TPEGOilStationRow& row) {
    return Field(row.szArea, 36) + DistanceText(row.nDistanceM, "\\r[%dm]", "\\r[%.1fkm]");
}

// The distance always appears; the phone is added only when present, and so is a second line with
// the update date.
std::u16string OilDetailText(const TPEGOilStationRow& row) {
    std::u16string text = DistanceText(row.nDistanceM, "현위치에서 %dm", "현위치에서 %.1fkm");
    const std::u16string phone = Field(row.szTelephone, 15);
    if (!phone.empty()) text += u" " + phone;
    const std::u16string date = Field(row.szDate, 17);
    if (!date.empty()) text += u"\\n갱신일 : " + date;
    return text;
}

// Any kind other than 2 or 4 is titled as 휘발유.
std::u16string OilTitleText(int32_t fuelKind) {
    switch (fuelKind) {
        case 2: return u"현재위치 주변검색-경유";
        case 4: return u"현재위치 주변검색-LPG";
        default: return u"현재위치 주변검색-휘발유";
    }
}

// The brand filter used when none is saved: 11 for kind 4, 10 otherwise.
int32_t OilBrandOfFuel(int32_t fuelKind) { return fuelKind == 4 ? 11 : 10; }

ChapterSchByOilPrice::ChapterSchByOilPrice(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(45, 2, 3);
    const UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
    // Only a saved fuel of 2 or 4 is taken; anything else falls back to kind 1. The brand comes
    // from the settings only when positive.
    m_query.nFuelKind = ui.eOilFilter == 2 || ui.eOilFilter == 4 ? ui.eOilFilter : 1;
    m_query.nBrandFilter = ui.nOilCateCode > 0 ? ui.nOilCateCode : OilBrandOfFuel(m_query.nFuelKind);
    m_query.nMaxDistanceM = 5000;
    m_query.nSortOrder = 1;
    m_textInput.SetMaxLength(18);
}

void ChapterSchByOilPrice::ActiveChapter() {
    // The entry mode is read before base activation and later becomes the course point's mode.
    m_pointRole = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    BoardHelper helper;
    helper.SetControlText(kSortPrice, u"가격순");
    helper.SetControlText(kSortSecond, u"거리순");
    // The three button groups are emptied and refilled on each activation.
    m_sortGroup.Clear();
    m_radiusGroup.Clear();
    m_fuelGroup.Clear();
    for (int32_t id : {kSortPrice, kSortSecond}) m_sortGroup.AddById(id);
    for (int i = 0; i < 5; ++i) {
        m_radiusGroup.AddById(kRadiusFirst + i);
        helper.SetControlText(kRadiusFirst + i, kRadiusLabels[i]);
    }
    for (int i = 0; i < 3; ++i) {
        m_fuelGroup.AddById(kFuelFirst + i);
        helper.SetControlText(kFuelFirst + i, kFuelLabels[i]);
    }
    m_sortGroup.SelectById(m_sortButton, true);
    m_radiusGroup.SelectById(m_radiusButton, true);
    if (NvControl* panel = ListBoardControl(kPanel)) {
        StylePanelTexts(panel);
        if (NvControl* show = NvChildControl(panel, 5)) show->SetText(u"지도보기", false, true);
        if (NvControl* action = NvChildControl(panel, 6)) action->SetText(u"바로탐색", false, true);
        if (NvControl* c = NvChildControl(panel, 7)) c->SetCullFlag(true);
    }
    if (NvCtrlList* list = ListBoardControlAs<NvCtrlList>(kList)) list->SetSubTextMode(true);
    ListRecentKeywords(kKeyword, kDlgSearchOilPrice);
    RefreshTitleAndBrand();
    // The brand picker writes directly into m_query.nBrandFilter, so a returned pick shows up here
    // as a changed query and triggers a search.
    if (!m_searched || !SameQuery(m_query, m_sentQuery)) {
        m_selectedIndex = -1;
        ShowKeyboard(m_keyboardMode == kKeyboardHidden ? 0 : m_keyboardMode);
        Search();
    } else {
        FillRows();
        // When returning with the keyboard collapsed and a row selected, the preview is shown
        // again instead of the keyboard.
        if (m_keyboardMode == kKeyboardHidden && m_selectedIndex >= 0) {
            ReduceKeyboard();
            m_preview.Refresh();
        } else {
            ShowKeyboard(m_keyboardMode == kKeyboardHidden ? 0 : m_keyboardMode);
        }
    }
    ShowKeyword();
    m_fullRedraw = true;
}

void ChapterSchByOilPrice::DeActiveChapter() {
    // The preview is stopped before the base tears the board down.
    m_preview.Stop();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterSchByOilPrice::RefreshTitleAndBrand() {
    BoardHelper helper;
    helper.SetControlText(kTitle, OilTitleText(m_query.nFuelKind).c_str());
    // Marks the fuel button whose kind matches the query.
    for (int i = 0; i < 3; ++i)
        if (kFuelKinds[i] == m_query.nFuelKind) m_fuelGroup.SelectById(kFuelFirst + i, true);
    char16_t title[28] = {};
    TPEGOilBrandRow rows[28];
    int count = 0;
    CModuleTPEG* tpeg = CModuleTPEG::Instance();
    // A failing call leaves the label as it was.
    if (tpeg && tpeg->GetOilBrandList(m_query.nBrandFilter, 1, title, rows, &count, 28) >= 0) {
        m_brandLabel = Field(title, 28);
        // Codes below 1000 get " 전체" after the brand name.
        if (m_query.nBrandFilter < 1000) m_brandLabel += u" 전체";
    }
    helper.SetControlText(kBrand, m_brandLabel.c_str());
}

void ChapterSchByOilPrice::Search() {
    // The position is taken at search time and stored in the query.
    const MapPoint here = CurrentSearchPosition();
    m_query.x = here.x;
    m_query.y = here.y;
    int count = 0;
    CModuleTPEG* tpeg = CModuleTPEG::Instance();
    const int result = tpeg ? tpeg->SearchOilStation(m_query, &count) : -1;
    // A failed search or a missing module counts as 0 stations.
    m_stationCount = result >= 0 ? std::max(0, count) : 0;
    // Recorded for SameQuery on the next activation; the top index and selection are reset for the
    // new results.
    m_sentQuery = m_query;
    m_searched = true;
    m_topIndex = 0;
    m_selectedIndex = -1;
    if (NvCtrlListScroll* scroll = ListBoardControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(m_stationCount);
        scroll->SetTopIndex(0);
    }
    FetchPage();
    DebugTrace(2, "[SEARCH] fuel kind %d brand %d radius %d sort %d: %d stations (%d)\n", m_query.nFuelKind,
               m_query.nBrandFilter, m_query.nMaxDistanceM, m_query.nSortOrder, m_stationCount, result);
}

void ChapterSchByOilPrice::FetchPage() {
    m_page.assign(kFetchRows, TPEGOilStationRow{});
    // The module is not asked when there are no stations, and its count is clamped before
    // resizing.
    int count = kFetchRows;  // asked for, then the number written
    if (CModuleTPEG* tpeg = CModuleTPEG::Instance(); tpeg && m_stationCount > 0)
        tpeg->GetOilStationList(m_topIndex, m_page.data(), &count);
    else
        count = 0;
    m_page.resize(static_cast<size_t>(std::clamp(count, 0, kFetchRows)));
    std::string traced;
    for (const TPEGOilStationRow& row : m_page)
        traced += (traced.empty() ? "" : "|") + platform::Utf16ToUtf8(Field(row.szName, 36)) + " " +
                  std::to_string(row.wPrice);
    DebugTrace(2, "[SEARCH] fuel stations from %d: %s\n", m_topIndex, traced.c_str());
    FillRows();
}

void ChapterSchByOilPrice::FillRows() {
    NvCtrlList* list = ListBoardControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    // The row count is bounded by kRowsPerPage, by the list's own rows and by the fetched page.
    for (int i = 0; i < kRowsPerPage && i < list->RowCount() && i < static_cast<int>(m_page.size()); ++i) {
        const TPEGOilStationRow& row = m_page[static_cast<size_t>(i)];
        // Each line keeps its two parts side by side.
        std::u16string main = OilRowMainText(row), sub = OilRowSubText(row);
        // Carriage returns become spaces in both texts.
        std::replace(main.begin(), main.end(), u'\r', u' ');
        std::replace(sub.begin(), sub.end(), u'\r', u' ');
        list->SetRowText(i, main.c_str(), false, false);
        list->SetRowText(i, sub.c_str(), true, false);
        // The map symbol of the station's brand, else the image without one.
        const std::unique_ptr<NvImageData> symbol = SearchRowSymbol(static_cast<uint32_t>(row.nBrandImage));
        // Falls back to the no-symbol image when there is no symbol or the list rejects it.
        if (!symbol || !list->SetRowIconImage(i, 0, symbol.get(), false))
            list->SetRowIconRsc(i, 0, kNoSymbolImage, false);
        list->SetRowIconPos(i, 0, 6, 15, false);
    }
    list->SetRowAttr(kRowIconAttr);
    // The selection stays marked only while its row is on the current page.
    if (m_selectedIndex >= m_topIndex && m_selectedIndex < m_topIndex + kRowsPerPage)
        list->SetCurSel(m_selectedIndex - m_topIndex);
    else
        list->ClearSelection();
    list->SetUpdateFlag(true);
    ShowKeyword();
    m_fullRedraw = true;
}

void ChapterSchByOilPrice::ShowKeyword() { ShowKeywordAndCount(kKeyword, m_textInput, m_stationCount); }

void ChapterSchByOilPrice::ShowKeyboard(int32_t layout) {
    m_keyboardMode = layout;
    // Any running preview stops whenever a keyboard layout is shown.
    m_preview.Stop();
    ShowListKeyboard(kKeyboard, kPanel, layout);
    m_fullRedraw = true;
}

void ChapterSchByOilPrice::ReduceKeyboard() {
    m_keyboardMode = kKeyboardHidden;
    ShowListMapPanel(kKeyboard, kPanel);
    m_fullRedraw = true;
}

bool ChapterSchByOilPrice::SelectedStation(TPEGOilStationRow& out) const {
    // Returns false when nothing is selected or the selected row is not on the fetched page.
    const int32_t at = m_selectedIndex - m_topIndex;
    if (m_selectedIndex < 0 || at < 0 || at >= static_cast<int32_t>(m_page.size())) return false;
    out = m_page[static_cast<size_t>(at)];
    return true;
}

void ChapterSchByOilPrice::Update() {
    // A scroll to a new top index fetches that page, clamped to the last station.
    if (NvCtrlListScroll* scroll = ListBoardControlAs<NvCtrlListScroll>(kScroll);
        scroll && scroll->GetTopIndex() != m_topIndex) {
        m_topIndex = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_stationCount - 1));
        FetchPage();
    }
    RunPreview();
    BaseChapterBoard::Update();
}

void ChapterSchByOilPrice::RunPreview() {
    // An idle preview does nothing; losing the selection stops it; a busy step waits for a later
    // Update.
    if (m_preview.GetState() == SearchMapPreview::kIdle) return;
    TPEGOilStationRow row;
    if (!SelectedStation(row)) {
        m_preview.Stop();
        return;
    }
    const int step = m_preview.Run(kPanel, MapPoint{row.x, row.y}, CurrentSearchPosition(), m_level);
    if (step == SearchMapPreview::kBusy) return;
    // The panel is labelled by this helper, using whether a map could be drawn; the detail text
    // then goes into its first child, and the keyboard is collapsed.
    NvControl* panel = LabelListPreview(kPanel, step == SearchMapPreview::kNoMap, m_level);
    if (!panel) return;
    const std::u16string detail = OilDetailText(row);
    if (NvControl* c = NvChildControl(panel, 0)) c->SetText(detail.c_str(), false, true);
    DebugTrace(2, "[SEARCH] fuel station preview: %s\n", platform::Utf16ToUtf8(detail).c_str());
    ReduceKeyboard();
    panel->SetUpdateFlag(true);
}

void ChapterSchByOilPrice::ChooseFuel(int32_t button) {
    const int i = button - kFuelFirst;
    // Ignores offsets outside the three buttons and the fuel already chosen.
    if (i < 0 || i > 2 || kFuelKinds[i] == m_query.nFuelKind) return;
    m_query.nFuelKind = kFuelKinds[i];
    // Choosing a fuel resets the brand to that fuel's default and saves both before searching.
    m_query.nBrandFilter = OilBrandOfFuel(m_query.nFuelKind);
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    ui->Record().eOilFilter = m_query.nFuelKind;
    ui->Record().nOilCateCode = m_query.nBrandFilter;
    ui->SaveMapSetting();
    RefreshTitleAndBrand();
    Search();
}

int32_t ChapterSchByOilPrice::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    NvCtrlList* list = ListBoardControlAs<NvCtrlList>(kList);
    if (id == kKeyboard) {
        // Actions 1 to 4 pick keyboard layouts 0 to 3.
        if (action >= 1 && action <= 4) {
            // Only the mode keys change the layout.
            ShowKeyboard(action - 1);
        } else if (action == kKeyboardActionKey) {
            m_textInput.PressKey(value);
            // The query name is cleared, then filled with at most 17 units of the text, and every
            // key press searches again.
            const std::u16string keyword = FitText(m_textInput.GetDisplayText(), 17);
            std::fill(std::begin(m_query.szName), std::end(m_query.szName), u'\0');
            std::copy(keyword.begin(), keyword.end(), m_query.szName);
            Search();
        }
        if (list) list->ClearSelection();
        ShowKeyword();
        return 1;
    }
    if (id == kKeyword) {
        NvCtrlComboBox* box = ListBoardControlAs<NvCtrlComboBox>(kKeyword);
        // Action 4 with a valid item index takes that recent keyword.
        if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
            m_textInput.SetText(FitText(box->GetItemText(value), 17).c_str());
            std::fill(std::begin(m_query.szName), std::end(m_query.szName), u'\0');
            const std::u16string keyword = m_textInput.GetDisplayText();
            std::copy(keyword.begin(), keyword.end(), m_query.szName);
            Search();
        }
        if (m_keyboardMode == kKeyboardHidden) ShowKeyboard(0);
        ShowKeyword();
        return 1;
    }
    if (id == kSortPrice || id == kSortSecond) {
        if (id != m_sortButton) {
            m_sortButton = id;
            m_query.nSortOrder = id == kSortPrice ? 1 : 2;
            m_sortGroup.SelectById(id, true);
            Search();
        }
        return 1;
    }
    if (id >= kRadiusFirst && id < kRadiusFirst + 5) {
        if (id != m_radiusButton) {
            m_radiusButton = id;
            m_query.nMaxDistanceM = kRadiusMetres[id - kRadiusFirst];
            m_radiusGroup.SelectById(id, true);
            Search();
        }
        return 1;
    }
    if (id >= kFuelFirst && id < kFuelFirst + 3) {
        ChooseFuel(id);
        return 1;
    }
    if (id == kBrand) {
        // The picker gets a pointer into the live query; the search runs on the next activation,
        // when SameQuery sees the change.
        CMgrConfigUIInfo::CategoryPickRequest& request = CMgrConfigUIInfo::Instance()->m_CategoryPick;
        request.pFirstResult = reinterpret_cast<uint32_t*>(&m_query.nBrandFilter);
        ChapterManager::PostChapterEvent(kEventBrandPicker);
        return 1;
    }
    if (id == kList) {
        // The action is the row on the page; values outside the fetched rows are ignored.
        if (action < 0 || action >= static_cast<int32_t>(m_page.size())) return 1;
        m_selectedIndex = m_topIndex + action;
        ReduceKeyboard();
        m_preview.Refresh();
        return 1;
    }
    if (id == kPanel) {
        TPEGOilStationRow row;
        // Only a level change reaches the refresh below; showing on the map and setting the course
        // point return directly.
        if (action == kPanelLevelDown && m_level > kPreviewLevelMin) --m_level;
        else if (action == kPanelLevelUp && m_level < kPreviewLevelMax) ++m_level;
        else if (action == kPanelShow && SelectedStation(row)) {
            RememberKeyword(kDlgSearchOilPrice, m_textInput.GetDisplayText());
            ShowPlaceOnMap(Field(row.szName, 36), MapPoint{row.x, row.y}, m_level);
            return 1;
        } else if ((action == kPanelAction || action == kPanelAction2) && SelectedStation(row)) {
            RememberKeyword(kDlgSearchOilPrice, m_textInput.GetDisplayText());
            CoursePointChoice choice;
            choice.position = MapPoint{row.x, row.y};
            // The name is fitted to kCourseNameUnits - 1 units, leaving room for a terminator.
            const std::u16string name = FitText(Field(row.szName, 36), kCourseNameUnits - 1);
            std::copy(name.begin(), name.end(), choice.name);
            choice.mode = m_pointRole;
            SetSearchResultAsCoursePoint(choice);
            return 1;
        } else {
            return 1;
        }
        m_preview.Refresh();
        return 1;
    }
    return 0;
}
