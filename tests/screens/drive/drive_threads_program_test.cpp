// The full-map drive screen with the program's real threads, run in this
// process so that the thread checker sees every one of them: the draw
// module's thread drawing the frames, the guidance module's thread and the
// positioning threads replaying the recorded drive along a resumed guided
// route, the route and search modules beside them, and the main thread
// composing the screen over a few hundred ticks. The run ends normally on
// the drive screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdb/mgr_map.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "screens/drive/chapter_drive.h"
#include "screens/places/places_screens.h"
#include "screens/route/route_progress.h"
#include "screens/search/name_search.h"
#include "screens/settings/settings_screens.h"
#include "screens/traffic/start_notice.h"
#include "settings/course_current.h"
#include "shell/chapter_host.h"
#include "shell/chapter_manager.h"
#include "shell/navi_app.h"
#include "support/temp_dir.h"
#include "tools/writers/app_files_writer.h"
#include "tools/writers/demo_labels.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/demo_style.h"
#include "tools/writers/layer_writer.h"
#include "tools/writers/nmea_drive_writer.h"
#include "tools/writers/route_data_writer.h"
#include "tools/writers/route_fixture.h"
#include "tools/writers/search_db_writer.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/theme_ic_writer.h"
#include "tools/writers/ui_resource_writer.h"

namespace {

// The demo root without fonts and voices (the program runs without them):
// settings, map, search, route, drawing data and the UI.
bool WriteRoot(const std::string& root, std::string* error) {
    for (const char* folder : {"App", "UI", "MAP", "User/Navi/Config", "Navi/Config", "Font"}) {
        if (!platform::MakeDirectories(root + "/" + folder)) return false;
    }
    return settingswriter::WriteDemoSettings(root, error) && writers::WriteDemoMap(root, error) &&
           writers::WriteDemoSearch(root, error) && writers::WriteDemoThemesAndCodes(root, error) &&
           writers::WriteDemoRouteData(root, error) && uiwriter::WriteDemoUi(root, error) &&
           demostyle::WriteDemoStyle(root, error) && writers::WriteMapFont(root, error) &&
           writers::WriteDemoLayers(root, error) && appwriter::WriteDemoAppFiles(root, error);
}

// The receiver's log drives the demo route at 60 km/h, whose saved route and
// course the program resumes at start.
bool GuideDemoRoute(const std::string& root, std::string* error) {
    const std::vector<uint32_t> links = writers::DemoRouteLinks();
    CMgrMap map;
    if (map.Open(root) != 1) return false;
    writers::DriveOptions options = writers::DemoDriveOptions();
    options.speedKmh = 60;
    const std::vector<writers::DriveFix> drive = writers::PlanDrive(map, links, options);
    map.Close();
    if (drive.empty()) return false;
    if (!platform::AtomicReplaceFile(platform::ResolveUnder(root, writers::kDemoDriveFile),
                                     writers::FormatNmeaDrive(drive, options)) ||
        !writers::WriteGuideDat(root, links, error))
        return false;
    CMgrConfigUIInfoCourseCurrent course;
    _tagUISTRUCT_COURSEPOS start, goal;
    start.PosInfo.wcPosition = drive.front().truth;
    goal.PosInfo.wcPosition = drive.back().truth;
    const std::u16string startName = u"출발지", goalName = u"한빛타워";
    std::copy(startName.begin(), startName.end(), start.PosInfo.szName);
    std::copy(goalName.begin(), goalName.end(), goal.PosInfo.szName);
    course.SetStartPoint(start, 1);
    course.SetDestination(goal);
    const std::string file = platform::ResolveUnder(root, "CourseCurrent.idt");
    return course.Save(std::u16string(file.begin(), file.end()).c_str()) == 1;
}

TEST(DriveThreadsProgramTest, TheDriveScreenOverAReplayedGuidedDriveWithEveryThreadRunning) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    std::string error;
    ASSERT_TRUE(WriteRoot(root, &error)) << error;
    ASSERT_TRUE(GuideDemoRoute(root, &error)) << error;

    // The program's screens, as its entry registers them.
    RegisterTrafficScreens(ChapterFactory::Instance());
    RegisterSettingsScreens(ChapterFactory::Instance());
    RegisterDriveScreens(ChapterFactory::Instance());
    RegisterSearchScreens(ChapterFactory::Instance());
    RegisterRouteScreens(ChapterFactory::Instance());
    RegisterPlacesScreens(ChapterFactory::Instance());
    SetChapterMaker(MakeProgramChapters);
    // 60 s of the script's clock on the drive screen: some 400 updates of
    // the screen with a frame, guidance and a fix every second.
    dir.Write("script.txt",
              "wait 1000\n"
              "expect-chapter 3\n"
              "touch 400 388\n"
              "wait 300\n"
              "expect-chapter 16\n"
              "touch 100 200\n"
              "wait 60000\n"
              "expect-chapter 16\n"
              "quit\n");
    NaviOptions options;
    options.dataRoot = root;
    options.ipcFolder = dir.File("ipc");
    options.headless = true;
    options.scriptPath = dir.File("script.txt");
    options.traceLevel = 2;
    options.localTime = "2026-12-12T14:30";
    EXPECT_EQ(RunNavi(options), 0);
}

}  // namespace
