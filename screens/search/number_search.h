#pragma once
// The number search inside an area (board 54): lot numbers (chapter 47) and
// road-name building numbers (chapter 48). An earlier screen (the dong/li
// search or the region picker) chose the area; the driver types a number
// ("12-3", "산" by the lot-type button) and the rows come at once from the
// search module's synchronous number search, or switches to a keyword
// search around the area, paged as on every search screen. A row is
// previewed, shown on the map or routed to.
//
// The rows of the number search carry the area's (or road's) name, the
// mountain-lot mark and the two numbers; the list writes them as
// "누리동 산 5 - 0" or "누리동 12 - 3".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screens/search/search_chapter.h"
#include "search/search_manager.h"

inline constexpr int32_t kChapterSchByLotNumber = 47;
inline constexpr int32_t kChapterSchByBuildingNumber = 48;
inline constexpr char16_t kDlgSearchLotNumber[] = u"SEARCH_KIND_ADDR_STR_NUM";
inline constexpr char16_t kDlgSearchBuildingNumber[] = u"SEARCH_KIND_NEW_ADDR_STR_NUM";
inline constexpr int32_t kNumberSearchBoard = 54;
// Kind ids of the number searches and of the keyword search in the area.
inline constexpr uint32_t kNumberKindLot = 6;
inline constexpr uint32_t kNumberKindBuilding = 7;
inline constexpr uint32_t kNumberKindKeyword = 2;
inline constexpr int kNumberRowsMax = 200;
inline constexpr int kNumberMax = 9999;
// The keyword search of chapter 48 looks this far around the handed-over
// position.
inline constexpr uint32_t kBuildingKeywordRadius = 1000;

// Layout ids of board 54.
inline constexpr int32_t kNumTitle = 4;
inline constexpr int32_t kNumLotType = 5;
inline constexpr int32_t kNumKeyword = 6;
inline constexpr int32_t kNumRadioNumber = 7;
inline constexpr int32_t kNumRadioKeyword = 8;
inline constexpr int32_t kNumList = 9;
inline constexpr int32_t kNumScroll = 10;
inline constexpr int32_t kNumKeyboard = 11;
inline constexpr int32_t kNumPanel = 12;

// The main and sub number of a typed text: the main number is the text's
// leading decimal value with its sign; the sub number the magnitude of the
// value from the first "-" on (0 without one). "123-45" gives 123 and 45,
// "12-" 12 and 0, "-7" -7 and 7. Values past the 32-bit range saturate.
struct LotNumber {
    int32_t main = 0;
    int32_t sub = 0;
    bool InRange() const { return main >= 0 && main <= kNumberMax && sub >= 0 && sub <= kNumberMax; }
};
LotNumber ParseLotNumber(std::u16string_view text);

// A number row's text: "%s 산 %d - %d" on a mountain lot, else
// "%s %d - %d" (name, main number, sub number).
std::u16string NumberRowText(const SearchNumberRow& row);
// A number row's distance text: "\r[%.1fkm]" above 999 m, else "\r[%dm]".
std::u16string NumberRowDistanceText(uint32_t metres);
// The preview's distance text: "현위치에서 %dm" below 1000 m, else
// "현위치에서 %.1fkm".
std::u16string DistanceFromHereText(uint32_t metres);

class ChapterSchByStrNum : public SearchChapterBase {
public:
    explicit ChapterSchByStrNum(int32_t chapterId);

    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    void StartSearch() override;
    void PollResults() override;

    // What tests read.
    bool NumberMode() const { return m_request.SearchKindID != kNumberKindKeyword; }
    int32_t SelectedRadio() const { return m_radio; }
    bool Mountain() const { return m_mountain != 0; }
    const std::u16string& AreaName() const { return m_areaName; }
    const std::vector<SearchNumberRow>& NumberRows() const { return m_numberRows; }
    LotNumber LastNumber() const { return m_lastNumber; }

protected:
    std::u16string TitleText() const override { return m_areaName; }
    bool HasOptions() const override { return false; }
    bool HasCategoryButton() const override { return false; }
    bool PrepareRequest() override;
    std::u16string RowMainText(const SearchResult& result) const override;
    std::u16string RowSubTextOf(const SearchResult& result) const override;
    std::u16string DetailText(const SearchResult& result) override;
    void OnShowOnMap() override;
    void OnAction() override;
    void OnAreaButton() override {}

private:
    uint32_t NumberKind() const;
    void RunNumberSearch();
    void FillNumberPage();
    void ClearForModeChange();
    void OnLotType();
    void OnRadio(int32_t id);
    std::u16string ChosenName() const;
    void ShowLotTypeCaption();

    int32_t m_radio = kNumRadioNumber;
    uint8_t m_mountain = 0;
    std::u16string m_areaName;
    MapPoint m_handedPosition;
    std::vector<SearchNumberRow> m_numberRows;
    SearchNumberRow m_chosenRow;
    LotNumber m_lastNumber;
    NvRadioButtonGroup m_radioGroup;
};
