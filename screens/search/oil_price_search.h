#pragma once
// The fuel-price search (chapter 38, board 45): the filling stations
// around the current position with their prices, from the traffic module's
// fuel-price data. The fuel kind (gasoline, diesel, LPG) and the brand
// (from the fuel-brand picker, chapter 39) are kept in the UI settings;
// sort order, radius and a name keyword narrow the search; a station is
// previewed on the map, shown on the map or routed to. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "screens/search/search_parts.h"
#include "shell/chapter_base.h"
#include "traffic/traffic_records.h"
#include "uikit/ctrl_button.h"
#include "uikit/text_input.h"

inline constexpr int32_t kChapterSchByOilPrice = 38;
inline constexpr char16_t kDlgSearchOilPrice[] = u"ChapterSchByOilPrice";

// The texts of a station row and its preview.
std::u16string OilRowMainText(const TPEGOilStationRow& row);
std::u16string OilRowSubText(const TPEGOilStationRow& row);
std::u16string OilDetailText(const TPEGOilStationRow& row);
// The title by fuel kind (1, 2, 4).
std::u16string OilTitleText(int32_t fuelKind);
// The brand code a fuel kind starts with: 11 for LPG, else 10.
int32_t OilBrandOfFuel(int32_t fuelKind);

class ChapterSchByOilPrice : public BaseChapterBoard {
public:
    static constexpr int32_t kTitle = 4;
    static constexpr int32_t kKeyword = 5;
    static constexpr int32_t kList = 6;
    static constexpr int32_t kScroll = 7;
    static constexpr int32_t kKeyboard = 8;
    static constexpr int32_t kSortPrice = 15;
    static constexpr int32_t kSortSecond = 16;
    static constexpr int32_t kRadiusFirst = 17;  // 17..21
    static constexpr int32_t kFuelFirst = 22;    // 22 gasoline, 23 diesel, 24 LPG
    static constexpr int32_t kBrand = 25;
    static constexpr int32_t kPanel = 26;
    static constexpr int32_t kRowsPerPage = 6;
    static constexpr int32_t kFetchRows = 15;
    static constexpr int32_t kKeyboardHidden = 255;
    static constexpr int32_t kEventBrandPicker = 39;

    explicit ChapterSchByOilPrice(int32_t chapterId);

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    const TPEGOilStationQuery& Query() const { return m_query; }
    int32_t StationCount() const { return m_stationCount; }
    // A fuel kind button (22..24) chosen.
    void ChooseFuel(int32_t button);

private:
    void Search();
    void FetchPage();
    void FillRows();
    void RefreshTitleAndBrand();
    void ShowKeyword();
    void ShowKeyboard(int32_t layout);
    void ReduceKeyboard();
    void RunPreview();
    bool SelectedStation(TPEGOilStationRow& out) const;

    TPEGOilStationQuery m_query;
    TPEGOilStationQuery m_sentQuery;
    bool m_searched = false;
    std::vector<TPEGOilStationRow> m_page;
    int32_t m_stationCount = 0;
    int32_t m_topIndex = 0;
    int32_t m_selectedIndex = -1;
    int32_t m_level = 13;
    int32_t m_keyboardMode = 0;
    int32_t m_sortButton = kSortPrice;
    int32_t m_radiusButton = kRadiusFirst + 2;
    int32_t m_pointRole = 0;
    std::u16string m_brandLabel;
    NvTextInput m_textInput;
    NvRadioButtonGroup m_sortGroup;
    NvRadioButtonGroup m_radiusGroup;
    NvRadioButtonGroup m_fuelGroup;
    SearchMapPreview m_preview;
};
