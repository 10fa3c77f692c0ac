/*
 * Thin calls into the single guidance module, fetched through CModuleSVC::Instance() on each call.
 * When there is no module, each call does nothing, returns false or returns -2. The trip figures
 * are copied field by field into the screen's own structs, so callers use those structs instead of
 * the module's records.
 */
#include "screens/drive/guide_module_access.h"

#include "guidance/module_svc.h"
#include "guidance/trip_info.h"

bool CopyGuidedRoute(tagSVCROUTEDATA* out) {
    CModuleSVC* module = CModuleSVC::Instance();
    // Only a result of exactly 1 from GetActiveRoute counts as a copied route.
    return module && module->GetActiveRoute(out) == 1;
}

bool GetGuidedTripPanel(int32_t plannedS, int32_t carType, GuidedTripPanel* out) {
    CModuleSVC* module = CModuleSVC::Instance();
    if (!module || !out) return false;
    const TripPanelFigures f = module->GetTripPanelFigures(plannedS, carType);
    out->active = f.active;
    out->drivenM = f.drivenM;
    out->delayS = f.delayS;
    out->tollWon = f.tollWon;
    return true;
}

void AskGuideRepeat() {
    if (CModuleSVC* module = CModuleSVC::Instance()) module->RequestGuideRepeat();
}

bool GetGuidedTripFigures(GuidedTripFigures* out) {
    CModuleSVC* module = CModuleSVC::Instance();
    if (!module) return false;
    const TripRecord trip = module->GetTripRecord();
    // Speed and economy are worked out from the whole record by helpers, while acceleration, score
    // and eco state are read straight from its economy table.
    out->referenceSpeedKmh = TripReferenceSpeed(trip);
    out->accelX10 = trip.economy[kEcoAccelX10];
    out->scoreX100 = trip.economy[kEcoScoreX100];
    out->ecoState = trip.economy[kEcoState];
    out->economyKmPerL = TripFuelEconomy(trip);
    out->drivenM = trip.drivenM;
    out->drivingS = trip.drivingS;
    return true;
}

int StartSimulatedGuidance() {
    CModuleSVC* module = CModuleSVC::Instance();
    // A missing module gives -2, the same result as having no route.
    return module ? module->SuspendGuidance() : -2;
}

void EndSimulatedGuidance() {
    if (CModuleSVC* module = CModuleSVC::Instance()) module->ResumeGuidance();
}
