// The GPS receiver screens in the whole program, headless on the demo root
// with pseudo-terminals as the serial ports ("GPSPORTDIR"): COM1 stays
// silent, COM2 is a receiver that sends sentences only while its port is
// set to 4800 baud. The driver searches for the receiver, applies it, leaves
// a second search with back, sends the receiver its initialisation, and
// tests a silent port.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/serial_port.h"
#include "support/cached_folder.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

std::string WithChecksum(const std::string& body) {
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// Two ports in the root's "Ports" folder; the feeder plays the receiver on
// COM2 and keeps what the program writes to it.
class Receivers {
public:
    explicit Receivers(const std::string& root) {
        std::filesystem::create_directories(root + "/Ports");
        for (int i = 0; i < 2; ++i) {
            m_ok = m_ok && m_ptys[i].Open(nullptr);
            // Once the program is gone nobody reads the port: a full pty
            // drops the sentences instead of blocking the feeder for good.
            if (m_ok) fcntl(m_ptys[i].MasterDescriptor(), F_SETFL, O_NONBLOCK);
            if (m_ok)
                std::filesystem::create_symlink(m_ptys[i].SlavePath(), root + "/Ports/COM" + std::to_string(i + 1));
        }
        if (!m_ok) return;
        m_feeder = std::thread([this] { Feed(); });
    }
    ~Receivers() {
        m_stop = true;
        if (m_feeder.joinable()) m_feeder.join();
    }
    bool Ok() const { return m_ok; }
    std::string Written() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }

private:
    void Feed() {
        const std::string fix = WithChecksum("GPRMC,031500.000,A,3730.0000,N,12700.0000,E,0.0,0.0,121226,,,A") +
                                WithChecksum("GPGGA,031500.000,3730.0000,N,12700.0000,E,1,08,1.1,59.9,M,23.7,M,,0000");
        while (!m_stop) {
            termios t{};
            const int master = m_ptys[1].MasterDescriptor();
            // The receiver speaks at 4800 baud only: at any other rate the
            // port hears nothing.
            if (tcgetattr(master, &t) == 0 && cfgetispeed(&t) == B4800) m_ptys[1].Send(fix);
            const std::string in = m_ptys[1].Receive(20);
            if (!in.empty()) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_written += in;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));   // the receiver's pace
        }
    }

    platform::PtyPair m_ptys[2];
    bool m_ok = true;
    std::atomic<bool> m_stop{false};
    std::thread m_feeder;
    std::mutex m_mutex;
    std::string m_written;
};

// The demo root with the ports folder and no recorded drive in place of
// the receiver (or the given log); condition values as given.
bool PrepareRoot(testsupport::TempDir& dir, const std::string& condition, const std::string& extraSystem = "") {
    const std::string root = dir.File("root");
    if (!navitest::CopyDemoRoot(root)) return false;
    std::ifstream in(root + "/App/System.ini");
    std::string line, system;
    while (std::getline(in, line))
        if (line.rfind("GPSREPLAY", 0) != 0) system += line + "\n";
    system += "GPSPORTDIR|2=Ports\n" + extraSystem;
    dir.Write("root/App/System.ini", system);
    dir.Write("root/App/Condition.ini", condition);
    return true;
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void ExpectGolden(const std::string& shot, const std::string& golden, const std::string& output) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(shot, bytes)) << output;
    testsupport::PpmImage image;
    ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
    const testsupport::GoldenResult result =
        testsupport::CompareWithGolden(image, "tests/screens/settings/golden/" + golden + ".ppm", golden);
    EXPECT_TRUE(result.ok) << result.message;
}

