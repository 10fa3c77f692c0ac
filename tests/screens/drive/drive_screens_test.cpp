// The four driving screens (full map, eco, half map, hidden map) seen from
// the other programs and the driver. Their re-route: whatever becomes of
// it, status 6 is followed by status 7 of the same value and the old route
// stays guided unless the new one was taken; while it runs a touch beside
// the re-route popup reaches the screen and closes the popup. Their
// activation and update: the resumed route and the guide-start prompt on
// activation, a speech result that leaves the screen before any frame.
#include "shell/shell_board_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/byte_cursor.h"
#include "settings/global_data.h"
#include "shell/external_link.h"
#include "shell/main_queue.h"
#include "shell/shell_services.h"
#include "shell/speech_link.h"
#include "screens/drive/chapter_drive.h"
#include "screens/drive/chapter_eco_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/eco_parts.h"
#include "screens/drive/map_painter.h"
#include "screens/drive/simulation_panel.h"
#include "shell/board_helper.h"
#include "shell/window_place.h"
#include "tests/screens/drive/instant_draw.h"

namespace {

using drivetest::InstantDraw;

// The car has left its route; the planner answers as the case says.
class RerouteLinks : public DriveRouteLinks {
public:
    int OffRouteFlag() override { return 1; }
    int IsOnRouteLink() override { return 0; }
    // The answer to each re-route request; 0 is the case where the planner refuses.
    int DoReRoute(const RouteRequest&, int) override { return accept; }
    int GetRouteStatus() override { return status; }
    int DoSimpleGathering() override { return 1; }
    int IsGatheringIdle() override { return 1; }
    // With 0 links the planner's answer is finished but the route cannot be taken.
    int GetRouteLinkCount() override { return linkCount; }
    int CheckRouteContinuity(int) override { return 1; }
    int IsRouteSlotReady(int) override { return 1; }
    int SetGuideRouteSlot(int) override { return 1; }
    // Counts guidance starts; only the taken case may reach 1, which shows the old route was kept
    // in every other case.
    void StartGuidance() override { ++guidanceStarts; }
    int SaveGuideData() override { return 1; }
    // Only codes 6 and 7 are kept, so other broadcasts cannot disturb the exact comparisons with
    // {6, 2}, {7, 2}.
    void BroadcastStatus(int32_t code, int32_t value) override {
        if (code == 6 || code == 7) statuses.push_back({code, value});
    }

    int accept = 1;
    // Busy by default, so in the tests that keep these defaults the re-route stays running until
    // the deadline passes or the screen is left.
    int status = kRouteBusy;
    int linkCount = 10;
    int guidanceStarts = 0;
    std::vector<std::pair<int32_t, int32_t>> statuses;
};

struct Screen {
    const char* what;
    int32_t reroutePopup;   // 0: the hidden screen has none
    // Builds a fresh screen that is not yet active, so every case starts from a new object.
    std::function<std::unique_ptr<BaseChapterDrive>()> make;
};

// The tests loop over all four screens; the tests that touch a popup skip the hidden screen
// because its reroutePopup is 0.
const Screen kScreens[] = {
    {"full map 16", kDriveReroutePopup, [] { return std::make_unique<ChapterDrive>(16); }},
    {"eco 33", kEcoReroutePopup, [] { return std::make_unique<ChapterEcoDrive>(33); }},
    {"half map 31", kHalfReroutePopup, [] { return std::make_unique<ChapterHalfDrive>(); }},
    {"hidden map 32", 0, [] { return std::make_unique<ChapterHideDrive>(32); }},
};

class DriveScreensRerouteTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override {
        InstallDrivePopupParts();
        InstallEcoParts();
        InstallSimulationPanel();
        StartHost();
        BoardHelper::SetHost(m_host.get());
        SetDrawModuleSeam(&draw);
        // The service tick answers 1 on every call.
        SetDriveServiceTick([](int) { return 1; });
        SetMainWindowScreen(800, 480);
    }
    // Clears each seam set in SetUp or by a test, so no pointer to a test's local links or to this
    // fixture's draw is left installed after the fixture is gone.
    void TearDown() override {
        SetDriveServiceTick(nullptr);
        SetDrawModuleSeam(nullptr);
        SetDriveRouteLinks(nullptr);
        BoardHelper::SetHost(nullptr);
        ShellBoardTest::TearDown();
    }
    // Ticks of 150 ms until the re-route has begun (status 6).
    bool UntilRerouteBegins(BaseChapterDrive& screen, RerouteLinks& links) {
        // At most 100 ticks (15 s of fake clock), so a screen that never starts a re-route fails
        // the assertion instead of looping forever. The loop stops as soon as the first status is
        // recorded.
        for (int i = 0; i < 100 && links.statuses.empty(); ++i) {
            clock.Advance(150);
            screen.Update();
        }
        return !links.statuses.empty();
    }
    // The screen shown with its re-route running one tick.
    std::unique_ptr<BaseChapterDrive> Rerouting(const Screen& s, RerouteLinks& links) {
        // The links are installed before the screen is built and activated.
        SetDriveRouteLinks(&links);
        std::unique_ptr<BaseChapterDrive> screen = s.make();
        screen->ActiveChapter();
        // Returns nullptr when no status was recorded; callers assert on the result.
        if (!UntilRerouteBegins(*screen, links)) return nullptr;
        // One more update after status 6, so the re-route has run a tick and its popup has had a
        // chance to open.
        screen->Update();
        return screen;
    }
    InstantDraw draw;
    // Starts at 100000 ms. The ScopedClock is declared after the clock, so it is destroyed before
    // the clock it refers to.
    platform::FakeClock clock{100000};
    platform::ScopedClock scoped{clock};
};

