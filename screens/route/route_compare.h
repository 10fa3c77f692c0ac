#pragma once
// The route comparison panel (popup 67 of the route information screen):
// the planned routes side by side, one column each: distance, time, toll
// for the driver's vehicle class and main roads, the chosen route framed
// and the best value of each row in its own text style. It is the screen
// part "RouteComparePanelSceneHandler" of chapter 21; it draws nothing by
// itself: the route information screen opens, asks and closes it.
//
// Two layouts, by the planned route options: four kinds (bits 1, 2, 4, 8;
// column i for kind 2^i) or, when the three alternatives 0x100, 0x200 and
// 0x400 are planned, three alternatives of one kind (column c for 0x100 << c).
//
// Beyond the design: the chosen column of the alternatives layout is the
// position of the alternative's bit (0x400 is column 2, not 4).
#include <cstdint>
#include <string>

#include "screens/drive/scene_handler.h"
#include "screens/route/route_links.h"

inline constexpr int32_t kComparePopup = 67;
inline constexpr int32_t kCompareFrame = 72;
inline constexpr int32_t kCompareColumnBase = 73;
inline constexpr int32_t kCompareDistanceRow = 93;
inline constexpr int32_t kCompareTimeRow = 97;
inline constexpr int32_t kCompareTollRow = 101;
inline constexpr int32_t kCompareRoadsRow = 105;
inline constexpr int32_t kCompareShownControl = 109;
inline constexpr int kCompareStyleBase = 159;

// "12 km" from 1000 m, "0.9 km" from 100 m, "0.1 km" below, empty for -1.
std::u16string FormatCompareDistance(int32_t metres);

// What the panel shows, worked out from the planned and chosen options and
// the routes of the columns.
struct CompareCells {
    bool alternatives = false;
    int columns = 0;                 // 4 or 3
    int chosenColumn = -1;           // -1: none
    int32_t radioFirst = 77;         // the first radio button of the layout
    int32_t radioChecked = 0;        // 0: none
    int32_t option[4] = {};          // the option of each column
    std::u16string distance[4], time[4], toll[4], roads[4];
    int style[3][4] = {};            // rows distance, time, toll
};
// routes[c] is the route of column c (lengthM -1: none); carType 1..6.
CompareCells BuildCompareCells(uint32_t planned, int32_t chosen, const RouteScreenSummary routes[4], int32_t carType);
// The option of column c of a layout (0 when the column has none).
int32_t CompareColumnOption(uint32_t planned, int column);

class RouteComparePanel : public SceneHandler {
public:
    RouteComparePanel() : SceneHandler("RouteComparePanelSceneHandler") {}

    // Opens popup 67 without time-out and fills it, unless it is open.
    void Open();
    int IsOpen();
    void Close();
    // The panel the program uses (null before RegisterRouteComparePanel).
    static RouteComparePanel* Find();

private:
    void Fill();
};

// Puts the panel in the place of the registered placeholder part.
void RegisterRouteComparePanel();
