/*
 * Defines the name, company and dong/li-or-road-name search screens on SearchChapterBase, and
 * registers each search chapter id with a factory that builds its screen class. The name search
 * can add a building and floor from the module's detail rows; the company search always keeps the
 * base detail. One dong/li class serves both the dong/li and road-name chapters, with its search
 * kind, dialog key and title picked by chapter id. Its action hands the chosen area, and for road
 * names the road point, to the number entry screen through pointers in the shared UI info.
 */
#include "screens/search/name_search.h"

#include <memory>

#include "screens/search/category_search.h"
#include "screens/search/code_pickers.h"
#include "screens/search/course_theme.h"
#include "screens/search/folder_picker.h"
#include "screens/search/ic_picker.h"
#include "screens/search/ic_search_screen.h"
#include "screens/search/number_search.h"
#include "screens/search/oil_price_search.h"
#include "screens/search/phone_search.h"
#include "screens/search/position_entry.h"
#include "screens/search/repeat_dest_list.h"
#include "screens/search/saved_course_picker.h"
#include "screens/search/search_menus.h"
#include "screens/search/theme_picker.h"
#include "screens/search/theme_search.h"
#include "screens/search/value_picker.h"
#include "search/module_sch.h"
#include "settings/handover.h"
#include "shell/chapter_manager.h"
#include "shell/route_point_helpers.h"
#include "shell/shell_services.h"
#include "uikit/ctrl_keyboard.h"

namespace {

// The scan is bounded by kSchNameChars, so a name that fills the whole buffer without a
// terminating zero ends at the buffer's end.
std::u16string_view NameOf(const SearchResult& r) {
    size_t n = 0;
    while (n < kSchNameChars && r.szName[n] != 0) ++n;
    return {r.szName, n};
}

// The same bounded scan is applied to the address, using kSchAddressChars.
std::u16string_view AddressOf(const SearchResult& r) {
    size_t n = 0;
    while (n < kSchAddressChars && r.szAddress[n] != 0) ++n;
    return {r.szAddress, n};
}

}  // namespace

// ---- name search ---------------------------------------------------------------------

ChapterSchByName::ChapterSchByName(int32_t chapterId)
    : ChapterSchByName(chapterId, kSearchKindName, kDlgSearchName) {
    // Nothing is searched until the driver gives a keyword or an option:
    // the first activation shows the empty list of the request as made.
    m_sentFlag = 1;
}

// Every screen built through this constructor uses the default board layout.
ChapterSchByName::ChapterSchByName(int32_t chapterId, uint32_t kind, const char16_t* dialogKey)
    : SearchChapterBase(chapterId, kind, dialogKey, SearchBoardLayout{}) {}

std::u16string ChapterSchByName::DetailText(const SearchResult& result) {
    // The module is asked for detail only when showDetails is 1. Any other switch value, a missing
    // module or a count of 0 or less falls back to the base detail.
    if (ShellSearchSwitches::Instance().showDetails != 1) return SearchChapterBase::DetailText(result);
    SearchResult rows[15];
    CModuleSCH* module = CModuleSCH::Instance();
    const int n = module ? module->GetPOIDetail(0, result.nPOIID, rows) : 0;
    if (n <= 0) return SearchChapterBase::DetailText(result);
    size_t len = 0;
    while (len < kSchNameChars && rows[0].szBuilding[len] != 0) ++len;
    // Only the first detail row is used. Its floor is read as a signed byte, so a stored 254
    // arrives as -2.
    return DetailTextWithFloor(result, std::u16string_view(rows[0].szBuilding, len),
                               static_cast<int8_t>(rows[0].cFloor));
}

// ---- company search --------------------------------------------------------------------

ChapterSchByCorp::ChapterSchByCorp(int32_t chapterId) : ChapterSchByName(chapterId, kSearchKindCorp, kDlgSearchCorp) {}

// This overrides the name search's version, so the company search never asks for building or floor
// detail, whatever the switch says.
std::u16string ChapterSchByCorp::DetailText(const SearchResult& result) {
    return SearchChapterBase::DetailText(result);
}

// ---- dong/li and road-name search ----------------------------------------------------

namespace {

// m_layout.category is -1 here. That is why ActiveChapter hides the category button by the default
// layout's id rather than its own.
SearchBoardLayout DongLiLayout() {
    SearchBoardLayout layout;
    layout.category = -1;
    return layout;
}

}  // namespace

