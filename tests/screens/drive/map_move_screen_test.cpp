// The map-move screen in a board host: while one of its questions is open
// the box runs a loop of its own in which the program's timer still calls
// the screen's update, which must keep out until the answer is in (or the
// idle return that raised the question would run again inside it and ask
// again); the zoom bar's value is held to the levels 1..14; an edited
// course slot that is no slot of the course changes nothing.
#include "shell/shell_board_fixture.h"

#include <string>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "screens/drive/map_painter.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/map_move.h"
#include "settings/course_current.h"
#include "settings/handover.h"
#include "search/module_sch.h"
#include "search/search_module_fixture.h"
#include "support/temp_dir.h"
#include "tools/writers/search_db_writer.h"
#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "shell/board_helper.h"
#include "shell/route_point_helpers.h"
#include "shell/shell_services.h"
#include "uikit/presenter.h"

namespace {

// Frames come at once.
class InstantDraw : public DrawModuleSeam {
public:
    int GetDrawStatus() override { return 1; }
    int RequestDraw(const MneDrawRequest&) override { return ++frame, 1; }
    int CopyFrame(DibImage565* out, MneFrameRecord* record) override {
        if (frame == 0) return 0;
        if (out) out->Create(800, 480), out->Fill(0x07E0);
        if (record) *record = MneFrameRecord{}, record->frameNumber = frame;
        if (record) record->foundBuilding = buildingKey != 0 ? 1 : 0;
        return 1;
    }
    int CalcAutoZoom(int, uint32_t, int*, uint32_t*) override { return 0; }
    int FoundBuilding(double* key) override {
        if (key) *key = buildingKey;
        return buildingKey != 0 ? 1 : 0;
    }
    uint32_t frame = 0;
    double buildingKey = 0;  // the building found under the centre (0 none)
};

class MapMoveScreenTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override {
        InstallDrivePopupParts();
        StartHost();
        BoardHelper::SetHost(m_host.get());
        SetDrawModuleSeam(&draw);
        SetCurrentTickCount(100000);
        SetDebugTraceLevel(2);
        SetDebugTraceSink([this](std::string_view line) { trace += std::string(line); }, false);
    }
    void TearDown() override {
        SetDebugTraceSink(nullptr);
        ClearCurrentTickCount();
        SetDrawModuleSeam(nullptr);
        BoardHelper::SetHost(nullptr);
        ShellBoardTest::TearDown();
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1)) ++n;
        return n;
    }
    InstantDraw draw;
    std::string trace;
};

TEST_F(MapMoveScreenTest, TheUpdateKeepsOutWhileItsQuestionIsOpen) {
    // Guided, and the course no longer the one the screen backed up: going
    // back to the car asks whether to keep the changes (map text 145).
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    svc->SetState(CMgrConfigModuleSVC::kStateGuiding);
    svc->SetGuideDataPresent(1);
    CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
    course.Reset();
    course.SetStartPoint(MakeCoursePos(66000000, 19700000, u"출발"), 1);
    course.SetDestination(MakeCoursePos(66020000, 19720000, u"도착"));
    course.BackupCourse(2);
    course.SetDestination(MakeCoursePos(66030000, 19730000, u"다른 곳"));
    // The car drives at 40 km/h.
    GpsFixRecord fix;
    fix.status = 'A';
    fix.speedKmh = 40;
    CMgrConfigModuleGPS::Instance()->PublishFix(fix);

    ChapterMapMove screen;
    screen.SetEntryMode(0);
    screen.ActiveChapter();
    for (int i = 0; i < 4; ++i) screen.Update();
    ASSERT_EQ(screen.UpdateState(), 2) << "shown and idle";
    // While the box is open the timer comes every second; each tick is
    // past the idle time again.
    int nested = 0;
    m_source.onDispatch = [&](const NvMessage&) {
        ++nested;
        SetCurrentTickCount(CurrentTickCount() + 10001);
        screen.Update();
    };
    for (int i = 0; i < 3; ++i) m_source.Add(1000, 0x0113);
    SetCurrentTickCount(CurrentTickCount() + 10001);
    screen.Update();
    EXPECT_EQ(nested, 3) << "the box's loop ran the timer";
    EXPECT_EQ(Count("[MAPMOVE] idle at 40 km/h"), 1u) << trace;
    EXPECT_EQ(Count("[MAPMOVE] question 145 answered"), 1u) << trace;
    EXPECT_EQ(course.IsSameAsBackup(2), 0) << "a box that runs out keeps the course as it is";
    screen.DeActiveChapter();
    svc->SetState(0);
    svc->SetGuideDataPresent(0);
    course.Reset();
}