// Board 32: automatic (265, 114), manual (425, 114), auto search (670, 114),
// test (670, 244), apply (732, 442), port (290, 200), rate (290, 280).
// Board 31: back (68, 442), cancel (196, 442), apply (324, 442).
TEST(GpsRun, SearchFindsTheReceiverAt4800AppliesItAndInitialisesIt) {
    testsupport::TempDir dir;
    ASSERT_TRUE(PrepareRoot(dir, "GPSPORT|1=0\nGPSBAUD|1=9600\nGPSMODULE|1=1\nSWVOLUME|1=15\nSWMUTE|1=0\n"));
    const std::string root = dir.File("root");
    Receivers receivers(root);
    ASSERT_TRUE(receivers.Ok());
    dir.Write("script.txt",
              "wait 1000\n"
              "touch 400 388\n"
              "wait 300\n"
              "event 14\n"
              "wait 300\n"
              "event 140\n"
              "wait 1200\n"
              "expect-chapter 9\n"
              "event 5\n"
              "wait 300\n"
              "expect-chapter 10\n"
              "screenshot " + dir.File("c10.ppm") + "\n"
              "touch 670 114\n"
              "wait 300\n"
              "expect-chapter 15\n"
              "wait 1500\n"
              "screenshot " + dir.File("c15.ppm") + "\n"
              // Apply: stored, and the receiver runs on them.
              "touch 324 442\n"
              "wait 1500\n"
              "expect-chapter 10\n"
              "wait-gps 127.0 37.5 5\n"
              // A second search left with back: the receiver runs again.
              "touch 670 114\n"
              "wait 1500\n"
              "expect-chapter 15\n"
              "touch 68 442\n"
              "wait 600\n"
              "expect-chapter 10\n"
              // Apply the found values on the setting screen, then the
              // receiver initialisation from the status screen.
              "touch 732 442\n"
              "wait 600\n"
              "expect-chapter 9\n"
              "event 141\n"
              "wait 300\n"
              "expect-chapter 153\n"
              "screenshot " + dir.File("c153.ppm") + "\n"
              "touch 324 442\n"
              "wait 600\n"
              // The report's box: its button.
              "touch 400 312\n"
              "wait 300\n"
              "expect-chapter 9\n"
              // A third search left by the home event (no apply): the
              // receiver runs again on the stored values.
              "event 5\n"
              "wait 300\n"
              "expect-chapter 10\n"
              "touch 670 114\n"
              "wait 1500\n"
              "expect-chapter 15\n"
              "event 148\n"
              "wait 600\n"
              "expect-chapter 16\n"
              "quit\n");
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                                   dir.File("script.txt"), "--trace", "2",
                                                   "--local-time", "2026-12-12T10:29"});
    const int code = navi.Wait(300000);
    const std::string& out = navi.Output();
    ASSERT_EQ(code, 0) << out;
    // After the home event the receiver runs: the last start comes after the
    // last search began.
    const size_t lastSearch = out.rfind("[GPS] search report 3 COM1 19200");
    const size_t lastRun = out.rfind("[GPS] the receiver runs on COM2 at 4800");
    ASSERT_NE(lastSearch, std::string::npos) << out;
    ASSERT_NE(lastRun, std::string::npos) << out;
    EXPECT_GT(lastRun, lastSearch) << out;
    // Each rate below 38400 tried in table order, then the find.
    const size_t r19200 = out.find("[GPS] search report 3 COM1 19200");
    const size_t r14400 = out.find("[GPS] search report 3 COM1 14400");
    const size_t r9600 = out.find("[GPS] search report 3 COM1 9600");
    const size_t r4800 = out.find("[GPS] search report 3 COM1 4800");
    const size_t found = out.find("[GPS] search report 4 COM2 4800");
    ASSERT_NE(found, std::string::npos) << out;
    EXPECT_LT(r19200, r14400);
    EXPECT_LT(r14400, r9600);
    EXPECT_LT(r9600, r4800);
    EXPECT_LT(r4800, found);
    // The apply and the back of the second search both start the receiver on COM2.
    EXPECT_GE(CountOf(out, "[GPS] the receiver runs on COM2 at 4800"), 3) << out;
    EXPECT_NE(out.find("[GPS] message: GPS 초기화를 시작합니다."), std::string::npos) << out;
    const std::string written = receivers.Written();
    // Receiver kind 1: the SiRF initialisation sentence.
    EXPECT_NE(written.find("$PSRF101,0,0,0,000,0,0,12,8*1C\r\n"), std::string::npos) << written;
    const std::string condition = dir.Read("root/App/Condition.ini");
    EXPECT_NE(condition.find("GPSPORT|1=2"), std::string::npos) << condition;
    EXPECT_NE(condition.find("GPSBAUD|1=4800"), std::string::npos) << condition;
    ExpectGolden(dir.File("c10.ppm"), "gps_setting_10", out);
    ExpectGolden(dir.File("c15.ppm"), "gps_search_found_15", out);
    ExpectGolden(dir.File("c153.ppm"), "gps_init_153", out);
}