TEST_F(DriveScreensRerouteTest, EveryEndOfAReRouteIsAnnouncedWithStatus7) {
    struct Outcome {
        const char* what;
        int accept, status, linkCount;
        uint32_t waitMs;   // after the re-route began
        bool taken;
    };
    // Only "taken" expects guidance to start. Refused has accept 0, failed has kRouteFailed, the
    // deadline case stays busy for kRerouteDeadlineMs, and the untakeable case is done with 0
    // links.
    const Outcome outcomes[] = {
        {"refused by the planner", 0, kRouteBusy, 10, 0, false},
        {"failed", 1, kRouteFailed, 10, 150, false},
        {"no answer before the deadline", 1, kRouteBusy, 10, kRerouteDeadlineMs, false},
        {"a route that cannot be taken", 1, kRouteDone, 0, 150, false},
        {"taken", 1, kRouteDone, 10, 150, true},
    };
    for (const Screen& s : kScreens) {
        for (const Outcome& o : outcomes) {
            SCOPED_TRACE(std::string(s.what) + ": " + o.what);
            // A fresh links object per case, so statuses and guidanceStarts start empty.
            RerouteLinks links;
            links.accept = o.accept;
            links.status = o.status;
            links.linkCount = o.linkCount;
            SetDriveRouteLinks(&links);
            std::unique_ptr<BaseChapterDrive> screen = s.make();
            screen->ActiveChapter();
            ASSERT_TRUE(UntilRerouteBegins(*screen, links));
            // With waitMs 0 there is no extra update, so a refused re-route must already be ended
            // with status 7 by the tick that recorded status 6.
            if (o.waitMs > 0) {
                clock.Advance(o.waitMs);
                screen->Update();
            }
            const std::vector<std::pair<int32_t, int32_t>> expected = {{6, 2}, {7, 2}};
            EXPECT_EQ(links.statuses, expected);
            EXPECT_EQ(links.guidanceStarts, o.taken ? 1 : 0) << "the old route stays unless the new is taken";
            // Every outcome leaves the screen with no re-route running.
            EXPECT_FALSE(screen->RerouteRunning());
            screen->DeActiveChapter();
        }
    }
}

TEST_F(DriveScreensRerouteTest, AScreenLeftWhileItsReRouteRunsEndsItWithStatus7) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.what);
        RerouteLinks links;
        std::unique_ptr<BaseChapterDrive> screen = Rerouting(s, links);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->RerouteRunning());
        // Leaving the screen is the only thing that happens here after the re-route began, so
        // status 7 must come from DeActiveChapter itself.
        screen->DeActiveChapter();
        const std::vector<std::pair<int32_t, int32_t>> expected = {{6, 2}, {7, 2}};
        EXPECT_EQ(links.statuses, expected);
        EXPECT_FALSE(screen->RerouteRunning());
    }
}

