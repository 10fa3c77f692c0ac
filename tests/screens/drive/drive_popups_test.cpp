// The drive screens' popups on the drive board of the demo UI: the
// launcher starts only an absolute path to an executable file and says so
// when it cannot, the frequent-destination rows and their time-out, the
// quick-function menu's items, the shortcut buttons' events, the volume
// popup's switch and mute images, the place information picture and the
// trip report's texts.
#include "shell/shell_board_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "guidance/trip_info.h"
#include "screens/drive/chapter_eco_drive.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/drive_popups.h"
#include "settings/course_current.h"
#include "settings/module_svc.h"
#include "settings/global_data.h"
#include "settings/quick_menu.h"
#include "settings/repeat_dest.h"
#include "settings/ui_setting.h"
#include "search/module_sch.h"
#include "settings/handover.h"
#include "shell/external_link.h"
#include "shell/hw_control.h"
#include "shell/main_queue.h"
#include "shell/periodic_links.h"
#include "shell/window_messages.h"
#include "support/temp_dir.h"

namespace {

using shelltest::ShellBoardTest;

struct ShownBox {
    int type;
    int textId;
};
std::vector<ShownBox> g_boxes;
uint32_t g_answer = 0x1000;  // a time-out unless a test answers

uint32_t RecordBox(int type, int textId, int) {
    g_boxes.push_back({type, textId});
    return g_answer;
}

// The program's link shell: messages for the main window go into the main
// queue, where a chapter event of the link is one of the chapter's events.
class QueueShell : public ExternalShell {
public:
    void PostMainMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
        MainQueue::Instance().Post({message, wParam, lParam});
    }
    int CurrentChapterId() override { return chapter; }
    int chapter = 16;
};
QueueShell g_queueShell;

// The drive screens' sub-menu as the settings hold it: ids, then empty.
void SetSubMenu(std::initializer_list<int32_t> ids) {
    UISettingRecord& r = CMgrConfigUISetting::Instance()->Record();
    std::fill(std::begin(r.eArrMenuIDSubMenu), std::end(r.eArrMenuIDSubMenu), 0);
    std::copy(ids.begin(), ids.end(), r.eArrMenuIDSubMenu);
}

std::vector<int> TakeEvents() {
    std::vector<int> events;
    MainMessage m;
    while (MainQueue::Instance().TryTake(m))
        if (m.message == kWmChapterEvent || m.message == kMsgChapterEventLink)
            events.push_back(static_cast<int>(m.wParam));
    return events;
}

class DrivePopupTest : public ShellBoardTest {
protected:
    void SetUp() override {
        g_queueShell.chapter = 16;
        SetExternalShell(&g_queueShell);
        InstallDrivePopupParts();
        StartHost();
        ASSERT_EQ(m_host->LoadBoard(201), 1);
        BoardHelper::SetHost(m_host.get());
        SetPopupMessageBox(&RecordBox);
        g_boxes.clear();
        g_answer = 0x1000;
        TakeEvents();
    }
    void TearDown() override {
        SetPopupMessageBox(nullptr);
        SetExternalShell(nullptr);
        BoardHelper::SetHost(nullptr);
        TakeEvents();
        ShellBoardTest::TearDown();
    }
    bool IsOpen(int32_t popup) { return BoardHelper().IsPopupOpen(popup) == 1; }
    NvRect Rect(int32_t id) { return BoardHelper::Control(id)->GetRect(); }
    // The control lies wholly inside the popup.
    void ExpectInside(int32_t id, int32_t popup) {
        const NvRect c = Rect(id), p = Rect(popup);
        EXPECT_GE(c.x, p.x) << id;
        EXPECT_GE(c.y, p.y) << id;
        EXPECT_LE(c.x + c.width, p.x + p.width) << id;
        EXPECT_LE(c.y + c.height, p.y + p.height) << id;
    }
    void RepeatDestSettings(int maxLines) {
        UISettingRecord& r = CMgrConfigUISetting::Instance()->Record();
        r.bRepeatDestPopupUse = 1;
        r.bRepeatDestPopupHomeNOffice = 0;
        r.bRepeatDestPopupFindName = 1;
        r.nRepeatDestPopupMaxLine = maxLines;
        r.nRepeatDestPopupTime = 10;
        CMgrConfigUIDataRepeatDest* repeat = CMgrConfigUIDataRepeatDest::Instance();
        repeat->RemoveAll();
        for (int i = 0; i < 4; ++i) {
            _tagUISTRUCT_REPEATDEST place;
            place.PosInfo = MakeCoursePos(66000000 + i * 1000, 19700000, u"단골").PosInfo;
            repeat->AddItem(place, 1, 0, 1);
        }
    }
    bool Shown(int32_t id) { return BoardHelper().IsControlShown(id) == 1; }
    int Press(const char* part, int32_t id, int32_t chapter = 16) {
        return FindSceneHandler(part)->OnControlEvent({chapter, nullptr, id, 0, 1});
    }
    std::string Script(const char* name, const char* body, mode_t mode) {
        const std::string path = m_dir.File(name);
        std::ofstream(path) << body;
        ::chmod(path.c_str(), mode);
        return path;
    }
    testsupport::TempDir m_dir;
};

