// The traffic screens in the whole program, headless, on the demo data root
// with the traffic module on: the stored transfers the module replays at
// start carry the same congestion as the simulated receiver's demo script,
// so every screen shows the demo sections' colours as soon as the start-up
// is done. Scripts walk a driver's steps; the pictures are goldens (looked
// at), a few overlay pixels are checked by colour, and the watched-section
// file is checked byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

// Level colours of the demo pictures (RGB565 on screen).
constexpr const char* kGreen = "20B040";
constexpr const char* kOrange = "F07020";
constexpr const char* kRed = "E02020";

class TrafficScreensRun : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    // Switches system settings in the root's "App\System.ini".
    void SetSystem(const std::string& key, int value) {
        const std::string path = platform::ResolveUnder(root, "App\\System.ini");
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
        std::string text(bytes.begin(), bytes.end());
        const std::string line = key + "|1=";
        const size_t at = text.find("\n" + line);
        if (at == std::string::npos) {
            text += line + std::to_string(value) + "\n";
        } else {
            const size_t end = text.find('\n', at + 1);
            text.replace(at + 1, end - at - 1, line + std::to_string(value));
        }
        ASSERT_TRUE(platform::AtomicReplaceFile(path, text));
    }
    // withoutOverride: the program runs without the right to write where the
    // folder's permissions forbid it, also when the tests run as root.
    int Run(const std::string& script, bool withoutOverride = false) {
        dir.Write("script.txt", script);
        std::vector<std::string> args = {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                         "--script", dir.File("script.txt"), "--trace", "2"};
        std::string program = BuiltProgram("program/navi");
        if (withoutOverride && ::geteuid() == 0) {
            args.insert(args.begin(), {"--bounding-set=-dac_override,-dac_read_search", "--", program});
            program = kSetpriv;
        }
        ChildProcess navi(program, args);
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    void ExpectGolden(const std::string& name) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(dir.File(name + ".ppm"), bytes));
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult golden =
            testsupport::CompareWithGolden(image, "tests/screens/traffic/golden/" + name + ".ppm", name);
        EXPECT_TRUE(golden.ok) << golden.message;
    }
    std::string Shot(const std::string& name) { return "screenshot " + dir.File(name + ".ppm") + "\n"; }
    std::string Watched(const char* file) {
        std::vector<uint8_t> bytes;
        platform::ReadWholeFile(platform::ResolveUnder(root, std::string("User\\Navi\\") + file), bytes);
        return std::string(bytes.begin(), bytes.end());
    }

    std::string UserFolder() const { return platform::ResolveUnder(root, "User\\Navi"); }

    static constexpr const char* kSetpriv = "/usr/bin/setpriv";
    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

// Board 34 (watched sections) and the boxes: rows of the list, the delete
// and delete-all buttons; a question's "예" and "아니오", a notice's button.
std::string WatchedRow(int r) { return "touch 370 " + std::to_string(110 + 60 * r) + "\n"; }
constexpr const char* kDelete = "touch 140 440\n";
constexpr const char* kDeleteAll = "touch 400 440\n";
constexpr const char* kYes = "touch 310 312\n";
constexpr const char* kNo = "touch 490 312\n";
constexpr const char* kNoticeButton = "touch 400 312\n";
// From the map screen: the main roads' menu (136), 올림픽대로's map, its
// register button and the notice, back to the menu.
constexpr const char* kRegisterOlympic = "event 134\n"
                                         "wait 400\n"
                                         "expect-chapter 136\n"
                                         "touch 210 332\n"   // 올림픽대로
                                         "wait 400\n"
                                         "expect-chapter 132\n"
                                         "touch 400 440\n"   // 관심구간등록
                                         "wait 300\n"
                                         "touch 400 312\n"
                                         "wait 300\n"
                                         "event 90\n"
                                         "wait 400\n";
// 경부고속도로 (not registrable on its map) from its speed table (133): the
// script stops at the register button's notice.
constexpr const char* kGyeongbuSpeedTableRegister = "event 134\n"
                                                    "wait 400\n"
                                                    "expect-chapter 136\n"
                                                    "touch 210 232\n"
                                                    "wait 400\n"
                                                    "expect-chapter 132\n"
                                                    "touch 400 440\n"
                                                    "wait 400\n"
                                                    "expect-chapter 133\n"
                                                    "touch 140 440\n"   // 관심구간등록
                                                    "wait 300\n";

