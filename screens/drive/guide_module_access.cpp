#include "screens/drive/guide_module_access.h"

#include "guidance/module_svc.h"

bool CopyGuidedRoute(tagSVCROUTEDATA* out) {
    CModuleSVC* module = CModuleSVC::Instance();
    return module && module->GetActiveRoute(out) == 1;
}

int32_t GuidedTripDrivenM() {
    CModuleSVC* module = CModuleSVC::Instance();
    return module ? module->GetTripRecord().drivenM : 0;
}

void AskGuideRepeat() {
    if (CModuleSVC* module = CModuleSVC::Instance()) module->RequestGuideRepeat();
}
