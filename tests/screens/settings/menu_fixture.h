/*
 * Shared fixture for the menu screen tests on the shell board host. SetUp points the file folders
 * at a temporary config folder and resets the global switches, the UI settings, the registered
 * places and the current course. It also sets the fake clock and sends menu message boxes to a
 * hook that records each text. Open makes a screen current and keeps it in m_screen, and the other
 * helpers find controls by layout id. TearDown destroys the screen before it clears the hook,
 * queue and settings.
 */
#pragma once
// The menu screens on the demo boards: a board host with the demo UI, a
// config folder of their own, a fixed clock, the menu message boxes
// answered by the test, and presses by layout id.
#include <memory>
#include <string>
#include <vector>

#include "foundation/nv_config.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "screens/settings/menu_functions.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/reg_dest.h"
#include "settings/ui_setting.h"
#include "shell/chapter_base.h"
#include "shell/main_queue.h"
#include "shell/route_point_helpers.h"
#include "shell/ui_utils.h"
#include "tests/shell/shell_board_fixture.h"
#include "support/temp_dir.h"
#include "tests/uikit/golden_png.h"

namespace menutest {

// Takes every queued message and drops the ones that are not chapter events. It keeps their wParam
// in queue order and leaves the queue empty, so each call sees only what was posted since the last
// one.
inline std::vector<int32_t> PostedEvents() {
    std::vector<int32_t> events;
    MainMessage m;
    while (MainQueue::Instance().TryTake(m))
        if (m.message == kWmChapterEvent) events.push_back(static_cast<int32_t>(m.wParam));
    return events;
}

inline constexpr MapPoint kStart{66000000, 19700000};
inline constexpr MapPoint kHome{66030000, 19730000};

class MenuScreenTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override {
        NvFilePath::SetFolders(NvString::FromUtf8(m_config.File("config")), NvString::FromUtf8(m_config.Path()));
        StartHost();
        MainQueue::Instance().Clear();
        SetLocal(12, 30);
        CMgrConfigGlobalData& g = CMgrConfigGlobalData::Instance();
        g.m_tpeg = 1;
        g.m_avIn = 0;
        CMgrConfigUISetting::FillDefaults(Settings());
        CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
        while (places->GetItemCount() > 0) places->DeleteItem(0, -1, 1, 1);
        m_course = CMgrConfigUIInfoCourseCurrent::Instance();
        m_course->Reset();
        m_course->SetStartPoint(MakeCoursePos(kStart.x, kStart.y, u"출발"), 1);
        // Only type 4 gets the m_answerYes answer; every other type returns kMsgResultOk. A null
        // text is recorded as an empty string.
        SetMenuMessageBoxHook([this](int type, const char16_t* text, int) -> uint32_t {
            m_boxes.push_back(platform::Utf16ToUtf8(text ? text : u""));
            if (type != 4) return kMsgResultOk;
            return m_answerYes ? kMsgResultYes : kMsgResultNo;
        });
    }
    void TearDown() override {
        m_screen.reset();
        SetMenuMessageBoxHook({});
        MainQueue::Instance().Clear();
        CMgrConfigUISetting::FillDefaults(Settings());
        m_course->Reset();
        ShellBoardTest::TearDown();
        NvFilePath::SetFolders(NvString(), NvString());
    }
    static UISettingRecord& Settings() { return CMgrConfigUISetting::Instance()->Record(); }
    void SetLocal(int hour, int minute) {
        platform::LocalDateTime t;
        t.year = 2026;
        t.month = 12;
        t.day = 11;
        t.hour = hour;
        t.minute = minute;
        m_clock.SetLocal(t);
    }
    // Makes the screen current (entry mode as the transition gives it).
    template <class Screen>
    Screen& Open(std::unique_ptr<Screen> screen, int32_t entryMode = 0) {
        // The entry mode is set before ActiveChapter so that activation reads it. The move into
        // m_screen destroys any previous screen only after the new one is active.
        screen->SetEntryMode(entryMode);
        screen->ActiveChapter();
        Screen& ref = *screen;
        m_screen = std::move(screen);
        return ref;
    }
    void Press(int32_t layoutId, int dy = 0) {
        NvControl* c = m_host->GetControl(layoutId);
        ASSERT_NE(c, nullptr) << layoutId;
        const NvRect& r = c->GetRect();
        // Presses the control's centre. A nonzero dy sets the y offset from the top instead: for a
        // control at y 100 with height 40, dy 0 presses y 120 and dy 25 presses y 125.
        m_screen->OnMessage(kChapterMsgLButtonDown, 0, NvMakePoint(r.x + r.width / 2, r.y + (dy ? dy : r.height / 2)));
        m_host->UpdateFrame(m_source.Now());
    }
    std::string Text(int32_t layoutId) {
        NvControl* c = m_host->GetControl(layoutId);
        const char16_t* t = c ? c->GetText(false) : nullptr;
        return platform::Utf16ToUtf8(t ? t : u"");
    }
    bool Shown(int32_t layoutId) {
        NvControl* c = m_host->GetControl(layoutId);
        return c && !c->IsHidden();
    }
    bool Dimmed(int32_t layoutId) {
        NvControl* c = m_host->GetControl(layoutId);
        return c && c->IsDimmed();
    }
    void Golden(const std::string& name) {
        m_screen->Update();
        m_host->DrawFrame(true, true);
        const int differ = uitest::CompareGolden(m_window->Frame(), name);
        EXPECT_GE(differ, 0) << "golden missing";
        // Allows a result of up to 768 (800 × 480 / 500). A negative result fails as a missing
        // golden.
        EXPECT_LE(differ, 800 * 480 / 500);
    }

    testsupport::TempDir m_config;
    platform::FakeClock m_clock;
    // Declared after m_clock, so the fake clock already exists when this scope takes it.
    platform::ScopedClock m_clockScope{m_clock};
    std::unique_ptr<BaseChapter> m_screen;
    CMgrConfigUIInfoCourseCurrent* m_course = nullptr;
    std::vector<std::string> m_boxes;
    bool m_answerYes = false;
};

}  // namespace menutest