// From the map screen (16): event 126 the united map, a region tab, the
// menu of main roads (134), a section map, registering it twice, another
// section's speed table paged down, the watched sections (133), the
// capital's menu (128) and its section list.
TEST_F(TrafficScreensRun, FirstBroadcasterFromUnitedMapToWatchedSections) {
    SetSystem("TPEG", 1);
    const std::string script =
        "wait 6000\n"
        "expect-chapter 16\n"
        "event 126\n"
        "wait 400\n"
        "expect-chapter 128\n"
        // 경부고속도로 한남IC-양재IC both ways, 천안논산선 천안-공주.
        "expect-pixel 280 112 " + std::string(kGreen) + " 10\n"
        "expect-pixel 280 122 " + std::string(kRed) + " 10\n"
        "expect-pixel 360 188 " + std::string(kOrange) + " 10\n" +
        Shot("united_region1") +
        "touch 150 432\n"
        "wait 400\n"
        "expect-chapter 128\n" +
        Shot("united_region2") +
        "event 148\n"
        "wait 400\n"
        "event 134\n"
        "wait 400\n"
        "expect-chapter 136\n" +
        Shot("menu_main_roads") +
        "touch 210 332\n"       // 올림픽대로
        "wait 400\n"
        "expect-chapter 132\n"
        // 성산대교-한남대교 is jammed both ways.
        "expect-pixel 480 208 " + std::string(kRed) + " 10\n"
        "expect-pixel 480 218 " + std::string(kRed) + " 10\n" +
        Shot("section_map") +
        "touch 400 440\n"       // register
        "wait 300\n"
        "touch 400 312\n"       // the notice's button
        "wait 300\n"
        "event 90\n"
        "wait 400\n"
        "expect-chapter 136\n"
        "touch 210 232\n"       // 경부고속도로: not registrable, 8 opens the speed table
        "wait 400\n"
        "expect-chapter 132\n"
        "touch 400 440\n"
        "wait 400\n"
        "expect-chapter 133\n" +
        Shot("speed_table") +
        "touch 692 332\n"       // one stretch down: the fifth shows
        "wait 300\n" +
        Shot("speed_table_down") +
        "touch 692 332\n"       // no further
        "wait 300\n" +
        Shot("speed_table_down2") +
        "event 148\n"
        "wait 400\n"
        "event 133\n"
        "wait 400\n"
        "expect-chapter 135\n" +
        Shot("watched") +
        "event 148\n"
        "wait 400\n"
        "event 128\n"
        "wait 400\n"
        "expect-chapter 131\n"
        "touch 590 132\n"       // 서울 도시고속도로
        "wait 400\n"
        "expect-chapter 130\n" +
        Shot("section_list") +
        "touch 300 110\n"       // its first section opens its map
        "wait 400\n"
        "expect-chapter 132\n"
        "quit\n";
    ASSERT_EQ(Run(script), 0) << output;
    for (const char* name : {"united_region1", "united_region2", "menu_main_roads", "section_map", "speed_table",
                             "speed_table_down", "watched", "section_list"})
        ExpectGolden(name);
    // Paging stops when the last stretch shows.
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(platform::ReadWholeFile(dir.File("speed_table_down.ppm"), a));
    ASSERT_TRUE(platform::ReadWholeFile(dir.File("speed_table_down2.ppm"), b));
    EXPECT_TRUE(a == b);

    // The watched file holds the one section: magic, count 1, 올림픽대로.
    const std::string watched = Watched("RegCttsumYTN.LNK");
    ASSERT_EQ(watched.size(), 8u + 104);
    EXPECT_EQ(watched.substr(0, 8), std::string("10.1\x01\0\0\0", 8));
    EXPECT_EQ(watched.substr(8, 4), std::string("\x2C\xC6\xBC\xB9", 4));   // 올림 (UTF-16LE)

    // Registering again says so and leaves the file byte for byte.
    const std::string again = "wait 6000\n"
                              "event 134\n"
                              "wait 400\n"
                              "touch 210 332\n"
                              "wait 400\n"
                              "expect-chapter 132\n"
                              "touch 400 440\n"
                              "wait 300\n"
                              "quit\n";
    ASSERT_EQ(Run(again), 0) << output;
    EXPECT_EQ(Watched("RegCttsumYTN.LNK"), watched);
}