// Left alone, the screen goes back to the car once the car drives at
// 15 km/h or more.
TEST_F(MapMoveScreenTest, TheIdleReturnFromFifteenKmh) {
    for (const auto& [speed, back] : {std::pair{14, false}, std::pair{15, true}}) {
        SCOPED_TRACE(speed);
        GpsFixRecord fix;
        fix.status = 'A';
        fix.speedKmh = static_cast<uint8_t>(speed);
        CMgrConfigModuleGPS::Instance()->PublishFix(fix);
        trace.clear();
        ChapterMapMove screen;
        screen.SetEntryMode(0);
        screen.ActiveChapter();
        for (int i = 0; i < 4; ++i) screen.Update();
        SetCurrentTickCount(CurrentTickCount() + 10001);
        screen.Update();
        EXPECT_EQ(Count("[MAPMOVE] idle at"), back ? 1u : 0u) << trace;
        screen.DeActiveChapter();
    }
    CMgrConfigModuleGPS::Instance()->PublishFix(GpsFixRecord{});
}

TEST_F(MapMoveScreenTest, TheZoomBarSetsTheLevelOfItsPositionHeldToTheLevels) {
    ChapterMapMove screen;
    screen.SetEntryMode(0);
    screen.ActiveChapter();
    for (int i = 0; i < 4; ++i) screen.Update();
    auto touch = [&](int32_t x, int32_t y) {
        SetCurrentTickCount(CurrentTickCount() + 100);
        screen.OnMessage(kChapterMsgLButtonDown, 0, NvMakePoint(x, y));
        screen.OnMessage(514, 0, NvMakePoint(x, y));  // button up
        m_host->UpdateFrame(CurrentTickCount());
    };
    const NvRect zoom = m_host->GetControl(mapmove::kZoom)->GetRect();
    touch(zoom.x + zoom.width / 2, zoom.y + zoom.height / 2);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(mapmove::kZoomPopup) == 1);
    // The bar of 15 positions over 280 pixels: a press at x is position
    // x * 14 / 280, and the position is the level; position 0 is no level.
    const NvRect bar = m_host->GetControl(mapmove::kZoomBar)->GetRect();
    struct Case {
        int32_t dx;
        int32_t level;
    };
    for (const Case& c : {Case{140, 7}, Case{260, 13}, Case{20, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.dx);
        touch(bar.x + c.dx, bar.y + bar.height / 2);
        EXPECT_EQ(screen.GetRequest().scaleLevel, c.level);
    }
    screen.DeActiveChapter();
}

// Choosing a point for the course: the slot the route screens name is the
// one the point goes to; a slot number that is no slot of the course
// changes nothing (the point is not written anywhere).
TEST_F(MapMoveScreenTest, AnEditedSlotThatIsNoCourseSlotChangesNothing) {
    CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
    struct Case {
        int32_t slot;
        int viaPoints;
    };
    for (const Case& c : {Case{kCourseSlotGoal, 1}, Case{40, 0}, Case{-7, 0}}) {
        SCOPED_TRACE(c.slot);
        course.Reset();
        course.SetStartPoint(MakeCoursePos(66000000, 19700000, u"출발"), 1);
        course.SetDestination(MakeCoursePos(66020000, 19720000, u"도착"));
        CourseEditState() = CourseEditSlots();
        CourseEditState().editedSlot = c.slot;
        ChapterMapMove screen;
        screen.SetEntryMode(2);
        screen.ActiveChapter();
        EXPECT_EQ(course.GetPointCount(1), c.viaPoints);
        screen.DeActiveChapter();
    }
    CourseEditState() = CourseEditSlots();
    course.Reset();
}

