// The program's real window on a private X display (Xvfb, started and
// stopped by the test): an 800 x 480 window whose X screenshot shows what
// the program drew (the splash, then the map screen as the headless run
// draws it), and the refusal on a 640 x 480 display, whose message box an
// end signal takes down. Skipped where Xvfb is not installed, except in CI
// (CI=true), where that is a failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "shell/navi_app.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

// A private X server; the display number is the one it reports.
class PrivateXServer {
public:
    explicit PrivateXServer(const std::string& screen) {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                    "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (::poll(&p, 1, 30000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        ::close(fds[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~PrivateXServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// An X screenshot of the whole display (xwd's format).
struct XShot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;   // 0xRRGGBB
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

bool ReadXwd(const std::vector<uint8_t>& b, XShot& out) {
    auto u32 = [&](size_t at) {
        return at + 4 > b.size() ? 0u
                                 : (uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3]);
    };
    const uint32_t headerSize = u32(0), width = u32(16), height = u32(20), byteOrder = u32(28);
    // A 24-bit depth comes in three or four bytes a pixel, lines padded.
    const uint32_t bitsPerPixel = u32(44), bytesPerLine = u32(48), redMask = u32(56), colours = u32(76);
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    const uint32_t n = bitsPerPixel / 8;
    if (bytesPerLine < width * n || width == 0 || height == 0 || width > 8192 || height > 8192) return false;
    const size_t start = headerSize + static_cast<size_t>(colours) * 12;
    if (start + static_cast<size_t>(bytesPerLine) * height > b.size()) return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgb.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &b[start + static_cast<size_t>(y) * bytesPerLine + x * n];
            uint32_t v = 0;
            for (uint32_t k = 0; k < n; ++k) v |= uint32_t{p[byteOrder == 0 ? k : n - 1 - k]} << (8 * k);
            if (redMask == 0xFF) v = (v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF);
            out.rgb[static_cast<size_t>(y) * width + x] = v & 0xFFFFFF;
        }
    }
    return true;
}

int Field(const std::string& text, const std::string& name) {
    const size_t at = text.find(name);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size());
}

// The windows of the display's top level that are shown (a message box
// is one of them).
int ViewableTopWindows(const std::string& display) {
    ChildProcess tree("/usr/bin/xwininfo", {"-display", display, "-root", "-children"});
    if (tree.Wait() != 0) return -1;
    int viewable = 0;
    std::istringstream lines(tree.Output());
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line.compare(at, 2, "0x") != 0) continue;
        const std::string id = line.substr(at, line.find(' ', at) - at);
        ChildProcess info("/usr/bin/xwininfo", {"-display", display, "-id", id});
        if (info.Wait() == 0 && info.Output().find("Map State: IsViewable") != std::string::npos) ++viewable;
    }
    return viewable;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
    }
    return true;
}

class XWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test command installs the X tools (scripts/install-deps): in
        // CI their absence is a failure, elsewhere the tests are skipped.
        for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xwd", "/usr/bin/xwininfo"}) {
            if (::access(tool, X_OK) == 0) continue;
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true") FAIL() << tool << " is not installed (scripts/install-deps installs it)";
            GTEST_SKIP() << tool << " is not installed";
        }
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    std::vector<std::string> Env(const std::string& display) const {
        // The X client libraries and the message bus SDL opens keep some
        // allocations to the end of the process; the headless runs of the
        // program check for leaks.
        return {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "XAUTHORITY=/dev/null",
                "ASAN_OPTIONS=detect_leaks=0"};
    }
    testsupport::TempDir dir;
    std::string root;
};

// Lets the start-up held at the pipe go on: a writer's open meets the
// start-up's, the writer closes at once, and the start-up reads an empty file
// (no saved route). True once the program traces that. Should it never get
// there, the test's own reading end releases the writer.
bool LetStartupGo(const std::string& pipe, ChildProcess& navi) {
    std::thread writer([&pipe] {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    });
    const bool read = navi.WaitFor("[STARTUP] no saved route");
    const int reader = read ? -1 : ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0) ::close(reader);
    return read;
}

