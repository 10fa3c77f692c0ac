// The program on the link, end to end: the headless program on the demo
// data root, with navi_peer listening beside it. The program's script sends
// commands through the link to its own window as another program would; the
// peer sees the status at creation and at shut-down, a bad route-point block is
// dropped with a trace, and the exit request (command 1016) ends the run.
// The remote-control commands each have their effect: the broadcasts other
// programs hear, the statuses that answer, the screens the place commands
// open; the statuses of a run (first screen, day or night, audio ducked
// around a prompt) reach the peer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_fixture.h"
#include "tests/shell/navi_process.h"

namespace {

TEST(ProgramLinkEndToEnd, HeadlessProgramDrivenThroughTheLink) {
    testsupport::TempDir dir;
    ASSERT_TRUE(navitest::CopyDemoRoot(dir.File("root")));

    const std::string folder = dir.File("rt/navi-windows");
    linktest::ToolProcess peer("navi_peer", {"--folder", folder, "--listen-ms", "-1"});
    ASSERT_TRUE(peer.WaitSaw("\"listening\""));

    dir.Write("script.txt",
              "wait 500\n"
              "command 1017 42\n"
              "command 1023 text bad\n"
              "command 1016\n"
              "wait 500\n"
              // Never reached: the exit request ends the run (else this
              // step fails it).
              "expect-chapter 999\n");
    linktest::ToolProcess navi("program/navi", {"--root", dir.File("root"), "--ipc", dir.File("rt"), "--headless",
                                              "--script", dir.File("script.txt"), "--trace", "1", "--module-wait",
                                              "1000"},
                               true);
    EXPECT_EQ(navi.Wait(600), 0) << navi.Report();
    EXPECT_NE(navi.Report().find("[LINK] window "), std::string::npos) << navi.Report();
    EXPECT_NE(navi.Report().find("[LINK] command 1023: block of 8 bytes dropped"), std::string::npos)
        << navi.Report();
    // Status 0 at creation, 1 after shut-down, both broadcast to the peer.
    EXPECT_TRUE(peer.WaitSaw("\"name\":\"BMSG_PELOX\",\"wParam\":0,\"lParam\":0}"));
    EXPECT_TRUE(peer.WaitSaw("\"name\":\"BMSG_PELOX\",\"wParam\":1,\"lParam\":0}")) << peer.Report();
    // The program's window is gone from the folder; the peer's stays.
    EXPECT_EQ(LinkWindow::ListWindows(folder).size(), 1u);
}

// The remote-control commands in the running program, from the drive
// screen (the first chapter switch enables the handler).
TEST(ProgramLinkEndToEnd, RemoteCommandsHaveTheirEffects) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    ASSERT_TRUE(navitest::CopyDemoRoot(root));
    const std::string folder = dir.File("rt/navi-windows");
    linktest::ToolProcess peer("navi_peer", {"--folder", folder, "--listen-ms", "-1"});
    ASSERT_TRUE(peer.WaitSaw("\"listening\""));

    struct Broadcast {
        const char* command;
        const char* name;
        int wParam;
    };
    // The actions and the broadcast each one sends (only map move carries
    // its value); the chapters hear them back, so those that leave the
    // drive screen come last.
    const Broadcast broadcasts[] = {
        {"command 1001", "BMSG_RMC_ZOOMOUT", 0}, {"command 1002", "BMSG_RMC_ZOOMIN", 0},
        {"command 1003", "BMSG_RMC_CURPOS", 0},  {"command 1022 1", "BMSG_RMC_REROUTE", 0},
        {"command 1012", "BMSG_RMC_MAPVIEW", 0}, {"command 1010", "BMSG_RMC_GUIDEEND", 0},
        {"command 1004", "BMSG_RMC_HOME", 0},    {"command 1005", "BMSG_RMC_OFFICE", 0},
        {"command 1009", "BMSG_RMC_REGPOS", 0},  {"command 1013", "BMSG_RMC_INFO", 0},
        {"command 1014 5", "BMSG_RMC_MAPMOVE", 5},
    };
    std::string script = "wait 1000\nexpect-chapter 3\ntouch 400 388\nwait 300\nexpect-chapter 16\n"
                         // Action 0 with value 0 does nothing on the drive screen but answers status 18.
                         "command 1000 0\nwait 200\nexpect-chapter 16\n";
    for (const Broadcast& b : broadcasts) script += std::string(b.command) + "\nwait 200\n";
    // 가람로카페 (127.007 E, 37.5241 N) in degrees and minutes: shown on the
    // map-move screen, then routed to (route progress plans it and hands
    // over to the route information).
    script +=
        "command 1024 position 12700.42 3731.446 가람로카페\nwait 500\nexpect-chapter 19\n"
        "command 1025 position 12700.42 3731.446 가람로카페\nwait 3000\nexpect-chapter 21\n"
        // The first prompts play their length on the program's clock: the
        // others' audio comes back once they have.
        "wait 8000\n"
        "quit\n";
    dir.Write("script.txt", script);
    linktest::ToolProcess navi("program/navi", {"--root", root, "--ipc", dir.File("rt"), "--headless", "--script",
                                              dir.File("script.txt"), "--trace", "2"},
                               true);
    EXPECT_EQ(navi.Wait(600), 0) << navi.Report();
    EXPECT_TRUE(peer.WaitSaw("\"name\":\"BMSG_PELOX\",\"wParam\":18,\"lParam\":0}")) << peer.Report();
    // The statuses of the run: the first screen (17), the first day or
    // night decision (16), and the others' audio ducked around the first
    // prompt (3 as the GPS-acquired sentence starts, 4 once it has played).
    for (const int status : {17, 16, 3, 4}) {
        EXPECT_TRUE(peer.WaitSaw("\"name\":\"BMSG_PELOX\",\"wParam\":" + std::to_string(status) + ","))
            << status << "\n"
            << peer.Report();
    }
    for (const Broadcast& b : broadcasts) {
        EXPECT_TRUE(peer.WaitSaw(std::string("\"name\":\"") + b.name + "\",\"wParam\":" + std::to_string(b.wParam)))
            << b.command << "\n"
            << peer.Report();
    }
}

}  // namespace
