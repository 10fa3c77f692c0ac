// The program's own periodic links read the guidance state the drive
// service acts on.
#include "shell/periodic_links.h"

#include <gtest/gtest.h>

#include "settings/module_svc.h"

namespace {

// The lamps learn the kind of the camera being warned of, and that none is
// once the warning is over.
TEST(ProgramPeriodicLinks, TheWarnedCameraKindGoesToTheLamps) {
    CMgrConfigModuleSVC& svc = *CMgrConfigModuleSVC::Instance();
    PeriodicLinks& links = ProgramPeriodicLinks();
    EXPECT_EQ(links.Guidance().cameraType, -1);
    tagSVCCAMERASTATE camera;
    camera.shown = 1;
    camera.announce = 1;
    camera.camera.kind = 2;
    svc.StoreCameraState(camera);
    EXPECT_EQ(links.Guidance().cameraType, 2);
    // Shown but no longer warned of: nothing for the lamps.
    camera.announce = 0;
    svc.StoreCameraState(camera);
    EXPECT_EQ(links.Guidance().cameraType, -1);
}

}  // namespace