TEST_F(XWindowTest, WindowIs800By480AndTheScreenShowsWhatTheProgramDrew) {
    // The splash stays until the start-up ends, which on a quiet machine may
    // come before the test's first look. The start-up's last step reads the
    // saved route's file: here a named pipe, so the start-up waits there
    // until the test has seen the splash and opens the pipe (an empty file:
    // no saved route).
    const std::string guide = platform::ResolveUnder(root, "Guide.dat");
    ASSERT_EQ(std::remove(guide.c_str()), 0);
    ASSERT_EQ(::mkfifo(guide.c_str(), 0600), 0);
    PrivateXServer x("1024x768x24");
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    ChildProcess navi(BuiltProgram("program/navi"),
                      {"--root", root, "--ipc", dir.File("ipc"), "--trace", "2", "--no-message-box"}, Env(x.Display()));
    // The window comes first, then the splash painted on it before the
    // start-up thread starts. The display is looked at from the window's
    // first moment until the splash shows (two minutes at most).
    std::string window;
    bool splash = false;
    uint32_t band = 0, road = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!splash && std::chrono::steady_clock::now() < end) {
        if (window.empty()) {
            ChildProcess info("/usr/bin/xwininfo", {"-display", x.Display(), "-name", "Navi"});
            if (info.Wait() != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            window = info.Output();
            EXPECT_EQ(Field(window, "Width: "), 800) << window;
            EXPECT_EQ(Field(window, "Height: "), 480) << window;
        }
        const int left = Field(window, "Absolute upper-left X:  ");
        const int top = Field(window, "Absolute upper-left Y:  ");
        ChildProcess shot("/usr/bin/xwd",
                          {"-display", x.Display(), "-root", "-silent", "-out", dir.File("screen.xwd")});
        ASSERT_EQ(shot.Wait(), 0) << shot.Output();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(dir.File("screen.xwd"), bytes));
        XShot screen;
        ASSERT_TRUE(ReadXwd(bytes, screen)) << bytes.size() << " bytes";
        ASSERT_GE(left, 0);
        ASSERT_LE(left + 800, screen.width);
        ASSERT_LE(top + 480, screen.height);
        // The splash: the white band, the road below it.
        band = screen.At(left + 400, top + 230);
        road = screen.At(left + 400, top + 470);
        splash = Near(band, 0xF0F0F5) && Near(road, 0x464646);
    }
    EXPECT_TRUE(LetStartupGo(guide, navi)) << navi.Output();
    ASSERT_FALSE(window.empty()) << navi.Output();
    EXPECT_TRUE(splash) << std::hex << band << " " << road;
    navi.Signal(SIGTERM);
    EXPECT_EQ(navi.Wait(), 0) << navi.Output();
    EXPECT_EQ(navi.Output().find("did not stop"), std::string::npos);
}

// The share of the window's pixels (at left, top on the screen) within a
// small distance of the headless picture's.
double ShareLike(const XShot& screen, int left, int top, const testsupport::PpmImage& picture) {
    size_t like = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            const uint32_t want = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            like += Near(screen.At(left + x, top + y), want);
        }
    }
    return static_cast<double>(like) / (static_cast<double>(picture.width) * picture.height);
}

// Once the start notice has timed out, the display shows the map screen
// as the headless program draws it on the same root at the same point of
// its drive: the board and the map around the car. The frequent
// destinations are taken out so that no popup covers the map.
TEST_F(XWindowTest, TheDisplayShowsTheMapScreenAsTheProgramDrawsIt) {
    ASSERT_TRUE(platform::RemoveFile(platform::ResolveUnder(root, "User\\Navi\\Config\\RepeatDest.udt")));
    dir.Write("script.txt", "wait 9000\nexpect-chapter 16\nscreenshot " + dir.File("map.ppm") + "\nquit\n");
    ChildProcess headless(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc-headless"),
                                                       "--script", dir.File("script.txt")});
    ASSERT_EQ(headless.Wait(), 0) << headless.Output();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(dir.File("map.ppm"), bytes));
    testsupport::PpmImage picture;
    ASSERT_TRUE(testsupport::DecodePpm(bytes, &picture));

    PrivateXServer x("1024x768x24");
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    ChildProcess navi(BuiltProgram("program/navi"),
                      {"--root", root, "--ipc", dir.File("ipc"), "--trace", "2", "--no-message-box"}, Env(x.Display()));
    ASSERT_TRUE(navi.WaitFor("[CHAPTER] chapter 16 shown")) << navi.Output();
    ChildProcess info("/usr/bin/xwininfo", {"-display", x.Display(), "-name", "Navi"});
    ASSERT_EQ(info.Wait(), 0) << info.Output();
    const int left = Field(info.Output(), "Absolute upper-left X:  ");
    const int top = Field(info.Output(), "Absolute upper-left Y:  ");
    // The real window runs on real time: its first map frames may take a
    // while on a busy machine, so the display is looked at until it shows
    // the map screen (a minute at most).
    double share = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        ChildProcess shot("/usr/bin/xwd",
                          {"-display", x.Display(), "-root", "-silent", "-out", dir.File("screen.xwd")});
        ASSERT_EQ(shot.Wait(), 0) << shot.Output();
        XShot screen;
        ASSERT_TRUE(platform::ReadWholeFile(dir.File("screen.xwd"), bytes));
        ASSERT_TRUE(ReadXwd(bytes, screen));
        ASSERT_LE(left + picture.width, screen.width);
        ASSERT_LE(top + picture.height, screen.height);
        share = ShareLike(screen, left, top, picture);
        if (share >= 0.9) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_GE(share, 0.9);
    navi.Signal(SIGTERM);
    EXPECT_EQ(navi.Wait(), 0) << navi.Output();
}

