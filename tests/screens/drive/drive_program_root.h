#pragma once
// What the drive screen's whole-program runs in this process share: the
// demo root without fonts and voices (the program runs without them), a
// guided route resumed at start with the receiver's log driving a given
// way, and the program's screens as its entry registers them.
#include <algorithm>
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
#include "tests/screens/drive/drive_course_fixture.h"

namespace drivetest {

// Settings, map, search, route, drawing data and the UI.
inline bool WriteDriveProgramRoot(const std::string& root, std::string* error) {
    for (const char* folder : {"App", "UI", "MAP", "User/Navi/Config", "Navi/Config", "Font"}) {
        if (!platform::MakeDirectories(root + "/" + folder)) return false;
    }
    return settingswriter::WriteDemoSettings(root, error) && writers::WriteDemoMap(root, error) &&
           writers::WriteDemoSearch(root, error) && writers::WriteDemoThemesAndCodes(root, error) &&
           writers::WriteDemoRouteData(root, error) && uiwriter::WriteDemoUi(root, error) &&
           demostyle::WriteDemoStyle(root, error) && writers::WriteMapFont(root, error) &&
           writers::WriteDemoLayers(root, error) && appwriter::WriteDemoAppFiles(root, error);
}

// The saved route of routeLinks and its course (from the drive's first fix
// to its last), which the program resumes at start, while the receiver's
// log drives driveLinks at speedKmh.
inline bool GuideRouteWhileDriving(const std::string& root, const std::vector<uint32_t>& routeLinks,
                                   const std::vector<uint32_t>& driveLinks, int32_t speedKmh, std::string* error) {
    CMgrMap map;
    if (map.Open(root) != 1) return false;
    writers::DriveOptions options = writers::DemoDriveOptions();
    options.speedKmh = speedKmh;
    const std::vector<writers::DriveFix> drive = writers::PlanDrive(map, driveLinks, options);
    map.Close();
    if (drive.empty()) return false;
    if (!platform::AtomicReplaceFile(platform::ResolveUnder(root, writers::kDemoDriveFile),
                                     writers::FormatNmeaDrive(drive, options)) ||
        !writers::WriteGuideDat(root, routeLinks, error))
        return false;
    return SaveCourseOfDrive(root, drive);
}

inline void RegisterProgramScreens() {
    RegisterTrafficScreens(ChapterFactory::Instance());
    RegisterSettingsScreens(ChapterFactory::Instance());
    RegisterDriveScreens(ChapterFactory::Instance());
    RegisterSearchScreens(ChapterFactory::Instance());
    RegisterRouteScreens(ChapterFactory::Instance());
    RegisterPlacesScreens(ChapterFactory::Instance());
    SetChapterMaker(MakeProgramChapters);
}

}  // namespace drivetest
