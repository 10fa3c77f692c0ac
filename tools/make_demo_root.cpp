// Writes the demo data root: the folders and files the program reads at
// start-up. Usage: make_demo_root <folder>, or make_demo_root --ui <folder>
// to write only the UI resources of a root written before.
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/paths.h"
#include "tools/writers/app_files_writer.h"
#include "tools/writers/demo_fonts.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/banner_writer.h"
#include "tools/writers/demo_places_writer.h"
#include "tools/writers/demo_style.h"
#include "tools/writers/gps_sample_writer.h"
#include "tools/writers/layer_writer.h"
#include "tools/writers/journey_drive.h"
#include "tools/writers/nmea_drive_writer.h"
#include "tools/writers/route_fixture.h"
#include "tools/writers/search_db_writer.h"
#include "tools/writers/route_data_writer.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/theme_ic_writer.h"
#include "tools/writers/traffic_writer.h"
#include "tools/writers/ui_resource_writer.h"
#include "tools/writers/version_trailer_writer.h"
#include "tools/writers/voice_bank_writer.h"

// Runs each writer once, in a fixed order, and stops at the first failure. It returns 1 for a
// failed write, leaving the files already written in place, and 2 for a wrong argument count. It
// returns 0 only after every writer has reported success.
int main(int argc, char** argv) {
    // This is checked before the argument-count test, so exactly three arguments with "--ui" first
    // take this path. It writes only the UI resources and skips the folder creation below.
    if (argc == 3 && std::string(argv[1]) == "--ui") {
        std::string error;
        if (!uiwriter::WriteDemoUi(argv[2], &error)) {
            std::fprintf(stderr, "make_demo_root: UI resources: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // Any count other than one folder argument, including "--ui" without a folder, ends here with
    // exit code 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_root <folder> | make_demo_root --ui <folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    // Every folder is made before any writer runs. The nested "User/Navi/Config" relies on
    // MakeDirectories creating the missing parents.
    static const char* const kFolders[] = {"App", "UI", "MAP", "User/Navi/Config", "Navi/Config", "Font"};
    for (const char* folder : kFolders) {
        // The path is built with '/', so a root given with a trailing slash yields a doubled
        // separator, which POSIX path handling accepts.
        if (!platform::MakeDirectories(root + "/" + folder)) {
            std::fprintf(stderr, "make_demo_root: cannot create %s/%s\n", root.c_str(), folder);
            return 1;
        }
    }
    // One error string is shared by every writer below. Each call passes it by pointer, and the
    // message printed is whatever the failing writer left there.
    std::string error;
    // With `||` short-circuiting, WriteDemoRepeatDest runs only after WriteDemoSettings succeeds.
    // A failure in either prints the same "settings files" prefix.
    if (!settingswriter::WriteDemoSettings(root, &error) || !settingswriter::WriteDemoRepeatDest(root, &error)) {
        std::fprintf(stderr, "make_demo_root: settings files: %s\n", error.c_str());
        return 1;
    }
    if (!writers::WriteDemoPlaces(root, &error)) {
        std::fprintf(stderr, "make_demo_root: the driver's places: %s\n", error.c_str());
        return 1;
    }
    if (!writers::WriteDemoMap(root, &error)) {
        std::fprintf(stderr, "make_demo_root: map files: %s\n", error.c_str());
        return 1;
    }
    if (!writers::WriteDemoSearch(root, &error)) {
        std::fprintf(stderr, "make_demo_root: search files: %s\n", error.c_str());
        return 1;
    }
    if (!writers::WriteDemoThemesAndCodes(root, &error)) {
        std::fprintf(stderr, "make_demo_root: theme, interchange and book-code files: %s\n", error.c_str());
        return 1;
    }
    if (!writers::WriteDemoRouteData(root, &error)) {
        std::fprintf(stderr, "make_demo_root: route files: %s\n", error.c_str());
        return 1;
    }
    // This is the same UI writer the "--ui" path calls, so a full run and a UI-only run write the
    // same UI resources.
    if (!uiwriter::WriteDemoUi(root, &error)) {
        std::fprintf(stderr, "make_demo_root: UI resources: %s\n", error.c_str());
        return 1;
    }
    if (!demostyle::WriteDemoStyle(root, &error)) {
        std::fprintf(stderr, "make_demo_root: map style: %s\n", error.c_str());
        return 1;
    }
    // Unlike the other writers, this call takes a source folder and a target folder (root +
    // "/Font") instead of the root alone.
    if (!writers::WriteDemoFonts(writers::kNanumFolder, root + "/Font", &error)) {
        std::fprintf(stderr, "make_demo_root: fonts: %s\n", error.c_str());
        return 1;
    }
    if (!writers::WriteDemoLayers(root, &error)) {
        std::fprintf(stderr, "make_demo_root: drawing layers: %s\n", error.c_str());
        return 1;
    }
    // Release stamps of the files the version screen lists (before the saved
    // route, which takes the map's version).
    if (!writers::StampDemoDataVersions(root, &error)) {
        std::fprintf(stderr, "make_demo_root: version stamps: %s\n", error.c_str());
        return 1;
    }
    if (!writers::WriteDemoBanners(root, &error)) {
        std::fprintf(stderr, "make_demo_root: banner pictures: %s\n", error.c_str());
        return 1;
    }
    if (!writers::WriteGpsSampleLog(root, &error)) {
        std::fprintf(stderr, "make_demo_root: receiver log: %s\n", error.c_str());
        return 1;
    }
    // The recorded drive and then the journey's drive are written in this order.
    // WriteJourneyDrives only runs once WriteDemoDrive has succeeded.
    if (!writers::WriteDemoDrive(root, &error)) {
        std::fprintf(stderr, "make_demo_root: recorded drive: %s\n", error.c_str());
        return 1;
    }
    if (!writers::WriteJourneyDrives(root, &error)) {
        std::fprintf(stderr, "make_demo_root: the journey's drive: %s\n", error.c_str());
        return 1;
    }
    // Per the note above the version stamps, this runs after StampDemoDataVersions, which the
    // saved route depends on for the map's version.
    if (!writers::WriteDemoGuideDat(root, &error)) {
        std::fprintf(stderr, "make_demo_root: saved route: %s\n", error.c_str());
        return 1;
    }
    if (!appwriter::WriteDemoAppFiles(root, &error)) {
        std::fprintf(stderr, "make_demo_root: program settings, splash and sounds: %s\n", error.c_str());
        return 1;
    }
    if (!writers::WriteDemoVoiceBanks(root, &error)) {
        std::fprintf(stderr, "make_demo_root: voice banks: %s\n", error.c_str());
        return 1;
    }
    // Fuel prices stamped now, so the fuel search finds them for 15 days.
    const uint32_t priceTime = static_cast<uint32_t>(platform::LocalToEpochSeconds(platform::GetLocalTime()));
    // Traffic is written last, and it is the only writer given a time value besides the root.
    if (!writers::WriteDemoTraffic(root, priceTime, &error)) {
        std::fprintf(stderr, "make_demo_root: traffic files: %s\n", error.c_str());
        return 1;
    }
    // The success line goes to stdout. Failures above go to stderr, so scripts can tell them apart
    // by stream as well as exit code.
    std::printf("demo data root written to %s\n", root.c_str());
    return 0;
}
