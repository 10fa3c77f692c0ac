#pragma once
// The items of a gathered route as the route lists show them, and the two
// screens over them:
//   ChapterRouteItemList (28, board 23): the points, roads and turns of the
//     guided route or of a planned route slot, filtered by kind, with each
//     item's distance from here and a preview of the item or of the route.
//   ChapterRouteDetour (27, board 185): the same items (all, or the road
//     sections only) with marks on the sections; the marked sections' links
//     go to the route planner as links to avoid (request type 6).
// One table (RouteItemTable) is made from guidance's gathered tables for
// both: the route points, the road-name sections and the guidance points,
// in the order they come along the route.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/coords.h"
#include "screens/route/route_edit_parts.h"
#include "shell/chapter_base.h"
#include "uikit/image_resource.h"

struct tagSVCROUTEDATA;

inline constexpr int32_t kRouteItemListChapter = 28;
inline constexpr int32_t kRouteDetourChapter = 27;
inline constexpr int32_t kRouteItemListBoard = 23;
// Board 1 of the demo UI is the toolkit's gallery, which its tests load;
// the detour page has a board of its own.
inline constexpr int32_t kRouteDetourBoard = 185;

enum RouteItemKind : int32_t { kRouteItemPoint = 0, kRouteItemRoad = 1, kRouteItemTurn = 2 };
inline constexpr int32_t kRouteItemFilterAll = 3;

struct RouteItem {
    int32_t kind = kRouteItemPoint;
    int32_t index = 0;        // into the table of its kind
    std::u16string name;
    MapPoint position;        // a road: where it begins
    int32_t imageCode = 0;    // turn type, route-point code or road kind
    int32_t roadNumber = 0;
    int32_t firstLink = 0;    // a road: its links, inclusive
    int32_t lastLink = -1;
    int32_t startM = 0;       // along the route, from its first link's start
    int32_t endM = 0;
};

struct RouteItemTable {
    std::vector<RouteItem> items;
    std::vector<int32_t> linkIds;
    int32_t totalLengthM = 0;
};

// The table of a gathered route: route points, road sections and guidance
// points by their place along the route (a point before a turn before a
// road at the same place).
RouteItemTable BuildRouteItems(const tagSVCROUTEDATA& route);
// The table of the guided route (slot -1) or of a planned route slot 0..3;
// 0 and an empty table when there is none.
int LoadRouteItems(int32_t slot, RouteItemTable* out);
// The link ids of the road items among `chosen` (item indexes), each road
// from its first to its last link, in the order chosen.
std::vector<int32_t> AvoidLinksOf(const RouteItemTable& table, const std::vector<int32_t>& chosen);
// The indexes of the items that pass a filter (3: all, else one kind).
std::vector<int32_t> FilterRouteItems(const RouteItemTable& table, int32_t filter);

// What a route list's preview of an item (null: the whole route) asks the
// draw module for. A point or turn is centred at the list's level; the
// whole route and a road's stretch of it (its links, kViewRouteSections)
// are fitted by the draw module the first time (level 0), whose level the
// list then takes, and are drawn at the list's level after that.
struct RouteItemPreview {
    RoutePanelPreview::View view;
    bool fitted = false;      // a route or section view
    int32_t firstLink = 0;    // the route-preview section words
    int32_t lastLink = -1;
    int32_t sectionM = 0;     // the length the page shows (0: none)
};
RouteItemPreview PlanRouteItemPreview(const RouteItemTable& table, const RouteItem* item, int32_t slot,
                                      int32_t level, bool fittedBefore);

// A row's icon: turns and points by their turn type, roads by their road
// kind (a road without a number keeps it); 0 for none.
int32_t RouteItemIcon(const RouteItem& item);
// The text beside a road's icon: its number, empty for 0 and for the other
// kinds.
std::u16string RouteItemNumberText(const RouteItem& item);
// The icon with a plate beside it that carries the text (one image, keyed
// by the toolkit's colour key); null when the text is empty.
std::unique_ptr<NvImageData> IconWithPlate(const NvImageData& icon, const std::u16string& text);

class ChapterRouteItemList : public BaseChapterBoard {
public:
    // Layout ids of board 23.
    static constexpr int32_t kList = 5;
    static constexpr int32_t kScroll = 6;
    static constexpr int32_t kRoutePoints = 9;
    static constexpr int32_t kFilterButton = 10;
    static constexpr int32_t kBackButton = 11;
    static constexpr int32_t kLengthText = 12;
    static constexpr int32_t kWholeRoute = 13;
    static constexpr int32_t kPanel = 15;
    static constexpr int32_t kFilterPanel = 16;
    static constexpr int32_t kFilterFirst = 17;  // 17..20: points, roads, turns, all
    static constexpr int32_t kEventRoutePoints = 16;

    explicit ChapterRouteItemList(int32_t chapterId);

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    int32_t Filter() const { return m_filter; }
    int32_t Selected() const { return m_selected; }
    int32_t Level() const { return m_level; }
    int32_t RouteSlot() const { return m_slot; }
    const std::vector<int32_t>& Rows() const { return m_rows; }
    const RouteItemTable& Table() const { return m_table; }

private:
    void Build();
    void FillRows();
    void ShowFilterButtons(bool show);
    void RunPreview();

    RouteItemTable m_table;
    std::vector<int32_t> m_rows;  // item indexes
    std::vector<int32_t> m_distanceM;
    int32_t m_visible = 6;
    int32_t m_top = 0;
    int32_t m_selected = -1;  // row
    int32_t m_level = 13;
    int32_t m_firstPreview = 0;
    int32_t m_filter = kRouteItemFilterAll;
    int32_t m_slot = -1;
    int32_t m_sectionM = 0;
    RoutePanelPreview m_preview;
};

class ChapterRouteDetour : public BaseChapterBoard {
public:
    // Layout ids of its board.
    static constexpr int32_t kList = 5;
    static constexpr int32_t kScroll = 6;
    static constexpr int32_t kAll = 10;
    static constexpr int32_t kSections = 11;
    static constexpr int32_t kMarkAll = 12;
    static constexpr int32_t kBackButton = 13;
    static constexpr int32_t kLengthText = 14;
    static constexpr int32_t kWholeRoute = 15;
    static constexpr int32_t kPanel = 17;
    static constexpr int32_t kEventRouteNow = 12;
    // The road rows' marks.
    static constexpr int32_t kImageUnmarked = 675;
    static constexpr int32_t kImageMarked = 676;

    explicit ChapterRouteDetour(int32_t chapterId);

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    int32_t Filter() const { return m_filter; }
    const std::vector<int32_t>& Marked() const { return m_marked; }
    const std::vector<int32_t>& Rows() const { return m_rows; }

private:
    void Build();
    void FillRows();
    void Toggle(int32_t item);
    void Detour();
    void RunPreview();

    RouteItemTable m_table;
    std::vector<int32_t> m_rows;    // item indexes
    std::vector<int32_t> m_marked;  // item indexes, ascending
    int32_t m_visible = 6;
    int32_t m_top = 0;
    int32_t m_focus = -1;  // item index
    int32_t m_level = 13;
    int32_t m_fitted = 0;  // the focused route or section was fitted once
    int32_t m_filter = kRouteItemFilterAll;
    int32_t m_slot = -1;
    RoutePanelPreview m_preview;
};
