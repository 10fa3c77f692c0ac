// The frame's window-system events on their way to the screens, on SDL's
// dummy video (a real SDL window without a display): the wheel zooms
// (away from the driver: in), typed text reaches the screen as 20002 one
// character at a time, Alt+Enter and the maximise box go full screen only
// from a window, Escape comes back only from full screen, and closing asks
// for the exit.
#include "shell/desktop_frame.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "shell/main_window.h"
#include "shell/window_messages.h"

namespace {

struct Seen {
    uint32_t message;
    uint64_t wParam;
};

class RecordingChapters : public ShellChapters {
public:
    int CurrentChapterId() const override { return 16; }
    uint32_t LastSwitchTick() const override { return 0; }
    void DispatchInput(uint32_t message, uint64_t wParam, int64_t) override { input.push_back({message, wParam}); }
    void OnChapterEvent(int event) override { events.push_back(event); }
    void Update() override {}
    std::vector<Seen> input;
    std::vector<int> events;
};

class DesktopFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(frame.Create(DesktopFrame::Options{false, false, "Navi"}, 800, 480), 1) << SDL_GetError();
        PublishChapters(&chapters);
        MainWindowServices services;
        services.remoteAction = [this](int action, int) { remote.push_back(action); };
        services.requestExit = [this] { ++exitRequests; };
        window = std::make_unique<MainWindow>(MainWindowSettings{}, std::move(services));
    }
    void TearDown() override { PublishChapters(nullptr); }

    // The frame's messages, through the main window as the program's loop
    // hands them on.
    void Poll() {
        frame.PollEvents([this](uint32_t message, uint64_t wParam, int64_t lParam) {
            window->Dispatch(message, wParam, lParam, platform::GetTickCount());
        });
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Key(SDL_Keycode key, uint16_t mod = KMOD_NONE) {
        for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = key;
            e.key.keysym.mod = mod;
            Push(e);
        }
    }
    std::vector<uint32_t> Messages() const {
        std::vector<uint32_t> out;
        for (const Seen& s : chapters.input) out.push_back(s.message);
        return out;
    }

    platform::FakeClock clock{100000};
    platform::ScopedClock scope{clock};
    DesktopFrame frame;
    RecordingChapters chapters;
    std::unique_ptr<MainWindow> window;
    std::vector<int> remote;
    int exitRequests = 0;
};

TEST_F(DesktopFrameTest, WheelAwayFromTheDriverZoomsInAndTowardHimOut) {
    for (int delta : {-1, 2, -3}) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = delta;
        Push(e);
    }
    SDL_Event sideways{};
    sideways.type = SDL_MOUSEWHEEL;
    sideways.wheel.x = 1;   // no vertical turn: nothing
    Push(sideways);
    Poll();
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{kBmsgRmcZoomIn, kBmsgRmcZoomOut, kBmsgRmcZoomIn}));
}

TEST_F(DesktopFrameTest, TypedTextReachesTheScreenOneCharacterAt20002) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "a\xEA\xB0\x80\xF0\x9F\x98\x80");   // "a", U+AC00, U+1F600
    Push(e);
    Poll();
    ASSERT_EQ(chapters.input.size(), 3u);
    for (const Seen& s : chapters.input) EXPECT_EQ(s.message, 20002u);
    EXPECT_EQ(chapters.input[0].wParam, uint64_t{'a'});
    EXPECT_EQ(chapters.input[1].wParam, 0xAC00u);
    EXPECT_EQ(chapters.input[2].wParam, 0x1F600u);
}

TEST_F(DesktopFrameTest, FullScreenOnFromAWindowAndBackOnlyByEscape) {
    ASSERT_TRUE(frame.IsWindowed());
    ASSERT_TRUE(frame.MayReturnToWindowed()) << "the dummy display has room around the client";
    Key(SDLK_ESCAPE);   // in a window Escape is the screens' key
    Poll();
    EXPECT_TRUE(frame.IsWindowed());
    EXPECT_EQ(remote, std::vector<int>{3});

    Key(SDLK_RETURN, KMOD_LALT);
    Poll();
    EXPECT_FALSE(frame.IsWindowed()) << "Alt+Enter goes full screen";
    Key(SDLK_RETURN, KMOD_LALT);
    Poll();
    EXPECT_FALSE(frame.IsWindowed()) << "Alt+Enter in full screen does nothing";

    chapters.input.clear();
    remote.clear();
    Key(SDLK_ESCAPE);
    Poll();
    EXPECT_TRUE(frame.IsWindowed()) << "Escape comes back from full screen";
    EXPECT_TRUE(chapters.input.empty()) << "the screens see neither the press nor the release";
    EXPECT_TRUE(remote.empty());

    // The maximise box goes full screen too.
    SDL_Event maximised{};
    maximised.type = SDL_WINDOWEVENT;
    maximised.window.event = SDL_WINDOWEVENT_MAXIMIZED;
    Push(maximised);
    Poll();
    EXPECT_FALSE(frame.IsWindowed());
}

TEST_F(DesktopFrameTest, ClosingTheWindowAsksForTheExit) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);
    Poll();
    EXPECT_EQ(exitRequests, 1);
    EXPECT_TRUE(chapters.events.empty()) << "the exit request never reaches the screens";
}

// A headless program's loop sleeps in WaitEvents too: a message another
// thread posts (the start-up's first chapter event) wakes it at once, not at
// the end of its nap, and a wake-up given before the wait is not lost.
TEST(HeadlessFrameTest, WakeEndsTheWaitFromAnotherThreadAndIsKeptUntilAWait) {
    DesktopFrame frame;
    ASSERT_EQ(frame.Create(DesktopFrame::Options{true, false, "Navi"}, 800, 480), 1);
    constexpr uint32_t kLongMs = 60000;
    using Clock = std::chrono::steady_clock;
    frame.Wake();
    Clock::time_point start = Clock::now();
    frame.WaitEvents(kLongMs);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLongMs)) << "the earlier wake-up was lost";

    std::atomic<bool> waiting{false};
    std::thread poster([&] {
        while (!waiting.load()) std::this_thread::yield();
        frame.Wake();
    });
    start = Clock::now();
    waiting = true;
    frame.WaitEvents(kLongMs);
    poster.join();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLongMs));

    // Without a wake-up the wait lasts its time.
    start = Clock::now();
    frame.WaitEvents(20);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
