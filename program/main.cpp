#include <cstdio>
#include <string>
#include <vector>

#include "platform/process_heap.h"
#include "platform/thread_util.h"
#include "screens/drive/chapter_drive.h"
#include "screens/places/places_screens.h"
#include "screens/route/route_progress.h"
#include "screens/search/name_search.h"
#include "screens/settings/settings_screens.h"
#include "screens/traffic/start_notice.h"
#include "shell/chapter_host.h"
#include "shell/chapter_manager.h"
#include "shell/navi_app.h"

// The main heap's part backed by huge pages: what the start-up takes on the
// main thread (the first screens' pictures, the toolkit, the UI tables) with
// room to spare.
constexpr size_t kStartHeapBytes = 32 << 20;

int main(int argc, char** argv) {
    platform::PrepareMainHeap(kStartHeapBytes);
    platform::SetCurrentThreadName("WINMAIN");
    std::vector<std::string> args(argv + 1, argv + argc);
    NaviOptions options;
    std::string message;
    if (!ParseNaviOptions(args, options, message)) {
        std::fprintf(stderr, "navi: %s\n", message.c_str());
        return kExitUsage;
    }
    // The screens built so far; every other chapter is a placeholder.
    RegisterTrafficScreens(ChapterFactory::Instance());
    RegisterSettingsScreens(ChapterFactory::Instance());
    RegisterDriveScreens(ChapterFactory::Instance());
    RegisterSearchScreens(ChapterFactory::Instance());
    RegisterRouteScreens(ChapterFactory::Instance());
    RegisterPlacesScreens(ChapterFactory::Instance());
    SetChapterMaker(MakeProgramChapters);
    return RunNavi(options);
}