// kChapterSchByRoadName gets the new-address kind and the road-name key. Any other id gets the
// dong/li kind and key.
ChapterSchByDongLi::ChapterSchByDongLi(int32_t chapterId)
    : SearchChapterBase(chapterId, chapterId == kChapterSchByRoadName ? kSearchKindNewAddrDongLi : kSearchKindAddrDongLi,
                        chapterId == kChapterSchByRoadName ? kDlgSearchRoadName : kDlgSearchDongLi, DongLiLayout()) {}

void ChapterSchByDongLi::ActiveChapter() {
    SearchChapterBase::ActiveChapter();
    // The board's category button has no part in an address search, nor
    // have its option buttons in the dong/li search: none is left blank.
    ShowControl(SearchBoardLayout{}.category, false);
    if (!HasOptions()) {
        // Without options, all nine option controls are hidden: two order buttons, five radius
        // buttons and two word buttons.
        for (int i = 0; i < 2; ++i) ShowControl(m_layout.orderFirst + i, false);
        for (int i = 0; i < 5; ++i) ShowControl(m_layout.radiusFirst + i, false);
        for (int i = 0; i < 2; ++i) ShowControl(m_layout.wordFirst + i, false);
    }
    // Dong, li and road names are Hangul: the keyboard keeps its Hangul keys
    // alone, the other groups' keys dead and the fourth one hidden.
    if (NvCtrlKeyboard* kb = Keyboard()) {
        // Only keyboard modes 1 to 3 are switched back to layout 0. Mode 0 and the panel state 255
        // stay as they are.
        if (m_keyboardMode > 0 && m_keyboardMode <= 3) ShowKeyboard(0);
        for (int group = 1; group < 3; ++group) kb->SetModeKeyDisable(group, true);
        kb->HideFourthMode(true);
    }
}

std::u16string ChapterSchByDongLi::TitleText() const {
    return m_chapterId == kChapterSchByRoadName ? u"새주소 길이름 검색" : u"동/리 이름검색";
}

bool ChapterSchByDongLi::PrepareRequest() {
    // Only the dong/li kind takes this path. An area code of level 1 or less keeps the empty
    // keyword.
    if (m_request.SearchKindID == kSearchKindAddrDongLi && RequestKeyword(m_request).empty() &&
        GetAddressCodeLevel(static_cast<int32_t>(m_request.uAreaCode)) > 1) {
        // An area narrower than a province and no keyword: its own name
        // stands in the keyword box and its places are listed at once.
        m_textInput->SetText(nullptr);
        SetText(m_layout.keyword, TextAfterLastArrow(AreaLabel()));
    }
    return SearchChapterBase::PrepareRequest();
}

std::u16string ChapterSchByDongLi::RowMainText(const SearchResult& result) const {
    // The address is shown when present; a row with an empty address shows its name instead.
    return DongLiRowText(AddressOf(result).empty() ? NameOf(result) : AddressOf(result));
}

void ChapterSchByDongLi::OnShowOnMap() {
    // The keyword is remembered before the map is opened, as OnAction does before handing on.
    RememberKeyword(m_dialogKey, KeywordText());
    ShowPlaceOnMap(ArrowsToBlanks(NameOf(m_current)),
                   {static_cast<int32_t>(m_current.pt.x), static_cast<int32_t>(m_current.pt.y)}, Level());
}

void ChapterSchByDongLi::OnAction() {
    RememberKeyword(m_dialogKey, KeywordText());
    // The chosen area and road are members, so the pointers stored in the UI info stay valid for
    // as long as this chapter object lives.
    m_chosenArea = m_current.uAreaCode;
    m_chosenRoad = {static_cast<int32_t>(m_current.pt.x), static_cast<int32_t>(m_current.pt.y)};
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    info->NumberEntryArea = &m_chosenArea;
    // The road pointer is set only for the new-address kind. A dong/li choice hands on null.
    info->NumberEntryRoad = m_request.SearchKindID == kSearchKindNewAddrDongLi ? &m_chosenRoad : nullptr;
    // The event is posted only after both pointers are in place.
    ChapterManager::PostChapterEvent(kEventNumberEntry);
}

// ---- registration ------------------------------------------------------------------------

