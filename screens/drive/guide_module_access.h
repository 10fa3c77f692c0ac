#pragma once
// The few calls the drive-screen parts make into the guidance module,
// kept apart from the screen helpers (both name a trip record of their
// own).
#include <cstdint>

struct tagSVCROUTEDATA;

// A copy of the guided route's tables; false when none is guided.
bool CopyGuidedRoute(tagSVCROUTEDATA* out);
// The trip's driven distance (0 without the module).
int32_t GuidedTripDrivenM();
// The next guidance update announces the current guidance again.
void AskGuideRepeat();
