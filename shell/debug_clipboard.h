#pragma once
// The frame's debug aid: with DEBUGVIEW on, Ctrl+C puts the coordinates of
// the map cursor, or of the map's centre, on the clipboard as one line of
// tab-separated numbers (for pasting into a spreadsheet or a bug report).
#include <string>

#include "foundation/coords.h"

// With a cursor: "value<TAB>longitude<TAB>latitude<TAB>x<TAB>y"; without:
// "0<TAB>longitude<TAB>latitude<TAB>x<TAB>y". Longitude and latitude are in
// degrees (map units / 524288), x and y the point's KATEC easting and
// northing in metres.
std::string DebugCoordinatesText(bool hasCursor, double cursorValue, const MapPoint& point);

// The text for the map as it is now: the centre of the main map view, or,
// before the map has a view, the car's position (the map centres on it).
// The drawing settings hold no cursor position yet.
std::string CurrentDebugCoordinatesText();
