// The map view popups and status panels on the drive screen's board of the
// demo UI: each button's answer and what it writes into the UI settings and
// "\MapSetting.ust" (read back by a fresh settings object), the zoom
// limits and the manual-zoom stamp, the overview level, the panels' button
// layouts by the program's flags, the compass images and the answers of
// chapter 95; a save killed half-way leaves the old or the new file.
#include "shell/shell_board_fixture.h"

#include <cstring>
#include <string>

#include "foundation/nv_config.h"
#include "platform/clock.h"
#include "screens/drive/map_painter.h"
#include "screens/drive/map_view_popups.h"
#include "settings/module_tpeg.h"
#include "settings/ui_setting.h"
#include "support/killed_child.h"
#include "support/temp_dir.h"

namespace {

using shelltest::ShellBoardTest;

// A painter whose views the test sets.
class StubPainter : public MapScreenPainter {
public:
    // Step always reports a finished frame, so the popups read only the left and right view states
    // that the test sets.
    int Step(int32_t, int32_t) override { return 1; }
    void Reset() override {}
    const DrawViewState* GetLeftViewState() const override { return &left; }
    const DrawViewState* GetRightViewState() const override { return &right; }
    DrawViewState left, right;
};

NvString Native(const std::string& path) { return NvString::FromUtf8(path); }

class MapViewPopupTest : public ShellBoardTest {
protected:
    // Both folders point at the temporary directory, so MapSetting.ust is written there and fresh
    // settings objects read it back from there. The record starts with two views, mode 1,
    // direction 1 and level 10 on both sides, matching the painter's valid views, before the
    // chapter-16 handlers are chosen.
    void SetUp() override {
        NvFilePath::SetFolders(Native(m_files.Path()), Native(m_files.Path()));
        InstallMapViewParts();
        StartHost();
        ASSERT_EQ(m_host->LoadBoard(201), 1);
        BoardHelper::SetHost(m_host.get());
        m_ui = CMgrConfigUISetting::Instance();
        ASSERT_NE(m_ui, nullptr);
        Rec().eMapScreenMode = 1;
        Rec().eLeftMapMode = Rec().eRightMapMode = 1;
        Rec().eLeftMapDirection = Rec().eRightMapDirection = 1;
        Rec().eLeftZoomLevel = Rec().eRightZoomLevel = 10;
        for (DrawViewState* s : {&m_painter.left, &m_painter.right}) {
            s->valid = 1;
            s->scaleLevel = 10;
        }
        m_painter.SetPanelMode(1, 0);
        SelectChapterSceneHandlers(16);
    }
    // The board helper's host and the folders are cleared before the base teardown, so no later
    // test finds them still set.
    void TearDown() override {
        BoardHelper::SetHost(nullptr);
        NvFilePath::SetFolders(NvString(), NvString());
        ShellBoardTest::TearDown();
    }
    UISettingRecord& Rec() { return m_ui->Record(); }
    SceneHandler* Part(const char* name) { return FindSceneHandler(name); }
    // Each press sends the chapter, the painter and the control id to the named handler and
    // returns its answer; callers treat 0 as not handled.
    int Press(const char* part, int32_t id, int32_t chapter = 16) {
        return Part(part)->OnControlEvent({chapter, &m_painter, id, 0, 1});
    }
    void Open(const char* part, int32_t chapter = 16) { OpenMapViewPopup(part, {chapter, &m_painter, 1}); }
    bool IsOpen(int32_t popup) {
        BoardHelper helper;
        return helper.IsPopupOpen(popup) == 1;
    }
    // The value of a key as a fresh settings object reads it from the file.
    int32_t Saved(int32_t UISettingRecord::*field) {
        CMgrConfigUISetting fresh;
        return fresh.Record().*field;
    }
    std::string MapFile() const { return m_files.Read("MapSetting.ust"); }

