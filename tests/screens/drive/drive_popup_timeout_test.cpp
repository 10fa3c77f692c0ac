// The drive screen and its popups' time-outs: the screen's frames can be a
// second or more apart, and a popup must not outlive its time-out between
// them.
#include "shell/shell_board_fixture.h"

#include "platform/clock.h"
#include "screens/drive/chapter_drive.h"
#include "screens/drive/drive_popups.h"
#include "shell/board_helper.h"
#include "shell/chapter_base.h"

namespace {

class DrivePopupTimeOutTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override {
        InstallDrivePopupParts();
        StartHost();
        ASSERT_EQ(m_host->LoadBoard(kDriveBoardId), 1);
        BoardHelper::SetHost(m_host.get());
        SetDriveServiceTick([](int) { return 0; });
    }
    void TearDown() override {
        SetDriveServiceTick(nullptr);
        BoardHelper::SetHost(nullptr);
        ShellBoardTest::TearDown();
    }
    bool IsOpen(int32_t popup) { return BoardHelper().IsPopupOpen(popup) == 1; }
};

// The drive screen's frames can be a second or more apart. A popup whose
// time-out has passed is closed by the screen's next tick, and a touch
// after the time-out goes to the map under it; before the time-out a touch
// outside the popup only closes it.
TEST_F(DrivePopupTimeOutTest, APopupEndsWhenItsTimeOutPassesNotWithTheNextFrame) {
    platform::FakeClock clock(100000);
    platform::ScopedClock scoped(clock);
    ChapterDrive drive(16);
    struct Case {
        const char* what;
        uint32_t afterMs;  // since the popup opened for 5000 ms
        bool touch;        // else a tick of the screen
        bool open;
        int32_t touched;   // the layout id the touch reached
    };
    const Case cases[] = {
        {"a tick before the time-out", 5000, false, true, 0},
        {"a tick after the time-out", 5001, false, false, 0},
        {"a touch before the time-out", 5000, true, false, 0},
        {"a touch after the time-out", 5001, true, false, kDriveMapControl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_host->UpdateFrame(platform::GetTickCount());
        OpenShortcutPopup(16);
        ASSERT_TRUE(IsOpen(324));
        clock.Advance(c.afterMs);
        if (c.touch) {
            const int64_t outside = 100 | (300 << 16);  // on the map, left of the popup
            drive.OnMessage(kChapterMsgLButtonDown, 0, outside);
            int32_t id = -1, value = 0, action = 0;
            m_host->GetLastEvent(&id, &value, &action);
            EXPECT_EQ(id, c.touched);
        } else {
            drive.Update();
        }
        EXPECT_EQ(IsOpen(324), c.open);
        BoardHelper().ClosePopup(324);
    }
}

}  // namespace
