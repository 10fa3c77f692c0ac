#pragma once
// What every search screen shares, built once: the keyword texts (cut to
// the request's 36 characters on a character boundary), the row and detail
// texts, the remote-control debounce, the map preview on a map panel, and
// the hand-over of a chosen place (show it on the map, route to it). Main
// thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/coords.h"
#include "render/dib_image.h"
#include "search/search_records.h"
#include "settings/course_current.h"

// The keyword of a request holds at most this many characters.
inline constexpr int kSearchKeywordMax = 36;

// Dialog-state keys of the search screens.
inline constexpr char16_t kDlgSearchName[] = u"SEARCH_KIND_NAME";
inline constexpr char16_t kDlgSearchCorp[] = u"SEARCH_KIND_CORP";
inline constexpr char16_t kDlgSearchDongLi[] = u"SEARCH_KIND_ADDR_DONGLI";
inline constexpr char16_t kDlgSearchRoadName[] = u"SEARCH_KIND_NEWADDR_DONGLI";
inline constexpr char16_t kDlgSearchAroundCate[] = u"SEARCH_KIND_AROUND_CATE";
inline constexpr char16_t kDlgSearchCate[] = u"SEARCH_KIND_CATE";
inline constexpr char16_t kDlgSearchIC[] = u"ChapterSchByIC";

// Chapter events of the search screens.
inline constexpr int32_t kEventShowPoint = 42;
inline constexpr int32_t kEventAreaPicker = 45;
inline constexpr int32_t kEventCategoryPicker = 39;
inline constexpr int32_t kEventDetails = 38;
inline constexpr int32_t kEventNumberEntry = 51;
inline constexpr int32_t kEventInterchangeChosen = 88;

// Preview levels.
inline constexpr int32_t kPreviewLevelMin = 1;
inline constexpr int32_t kPreviewLevelMax = 14;
// The level captions are entries 624 + level of text table 1.
inline constexpr int32_t kPreviewLevelTextBase = 624;
// A row without a map symbol.
inline constexpr int32_t kNoSymbolImage = 893;

class NvImageData;
// The map symbol of a place's category code: the draw module's symbol of
// that kind with its pixels copied, null when it has none. A test may put
// its own source in (an empty one puts the draw module's back).
using SearchSymbolSource = std::function<std::unique_ptr<NvImageData>(uint32_t cateCode)>;
void SetSearchSymbolSource(SearchSymbolSource source);
std::unique_ptr<NvImageData> SearchRowSymbol(uint32_t cateCode);

// The text cut to at most maxChars UTF-16 units without splitting a
// surrogate pair.
std::u16string FitText(std::u16string_view text, int maxChars = kSearchKeywordMax);
// Writes the text, fitted to kSearchKeywordMax, into a request's keyword.
void SetRequestKeyword(SearchRequest& request, std::u16string_view text);
std::u16string_view RequestKeyword(const SearchRequest& request);
// "%s(%s)" of a parent and a sub-place, fitted to kSearchKeywordMax.
std::u16string JoinPlaceNames(std::u16string_view parent, std::u16string_view sub);
// A name that keeps its own bracketed part (its first "(" followed by at
// least two characters) stays as it is; else "%s(%s)" of parent and name.
std::u16string CoursePointNameOfSubPlace(std::u16string_view parent, std::u16string_view name);
// The text after the last ">" when at least one character follows it, else
// the whole text (area and category labels).
std::u16string_view TextAfterLastArrow(std::u16string_view text);
// A dong/li row: "third ( first second )" of "first>second>third".
std::u16string DongLiRowText(std::u16string_view address);
// Every ">" replaced by a blank.
std::u16string ArrowsToBlanks(std::u16string_view text);
// The building and floor of a place: "(A)", "(A 3F)", "(A B2)"; empty
// without a building.
std::u16string BuildingFloorText(std::u16string_view building, int8_t floor);
// The preview's detail text with the building and floor of the place.
std::u16string DetailTextWithFloor(const SearchResult& result, std::u16string_view building, int8_t floor);
// "[%d]".
std::u16string CountText(int32_t count);
// "%s\r[%.1fkm]" style sub text of a row: the address (the name for kind 8)
// and the distance.
std::u16string RowSubText(uint32_t kind, const SearchResult& result);

// Remote-control selection messages closer than 500 ms to the last one
// taken are dropped.
class RemoconDebounce {
public:
    static constexpr uint32_t kGapMs = 500;
    // True when the message at tickMs is taken (and becomes the last one).
    bool Accept(uint32_t tickMs);

private:
    bool m_any = false;
    uint32_t m_lastTickMs = 0;
};

// The map picture of the chosen place on a map panel: state 1 asks the draw
// module for a frame (again on each step while it is busy), 2 waits for
// it, 3 copies it into the panel; 0 idle. A draw module that is not running
// or has ended gives "no map": the panel shows its note and the preview
// ends, it never waits for a frame that cannot come.

class SearchMapPreview {
public:
    enum State : int32_t { kIdle = 0, kRequest = 1, kWait = 2, kCopy = 3 };
    enum Step : int32_t { kBusy = 0, kShown = 1, kNoMap = 2 };

    void Refresh() { m_state = kRequest; }
    void Stop() { m_state = kIdle; }
    int32_t GetState() const { return m_state; }
    // One step on the panel (layout id) for a place at centre (second: its
    // entrance) at the level. kShown once the picture is in the panel,
    // kNoMap when there is none to be had, else kBusy.
    int Run(int32_t panelId, const MapPoint& centre, const MapPoint& second, int32_t level);
    // The same for a course frame (view mode 9: the course the draw
    // settings' preview course holds, else the current one): level 0 lets
    // the draw module fit the whole course and choose the level.
    int RunCourse(int32_t panelId, int32_t level);
    // The level of the last picture shown (0 before the first).
    int32_t DrawnLevel() const { return m_drawnLevel; }

private:
    int RunMode(int32_t panelId, const MapPoint& centre, const MapPoint& second, int32_t level, uint8_t viewMode);

    int32_t m_state = kIdle;
    int32_t m_drawnLevel = 0;
    DibImage565 m_picture;
};

// The course the map panels' course frames show in place of the current
// course (the draw settings' preview course), and its end.
void SetSearchPreviewCourse(const _tagUISTRUCT_COURSEINFO& body);
void ClearSearchPreviewCourse();
// The current position of the program (the matched position).
MapPoint CurrentSearchPosition();
// Hands a place to the map-move screen (event 42): the show-point flag,
// its name, position and level.
void ShowPlaceOnMap(std::u16string_view name, const MapPoint& position, int32_t level);
// Puts the place into the course in the screen's point role (0 route at
// once, 1 add, 2 replace) at its adjacent coordinates when it has any; the
// route-point function's result.
int RouteToPlace(const SearchResult& place, std::u16string_view name, int32_t pointRole);
// Adds the keyword to the dialog's recent keywords and saves the store.
void RememberKeyword(const char16_t* dialog, std::u16string_view keyword);