TEST_F(DrivePopupTest, TheLauncherStartsOnlyAnAbsolutePathToAnExecutableFile) {
    const std::string marker = m_dir.File("started");
    const std::string good =
        Script("good.sh", ("#!/bin/sh\ntouch '" + marker + "'\n").c_str(), 0755);
    const std::string plain = Script("plain.sh", "#!/bin/sh\n", 0644);
    struct Case {
        const char* what;
        std::string path;
        int result;
    };
    const Case cases[] = {
        {"an executable script", good, 1},
        {"a file that does not exist", m_dir.File("missing.sh"), 0},
        {"a path that is not absolute", "good.sh", 0},
        {"a file that is not executable", plain, 0},
        {"a folder", m_dir.Path(), 0},
        {"nothing", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProgramLauncherPart::StartProgram(c.path), c.result);
    }
    // The child runs on its own: follow it until its mark appears; the
    // minute is only there to end a run whose child never starts.
    struct stat st {};
    for (int i = 0; i < 6000 && ::stat(marker.c_str(), &st) != 0; ++i) ::usleep(10000);
    EXPECT_EQ(::stat(marker.c_str(), &st), 0) << "the script ran";
}

TEST_F(DrivePopupTest, TheLauncherListsTheEntriesAndReportsAProgramItCannotStart) {
    QuickMenuTable table;
    table.nQMenuNum = 2;
    table.SetName(0, u"계산기");
    table.SetPath(0, u"/nonexistent/calculator");
    table.SetName(1, u"메모");
    table.SetPath(1, u"notes");
    CMgrConfigUIDataQMenu::Instance()->SetQuickMenu(table);
    FindSceneHandler("ProgramLauncherPart")->Activate(16);
    OpenProgramLauncher();
    ASSERT_TRUE(IsOpen(370));
    EXPECT_TRUE(Shown(373));
    EXPECT_TRUE(Shown(375));
    EXPECT_FALSE(Shown(377)) << "rows past the entries are hidden";
    EXPECT_EQ(Press("ProgramLauncherPart", 375), 0);
    EXPECT_FALSE(IsOpen(370));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].type, 1);
    EXPECT_EQ(g_boxes[0].textId, 190);

    // Without entries the driver is asked to register one; only a yes opens
    // the menu (event 8).
    CMgrConfigUIDataQMenu::Instance()->SetQuickMenu(QuickMenuTable());
    g_boxes.clear();
    OpenProgramLauncher();
    EXPECT_FALSE(IsOpen(370));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].textId, 189);
    EXPECT_TRUE(TakeEvents().empty()) << "a time-out opens nothing";
    g_answer = 0x8000;
    OpenProgramLauncher();
    EXPECT_EQ(TakeEvents(), std::vector<int>{8});
}

TEST_F(DrivePopupTest, TheFrequentDestinationTimeOutFitsTheSixteenBitField) {
    struct Case {
        int32_t seconds;
        uint16_t ms;
    };
    const Case cases[] = {{10, 10000}, {65, 65000}, {66, 65535}, {1000000, 65535}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(RepeatDestPopupPart::TimeoutMs(c.seconds), c.ms);
    }
}