    platform::FakeClock m_clock{50000};
    platform::ScopedClock m_useClock{m_clock};
    testsupport::TempDir m_files;
    CMgrConfigUISetting* m_ui = nullptr;
    StubPainter m_painter;
};

// On the right view-mode popup, 308 sets direction 2 and 310 sets mode 2, each answered 2 and
// saved. In map mode 2 a direction press is answered 1 and changes nothing, and so is a repeated
// mode; 311 switches to screen mode 3 and closes the popup, after which presses answer 0. The left
// popup's 77 sets screen mode 2.
TEST_F(MapViewPopupTest, ViewModeButtonsChangeTheServedViewAndSaveAtOnce) {
    Open("ViewModePopupRight");
    ASSERT_TRUE(IsOpen(307));
    EXPECT_EQ(Press("ViewModePopupRight", 308), 2);
    EXPECT_EQ(Rec().eRightMapDirection, 2);
    EXPECT_EQ(Saved(&UISettingRecord::eRightMapDirection), 2);
    EXPECT_EQ(Press("ViewModePopupRight", 310), 2);
    EXPECT_EQ(Saved(&UISettingRecord::eRightMapMode), 2);
    // In map mode 2 the direction stays.
    EXPECT_EQ(Press("ViewModePopupRight", 308), 1);
    EXPECT_EQ(Rec().eRightMapDirection, 2);
    EXPECT_EQ(Press("ViewModePopupRight", 310), 1) << "the mode it already has";
    EXPECT_EQ(Press("ViewModePopupRight", 311), 2);
    EXPECT_EQ(Saved(&UISettingRecord::eMapScreenMode), 3);
    EXPECT_FALSE(IsOpen(307));
    EXPECT_EQ(Press("ViewModePopupRight", 308), 0) << "a closed popup takes nothing";
    Open("ViewModePopupLeft");
    EXPECT_EQ(Press("ViewModePopupLeft", 77), 2);
    EXPECT_EQ(Saved(&UISettingRecord::eMapScreenMode), 2);
    EXPECT_EQ(Press("ViewModePopupLeft", 999), 0);
}

// While two views show, every button of the one-view popup answers 1 and changes nothing. In
// screen mode 2, 303 changes only the left view's mode; 305 saves screen mode 1 together with both
// view modes and closes the popup.
TEST_F(MapViewPopupTest, TheOneViewPopupActsOnTheViewThatFillsTheScreen) {
    Open("ViewModePopupFull");
    ASSERT_TRUE(IsOpen(300));
    for (int32_t id : {301, 302, 303}) EXPECT_EQ(Press("ViewModePopupFull", id), 1) << "two views: " << id;
    EXPECT_EQ(Rec().eLeftMapDirection, 1);
    Rec().eMapScreenMode = 2;
    EXPECT_EQ(Press("ViewModePopupFull", 303), 2);
    EXPECT_EQ(Rec().eLeftMapMode, 2);
    EXPECT_EQ(Rec().eRightMapMode, 1);
    EXPECT_EQ(Press("ViewModePopupFull", 305), 2);
    EXPECT_EQ(Saved(&UISettingRecord::eMapScreenMode), 1);
    EXPECT_EQ(Saved(&UISettingRecord::eLeftMapMode), 2);
    EXPECT_EQ(Saved(&UISettingRecord::eRightMapMode), 1);
    EXPECT_FALSE(IsOpen(300));
}

// OptionOf takes the three settings as name, road and colour and yields options 1 to 4 for the
// four combinations tested, and 0 for the all-zero triple.
TEST_F(MapViewPopupTest, TheDetailOptionsWriteTheirTripleUnlessItIsAlreadySet) {
    Rec().eRightMapModeName = 0, Rec().eRightMapModeRoad = 3, Rec().eRightMapModeColor = 0;
    EXPECT_EQ(MapDetailPopup::OptionOf(1, 3, 1), 1);
    EXPECT_EQ(MapDetailPopup::OptionOf(0, 3, 1), 2);
    EXPECT_EQ(MapDetailPopup::OptionOf(3, 0, 1), 3);
    EXPECT_EQ(MapDetailPopup::OptionOf(0, 0, 1), 4);
    EXPECT_EQ(MapDetailPopup::OptionOf(0, 0, 0), 0);
    Part("MapDetailPopupRight")->Activate(16);
    Open("MapDetailPopupRight");
    ASSERT_TRUE(IsOpen(411));
    // The settings object writes its defaults when it finds no file; the
    // triple set above is only in memory, so a save would change the file.
    const std::string before = MapFile();
    // The file is compared byte for byte, so an answer of 1 also means that no save happened.
    EXPECT_EQ(Press("MapDetailPopupRight", 413), 1) << "road already 3";
    EXPECT_EQ(MapFile(), before) << "nothing saved";
    EXPECT_EQ(Press("MapDetailPopupRight", 414), 2);
    EXPECT_EQ(Saved(&UISettingRecord::eRightMapModeName), 3);
    EXPECT_EQ(Saved(&UISettingRecord::eRightMapModeRoad), 0);
    EXPECT_EQ(Press("MapDetailPopupRight", 415), 2);
    EXPECT_EQ(Saved(&UISettingRecord::eRightMapModeColor), 1);
    EXPECT_EQ(Saved(&UISettingRecord::eRightMapModeName), 0);
}

// Button 322 raises the level and 323 lowers it within 1..14. At a limit the answer is 1 and the
// level stays, and only answers of 4 are checked in the file; the manual-zoom flag and its tick
// are always set. The flags are cleared and the clock is advanced 250 ms per row, so the tick
// check proves a fresh stamp.
TEST_F(MapViewPopupTest, ZoomButtonsStopAtTheLimitsButStampTheManualZoom) {
    struct Case {
        int32_t level;
        int32_t button;
        int answer;
        int32_t after;
    };
    const Case cases[] = {{10, 322, 4, 11}, {14, 322, 1, 14}, {13, 322, 4, 14},
                          {10, 323, 4, 9},  {1, 323, 1, 1},   {2, 323, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.button);
        Rec().eRightZoomLevel = c.level;
        m_painter.right.scaleLevel = static_cast<int16_t>(c.level);
        BoardHelper().ClosePopup(312);
        Open("ZoomPopupRight");
        ASSERT_TRUE(IsOpen(312));
        ManualZoomRight = 0;
        ManualZoomRightTick = 0;
        m_clock.Advance(250);
        EXPECT_EQ(Press("ZoomPopupRight", c.button), c.answer);
        EXPECT_EQ(Rec().eRightZoomLevel, c.after);
        if (c.answer == 4) {
            EXPECT_EQ(Saved(&UISettingRecord::eRightZoomLevel), c.after);
        }
        EXPECT_EQ(ManualZoomRight, 1);
        EXPECT_EQ(ManualZoomRightTick, platform::GetTickCount());
    }
}

// The bar's remaining value equals the level; a press with the bar untouched is answered 1, and
// after the helper moves the bar the press is answered 4 and level 7 is saved.
TEST_F(MapViewPopupTest, TheZoomBarShowsTheLevelFromItsFarEndAndGivesItBack) {
    Rec().eRightZoomLevel = 12;
    m_painter.right.scaleLevel = 12;
    Open("ZoomPopupRight");
    BoardHelper helper;
    EXPECT_EQ(helper.GetSlidebarRemaining(313), 12);
    EXPECT_EQ(Press("ZoomPopupRight", 313), 1) << "the bar's level is the view's";
    helper.StepSlidebarBack(313, 7);
    EXPECT_EQ(Press("ZoomPopupRight", 313), 4);
    EXPECT_EQ(Saved(&UISettingRecord::eRightZoomLevel), 7);
}

// With two views, each zoom popup sets the overview level to 13 only when the panel is on the
// other side; in the screen mode where its view fills the screen (2 for left, 3 for right), it
// sets it whatever the panel side.
TEST_F(MapViewPopupTest, TheOverviewLevelFollowsThePanelSideAndTheScreenMode) {
    struct Case {
        const char* part;
        int32_t popup;
        int32_t screenMode;
        int32_t panelLeft;
        bool set;
    };
    const Case cases[] = {
        {"ZoomPopupLeft", 78, 1, 1, false}, {"ZoomPopupLeft", 78, 1, 0, true}, {"ZoomPopupLeft", 78, 2, 1, true},
        {"ZoomPopupRight", 312, 1, 0, false}, {"ZoomPopupRight", 312, 1, 1, true},
        {"ZoomPopupRight", 312, 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << " mode " << c.screenMode << " left " << c.panelLeft);
        Rec().eMapScreenMode = c.screenMode;
        m_painter.SetPanelMode(1, c.panelLeft);
        BoardHelper().ClosePopup(c.popup);
        Open(c.part);
        // The value is preset to 5 so that an unchanged 5 shows that the press did not write it.
        OverviewRestoreLevel = 5;
        // Any control of the board reaches the open member.
        EXPECT_EQ(Press(c.part, 1), 0);
        EXPECT_EQ(OverviewRestoreLevel, c.set ? 13 : 5);
    }
}

// Panel mode 2 covers the left view, as the table below also expects, so the left zoom popup
// closes on the next Update.
TEST_F(MapViewPopupTest, AZoomPopupClosesWhenTheGuidancePanelCoversItsView) {
    Open("ZoomPopupLeft");
    ASSERT_TRUE(IsOpen(78));
    m_painter.SetPanelMode(2, 1);  // a junction view on the left
    Part("ZoomPopupLeft")->Update({16, &m_painter, 1});
    EXPECT_FALSE(IsOpen(78));
}

// Which view the guidance panel covers, by its mode bits: the left view
// when the mode has no bit outside 0x14a, the right when none outside 0x294;
// mode 32 covers both.
TEST_F(MapViewPopupTest, ThePanelModeCoversTheLeftOrTheRightView) {
    // Modes 1 and 3 have bit 1, which lies in neither mask, so they cover nothing; 0x296 mixes
    // bits from both masks and covers neither; 32 lies in neither mask yet covers both.
    struct Case {
        int32_t mode;
        bool left, right;
    };
    const Case cases[] = {
        {1, false, false}, {3, false, false},     {2, true, false},  {0x14a, true, false},
        {4, false, true},  {0x294, false, true}, {0x296, false, false}, {32, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        EXPECT_EQ(PanelCoversLeftView(c.mode), c.left);
        EXPECT_EQ(PanelCoversRightView(c.mode), c.right);
    }
    // Only the one-side members close under the panel: the one-view popup 300
    // stays open when the panel covers both views.
    m_painter.SetPanelMode(32, 0);
    Open("ViewModePopupFull");
    Part("ViewModePopupFull")->Update({16, &m_painter, 1});
    EXPECT_TRUE(IsOpen(300));
    BoardHelper().ClosePopup(300);
    Open("ViewModePopupRight");
    ASSERT_TRUE(IsOpen(307));
    Part("ViewModePopupRight")->Update({16, &m_painter, 1});
    EXPECT_FALSE(IsOpen(307));
}

// Live flags are switched off so that the panels read the flags set here, and they are switched
// back on at the end. A media entry of 0 in Chosen()[6] is expected for the rows without media
// buttons, and the right panel's first chosen control must be shown.
TEST_F(MapViewPopupTest, StatusPanelsChooseTheirButtonsByTheProgramsFlags) {
    UseLiveStatusPanelFlags(false);
    struct Case {
        StatusPanelFlags flags;
        int32_t leftFirst, leftMedia, rightFirst, rightMedia, kind;
    };
    const Case cases[] = {
        {{1, 0, -1, 0}, 48, 54, 13, 19, 0}, {{0, 1, 3, 0}, 48, 54, 13, 19, 1}, {{0, 1, -1, 0}, 55, 0, 21, 0, 3},
        {{0, 0, 3, 0}, 55, 61, 21, 27, 2},  {{0, 0, -1, 0}, 62, 0, 21, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CurrentStatusPanelFlags() = c.flags;
        auto* left = dynamic_cast<StatusPanel*>(Part("StatusPanelLeft"));
        auto* right = dynamic_cast<StatusPanel*>(Part("StatusPanelRight"));
        ASSERT_TRUE(left && right);
        left->Activate(16);
        right->Activate(16);
        EXPECT_EQ(left->Chosen()[0], c.leftFirst);
        EXPECT_EQ(left->Chosen()[6], c.leftMedia);
        EXPECT_EQ(right->Chosen()[0], c.rightFirst);
        EXPECT_EQ(right->Chosen()[6], c.rightMedia);
        EXPECT_EQ(left->Kind(), c.kind);
        BoardHelper helper;
        EXPECT_EQ(helper.IsControlShown(c.rightFirst), 1);
    }
    UseLiveStatusPanelFlags(true);
}

// The traffic time of the right panel (time controls 23-26): the no-time
// control of the broadcaster without a clock from 2008 on, else the time
// written into its time control.
TEST_F(MapViewPopupTest, TheTrafficTimeShowsTheReceivedClockOrTheNoTimeControl) {
    // Exactly one of controls 23-26 may be shown for each receive state and year. Only the two
    // later rows expect the time text, which the date fields give as month 05, day 20 and 09:07.
    // The receive status is reset afterwards so that other tests start from a default.
    UseLiveStatusPanelFlags(false);
    CurrentStatusPanelFlags() = {0, 1, -1, 0};
    Part("StatusPanelRight")->Activate(16);
    CMgrConfigModuleTPEG* tpeg = CMgrConfigModuleTPEG::Instance();
    ASSERT_NE(tpeg, nullptr);
    const struct {
        int32_t state;
        uint16_t year;
        int32_t shown;
        const char16_t* text;
    } cases[] = {
        {2, 2007, 23, u""}, {1, 2007, 24, u""}, {2, 2026, 25, u"05/20 09:07"}, {0, 2008, 26, u"05/20 09:07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        tpeg->EditReceiveStatus([&](TPEGReceiveStatus& status) {
            status.nReceiveState = c.state;
            status.sCttTime = {c.year, 5, 3, 20, 9, 7, 0, 0};
        });
        Part("StatusPanelRight")->Update({16, &m_painter, 1});
        BoardHelper helper;
        for (int32_t id = 23; id <= 26; ++id) EXPECT_EQ(helper.IsControlShown(id), id == c.shown) << id;
        const char16_t* text = m_host->GetControl(c.shown)->GetText(false);
        EXPECT_EQ(std::u16string(text ? text : u""), c.text);
    }
    tpeg->EditReceiveStatus([](TPEGReceiveStatus& status) { status = TPEGReceiveStatus(); });
    UseLiveStatusPanelFlags(true);
}

// With two views, control 21 opens the right view-mode popup together with the detail popup, and
// 22 opens the zoom popup; in screen mode 3, 21 opens the one-view popup instead. The panels are
// tied to their chapter, so a chapter-95 press is answered only by the simulation panel.
TEST_F(MapViewPopupTest, TheCompassOpensTheViewsPopupsAndChapter95AnswersOne) {
    UseLiveStatusPanelFlags(false);
    CurrentStatusPanelFlags() = {};
    Part("StatusPanelRight")->Activate(16);
    EXPECT_EQ(Press("StatusPanelRight", 21), 3);
    EXPECT_TRUE(IsOpen(307));
    EXPECT_TRUE(IsOpen(411));
    EXPECT_EQ(Press("StatusPanelRight", 22), 3);
    EXPECT_TRUE(IsOpen(312));
    BoardHelper().ClosePopup(307);
    Rec().eMapScreenMode = 3;
    EXPECT_EQ(Press("StatusPanelRight", 21), 3);
    EXPECT_TRUE(IsOpen(300));
    Part("StatusPanelRightSim")->Activate(95);
    EXPECT_EQ(Press("StatusPanelRightSim", 36, 95), 1);
    EXPECT_EQ(Press("StatusPanelRight", 21, 95), 0) << "the chapter-16 panel does not serve 95";
    UseLiveStatusPanelFlags(true);
}

// A child process keeps saving level 3 and then 12 and is killed at 20%, 50% and 80% of a two-step
// round; each time the file must still load and hold one of the two levels, never a mixture or
// nothing.
TEST(MapViewSaveTest, ASaveKilledPartWayLeavesTheOldOrTheNewFile) {
    testsupport::TempDir dir;
    NvFilePath::SetFolders(Native(dir.Path()), Native(dir.Path()));
    for (double fraction : {0.2, 0.5, 0.8}) {
        SCOPED_TRACE(fraction);
        ASSERT_TRUE(testsupport::KillChildPartWayThroughARound(
            [](const std::function<void()>& stepDone) {
                CMgrConfigUISetting ui;
                for (;;) {
                    ui.Record().eLeftZoomLevel = 3;
                    ui.SaveMapSetting();
                    stepDone();
                    ui.Record().eLeftZoomLevel = 12;
                    ui.SaveMapSetting();
                    stepDone();
                }
            },
            2, fraction));
        CMgrConfigUISetting after;
        EXPECT_EQ(after.Load(), 1);
        const int32_t level = after.Record().eLeftZoomLevel;
        EXPECT_TRUE(level == 3 || level == 12) << level;
    }
    NvFilePath::SetFolders(NvString(), NvString());
}

}  // namespace