// The watched sections (135) from the map screen: two registered, the
// second deleted after a "아니오" and a question left to time out (the file
// byte for byte both times), then deleted on "예", then all deleted.
TEST_F(TrafficScreensRun, WatchedSectionsAreDeletedThroughTheQuestion) {
    SetSystem("TPEG", 1);
    const std::string openWatched = "event 133\n"
                                    "wait 400\n"
                                    "expect-chapter 135\n";
    ASSERT_EQ(Run(std::string("wait 6000\n") + kRegisterOlympic + kGyeongbuSpeedTableRegister + kNoticeButton +
                  "wait 300\nquit\n"),
              0)
        << output;
    const std::string two = Watched("RegCttsumYTN.LNK");
    ASSERT_EQ(two.size(), 8u + 2 * 104);
    EXPECT_EQ(two.substr(0, 8), std::string("10.1\x02\0\0\0", 8));
    EXPECT_EQ(two.substr(8 + 104, 4), std::string("\xBD\xAC\x80\xBD", 4));   // 경부 (UTF-16LE)

    // "아니오", then the question's time-out (5 s): nothing is deleted.
    ASSERT_EQ(Run("wait 6000\n" + openWatched + Shot("watched_two") + WatchedRow(1) + "wait 300\n" + kDelete +
                  "wait 300\n" + Shot("watched_delete_question") + kNo + "wait 300\n" + Shot("watched_kept") +
                  kDelete + "wait 6000\n" + Shot("watched_kept_after_time_out") + "quit\n"),
              0)
        << output;
    EXPECT_EQ(Watched("RegCttsumYTN.LNK"), two);

    // "예": 경부고속도로 goes, 올림픽대로 stays as it was; then delete all.
    ASSERT_EQ(Run("wait 6000\n" + openWatched + WatchedRow(1) + "wait 300\n" + kDelete + "wait 300\n" + kYes +
                  "wait 300\n" + Shot("watched_deleted_notice") + kNoticeButton + "wait 300\n" +
                  Shot("watched_one") + "quit\n"),
              0)
        << output;
    const std::string one = Watched("RegCttsumYTN.LNK");
    EXPECT_EQ(one, std::string("10.1\x01\0\0\0", 8) + two.substr(8, 104));
    ASSERT_EQ(Run("wait 6000\n" + openWatched + kDeleteAll + "wait 300\n" + Shot("watched_delete_all_question") +
                  kYes + "wait 300\n" + kNoticeButton + "wait 300\n" + Shot("watched_none") + "quit\n"),
              0)
        << output;
    EXPECT_EQ(Watched("RegCttsumYTN.LNK"), std::string("10.1\0\0\0\0", 8));
    for (const char* name : {"watched_two", "watched_delete_question", "watched_kept", "watched_kept_after_time_out",
                             "watched_deleted_notice", "watched_one", "watched_delete_all_question", "watched_none"})
        ExpectGolden(name);
}