TEST(GpsRun, ASilentPortFailsTheTestAndTheListsChooseValues) {
    testsupport::TempDir dir;
    ASSERT_TRUE(PrepareRoot(dir, "GPSPORT|1=1\nGPSBAUD|1=9600\nGPSMODULE|1=0\nSWVOLUME|1=15\nSWMUTE|1=0\n"));
    const std::string root = dir.File("root");
    Receivers receivers(root);
    ASSERT_TRUE(receivers.Ok());
    dir.Write("script.txt",
              "wait 1000\n"
              "touch 400 388\n"
              "wait 300\n"
              "event 14\n"
              "wait 300\n"
              "event 140\n"
              "wait 1200\n"
              "event 5\n"
              "wait 300\n"
              "expect-chapter 10\n"
              "touch 425 114\n"
              "wait 300\n"
              "touch 670 244\n"
              "wait 1500\n"
              "touch 400 312\n"   // the report's button
              "wait 300\n"
              "expect-chapter 10\n"
              // The port list, then the rate list: the second rows.
              "touch 290 200\n"
              "wait 300\n"
              "expect-chapter 11\n"
              "screenshot " + dir.File("c11.ppm") + "\n"
              "touch 300 159\n"
              "wait 300\n"
              "expect-chapter 10\n"
              "touch 425 114\n"
              "wait 300\n"
              "touch 290 280\n"
              "wait 300\n"
              "expect-chapter 12\n"
              "screenshot " + dir.File("c12.ppm") + "\n"
              "touch 300 159\n"
              "wait 300\n"
              "expect-chapter 10\n"
              "quit\n");
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                                   dir.File("script.txt"), "--trace", "2",
                                                   "--local-time", "2026-12-12T10:29"});
    const int code = navi.Wait(300000);
    const std::string& out = navi.Output();
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[GPS] search report 6 COM1 9600"), std::string::npos) << out;
    EXPECT_NE(out.find("[GPS] search report 8 "), std::string::npos) << out;
    EXPECT_NE(out.find("[GPS] message: 설정 값이 정확하지 않습니다."), std::string::npos) << out;
    const std::string condition = dir.Read("root/App/Condition.ini");
    EXPECT_NE(condition.find("GPSPORT|1=2"), std::string::npos) << condition;
    EXPECT_NE(condition.find("GPSBAUD|1=128000"), std::string::npos) << condition;
    ExpectGolden(dir.File("c11.ppm"), "gps_port_list_11", out);
    ExpectGolden(dir.File("c12.ppm"), "gps_baud_list_12", out);
}

// The port list stores the row pressed at once; back on the setting screen
// puts the stored port and rate back, also when the receiver does not start
// on them (COM5 has no port: the module stops).
TEST(GpsRun, BackOnTheSettingScreenRestoresTheStoredPortThatDoesNotStart) {
    testsupport::TempDir dir;
    ASSERT_TRUE(PrepareRoot(dir, "GPSPORT|1=5\nGPSBAUD|1=4800\nGPSMODULE|1=1\nSWVOLUME|1=15\nSWMUTE|1=0\n"));
    const std::string root = dir.File("root");
    Receivers receivers(root);
    ASSERT_TRUE(receivers.Ok());
    dir.Write("script.txt",
              "wait 1000\n"
              "touch 400 388\n"
              "wait 300\n"
              "event 14\n"
              "wait 300\n"
              "event 140\n"
              "wait 1200\n"
              "expect-chapter 9\n"
              "event 5\n"
              "wait 300\n"
              "expect-chapter 10\n"
              "touch 425 114\n"   // manual
              "wait 300\n"
              "touch 290 200\n"
              "wait 300\n"
              "expect-chapter 11\n"
              "touch 380 109\n"   // COM:1
              "wait 300\n"
              "expect-chapter 10\n"
              "touch 68 442\n"
              "wait 300\n"
              "touch 400 312\n"   // the receiver did not start: the notice's button
              "wait 300\n"
              "expect-chapter 9\n"
              "quit\n");
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                                   dir.File("script.txt"), "--trace", "2",
                                                   "--local-time", "2026-12-12T10:29"});
    const int code = navi.Wait(300000);
    const std::string& out = navi.Output();
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[GPS] the module stopped: COM5 at 4800 does not open"), std::string::npos) << out;
    const std::string condition = dir.Read("root/App/Condition.ini");
    EXPECT_NE(condition.find("GPSPORT|1=5"), std::string::npos) << condition;
    EXPECT_NE(condition.find("GPSBAUD|1=4800"), std::string::npos) << condition;
}

