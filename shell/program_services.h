#pragma once
// The start-up's services on the program's own objects: the saved route's
// files and settings objects, the two image packs, the fonts.
#include <string>

#include "shell/saved_route.h"

// The saved-route services on the guidance and course settings, the route
// folder's "Guide.dat" and the NAND folder's "LastGPS.dat". Guidance
// restores through a stand-in until its module exists: it accepts.
SavedRouteServices ProgramSavedRouteServices();

// After a resumed saved route: the route request it was planned with and
// the route option it was chosen by (both kept in the course) go back to
// the route planner's settings and the program's option, so that a
// re-route off it asks for the same route. Without an option the planner
// refuses every re-route.
void ReturnResumedRouteRequest();

// Opens "%s\MAP\Theme\ThemeRsc.dat" (with its ".idx") into package slot 0
// and "%s\UI\CrossPatt.dat" into slot 1; false when one does not open.
bool OpenStartupImagePacks(const std::string& rootFolder);
void CloseStartupImagePacks();

// "FONT1" and "FONT4" (24, 300); released again by ReleaseStartupFonts.
void LoadStartupFonts();
void ReleaseStartupFonts();

// The current GPS position into the UI information, marked valid.
void StoreLastPosition();