// A car's screen: one display of the client's size leaves no room for a
// caption, so the frame covers it at once (and stays so: there is no
// window to go back to).
TEST_F(XWindowTest, DisplayOfTheClientsSizeIsCoveredWhole) {
    PrivateXServer x("800x480x24");
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    ChildProcess navi(BuiltProgram("program/navi"),
                      {"--root", root, "--ipc", dir.File("ipc"), "--trace", "2", "--no-message-box"}, Env(x.Display()));
    ASSERT_TRUE(navi.WaitFor("[FRAME] full screen on a 800x480 display")) << navi.Output();
    ASSERT_TRUE(navi.WaitFor("[CHAPTER] chapter 3 shown")) << navi.Output();
    ChildProcess info("/usr/bin/xwininfo", {"-display", x.Display(), "-name", "Navi"});
    ASSERT_EQ(info.Wait(), 0) << info.Output();
    EXPECT_EQ(Field(info.Output(), "Absolute upper-left X:  "), 0) << info.Output();
    EXPECT_EQ(Field(info.Output(), "Absolute upper-left Y:  "), 0) << info.Output();
    EXPECT_EQ(Field(info.Output(), "Width: "), 800) << info.Output();
    EXPECT_EQ(Field(info.Output(), "Height: "), 480) << info.Output();
    navi.Signal(SIGTERM);
    EXPECT_EQ(navi.Wait(), 0) << navi.Output();
}

TEST_F(XWindowTest, SmallDisplayIsRefusedWithTheMessage) {
    PrivateXServer x("640x480x24");
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    ChildProcess navi(BuiltProgram("program/navi"),
                      {"--root", root, "--ipc", dir.File("ipc"), "--no-message-box"}, Env(x.Display()));
    EXPECT_EQ(navi.Wait(), kExitFrameRefused) << navi.Output();
    EXPECT_NE(navi.Output().find("본 프로그램은 800x480 이상의 해상도에서만 동작합니다."), std::string::npos)
        << navi.Output();
}

// The refusal's message box waits for a click; SIGTERM or SIGINT still
// ends the program at once, with the refusal's exit code, and takes the
// box down with it.
TEST_F(XWindowTest, EndSignalEndsTheRefusalWhileItsMessageBoxIsShown) {
    PrivateXServer x("640x480x24");
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--ipc", dir.File("ipc")}, Env(x.Display()));
        // The refusal draws no window of its own: the first one shown is
        // the box (two minutes at most).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool boxShown = false;
        while (!boxShown && std::chrono::steady_clock::now() < end) {
            boxShown = ViewableTopWindows(x.Display()) > 0;
            if (!boxShown) std::this_thread::sleep_for(std::chrono::milliseconds(20));   // polling slice
        }
        ASSERT_TRUE(boxShown) << navi.Output();
        // Without the mend the program waits on the box for good: Wait's
        // bound then ends it (-1), however slow the machine.
        navi.Signal(sig);
        EXPECT_EQ(navi.Wait(), kExitFrameRefused) << navi.Output();
        EXPECT_EQ(ViewableTopWindows(x.Display()), 0) << "the box went with the program";
    }
}

// A start-up that fails shows its failure in the window and in a message
// box; an end signal ends the program with the failure's exit code and
// takes the box down. The modules get 1 ms to come up, which they never do.
TEST_F(XWindowTest, EndSignalEndsAFailedStartWhileItsMessageBoxIsShown) {
    PrivateXServer x("1024x768x24");
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--ipc", dir.File("ipc"), "--module-wait", "1"},
                      Env(x.Display()));
    ASSERT_TRUE(navi.WaitFor("The program could not start")) << navi.Output();
    // The window with the failure, then the box over it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int shown = 0;
    while (shown < 2 && std::chrono::steady_clock::now() < end) {
        shown = ViewableTopWindows(x.Display());
        if (shown < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));   // polling slice
    }
    ASSERT_EQ(shown, 2) << navi.Output();
    navi.Signal(SIGTERM);
    EXPECT_EQ(navi.Wait(), kExitStartupFailed) << navi.Output();
    EXPECT_EQ(ViewableTopWindows(x.Display()), 0);
}

}  // namespace
