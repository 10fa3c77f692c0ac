/*
 * Builds the one-line, tab-separated coordinate text for the debug clipboard. A map point is
 * turned into degrees and KATEC metres, and the current-map variant chooses that point first: the
 * main view's centre, or else the GPS match position.
 */
#include "shell/debug_clipboard.h"

#include <cstdio>

#include "foundation/geodesy.h"
#include "render/module_draw.h"
#include "settings/module_gps.h"

std::string DebugCoordinatesText(bool hasCursor, double cursorValue, const MapPoint& point) {
    const double lon = static_cast<double>(point.x) / kMapUnitsPerDegree;
    const double lat = static_cast<double>(point.y) / kMapUnitsPerDegree;
    double x = 0.0, y = 0.0;
    MapPointToKatec(lon, lat, x, y);
    // snprintf truncates to the 160-byte buffer instead of writing past it.
    char text[160];
    if (hasCursor) {
        std::snprintf(text, sizeof text, "%f\t%f\t%f\t%f\t%f", cursorValue, lon, lat, x, y);
    } else {
        std::snprintf(text, sizeof text, "0\t%f\t%f\t%f\t%f", lon, lat, x, y);
    }
    return text;
}

std::string CurrentDebugCoordinatesText() {
    MapPoint centre{};
    CModuleDraw* draw = CModuleDraw::Instance();
    // The fixed screen point (400, 240) is converted to a map point. When drawing is not set up or
    // the conversion fails, the GPS module's match position is used instead.
    const ScreenPoint middle{400, 240};
    if (!draw || !draw->IsInitialized() || !draw->ScreenToMap(0, middle, &centre)) {
        tagMAPMATCHINFO match;
        if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) gps->GetMatchInfo(&match);
        centre = {match.x, match.y};
    }
    return DebugCoordinatesText(false, 0.0, centre);
}