// The building under the centre (the demo mall, 15 facility rows): above
// level 11 its panel shows its name and four floor rows, the fifth saying
// that more follow; the building screen is opened with that building.
TEST_F(MapMoveScreenTest, TheBuildingPanelListsTheFloorsOfTheBuildingUnderTheCentre) {
    testsupport::TempDir data;
    ASSERT_TRUE(writers::WriteDemoSearch(data.Path()));
    CModuleSCH* sch = CModuleSCH::Instance();
    ASSERT_TRUE(searchtest::StartModule(*sch, data.Path()));
    draw.buildingKey = 1030020077.0;
    auto text = [&](int32_t id) {
        const char16_t* t = m_host->GetControl(id)->GetText(false);
        return std::u16string(t ? t : u"");
    };
    auto shown = [](int32_t id) { return BoardHelper().IsControlShown(id) == 1; };
    struct Case {
        int32_t level;
        bool shown;
    };
    for (const Case& c : {Case{12, true}, Case{11, false}}) {
        SCOPED_TRACE(c.level);
        CMgrConfigUIInfo::MapMoveRequest& r = CMgrConfigUIInfo::Instance()->m_MapMove;
        r.bPointGiven = 1;
        r.wcPosition = {66040000, 19740000};
        r.nZoomLevel = c.level;
        ChapterMapMove screen;
        screen.SetEntryMode(0);
        screen.ActiveChapter();
        for (int i = 0; i < 4; ++i) screen.Update();
        EXPECT_EQ(shown(mapmove::kBuildingPanel), c.shown);
        if (c.shown) {
            EXPECT_EQ(text(mapmove::kBuildingName), u"누리몰");
            EXPECT_EQ(text(mapmove::kFirstFloorRow), u"B1 누리몰마트");
            EXPECT_EQ(text(mapmove::kFirstFloorRow + 2), u"1F 누리몰약국");
            EXPECT_EQ(text(mapmove::kFirstFloorRow + 4), u"      . . .");
            for (int i = 0; i < 5; ++i) EXPECT_TRUE(shown(mapmove::kFirstFloorRow + i)) << i;
            const NvRect around = m_host->GetControl(mapmove::kAround)->GetRect();
            SetCurrentTickCount(CurrentTickCount() + 100);
            const int64_t at = NvMakePoint(around.x + around.width / 2, around.y + around.height / 2);
            screen.OnMessage(kChapterMsgLButtonDown, 0, at);
            screen.OnMessage(514, 0, at);
            EXPECT_EQ(CMgrConfigUIInfo::Instance()->BuildingKey, 1030020077.0);
            CMgrConfigUIInfo::Instance()->BuildingKey = 0;
        }
        screen.DeActiveChapter();
    }
    draw.buildingKey = 0;
    EXPECT_EQ(sch->Stop(), 1);
}

// Choosing a point for a course slot, applying it and going back puts the
// slot's point back as it was, the empty one included: no destination
// before leaves none, an empty via slot stays empty.
TEST_F(MapMoveScreenTest, BackAfterApplyPutsTheSlotBackAsItWas) {
    CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
    const _tagUISTRUCT_COURSEPOS via = MakeCoursePos(66005000, 19705000, u"경유");
    const _tagUISTRUCT_COURSEPOS goal = MakeCoursePos(66020000, 19720000, u"도착");
    struct Case {
        const char* what;
        int32_t slot;
        bool goalBefore;
    };
    const Case cases[] = {
        {"no destination before", kCourseSlotGoal, false},
        {"a destination before", kCourseSlotGoal, true},
        {"an empty via slot", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        course.Reset();
        course.SetStartPoint(MakeCoursePos(66000000, 19700000, u"출발"), 1);
        course.AddWayPoint(via);
        if (c.goalBefore) course.SetDestination(goal);
        const _tagUISTRUCT_COURSEINFO before = course.Body();
        CMgrConfigUIInfo::MapMoveRequest& r = CMgrConfigUIInfo::Instance()->m_MapMove;
        r.bPointGiven = 1;
        r.wcPosition = {66040000, 19740000};
        CourseEditState() = CourseEditSlots();
        CourseEditState().editedSlot = c.slot;
        ChapterMapMove screen;
        screen.SetEntryMode(3);
        screen.ActiveChapter();
        for (int i = 0; i < 4; ++i) screen.Update();
        auto touch = [&](int32_t id) {
            const NvRect rect = m_host->GetControl(id)->GetRect();
            SetCurrentTickCount(CurrentTickCount() + 100);
            screen.OnMessage(kChapterMsgLButtonDown, 0, NvMakePoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
            screen.OnMessage(514, 0, NvMakePoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
        };
        touch(mapmove::kApply);
        _tagUISTRUCT_COURSEPOS last;
        ASSERT_EQ(course.GetDestination(&last), 1);
        EXPECT_EQ(last.PosInfo.wcPosition.x, 66040000) << "applied";
        touch(mapmove::kBack);
        EXPECT_TRUE(course.Body() == before);
        EXPECT_EQ(course.GetDestination(&last), c.goalBefore ? 1 : 0);
        screen.DeActiveChapter();
    }
    CourseEditState() = CourseEditSlots();
    course.Reset();
}

}  // namespace
