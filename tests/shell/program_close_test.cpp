// The whole program closed while its start-up thread still brings the
// engine modules up, run in this process so the thread checker sees every
// thread of it: the exit request reaches the main thread through its queue
// as another thread's messages do, the start-up thread stops at its next
// look at the stop flag and is joined, every module it started is stopped,
// and the program ends normally with no thread of its own left behind.
#include <dirent.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "guidance/sound_manager.h"
#include "mapdb/mgr_map.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "positioning/gps_module.h"
#include "render/module_draw.h"
#include "route/module_rp.h"
#include "search/module_sch.h"
#include "shell/main_queue.h"
#include "shell/navi_app.h"
#include "shell/window_messages.h"
#include "support/temp_dir.h"
#include "tools/writers/app_files_writer.h"
#include "tools/writers/demo_labels.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/demo_style.h"
#include "tools/writers/layer_writer.h"
#include "tools/writers/route_data_writer.h"
#include "tools/writers/search_db_writer.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/theme_ic_writer.h"

namespace {

// The threads of this process.
int ThreadCount() {
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir)) n += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return n;
}

// What the engine modules read of the demo root: settings, map, search,
// route and drawing data (no screens, voices or fonts: the program starts
// without them).
bool WriteEngineRoot(const std::string& root, std::string* error) {
    for (const char* folder : {"App", "UI", "MAP", "User/Navi/Config", "Navi/Config", "Font"}) {
        if (!platform::MakeDirectories(root + "/" + folder)) return false;
    }
    return settingswriter::WriteDemoSettings(root, error) && writers::WriteDemoMap(root, error) &&
           writers::WriteDemoSearch(root, error) && writers::WriteDemoThemesAndCodes(root, error) &&
           writers::WriteDemoRouteData(root, error) && demostyle::WriteDemoStyle(root, error) &&
           writers::WriteMapFont(root, error) && writers::WriteDemoLayers(root, error) &&
           appwriter::WriteDemoAppFiles(root, error);
}

TEST(ProgramCloseTest, CloseWhileTheModulesStartEndsWithEveryThreadJoined) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    std::string error;
    ASSERT_TRUE(WriteEngineRoot(root, &error)) << error;
    // The recorded drive is not written: the receiver stays silent.
    ASSERT_TRUE(appwriter::WriteAppSettings(root, {}));

    NaviOptions options;
    options.dataRoot = root;
    options.ipcFolder = dir.File("ipc");
    options.headless = true;
    options.traceLevel = 2;
    // A first thread makes the runtime's own helpers (the thread checker's
    // background thread) before the count.
    std::thread([] {}).join();
    const int before = ThreadCount();

    // The window's close comes once the map data is open, while the
    // start-up thread waits for the next module (or, on a fast machine,
    // a little after it finished: the end must be the same).
    std::atomic<bool> ended{false};
    std::thread closer([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!ended.load() && std::chrono::steady_clock::now() < until) {
            CMgrMap* map = CMgrMap::Instance();
            if (map && map->IsOpen()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        MainQueue::Instance().Post({kWmChapterEvent, kChapterEventExit, 0});
    });
    const int code = RunNavi(options);
    ended = true;
    closer.join();

    EXPECT_EQ(code, 0);
    EXPECT_FALSE(CMgrMap::Instance()->IsOpen());
    EXPECT_EQ(ModuleRP::Instance()->IsStarted(), 0);
    EXPECT_EQ(CModuleGPS::Instance()->IsStarted(), 0);
    EXPECT_FALSE(CModuleDraw::Instance()->IsInitialized());
    EXPECT_EQ(MgrSoundManager::Instance().Unit(0), nullptr) << "the sound unit is closed";
    EXPECT_EQ(ThreadCount(), before) << "a thread of the program outlived it";
}

}  // namespace