TEST_F(DrivePopupTest, ThreeLinesWithTheFindRowShowTwoDestinationsAndTheFindRow) {
    RepeatDestSettings(3);
    auto* part = dynamic_cast<RepeatDestPopupPart*>(FindSceneHandler("RepeatDestPopupPart"));
    ASSERT_NE(part, nullptr);
    part->Show();
    ASSERT_EQ(part->Rows().size(), 3u);
    EXPECT_EQ(part->Rows()[0].kind, 2);
    EXPECT_EQ(part->Rows()[1].kind, 2);
    EXPECT_EQ(part->Rows()[2].kind, 3);
    EXPECT_EQ(part->Rows()[2].button, 368);
    ASSERT_TRUE(IsOpen(347));
    EXPECT_EQ(Press("RepeatDestPopupPart", 368), 1);
    EXPECT_EQ(TakeEvents(), std::vector<int>{44});
    part->Show();
    EXPECT_EQ(Press("RepeatDestPopupPart", 354), 1);
    EXPECT_EQ(TakeEvents(), std::vector<int>{12});
    _tagUISTRUCT_COURSEPOS goal;
    EXPECT_EQ(CMgrConfigUIInfoCourseCurrent::Instance()->GetDestination(&goal), 1);
    CMgrConfigUIInfoCourseCurrent::Instance()->Reset();
}

TEST_F(DrivePopupTest, AWakeUpOnTheDriveScreenOffersTheFrequentDestinationsAgain) {
    // Through the hook the popup parts install: the wake-up notice reaches
    // the frequent-destination part only while the drive screen is current.
    RepeatDestSettings(3);
    auto* part = dynamic_cast<RepeatDestPopupPart*>(FindSceneHandler("RepeatDestPopupPart"));
    ASSERT_NE(part, nullptr);
    part->Activate(16);
    BoardHelper().ClosePopup(347);
    part->Activate(16);
    EXPECT_FALSE(IsOpen(347)) << "shown once after start";
    SetPeriodicLinks(&ProgramPeriodicLinks());
    g_queueShell.chapter = 31;
    OnPowerWakeup();
    EXPECT_FALSE(IsOpen(347));
    g_queueShell.chapter = 16;
    OnPowerWakeup();
    EXPECT_TRUE(IsOpen(347));
    SetPeriodicLinks(nullptr);
}

TEST_F(DrivePopupTest, TheRowPopupsAreFittedToTheirRows) {
    // Each opens with its bottom edge where the board lays it out, and is
    // as tall as its rows: the frame's top, a band per row, its bottom.
    const int32_t bottom = 420;
    RepeatDestSettings(3);
    auto* part = dynamic_cast<RepeatDestPopupPart*>(FindSceneHandler("RepeatDestPopupPart"));
    ASSERT_NE(part, nullptr);
    for (int lines : {3, 5}) {
        SCOPED_TRACE(lines);
        CMgrConfigUISetting::Instance()->Record().nRepeatDestPopupMaxLine = lines;
        part->Show();
        ASSERT_TRUE(IsOpen(347));
        const int rows = static_cast<int>(part->Rows().size());
        EXPECT_EQ(Rect(347).y + Rect(347).height, bottom);
        EXPECT_EQ(Rect(347).height, 10 + rows * 50 + 14);
        for (const RepeatDestPopupPart::Row& row : part->Rows()) ExpectInside(row.button, 347);
        BoardHelper().ClosePopup(347);
    }

    QuickMenuTable table;
    table.nQMenuNum = 2;
    table.SetName(0, u"계산기");
    table.SetPath(0, u"/nonexistent/calculator");
    table.SetName(1, u"메모");
    table.SetPath(1, u"/nonexistent/notes");
    CMgrConfigUIDataQMenu::Instance()->SetQuickMenu(table);
    OpenProgramLauncher();
    ASSERT_TRUE(IsOpen(370));
    EXPECT_EQ(Rect(370).y + Rect(370).height, bottom);
    EXPECT_EQ(Rect(370).height, 10 + 2 * 50 + 14);
    ExpectInside(373, 370);
    ExpectInside(375, 370);
    BoardHelper().ClosePopup(370);
    CMgrConfigUIDataQMenu::Instance()->SetQuickMenu(QuickMenuTable());

    // The quick menu of menu group 7 (none set): two columns, the first
    // items in the bottom row.
    SetSubMenu({});
    const int n = static_cast<int>(QuickMenuPart::ItemIds().size());
    ASSERT_GE(n, 3);
    OpenQuickMenu(16);
    ASSERT_TRUE(IsOpen(330));
    EXPECT_EQ(Rect(330).y + Rect(330).height, bottom);
    EXPECT_EQ(Rect(330).height, 10 + (n + 1) / 2 * 62 + 14);
    for (int j = 0; j < n; ++j) ExpectInside(333 + j, 330);
    EXPECT_GT(Rect(333).y, Rect(335).y) << "the first row at the bottom";
    EXPECT_EQ(Rect(333).y, Rect(334).y);
    BoardHelper().ClosePopup(330);
}