TEST_F(DriveScreensRerouteTest, ATouchBesideTheReRoutePopupReachesTheScreen) {
    for (const Screen& s : kScreens) {
        if (s.reroutePopup == 0) continue;
        SCOPED_TRACE(s.what);
        RerouteLinks links;
        std::unique_ptr<BaseChapterDrive> screen = Rerouting(s, links);
        ASSERT_TRUE(screen);
        // Rerouting has left the popup open before the touch.
        ASSERT_TRUE(BoardHelper().IsPopupOpen(s.reroutePopup) == 1);
        // On the map, below the popup (each screen's at y 180, 120 high).
        screen->OnMessage(kChapterMsgLButtonDown, 0, NvMakePoint(100, 330));
        // The touch at y 330 lies below the popup's bottom edge at 180 + 120 = 300, yet it must
        // close the popup.
        EXPECT_FALSE(BoardHelper().IsPopupOpen(s.reroutePopup) == 1);
        // Closing the popup does not cancel the re-route.
        EXPECT_TRUE(screen->RerouteRunning()) << "the route is still planned";
        screen->DeActiveChapter();
    }
}

// Chapter events go into the main queue.
class QueueShell : public ExternalShell {
public:
    void PostMainMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
        // Posts to the shared main queue, where TakeChapterEvents reads the events back.
        MainQueue::Instance().Post({message, wParam, lParam});
    }
};

// Drains the whole queue and keeps only the wParam of chapter events; every other message is
// discarded. An empty queue gives an empty vector.
std::vector<int> TakeChapterEvents() {
    std::vector<int> events;
    MainMessage m;
    while (MainQueue::Instance().TryTake(m))
        if (m.message == kWmChapterEvent) events.push_back(static_cast<int>(m.wParam));
    return events;
}

TEST_F(DriveScreensRerouteTest, ActivationTakesTheResumedRouteAndASpeechResultLeavesBeforeAnyFrame) {
    QueueShell shell;
    SetExternalShell(&shell);
    // A base DriveRouteLinks with no overridden answers.
    DriveRouteLinks links;
    SetDriveRouteLinks(&links);
    // Voiceware stays at 1 for the whole loop and is reset to 0 after it.
    CMgrConfigGlobalData::Instance().m_voiceware = 1;
    for (const Screen& s : kScreens) {
        if (s.reroutePopup == 0) continue;
        SCOPED_TRACE(s.what);
        // Both flags are set again for each screen, because activation is expected to clear them.
        g_bAdoptRouteOnDrive = 1;
        g_bGuideStartPromptPending = 1;
        std::unique_ptr<BaseChapterDrive> screen = s.make();
        screen->ActiveChapter();
        EXPECT_EQ(g_bAdoptRouteOnDrive, 0) << "the resumed route is taken once";
        EXPECT_EQ(g_bGuideStartPromptPending, 0) << "the guide-start prompt is queued";
        // Discards the events queued by activation, so the check below sees only the update's
        // events.
        TakeChapterEvents();
        // The area in dwData, the text the block.
        platform::ByteWriter w;
        // The block holds the text as UTF-16 units followed by a terminating zero unit.
        for (char16_t c : std::u16string(u"한빛")) w.U16(c);
        w.U16(0);
        const std::vector<uint8_t> block = w.Data();
        ASSERT_EQ(SpeechRecogLink::Instance().StoreResult(SpeechRecogLink::kResultCode, 1030, block.data(), block.size()),
                  1);
        // The frame count before the update; it must be unchanged after it.
        const uint32_t frames = draw.frame;
        screen->Update();
        // Exactly one chapter event, 44, comes from the stored speech result.
        EXPECT_EQ(TakeChapterEvents(), std::vector<int>{44});
        EXPECT_EQ(draw.frame, frames) << "the update stops there";
        // Clears the stored result, so it does not reach the next screen.
        SpeechRecogLink::Instance().Reset();
        screen->DeActiveChapter();
    }
    // Restores the global setting and the shell, because the shell is a local object.
    CMgrConfigGlobalData::Instance().m_voiceware = 0;
    SetExternalShell(nullptr);
}

}  // namespace