// The sample log of the demo root replayed in place of the receiver: the
// texts once a second, the sky plot, and the fix shown empty once the
// receiver's clock stood still for more than ten refreshes.
TEST(GpsRun, StatusScreenShowsTheReplayedSampleLog) {
    testsupport::TempDir dir;
    ASSERT_TRUE(PrepareRoot(dir, "GPSPORT|1=0\nGPSBAUD|1=9600\nSWVOLUME|1=15\nSWMUTE|1=0\n",
                            "GPSREPLAY|2=GpsSample.gps\nDEBUG|1=2\n"));
    const std::string root = dir.File("root");
    dir.Write("script.txt",
              "wait 1000\n"
              "touch 400 388\n"
              "wait 300\n"
              "event 14\n"
              "wait 300\n"
              "event 140\n"
              "wait 2600\n"
              "expect-chapter 9\n"
              "screenshot " + dir.File("c9.ppm") + "\n"
              "wait 18000\n"
              "expect-chapter 9\n"
              "quit\n");
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                                   dir.File("script.txt"), "--trace", "2",
                                                   "--local-time", "2026-12-12T10:29"});
    const int code = navi.Wait(300000);
    const std::string& out = navi.Output();
    ASSERT_EQ(code, 0) << out;
    // Second 3 reports HDOP 10.0: shown as 9.9 while the fix still counts as valid.
    const size_t firstValid = out.find("|연결완료|37 : 30 :  0.00|127 :  0 :  0.00|");
    ASSERT_NE(firstValid, std::string::npos) << out;
    EXPECT_NE(out.find("|3|9.9|0 km/h| 59.9 m|"), std::string::npos) << out;
    EXPECT_NE(out.find("|3|1.0|0 km/h| 59.9 m|"), std::string::npos) << out;
    // The plot is 300 pixels at (470, 72): PRN 5 on the horizon due east sits
    // on its right edge, PRN 7 half way up in the south, PRN 9 (below the
    // horizon) nowhere.
    EXPECT_NE(out.find("[GPS] satellite 5 at 770,222 used"), std::string::npos) << out;
    EXPECT_NE(out.find("[GPS] satellite 7 at 620,297 unused"), std::string::npos) << out;
    EXPECT_NE(out.find("[GPS] satellite 12 at "), std::string::npos) << out;
    EXPECT_EQ(out.find("[GPS] satellite 9 "), std::string::npos) << out;
    // The standing clock: after the valid fixes, the empty status.
    EXPECT_NE(out.find("[GPS] status 00:00:00|연결안됨| 0 :  0 :  0.00|  0 :  0 :  0.00|0|수신중|0 km/h|0 m|000 000 0000",
                       firstValid),
              std::string::npos)
        << out;
    ExpectGolden(dir.File("c9.ppm"), "gps_status_9", out);
}

