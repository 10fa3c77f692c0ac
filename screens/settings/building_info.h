#pragma once
// The facilities of one building (chapter 36, board 81): the shops and
// offices inside it with their floors, narrowed by a typed keyword and a
// category and listed in the search data's order or by kind and floor; the
// chosen facility's details (name, telephone, address, distance, category,
// parking) or its map, and the facility used as a course point in the role
// the screen was opened for.
//
// The building comes from CMgrConfigUIInfo::BuildingKey, which the screen
// that opens this one sets (the name search's details button).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screens/search/search_chapter.h"
#include "screens/search/search_parts.h"
#include "search/search_records.h"
#include "shell/chapter_base.h"
#include "uikit/ctrl_button.h"
#include "uikit/text_input.h"

class NvCtrlComboBox;
class NvCtrlKeyboard;
class NvCtrlList;
class NvCtrlListScroll;

inline constexpr int32_t kChapterShowBuildingInfo = 36;
inline constexpr int32_t kBuildingBoardId = 81;
inline constexpr char16_t kDlgBuildingInfo[] = u"ChapterShowBuildingInfo";
// The keyword holds at most 18 characters (36 bytes).
inline constexpr int kBuildingKeywordMax = 18;
// Recent keywords show at most 16 characters.
inline constexpr int kBuildingCandidateMax = 16;

namespace building {
inline constexpr int32_t kTitle = 4;
inline constexpr int32_t kKeyword = 5;
inline constexpr int32_t kList = 6;
inline constexpr int32_t kScroll = 7;
inline constexpr int32_t kBackEvent = 8;
inline constexpr int32_t kKeyboard = 9;
inline constexpr int32_t kSortPlain = 12;
inline constexpr int32_t kSortKind = 13;
inline constexpr int32_t kCategory = 15;
inline constexpr int32_t kPanel = 16;
inline constexpr int32_t kDetails = 17;
inline constexpr int32_t kFirstLabel = 18;  // 18..23
inline constexpr int32_t kFirstValue = 24;  // 24..30
inline constexpr int32_t kShowPanel = 31;
inline constexpr int32_t kUsePoint = 32;
// Children of the map panel.
inline constexpr int32_t kPanelDetailsButton = 6;
inline constexpr int32_t kPanelRouteButton = 7;
}  // namespace building

// Texts of a facility (details and rows). "정보없음" stands for an empty
// value.
inline constexpr char16_t kNoInformation[] = u"정보없음";
// "%s", "%s\r[%dF] " or "%s\r[B%d] " of a name and a floor (0 none, below 0
// a basement).
std::u16string FacilityRowText(std::u16string_view name, int8_t floor);
// "(0%d) %03d-%04d"; "정보없음" unless both parts are set.
std::u16string FacilityPhoneText(uint16_t areaCode, uint32_t number);
// "현위치에서 %dm", from 1000 m "현위치에서 %.1fkm".
std::u16string FacilityDistanceText(uint32_t metres);
// The address on two lines: 13 characters or fewer whole on the first; a
// longer one with more than two blanks cut before its third blank when that
// lies within the first 13 characters, else after 13 characters.
void SplitFacilityAddress(std::u16string_view address, std::u16string* line1, std::u16string* line2);
// "%s 시설물 정보" of a building name, "시설물 정보" without one.
std::u16string FacilityTitle(std::u16string_view building);

class ChapterShowBuildingInfo : public BaseChapterBoard {
public:
    explicit ChapterShowBuildingInfo(int32_t chapterId = kChapterShowBuildingInfo);
    ~ChapterShowBuildingInfo() override;

    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // What tests read.
    const SearchRequest& Request() const { return m_request; }
    int32_t ResultCount() const { return m_resultCount; }
    int32_t SelectedIndex() const { return m_selectedIndex; }
    int32_t InputMode() const { return m_inputMode; }
    const SearchResult& Selected() const { return m_selected; }

private:
    NvControl* Control(int32_t id) const;
    NvCtrlList* List() const;
    NvCtrlListScroll* Scroll() const;
    NvCtrlKeyboard* Keyboard() const;
    NvCtrlComboBox* KeywordBox() const;
    void SetText(int32_t id, std::u16string_view text, bool sub = false);
    void Show(int32_t id, bool show);

    void ShowCategory();
    void SetKeywordBox();
    // The holder's text as the keyword (at most 18 characters, terminated).
    void ApplyKeyword();
    void NewSearch();
    void Refill();
    void ShowDetails();
    void ShowPanel();
    void ShowKeyboardMode(int mode);
    void RememberKeyword();
    // from: which button (for the trace).
    void UseAsCoursePoint(const char* from);

    std::unique_ptr<NvTextInput> m_textInput;
    NvRadioButtonGroup m_sortGroup;
    SearchRequest m_request;
    SearchRequest m_lastRequest;
    SearchResult m_selected;
    std::vector<SearchResult> m_page;
    SearchMapPreview m_preview;
    int32_t m_rowsVisible = 0;
    int32_t m_resultCount = 0;
    int32_t m_rowsFilled = 0;
    int32_t m_topIndex = 0;
    int32_t m_selectedIndex = -1;
    int32_t m_lastScrollTop = 0;
    bool m_newSearch = false;
    int32_t m_role = 0;
    int32_t m_inputMode = 0;  // -1 details shown, 0..3 keyboard modes
    int32_t m_sortButton = building::kSortPlain;
    int32_t m_storedKeyboardMode = 0;
    std::u16string m_title;
    bool m_titleSet = false;
    bool m_searchedOnce = false;
};