TEST_F(DrivePopupTest, TheStatusStripOpensTheQuickMenuAndTheVolumePopup) {
    SetSubMenu({12010});
    BoardHelper().ShowControl(257, 1);
    EXPECT_EQ(Press("DriveStatusBar", 236), 1);
    EXPECT_TRUE(IsOpen(330));
    BoardHelper().ClosePopup(330);
    CMgrConfigGlobalData::Instance().m_soundBrightness = 1;
    EXPECT_EQ(Press("DriveStatusBar", 263), 1);
    EXPECT_TRUE(IsOpen(416));
    BoardHelper().ClosePopup(416);
    CMgrConfigGlobalData::Instance().m_soundBrightness = 0;
    // With the menus blocked the quick menu stays shut.
    CMgrConfigUIInfo::Instance()->m_nUIMode = 3;
    EXPECT_EQ(Press("DriveStatusBar", 236), 0);
    EXPECT_FALSE(IsOpen(330));
    CMgrConfigUIInfo::Instance()->m_nUIMode = 0;
}

// Items the guidance cannot serve are dimmed: 60020 (pass the next via
// point) unless the next route point is a via point of the course, 21090
// (the trip report) always on the half-map screen.
TEST_F(DrivePopupTest, TheQuickMenuDimsWhatTheGuidanceCannotServe) {
    SetSubMenu({60020, 21090});
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    const int32_t savedState = svc->GetState();
    svc->SetState(CMgrConfigModuleSVC::kStateGuiding);
    svc->SetGuideDataPresent(1);
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    course->Reset();
    TheTripReport().ReportReady = 1;
    struct Case {
        int32_t board, chapter, nextViaCode, viaCount;
        bool dim60020, dim21090;
    };
    const Case cases[] = {
        {201, 16, 302, 1, false, false},
        {201, 16, 0, 1, true, false},  // the destination is next
        {201, 16, 303, 1, true, false},  // the second via point of a course of one
        {201, 16, 302, 0, true, false},
        {kHalfBoardId, 31, 302, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.chapter << " next " << c.nextViaCode << " of "
                                        << c.viaCount);
        course->ClearViaPoints();
        for (int i = 0; i < c.viaCount; ++i) course->AddViaPoint(MakeCoursePos(66000000 + i, 19700000, u"경유지"), 0);
        ASSERT_EQ(course->GetPointCount(1), c.viaCount);
        DriveGuideView view;
        view.guiding = 1;
        view.nextViaCode = c.nextViaCode;
        SetDriveGuideViewForTest(&view);
        ASSERT_EQ(m_host->LoadBoard(c.board), 1);
        const QuickMenuPart::Ids ids = QuickMenuPart::IdsFor(c.chapter);
        OpenQuickMenu(c.chapter);
        ASSERT_TRUE(IsOpen(ids.popup));
        EXPECT_EQ(BoardHelper::Control(ids.first)->IsDimmed(), c.dim60020);
        EXPECT_EQ(BoardHelper::Control(ids.first + 1)->IsDimmed(), c.dim21090);
        BoardHelper().ClosePopup(ids.popup);
    }
    SetDriveGuideViewForTest(nullptr);
    TheTripReport().ReportReady = 0;
    course->Reset();
    svc->SetGuideDataPresent(0);
    svc->SetState(savedState);
}

