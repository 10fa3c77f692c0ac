// The program's own periodic links read the guidance state the drive
// service acts on.
#include "shell/periodic_links.h"

#include <gtest/gtest.h>

#include "settings/module_gps.h"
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

// The route simulation's step marks its record new for guidance, once.
TEST(ProgramPeriodicLinks, TheReplayStepMarksItsRecordNewForGuidance) {
    CMgrConfigModuleGPS& gps = *CMgrConfigModuleGPS::Instance();
    gps.TakeNewMatchData();
    ProgramPeriodicLinks().SetNewDataFlag();
    EXPECT_EQ(gps.TakeNewMatchData(), 1);
    EXPECT_EQ(gps.TakeNewMatchData(), 0);
}

}  // namespace