// A user folder the program may not write to: registering (from a speed
// table) shows the failure
// message, deleting shows nothing and keeps the list, and the file stays as
// it was.
TEST_F(TrafficScreensRun, AReadOnlyUserFolderKeepsTheWatchedFile) {
    if (::geteuid() == 0 && ::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "root without setpriv writes anywhere";
    SetSystem("TPEG", 1);
    ASSERT_EQ(Run(std::string("wait 6000\n") + kRegisterOlympic + "quit\n"), 0) << output;
    const std::string before = Watched("RegCttsumYTN.LNK");
    ASSERT_EQ(before.size(), 8u + 104);
    ASSERT_EQ(::chmod(UserFolder().c_str(), 0555), 0);
    const int code = Run(std::string("wait 6000\n") + kGyeongbuSpeedTableRegister +
                         Shot("register_failed") + kNoticeButton + "wait 300\n"
                         "event 148\n"
                         "wait 400\n"
                         "event 133\n"
                         "wait 400\n"
                         "expect-chapter 135\n" +
                         WatchedRow(0) + "wait 300\n" + kDelete + "wait 300\n" + kYes + "wait 300\n" +
                         Shot("delete_failed") + "quit\n",
                         true);
    ::chmod(UserFolder().c_str(), 0755);
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(Watched("RegCttsumYTN.LNK"), before);
    ExpectGolden("register_failed");
    ExpectGolden("delete_failed");
}

// The second broadcaster's watched sections (145): the speed table
// registers its section, the list deletes it on "예".
TEST_F(TrafficScreensRun, SecondBroadcasterWatchedSectionRegisteredAndDeleted) {
    SetSystem("TPEG", 1);
    SetSystem("TPEGMBC", 1);
    const std::string script = "wait 6000\n"
                               "event 127\n"
                               "wait 400\n"
                               "expect-chapter 139\n"
                               "touch 590 132\n"   // 경부고속도로
                               "wait 400\n"
                               "expect-chapter 142\n"
                               "touch 400 440\n"
                               "wait 400\n"
                               "expect-chapter 143\n"
                               "touch 140 440\n"   // 관심구간등록
                               "wait 300\n" +
                               Shot("speed_table_b_registered") + kNoticeButton + "wait 300\n"
                               "event 148\n"
                               "wait 400\n"
                               "event 133\n"
                               "wait 400\n"
                               "expect-chapter 145\n" +
                               Shot("watched_b") + WatchedRow(0) + "wait 300\n" + kDelete + "wait 300\n" +
                               Shot("watched_b_delete_question") + kYes + "wait 300\n" + kNoticeButton +
                               "wait 300\n" + Shot("watched_b_none") + "quit\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_EQ(Watched("RegCttsumMBC.LNK"), std::string("10.1\0\0\0\0", 8));
    for (const char* name : {"speed_table_b_registered", "watched_b", "watched_b_delete_question", "watched_b_none"})
        ExpectGolden(name);
}

// The second broadcaster: the road map with its tabs, a section map from
// its menu (a menu that hands on no link file), the speed table behind it.
TEST_F(TrafficScreensRun, SecondBroadcasterRoadMapSectionMapAndSpeedTable) {
    SetSystem("TPEG", 1);
    SetSystem("TPEGMBC", 1);
    const std::string script = "wait 6000\n"
                               "event 126\n"
                               "wait 400\n"
                               "expect-chapter 138\n" +
                               Shot("road_map_tab1") +
                               "touch 240 436\n"
                               "wait 400\n" +
                               Shot("road_map_tab2") +
                               "event 148\n"
                               "wait 400\n"
                               "event 127\n"
                               "wait 400\n"
                               "expect-chapter 139\n" +
                               Shot("menu_b_roads") +
                               "touch 590 132\n"   // 경부고속도로
                               "wait 400\n"
                               "expect-chapter 142\n" +
                               Shot("section_map_b") +
                               "touch 400 440\n"
                               "wait 400\n"
                               "expect-chapter 143\n" +
                               Shot("speed_table_b") +
                               "event 148\n"
                               "wait 400\n"
                               "event 128\n"
                               "wait 400\n"
                               "expect-chapter 141\n"
                               "touch 210 132\n"   // 서울 도심
                               "wait 400\n"
                               "expect-chapter 140\n" +
                               Shot("section_list_b") +
                               "quit\n";
    ASSERT_EQ(Run(script), 0) << output;
    for (const char* name : {"road_map_tab1", "road_map_tab2", "section_map_b", "speed_table_b", "section_list_b"})
        ExpectGolden(name);
}

// Without the traffic module the congestion screens have no summary and
// close at once; the menus and lists still open.
TEST_F(TrafficScreensRun, WithoutTrafficTheCongestionScreensClose) {
    SetSystem("TPEG", 0);
    const std::string script = "wait 6000\n"
                               "event 126\n"
                               "wait 400\n"
                               "expect-chapter 16\n"
                               "event 134\n"
                               "wait 400\n"
                               "expect-chapter 136\n"
                               "touch 210 332\n"
                               "wait 400\n"
                               "expect-chapter 136\n"
                               "quit\n";
    ASSERT_EQ(Run(script), 0) << output;
}

}  // namespace