void RegisterSearchScreens(ChapterFactory& factory) {
    // Each factory passes the chapter id to the constructor. This is how one class shared by
    // several ids, such as the dong/li screen below, tells its chapters apart.
    factory.Register(kChapterSchByName, [](int32_t id) { return std::make_unique<ChapterSchByName>(id); });
    factory.Register(kChapterSchByCorp, [](int32_t id) { return std::make_unique<ChapterSchByCorp>(id); });
    factory.Register(kChapterSchByDongLi, [](int32_t id) { return std::make_unique<ChapterSchByDongLi>(id); });
    factory.Register(kChapterSchByRoadName, [](int32_t id) { return std::make_unique<ChapterSchByDongLi>(id); });
    factory.Register(kChapterSchByCateAround, [](int32_t id) { return std::make_unique<ChapterSchByCate>(id); });
    factory.Register(kChapterSchByCateArea, [](int32_t id) { return std::make_unique<ChapterSchByCate>(id); });
    // The loop registers the same kind of factory once for each id in the list.
    for (int32_t id : {kChapterSchByLotNumber, kChapterSchByBuildingNumber})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterSchByStrNum>(chapterId); });
    factory.Register(kChapterSelIC, [](int32_t chapterId) { return std::make_unique<ChapterSelIC>(chapterId); });
    factory.Register(kChapterSchByThemeResult,
                     [](int32_t chapterId) { return std::make_unique<ChapterSchByThemeResult>(chapterId); });
    factory.Register(kChapterSchByThemeAround,
                     [](int32_t chapterId) { return std::make_unique<ChapterSchByThemeAround>(chapterId); });
    factory.Register(kChapterSchByThemeCourseList,
                     [](int32_t chapterId) { return std::make_unique<ChapterSchByThemeCourseList>(chapterId); });
    for (int32_t id : {kChapterSelRegCourse, kChapterSelRegCourseMenu})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterSelRegCourse>(chapterId); });
    factory.Register(kChapterSelTheme, [](int32_t chapterId) { return std::make_unique<ChapterSelTheme>(chapterId); });
    factory.Register(kChapterSchByCourseTheme,
                     [](int32_t chapterId) { return std::make_unique<ChapterSchByCourseTheme>(chapterId); });
    // The interchange search screen is registered under its own chapter id, apart from the
    // interchange picker above.
    factory.Register(kChapterSchByIC, [](int32_t id) { return std::make_unique<ChapterSchByIC>(id); });
    for (int32_t id : {kChapterRegDestFolderPicker, kChapterMyThemeFolderPicker})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterFolderPicker>(chapterId); });
    for (int32_t id : {kChapterPlaceIconPicker, kChapterPlaceSoundPicker, kChapterThemeIconPicker,
                       kChapterThemeSoundPicker, kChapterSettingValuePicker})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterValuePicker>(chapterId); });
    for (int32_t id : {kChapterRegionPicker, kChapterRegionPickerLot, kChapterRegionPickerRoad})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterRegionPicker>(chapterId); });
    for (int32_t id : {kChapterCategoryPicker, kChapterCategoryPickerMenu, kChapterCategoryPickerAround,
                       kChapterCategoryPickerCate})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterCategoryPicker>(chapterId); });
    factory.Register(kChapterOilBrandPicker,
                     [](int32_t chapterId) { return std::make_unique<ChapterOilBrandPicker>(chapterId); });
    factory.Register(kChapterTelAreaPicker,
                     [](int32_t chapterId) { return std::make_unique<ChapterTelAreaPicker>(chapterId); });
    for (int32_t id : {kChapterAddrSearchMenu, kChapterAroundSearchMenu, kChapterPhoneCorpMenu})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterSearchMenu>(chapterId); });
    factory.Register(kChapterSchByPhone, [](int32_t chapterId) { return std::make_unique<ChapterSchByPhone>(chapterId); });
    factory.Register(kChapterSchByOilPrice, [](int32_t id) { return std::make_unique<ChapterSchByOilPrice>(id); });
    factory.Register(kChapterSchByLonLat, [](int32_t id) { return std::make_unique<ChapterSchByLonLat>(id); });
    factory.Register(kChapterSchByBookCode, [](int32_t id) { return std::make_unique<ChapterSchByBookCode>(id); });
    factory.Register(kChapterSchByRepLoc,
                     [](int32_t chapterId) { return std::make_unique<ChapterSchByRepLoc>(chapterId); });
}