TEST(PlaceInfoIconsTest, FiveFacilityBitsAndTheFlag) {
    ThemeItemFlags flags;
    flags.flag2 = 0x15;   // facilities 0, 2 and 4
    flags.flag = 0;
    const bool expected[kPlaceFacilityIcons] = {true, false, true, false, true, false};
    for (int i = 0; i < kPlaceFacilityIcons; ++i) EXPECT_EQ(PlaceFacilityIconShown(flags, i), expected[i]) << i;
    flags.flag2 = 0xE0;   // bits past the five name no facility
    flags.flag = 1;
    for (int i = 0; i < kPlaceFacilityIcons - 1; ++i) EXPECT_FALSE(PlaceFacilityIconShown(flags, i)) << i;
    EXPECT_TRUE(PlaceFacilityIconShown(flags, 5));
    EXPECT_FALSE(PlaceFacilityIconShown(flags, 6));
}

// The quick-function menu is the sub-menu of the settings (fourteen ids,
// the empty ones skipped), else menu group 7; the tool bar's two ids are
// the status strip's own buttons and no part of it.
TEST_F(DrivePopupTest, TheQuickMenuReadsTheSubMenuIdsTheSettingsHold) {
    UISettingRecord& r = CMgrConfigUISetting::Instance()->Record();
    r.eArrMenuIDSubToolBar[0] = 12010;
    r.eArrMenuIDSubToolBar[1] = 12060;
    SetSubMenu({0, 21070, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 31010});
    EXPECT_EQ(QuickMenuPart::ItemIds(), (std::vector<int32_t>{21070, 31010}));
    SetSubMenu({});
    EXPECT_EQ(QuickMenuPart::ItemIds(), (std::vector<int32_t>{60040, 21010, 11070, 21040, 21070, 21020, 60020, 12010, 12060}))
        << "menu group 7 when none is set";
    // One item: one column at the origin, the others hidden.
    SetSubMenu({12010});
    OpenQuickMenu(16);
    ASSERT_TRUE(IsOpen(330));
    EXPECT_TRUE(Shown(333));
    EXPECT_FALSE(Shown(334));
    int32_t x = 0, y = 0, ox = 0, oy = 0;
    BoardHelper().GetControlPos(333, &x, &y, 0, 0);
    BoardHelper().GetControlPos(331, &ox, &oy, 0, 0);
    EXPECT_EQ(x, ox);
    EXPECT_EQ(y, oy);
}

TEST_F(DrivePopupTest, ShortcutButtonsPostTheirEvents) {
    const int events[5] = {126, 20, 132, 133, 117};
    for (int i = 0; i < 5; ++i) {
        OpenShortcutPopup(16);
        ASSERT_TRUE(IsOpen(324));
        EXPECT_EQ(Press("ShortcutPopupPart", 325 + i), 5);
        EXPECT_FALSE(IsOpen(324));
        EXPECT_EQ(TakeEvents(), std::vector<int>{events[i]});
    }
    EXPECT_EQ(Press("ShortcutPopupPart", 325), 0) << "closed";
}

TEST_F(DrivePopupTest, TheVolumePopupOpensOnlyWithTheSwitchAndShowsTheMute) {
    CMgrConfigGlobalData::Instance().m_soundBrightness = 0;
    OpenVolumePopup(16);
    EXPECT_FALSE(IsOpen(416));
    CMgrConfigGlobalData::Instance().m_soundBrightness = 1;
    // The program's own volume control keeps the mute (no device, no
    // broadcast to another program).
    const int32_t swVolume = CMgrConfigGlobalData::Instance().m_swVolumeControl;
    CMgrConfigGlobalData::Instance().m_swVolumeControl = 1;
    CMgrHWControl::Instance().Reset();
    OpenVolumePopup(16);
    ASSERT_TRUE(IsOpen(416));
    NvControl* mute = BoardHelper::Control(419);
    ASSERT_NE(mute, nullptr);
    const void* before = mute->m_images[0].get() ? mute->m_images[0]->Current() : nullptr;
    int muted = 0;
    CMgrHWControl::Instance().GetMute(&muted);
    EXPECT_EQ(Press("VolumePopupPart", 419), 1);
    int after = 0;
    CMgrHWControl::Instance().GetMute(&after);
    EXPECT_NE(after, muted);
    EXPECT_NE(mute->m_images[0]->Current(), before) << "the muted images";
    CMgrConfigGlobalData::Instance().m_soundBrightness = 0;
    CMgrConfigGlobalData::Instance().m_swVolumeControl = swVolume;
    CMgrHWControl::Instance().Reset();
}

