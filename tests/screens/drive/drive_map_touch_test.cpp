// The full-map drive screen's map touches and its theme-point proposal on
// the drive board of the demo UI, with a stand-in draw module that finishes
// every frame at once and answers the picks the test sets: a POI under the
// touch opens the place information, a drawn incident opens the incident
// screen at it, a map point opens the map-move screen there, a point outside
// the service area opens it at the car; a theme point of the driver's theme
// at the car opens the place information on the screen's compose tick.
#include "shell/shell_board_fixture.h"

#include <vector>

#include "platform/clock.h"
#include "screens/drive/chapter_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/map_painter.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "settings/theme_proposal.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/external_link.h"
#include "shell/main_queue.h"
#include "shell/window_messages.h"

namespace {

constexpr MapPoint kCar{66585000, 19660000};

class PickingDrawModule : public DrawModuleSeam {
public:
    int GetDrawStatus() override { return 1; }
    int RequestDraw(const MneDrawRequest& request) override {
        width = request.viewWidth;
        height = request.viewHeight;
        ++frameNumber;
        return 1;
    }
    int CopyFrame(DibImage565* out, MneFrameRecord* record) override {
        if (out) {
            out->Create(width, height);
            out->Fill(0x7BEF);
        }
        if (record) {
            *record = MneFrameRecord{};
            record->frameNumber = frameNumber;
            record->gpsOnScreen = {width / 2, height * 3 / 4};
        }
        return 1;
    }
    int CalcAutoZoom(int, uint32_t, int*, uint32_t*) override { return 0; }
    int PickPOI(int, const ScreenPoint&, int32_t* id) override {
        if (poi) *id = poi;
        return poi ? 1 : 0;
    }
    int PickMapObject(int, const ScreenPoint&, int32_t* id) override {
        if (object) *id = object;
        return object ? 1 : 0;
    }
    int ScreenToMap(int, const ScreenPoint&, MapPoint* out) override {
        if (!hasMapPoint) return 0;
        *out = mapPoint;
        return 1;
    }

    int32_t width = 800, height = 480;
    uint32_t frameNumber = 0;
    int32_t poi = 0, object = 0;
    bool hasMapPoint = true;
    MapPoint mapPoint{};
};

// The theme places around the car: one place of the driver's theme.
class OneThemePlace : public ThemeAroundSource {
public:
    int SearchThemeAround(int32_t x, int32_t y, int32_t, int32_t, int maxRows, ThemeAroundRow* rows) override {
        asked.push_back({x, y});
        if (maxRows < 1) return 0;
        rows[0] = {7, placeId, 1};
        return 1;
    }
    int32_t placeId = 3;
    std::vector<MapPoint> asked;
};
OneThemePlace g_themePlaces;

// Chapter events reach the main queue, those of the link through the shell.
class QueueShell : public ExternalShell {
public:
    void PostMainMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
        MainQueue::Instance().Post({message, wParam, lParam});
    }
    int CurrentChapterId() override { return 16; }
};
QueueShell g_queueShell;

std::vector<int> TakeEvents() {
    std::vector<int> events;
    MainMessage m;
    while (MainQueue::Instance().TryTake(m))
        if (m.message == kWmChapterEvent || m.message == kMsgChapterEventLink)
            events.push_back(static_cast<int>(m.wParam));
    return events;
}

class DriveMapTouchTest : public shelltest::ShellBoardTest {
protected:
    static void SetUpTestSuite() {
        ShellBoardTest::SetUpTestSuite();
        // The proposals take their search module once, when first made.
        CMgrConfigActiveTheme::SetThemeSearchSource(&g_themePlaces);
    }
    void SetUp() override {
        SetExternalShell(&g_queueShell);
        InstallDrivePopupParts();
        StartHost();
        ASSERT_EQ(m_host->LoadBoard(kDriveBoardId), 1);
        BoardHelper::SetHost(m_host.get());
        SetDriveServiceTick([](int) { return 0; });
        SetDrawModuleSeam(&draw);
        ui = &CMgrConfigUISetting::Instance()->Record();
        saved = *ui;
        CMgrConfigUISetting::FillDefaults(*ui);
        ui->eMapScreenMode = 3;
        ui->eMapAutoZoomIn = 0;
        ui->eAutoThemePopup = 2;  // no proposals unless a test asks
        tagMAPMATCHINFO match;
        match.x = kCar.x;
        match.y = kCar.y;
        CMgrConfigModuleGPS::Instance()->SetMatchInfo(match);
        TakeEvents();
    }
    void TearDown() override {
        *ui = saved;
        SetDrawModuleSeam(nullptr);
        SetDriveServiceTick(nullptr);
        SetExternalShell(nullptr);
        BoardHelper::SetHost(nullptr);
        TakeEvents();
        ShellBoardTest::TearDown();
    }
    bool IsOpen(int32_t popup) { return BoardHelper().IsPopupOpen(popup) == 1; }
    // Ticks of the screen until its first frame is composed.
    void FirstFrame(ChapterDrive& drive) {
        for (int i = 0; i < 10 && !drive.FirstFrameDone(); ++i) {
            drive.Update();
            clock.Advance(150);
        }
        ASSERT_TRUE(drive.FirstFrameDone());
    }

