#pragma once
// The few calls the drive-screen parts make into the guidance module,
// kept apart from the screen helpers (both name a trip record of their
// own).
#include <cstdint>

struct tagSVCROUTEDATA;

// A copy of the guided route's tables; false when none is guided.
bool CopyGuidedRoute(tagSVCROUTEDATA* out);
// The trip panel's figures of the running trip (see the trip computer):
// plannedS the planned time of the stretch driven, carType the toll class.
struct GuidedTripPanel {
    int32_t active = 0;
    int32_t drivenM = 0;
    int32_t delayS = 0;
    int32_t tollWon = 0;
};
// False without the module.
bool GetGuidedTripPanel(int32_t plannedS, int32_t carType, GuidedTripPanel* out);
// The next guidance update announces the current guidance again.
void AskGuideRepeat();

// The trip computer's figures the eco panel shows.
struct GuidedTripFigures {
    int32_t referenceSpeedKmh = 0;
    int32_t accelX10 = 0;      // km/h per second x 10
    int32_t scoreX100 = 0;
    int32_t ecoState = 0;      // 0 none, 1 calm, 2 hard
    double economyKmPerL = 0;  // 0: no fuel used yet
    int32_t drivenM = 0;
    int32_t drivingS = 0;
};
// False without the module.
bool GetGuidedTripFigures(GuidedTripFigures* out);
// Simulated guidance: 1 started, -1 already running, -2 no route.
int StartSimulatedGuidance();
void EndSimulatedGuidance();