// The demo root as written: its drive log replayed in the receiver's place,
// "DEBUG" 2, port 0. The menu's GPS log screen offers its log button (708,
// 442), which opens the panel over the running replay; the test of port 0
// on the setting screen fails and its box is on the screen (dark, centred).
TEST(GpsRun, TheDemosLogScreenOpensItsPanelAndATestOfPortZeroShowsItsFailure) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    ASSERT_TRUE(navitest::CopyDemoRoot(root));
    dir.Write("script.txt",
              "wait 1000\n"
              "touch 400 388\n"
              "wait 300\n"
              "event 14\n"
              "wait 300\n"
              "event 140\n"
              "wait 1200\n"
              "expect-chapter 9\n"
              "touch 708 442\n"
              "wait 300\n"
              "touch 537 285\n"
              "wait 300\n"
              "event 5\n"
              "wait 300\n"
              "expect-chapter 10\n"
              "touch 425 114\n"
              "wait 300\n"
              "touch 670 244\n"
              "wait 600\n"
              "expect-pixel 200 160 234A6E 24\n"   // the box over the port's caption
              "touch 400 312\n"
              "wait 300\n"
              "expect-chapter 10\n"
              "quit\n");
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                                   dir.File("script.txt"), "--trace", "2",
                                                   "--local-time", "2026-12-12T10:29"});
    const int code = navi.Wait(300000);
    const std::string& out = navi.Output();
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[GPS] log panel: replay 3, writing 0"), std::string::npos) << out;
    EXPECT_NE(out.find("[GPS] search report 8 COM0 0"), std::string::npos) << out;
    EXPECT_NE(out.find("[GPS] message: 설정 값이 정확하지 않습니다."), std::string::npos) << out;
}

// Board 30's log panel (buttons record 262, stop 331, play 400, open 469 at
// y 284) with a receiver on COM2: recording grows a log in the data root and
// shows its time; a tap outside the panel does nothing; the list of logs
// replaces the file dialog (rows of 60 pixels from y 76). The recorded log
// is named by the time of day: its name on the panel's golden differs from
// run to run by a few digits, well inside the golden's tolerance.
TEST(GpsRun, LogPanelRecordsTheReceiverAndOpensALogFromTheList) {
    testsupport::TempDir dir;
    ASSERT_TRUE(PrepareRoot(dir, "GPSPORT|1=2\nGPSBAUD|1=4800\nGPSMODULE|1=1\nSWVOLUME|1=15\nSWMUTE|1=0\n",
                            "DEBUG|1=2\n"));
    const std::string root = dir.File("root");
    Receivers receivers(root);
    ASSERT_TRUE(receivers.Ok());
    dir.Write("script.txt",
              "wait 1000\n"
              "touch 400 388\n"
              "wait 300\n"
              "event 14\n"
              "wait 300\n"
              "event 140\n"
              "wait 1200\n"
              "expect-chapter 9\n"
              "touch 708 442\n"
              "wait 300\n"
              // Outside the panel: not even back.
              "touch 68 442\n"
              "wait 300\n"
              "expect-chapter 9\n"
              "touch 262 284\n"
              "wait 300\n"
              "expect-chapter 6\n"
              "wait 3000\n"
              "event 140\n"
              "wait 1200\n"
              "expect-chapter 9\n"
              "touch 708 442\n"
              "wait 300\n"
              "screenshot " + dir.File("panel.ppm") + "\n"
              "touch 331 284\n"
              "wait 300\n"
              "touch 708 442\n"
              "wait 300\n"
              "touch 469 284\n"
              "wait 300\n"
              "screenshot " + dir.File("list.ppm") + "\n"
              // The third row (by name: the recorded log, DemoDrive, GpsSample).
              "touch 300 226\n"
              "wait 300\n"
              "touch 400 284\n"
              "wait 300\n"
              "expect-chapter 6\n"
              "quit\n");
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                                   dir.File("script.txt"), "--trace", "2",
                                                   "--local-time", "2026-12-12T10:29"});
    const int code = navi.Wait(300000);
    const std::string& out = navi.Output();
    ASSERT_EQ(code, 0) << out;
    // The recorded log: the receiver's sentences in a new file of the root.
    std::string recorded;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".gps" && name != "DemoDrive.gps" && name != "GpsSample.gps")
            recorded = entry.path().string();
    }
    ASSERT_FALSE(recorded.empty()) << out;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(recorded, bytes));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("$GPRMC,031500.000,A,3730.0000,N"), std::string::npos) << text.size();
    EXPECT_NE(out.find("[GPS] replay prepared: " + root + "/GpsSample.gps"), std::string::npos) << out;
    ExpectGolden(dir.File("panel.ppm"), "gps_log_panel_9", out);
    ExpectGolden(dir.File("list.ppm"), "gps_log_list_9", out);
}

}  // namespace