TEST_F(DrivePopupTest, APlaceWithoutItsPictureClosesThePopupAtOnce) {
    OpenPlaceInformation(16, 424242);
    EXPECT_FALSE(IsOpen(286));
    EXPECT_EQ(PlaceInfoPopupPart::PictureName(7), "I000000007_01");
}

// A junction view over the whole screen (panel mode 32) leaves no map for
// the place information: the popup closes instead of opening.
TEST_F(DrivePopupTest, APlaceIsNotShownUnderAFullScreenJunctionView) {
    GuidePanelInputs in;
    in.junctionValid = 1;
    in.junctionKind = 2;
    in.junctionId = 5000001;
    in.fullScreenOn = 1;
    in.junctionImageExists = [](int, int32_t) { return true; };
    CGuidePanelMode panel;
    panel.Update(in);
    ASSERT_EQ(panel.GetMode(), CGuidePanelMode::kJunction2Full);
    struct Case {
        CGuidePanelMode* panel;
        bool open;
    };
    CGuidePanelMode normal;
    for (const Case& c : {Case{&normal, true}, Case{&panel, false}}) {
        SCOPED_TRACE(c.panel->GetMode());
        SetActiveGuidePanel(c.panel);
        OpenPlaceInformation(16, 1);  // "I000000001_01" exists
        EXPECT_EQ(IsOpen(286), c.open);
    }
    SetActiveGuidePanel(nullptr);
    BoardHelper().ClosePopup(286);
}

TEST(TripReportTest, TextsOfAFullAndAPartialReport) {
    TripRecord trip;
    const std::u16string start = u"한빛역", dest = u"누리공원";
    std::copy(start.begin(), start.end(), trip.startName);
    std::copy(dest.begin(), dest.end(), trip.destName);
    trip.arrivalDate = 20261212;
    trip.arrivalTime = 93000;
    trip.drivingS = 1800;
    trip.drivenM = 12300;
    trip.courseValue = 11000;
    trip.maxSpeedKmh = 88;
    trip.avgSpeedKmh = 41;
    trip.economy[kEcoFuelMl] = 1000;   // 12.3 km/L over the economy steps' 12.3 km
    trip.economy[kEcoDistanceTenths] = 123000;
    trip.economy[kEcoCo2GPerKm] = 150;
    TripReportPart report;
    report.BuildTripReport(trip, 0, 1800);
    EXPECT_EQ(report.ReportReady, 1);
    auto text = [&](int i) { return platform::Utf16ToUtf8(report.Text(i)); };
    EXPECT_EQ(text(0), "한빛역");
    EXPECT_EQ(text(1), "누리공원");
    EXPECT_EQ(text(2), "09:00");
    EXPECT_EQ(text(3), "09:30");
    EXPECT_EQ(text(5), "+ 1.3 km");
    EXPECT_EQ(text(7), "12.3 km/L");
    EXPECT_EQ(text(8), "88 km/h");
    EXPECT_EQ(text(9).rfind("1.0 L (1800", 0), 0u) << text(9);
    EXPECT_EQ(text(10), "41 km/h");
    EXPECT_EQ(text(11), "150 g/km");

    TripReportPart partial;
    partial.BuildTripReport(trip, 1, 1800);
    EXPECT_EQ(platform::Utf16ToUtf8(partial.Text(1)), " - ");
    EXPECT_EQ(platform::Utf16ToUtf8(partial.Text(3)), " - ");
    // An arrival before 08:00 is shown as " - ".
    for (const auto& [arrival, shown] : {std::pair{75959, " - "}, std::pair{80000, "08:00"}}) {
        SCOPED_TRACE(arrival);
        TripRecord early = trip;
        early.arrivalTime = arrival;
        TripReportPart r;
        r.BuildTripReport(early, 0, 1800);
        EXPECT_EQ(platform::Utf16ToUtf8(r.Text(3)), shown);
    }

    trip.economy[kEcoFuelMl] = 0;
    TripReportPart noEconomy;
    noEconomy.BuildTripReport(trip, 0, 1800);
    EXPECT_EQ(platform::Utf16ToUtf8(noEconomy.Text(7)), " - ");
    EXPECT_EQ(platform::Utf16ToUtf8(noEconomy.Text(9)), " - ");
}

}  // namespace