    platform::FakeClock clock{100000};
    platform::ScopedClock scoped{clock};
    PickingDrawModule draw;
    UISettingRecord* ui = nullptr;
    UISettingRecord saved{};
};

TEST_F(DriveMapTouchTest, ATouchOnTheMapPicksAPlaceAnIncidentOrAMapPoint) {
    const int32_t placePopup = PlaceInfoPopupPart::IdsFor(16).popup;
    struct Case {
        const char* what;
        int32_t poi, object;
        bool hasMapPoint;
        MapPoint mapPoint;
        bool placeOpen;
        std::vector<int> events;
        int32_t pickKind, pickId;   // the place picked
        int32_t positionKind;       // 3: a map-move request at (x, y)
        MapPoint at;
        int32_t incidentRequest, incidentRecord;
    } cases[] = {
        {"a place", 5, 0, true, {}, true, {}, 2, 5, 0, {}, 0, 0},
        {"a place over an incident", 5, 42, true, {}, true, {}, 2, 5, 0, {}, 0, 0},
        {"an incident", 0, 42, true, {}, false, {20}, 0, 0, 0, {}, 2, 42},
        {"a map point", 0, 0, true, {66600000, 19670000}, false, {13}, 0, 0, 3, {66600000, 19670000}, 0, 0},
        {"west of the service area", 0, 0, true, {60000000, 19670000}, false, {13}, 0, 0, 3, kCar, 0, 0},
        {"north of the service area", 0, 0, true, {66600000, 22000000}, false, {13}, 0, 0, 3, kCar, 0, 0},
        {"no map point", 0, 0, false, {}, false, {}, 0, 0, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChapterDrive drive(16);
        FirstFrame(drive);
        TakeEvents();
        BoardHelper().ClosePopup(placePopup);
        MapPickRecord() = DriveMapPick{};
        CMgrConfigUIInfo::Instance()->m_nIncidentRequest = 0;
        CMgrConfigUIInfo::Instance()->m_nIncidentRecord = 0;
        draw.poi = c.poi;
        draw.object = c.object;
        draw.hasMapPoint = c.hasMapPoint;
        draw.mapPoint = c.mapPoint;

        drive.MapTouch(300, 200, 0);
        EXPECT_EQ(IsOpen(placePopup), c.placeOpen);
        EXPECT_EQ(TakeEvents(), c.events);
        const DriveMapPick& pick = MapPickRecord();
        EXPECT_EQ(pick.poiPickKind, c.pickKind);
        EXPECT_EQ(pick.poiPickId, c.pickId);
        EXPECT_EQ(pick.positionKind, c.positionKind);
        EXPECT_EQ(pick.x, c.at.x);
        EXPECT_EQ(pick.y, c.at.y);
        EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_nIncidentRequest, c.incidentRequest);
        EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_nIncidentRecord, c.incidentRecord);
    }
}

TEST_F(DriveMapTouchTest, AThemePointAtTheCarOpensThePlaceInformation) {
    const int32_t placePopup = PlaceInfoPopupPart::IdsFor(16).popup;
    ui->eAutoThemePopup = 1;
    g_themePlaces.asked.clear();
    ChapterDrive drive(16);
    FirstFrame(drive);
    ASSERT_FALSE(g_themePlaces.asked.empty()) << "the compose tick looks for theme places";
    EXPECT_EQ(g_themePlaces.asked.front(), kCar) << "around the car";
    EXPECT_TRUE(IsOpen(placePopup));
    const DriveMapPick& pick = MapPickRecord();
    EXPECT_EQ(pick.poiPickKind, 1);
    EXPECT_EQ(pick.poiPickId, g_themePlaces.placeId);
    EXPECT_EQ(pick.poiPickValue, 7);
}

}  // namespace
