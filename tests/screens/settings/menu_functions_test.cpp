// The menu entries: the filter over every id, menu kind and switch; every
// entry a menu shows reaches a screen through the transition table; the
// commands' own work (home and office, the course-point setter with its
// refusals, map move, route cancel, return trip, the code list, the
// adjacent road, the companion program).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "screens/settings/menu_functions.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "settings/reg_dest.h"
#include "shell/chapter_manager.h"
#include "shell/route_point_helpers.h"
#include "shell/shell_services.h"
#include "shell/ui_utils.h"
#include "support/store_fixture.h"

namespace {

using Menu = CMgrConfigUIFunctionsMainMenu;

// Every id of the catalogue, in the Part's groups.
const std::vector<int32_t> kAllIds = {
    11010, 11020, 11030, 11040, 11050, 11060, 11070, 11080, 12010, 12020, 12030, 12040, 12050, 12060, 12070,
    12080, 21010, 21020, 21030, 21040, 21050, 21060, 21070, 21080, 21090, 31010, 31020, 31030, 31040, 31050,
    31060, 31070, 31080, 32010, 32020, 41010, 41020, 41030, 41040, 41050, 41060, 41070, 51010, 51020, 51030,
    51040, 51050, 51060, 51065, 52010, 52020, 52040, 52050, 60010, 60020, 60030, 60040};

struct Switches {
    int tpeg = 1, dmb = 1, mp3 = 1, photo = 1, mobrill = 1, avin = 1, phoneDb = 0;
    void Apply() const {
        CMgrConfigGlobalData& g = CMgrConfigGlobalData::Instance();
        g.m_tpeg = tpeg;
        g.m_dmb = dmb;
        g.m_mp3 = mp3;
        g.m_photo = photo;
        g.m_mobrill = mobrill;
        g.m_avIn = avin;
        g.m_phoneDb = phoneDb;
    }
};

TEST(MenuFilter, EveryIdKindAndSwitch) {
    // The ids a switch governs; every other id passes whatever it says.
    const std::map<int32_t, int Switches::*> governed = {
        {31070, &Switches::tpeg}, {41010, &Switches::tpeg}, {41020, &Switches::tpeg}, {41030, &Switches::tpeg},
        {41040, &Switches::tpeg}, {41050, &Switches::tpeg}, {41060, &Switches::tpeg}, {41070, &Switches::tpeg},
        {51010, &Switches::dmb},  {51020, &Switches::mp3},  {51030, &Switches::photo}, {51040, &Switches::mobrill},
        {51065, &Switches::avin}};
    // Never shown, or only outside the main menu (the drive screens' own
    // entries and the tool-bar-only entry).
    const std::set<int32_t> never = {0, 32020};
    const std::set<int32_t> notInMain = {21090, 60030, 60040};

    std::vector<int32_t> ids = kAllIds;
    ids.push_back(0);
    ids.push_back(99999);  // unknown: passes, draws empty and does nothing
    for (int kind : {kMenuKindMain, kMenuKindSubMenu, kMenuKindToolBar}) {
        for (int32_t id : ids) {
            for (int on : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " id " << id << " switch " << on);
                Switches s;
                const auto g = governed.find(id);
                if (g != governed.end()) s.*(g->second) = on;
                else s = on ? Switches{} : Switches{0, 0, 0, 0, 0, 0, 0};
                s.Apply();
                bool expected = !never.count(id) && !(kind == kMenuKindMain && notInMain.count(id));
                if (g != governed.end()) expected = expected && on == 1;
                EXPECT_EQ(Menu::PassesMenuFilter(id, kind), expected);
            }
        }
    }
    // The list form keeps the order of the survivors.
    Switches{0, 1, 1, 1, 1, 1, 0}.Apply();
    std::vector<int32_t> list = {41010, 12010, 0, 32020, 21090, 11010, 31070, 60040, 52010};
    EXPECT_EQ(Menu::FilterMenuIds(list, kMenuKindMain), 3);
    EXPECT_EQ(list, (std::vector<int32_t>{12010, 11010, 52010}));
    list = {41010, 12010, 21090, 60040};
    EXPECT_EQ(Menu::FilterMenuIds(list, kMenuKindToolBar), 3);
    EXPECT_EQ(list, (std::vector<int32_t>{12010, 21090, 60040}));
}

TEST(MenuCatalogue, DescriptorsOfTheTable) {
    Switches{}.Apply();
    struct Row {
        int32_t id;
        UIMenuItemInfo info;
    };
    const Row rows[] = {
        {12010, {12010, 468, 389, 390, 391, 12, 0, 2283, 2282, 0}},
        {21070, {21070, 500, 373, 374, 375, 0, 0, 2277, 2276, 1}},
        {21090, {21090, 624, 0, 0, 0, 0, 0, 2310, 2309, 0}},
        {31060, {31060, 481, 309, 310, 0, 118, 0, 2302, 0, 0}},
        {41050, {41050, 488, 418, 419, 0, 20, 0, 2286, 0, 0}},
        {52040, {52040, 622, 346, 347, 345, 8, 0, 0, 0, 0}},
        {60020, {60020, 579, 0, 0, 0, 12, 0, 2262, 2261, 1}},
        {12070, {12070, 4, 414, 415, 1273, 69, 0, 2297, 0, 0}},
        {77777, {77777, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        UIMenuItemInfo info;
        EXPECT_EQ(Menu::GetMenuItemInfo(r.id, &info), r.id == 77777 ? 0 : 1);
        EXPECT_EQ(std::memcmp(&info, &r.info, sizeof info), 0)
            << info.nTextId << " " << info.nImage << " " << info.nEvent << " " << info.nToolBarImage;
    }
    // With the telephone database the telephone search opens the other screen.
    Switches withPhone;
    withPhone.phoneDb = 1;
    withPhone.Apply();
    UIMenuItemInfo phone;
    Menu::GetMenuItemInfo(12070, &phone);
    EXPECT_EQ(phone.nEvent, 67);
    // Every route entry but the tool-bar-only one needs a route.
    for (int32_t id : kAllIds) {
        UIMenuItemInfo info;
        Menu::GetMenuItemInfo(id, &info);
        EXPECT_EQ(info.bNeedRoute, (id / 100 >= 210 && id <= 21080) || id == 60020 ? 1 : 0) << id;
    }
}

// Events of one chapter's block that lead somewhere (a row other than
// "stay" answers them).
std::set<int32_t> AnsweredEvents(int32_t chapter) {
    std::set<int32_t> events;
    const ChapterTransition* t = ChapterTransitionTable();
    for (; t && (t->fromId != 0 || t->toId != 0 || t->event != 0); ++t)
        if (t->fromId == chapter && t->event != 0) events.insert(t->event);
    return events;
}

TEST(MenuCatalogue, EveryShownEntryReachesAScreenThroughTheTable) {
    for (int phoneDb : {0, 1}) {
        Switches s;
        s.phoneDb = phoneDb;
        s.Apply();
        // The main menu: every entry it may show posts an event its block
        // answers (home and office post theirs from the course setter).
        const std::set<int32_t> main = AnsweredEvents(6);
        ASSERT_FALSE(main.empty());
        for (int32_t id : kAllIds) {
            if (!Menu::PassesMenuFilter(id, kMenuKindMain)) continue;
            UIMenuItemInfo info;
            Menu::GetMenuItemInfo(id, &info);
            if (info.nEvent == 0) continue;
            EXPECT_TRUE(main.count(info.nEvent)) << "main menu entry " << id << " event " << info.nEvent;
        }
        // The point-search menu: its search entries (the two it dims aside).
        const std::set<int32_t> hub = AnsweredEvents(42);
        for (int32_t id : kAllIds) {
            if (id / 10000 != 1 || id == 11050 || id == 12080 || id == 12010 || id == 12020) continue;
            UIMenuItemInfo info;
            Menu::GetMenuItemInfo(id, &info);
            EXPECT_TRUE(hub.count(info.nEvent)) << "point-search entry " << id << " event " << info.nEvent;
        }
        EXPECT_TRUE(hub.count(16));  // a chosen course point goes back to the route-point list
    }
}

// ---------------------------------------------------------------- commands

constexpr MapPoint kHere{66005000, 19705000};
constexpr MapPoint kStart{66000000, 19700000};
constexpr MapPoint kVia{66010000, 19710000};
constexpr MapPoint kGoal{66020000, 19720000};
constexpr MapPoint kHome{66030000, 19730000};

class MenuCommandTest : public testsupport::StoreFileTest {
protected:
    MenuCommandTest() : StoreFileTest("RegDest.udt") {}
    void SetUp() override {
        Switches{}.Apply();
        m_places = CMgrConfigUIDataRegDest::Instance();
        while (m_places->GetItemCount() > 0) m_places->DeleteItem(0, -1, 1, 1);
        m_course = CMgrConfigUIInfoCourseCurrent::Instance();
        m_course->Reset();
        m_course->m_eRouteType = 0;
        m_course->SetStartPoint(MakeCoursePos(kStart.x, kStart.y, u"출발"), 1);
        CourseEditState() = CourseEditSlots();
        tagMAPMATCHINFO match;
        match.status = 1;
        match.x = kHere.x;
        match.y = kHere.y;
        CMgrConfigModuleGPS::Instance()->SetMatchInfo(match);
        SetChapterUiHooks({{}, {}, [this](int event) { m_events.push_back(event); }});
        SetMenuMessageBoxHook([this](int type, const char16_t* text, int timeoutMs) -> uint32_t {
            m_boxes.push_back(platform::Utf16ToUtf8(text ? text : u""));
            m_boxTimeouts.push_back(timeoutMs);
            if (type != 4) return kMsgResultOk;
            if (m_answers.empty()) return kMsgResultTimeout;
            const bool yes = m_answers.front();
            m_answers.erase(m_answers.begin());
            return yes ? kMsgResultYes : kMsgResultNo;
        });
    }
    void TearDown() override {
        SetChapterUiHooks({});
        SetMenuMessageBoxHook({});
        m_course->Reset();
        *CMgrConfigUIInfo::Instance()->m_szLastPosName = 0;
    }
    void AddPlace(MapPoint at, int category, int regionCheck = 0) {
        _tagUISTRUCT_REGDEST r;
        r.PosInfo.wcPosition = at;
        r.PosInfo.szName[0] = u'집';
        r.eCate = category;
        r.eRegionCheck = regionCheck;
        ASSERT_EQ(m_places->AddItem(r, 1), 1);
    }
    MapPoint Destination() const {
        _tagUISTRUCT_COURSEPOS goal;
        return m_course->GetDestination(&goal) ? goal.PosInfo.wcPosition : MapPoint{};
    }
    _tagUISTRUCT_COURSEINFO Body() const { return m_course->Body(); }

    Menu m_menu;
    CMgrConfigUIDataRegDest* m_places = nullptr;
    CMgrConfigUIInfoCourseCurrent* m_course = nullptr;
    std::vector<int> m_events;
    std::vector<std::string> m_boxes;
    std::vector<int> m_boxTimeouts;
    std::vector<bool> m_answers;
};

const std::string kSameAsStart = platform::Utf16ToUtf8(kMenuTextSameAsStart);
const std::string kSameAsOther = platform::Utf16ToUtf8(kMenuTextSameAsOther);
const std::string kKeepVia = platform::Utf16ToUtf8(kMenuTextKeepVia);

TEST_F(MenuCommandTest, HomeAndOfficeWithoutAPlaceDoNothing) {
    AddPlace(kHome, 1);  // a home, but no office
    const _tagUISTRUCT_COURSEINFO before = Body();
    EXPECT_EQ(m_menu.DoMenuCommand(12020, kMenuPointDestination, 0), 1);
    EXPECT_TRUE(Body() == before);
    EXPECT_TRUE(m_events.empty());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MenuCommandTest, HomeRoutesOnceAndAnyModeButOneMeansDestination) {
    AddPlace(kHome, 1);
    // Point mode 0 (main menu) and 2 (the drive screens, the remote
    // control): the destination, routed by one event 12.
    for (int pointMode : {0, 2}) {
        SCOPED_TRACE(pointMode);
        m_course->ClearDestination();
        m_events.clear();
        EXPECT_EQ(m_menu.DoMenuCommand(12010, pointMode, 0), 1);
        EXPECT_EQ(Destination(), kHome);
        _tagUISTRUCT_COURSEPOS goal;
        m_course->GetDestination(&goal);
        EXPECT_EQ(goal.eRegionCheck, 1);  // a place holding 0 routes with 1
        EXPECT_EQ(m_course->m_eRouteType, 2);
        EXPECT_EQ(m_events, std::vector<int>{12});
    }
}

TEST_F(MenuCommandTest, APlacesOwnRegionCheckWordGoesWithIt) {
    AddPlace(kGoal, 2, 7);
    EXPECT_EQ(m_menu.DoMenuCommand(12020, kMenuPointDestination, 0), 1);
    _tagUISTRUCT_COURSEPOS goal;
    ASSERT_EQ(m_course->GetDestination(&goal), 1);
    EXPECT_EQ(goal.eRegionCheck, 7);
}

TEST_F(MenuCommandTest, ACourseFullOfViaPointsTakesNoDestination) {
    // 17 via points and no destination chosen by the driver.
    for (int i = 0; i < 17; ++i)
        ASSERT_GE(m_course->AddViaPoint(MakeCoursePos(kVia.x + i * 1000, kVia.y, u"경유"), 1), 0) << i;
    AddPlace(kHome, 1);
    const _tagUISTRUCT_COURSEINFO before = Body();
    m_answers = {false};
    EXPECT_EQ(m_menu.DoMenuCommand(12010, kMenuPointDestination, 0), 1);
    EXPECT_EQ(m_menu.SetCoursePoint(MakeCoursePos(kGoal.x, kGoal.y, u"목적"), 0, 0), 0);
    EXPECT_TRUE(Body() == before);
    EXPECT_EQ(m_course->m_eRouteType, 0);
    EXPECT_TRUE(m_events.empty());
    const std::string full = platform::Utf16ToUtf8(kMenuTextCourseFull);
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back(), full);
    EXPECT_EQ(std::count(m_boxes.begin(), m_boxes.end(), full), 2);
}

TEST_F(MenuCommandTest, APlaceOnTheStartIsRefusedAndTheCourseKept) {
    AddPlace(kStart, 2, 7);
    const _tagUISTRUCT_COURSEINFO before = Body();
    EXPECT_EQ(m_menu.DoMenuCommand(12020, kMenuPointDestination, 0), 1);
    EXPECT_TRUE(Body() == before);
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(m_boxes, std::vector<std::string>{kSameAsStart});
    EXPECT_EQ(m_boxTimeouts, std::vector<int>{5000});
}

TEST_F(MenuCommandTest, ViaPointQuestionDecidesTheSamePointCheck) {
    ASSERT_GE(m_course->AddViaPoint(MakeCoursePos(kVia.x, kVia.y, u"경유"), 1), 0);
    const _tagUISTRUCT_COURSEPOS onVia = MakeCoursePos(kVia.x, kVia.y, u"경유");
    // Yes: keep the via points, but the place is one of them.
    m_answers = {true};
    EXPECT_EQ(m_menu.SetCoursePoint(onVia, 0, 0), 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{kKeepVia, kSameAsOther}));
    EXPECT_TRUE(m_events.empty());
    // No: course mode 2, no check against the via points.
    m_boxes.clear();
    m_answers = {false};
    EXPECT_EQ(m_menu.SetCoursePoint(onVia, 0, 0), 1);
    EXPECT_EQ(m_course->m_eRouteType, 2);
    EXPECT_EQ(Destination(), kVia);
    // Yes on a free place: mode 3.
    m_answers = {true};
    EXPECT_EQ(m_menu.SetCoursePoint(MakeCoursePos(kGoal.x, kGoal.y, u"목적"), 0, 0), 1);
    EXPECT_EQ(m_course->m_eRouteType, 3);
}

TEST_F(MenuCommandTest, PointSearchMenuAddsAndReplacesCoursePoints) {
    ASSERT_EQ(m_course->SetDestination(MakeCoursePos(kGoal.x, kGoal.y, u"목적")), 1);
    for (int i = 0; i < 4; ++i)
        ASSERT_GE(m_course->AddViaPoint(MakeCoursePos(kVia.x + i * 1000, kVia.y, u"경유"), 1), 0);
    const int viaSlot = 3;
    _tagUISTRUCT_COURSEPOS own;
    ASSERT_EQ(m_course->GetPoint(viaSlot, &own), 1);
    // Replacing via point 3 by its own position passes; by the
    // destination's it is refused.
    CourseEditState().editedSlot = viaSlot;
    EXPECT_EQ(m_menu.SetCoursePoint(own, kMenuPointCoursePoint, kMenuEntryReplacePoint), 1);
    EXPECT_EQ(m_events, std::vector<int>{16});
    m_events.clear();
    EXPECT_EQ(m_menu.SetCoursePoint(MakeCoursePos(kGoal.x, kGoal.y, u"목적"), kMenuPointCoursePoint,
                                     kMenuEntryReplacePoint),
              0);
    EXPECT_EQ(m_boxes, std::vector<std::string>{kSameAsOther});
    EXPECT_TRUE(m_events.empty());
    // Adding at the insert position 18 makes a new start, the old start the
    // first via point; the list's selection follows.
    CourseEditState().newViaSlot = kCourseSlotStart;
    const MapPoint fresh{66040000, 19740000};
    EXPECT_EQ(m_menu.SetCoursePoint(MakeCoursePos(fresh.x, fresh.y, u"새"), kMenuPointCoursePoint, kMenuEntryAddPoint),
              1);
    _tagUISTRUCT_COURSEPOS start, first;
    m_course->GetStartPoint(&start);
    m_course->GetPoint(0, &first);
    EXPECT_EQ(start.PosInfo.wcPosition, fresh);
    EXPECT_EQ(first.PosInfo.wcPosition, kStart);
    EXPECT_EQ(CourseEditState().lastAddedViaSlot, kCourseSlotStart);
}

TEST_F(MenuCommandTest, ParametersTheNextScreensRead) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // 11060: the code list's kind and its result place.
    EXPECT_EQ(m_menu.DoMenuCommand(11060, 0, 0), 1);
    EXPECT_EQ(info->m_nCodeListKind, 43);
    EXPECT_EQ(info->m_pCodeListResult, &m_menu.m_nCodeListResult);
    // 12050 at the current position, 21040 at the destination (the current
    // position while there is none).
    info->m_MapMove.szName[0] = u'x';
    EXPECT_EQ(m_menu.DoMenuCommand(12050, 0, 0), 1);
    EXPECT_EQ(info->m_MapMove.bPointGiven, 1);
    EXPECT_EQ(info->m_MapMove.wcPosition, kHere);
    EXPECT_EQ(info->m_MapMove.szName[0], 0);
    EXPECT_EQ(m_menu.DoMenuCommand(21040, 0, 0), 1);
    EXPECT_EQ(info->m_MapMove.wcPosition, kHere);
    ASSERT_EQ(m_course->SetDestination(MakeCoursePos(kGoal.x, kGoal.y, u"목적")), 1);
    EXPECT_EQ(m_menu.DoMenuCommand(21040, 0, 0), 1);
    EXPECT_EQ(info->m_MapMove.wcPosition, kGoal);
    // 60020 and 21080 set the course mode; 21080 reverses the routed course.
    EXPECT_EQ(m_menu.DoMenuCommand(60020, 0, 0), 1);
    EXPECT_EQ(m_course->m_eRouteType, 10);
    m_course->GetRoutedCourse().AssignFrom(*m_course);
    EXPECT_EQ(m_menu.DoMenuCommand(21080, 0, 0), 1);
    EXPECT_EQ(m_course->m_eRouteType, 9);
    _tagUISTRUCT_COURSEPOS start;
    m_course->GetStartPoint(&start);
    EXPECT_EQ(start.PosInfo.wcPosition, kGoal);
    EXPECT_EQ(Destination(), kStart);
    // 60040 keeps the current position as the last position.
    info->m_bLastPosValid = 0;
    EXPECT_EQ(m_menu.DoMenuCommand(60040, 0, 0), 1);
    EXPECT_EQ(info->m_bLastPosValid, 1);
    EXPECT_EQ(info->m_LastPos, kHere);
    // Ids without work of their own.
    for (int32_t id : {11010, 31010, 41010, 99999}) EXPECT_EQ(m_menu.DoMenuCommand(id, 0, 0), 0) << id;
    for (int32_t id : {51010, 51020, 51030, 51065}) EXPECT_EQ(m_menu.DoMenuCommand(id, 0, 0), 1) << id;
    EXPECT_TRUE(m_events.empty());
}

TEST_F(MenuCommandTest, RouteCancelAndAdjacentRoad) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    info->m_bRouteCancelRequest = 0;
    EXPECT_EQ(m_menu.DoMenuCommand(21070, 0, 0), 1);
    EXPECT_EQ(info->m_bRouteCancelRequest, 1);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"경로가 취소되었습니다."});
    EXPECT_EQ(m_boxTimeouts, std::vector<int>{500});
    EXPECT_EQ(m_events, std::vector<int>{148});
    // The adjacent road: asked; "no" or silence does nothing, "yes" asks
    // positioning and goes to the map.
    TakeAdjacentRoadRequest();
    m_events.clear();
    m_answers = {false};
    EXPECT_EQ(m_menu.DoMenuCommand(52010, 0, 0), 1);
    EXPECT_FALSE(TakeAdjacentRoadRequest());
    EXPECT_TRUE(m_events.empty());
    m_answers = {true};
    EXPECT_EQ(m_menu.DoMenuCommand(52010, 0, 0), 1);
    EXPECT_TRUE(TakeAdjacentRoadRequest());
    EXPECT_EQ(m_events, std::vector<int>{148});
}

TEST_F(MenuCommandTest, MenusBlockedInModeThree) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    info->m_nUIMode = 3;
    EXPECT_EQ(m_menu.CheckMenuBlocked(), 1);
    EXPECT_EQ(m_boxes.size(), 1u);
    info->m_nUIMode = 0;
    EXPECT_EQ(m_menu.CheckMenuBlocked(), 0);
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(MenuCommandTest, CompanionProgramStartsOnlyAsARegularExecutable) {
    CMgrConfigGlobalData& g = CMgrConfigGlobalData::Instance();
    const std::u16string root = platform::Utf8ToUtf16(m_dir.Path());
    std::fill(std::begin(g.m_rootFolder), std::end(g.m_rootFolder), u'\0');
    root.copy(g.m_rootFolder, root.size());
    // Missing: nothing is shown.
    EXPECT_EQ(m_menu.DoMenuCommand(51040, 0, 0), 1);
    EXPECT_EQ(m_menu.StartCompanionProgram(), 0);
    // Present but not executable, and a folder of that name: not started,
    // and nothing shown either.
    m_dir.Write("app/mobrill.EXE", "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(m_menu.DoMenuCommand(51040, 0, 0), 1);
    EXPECT_EQ(m_menu.StartCompanionProgram(), 0);
    EXPECT_EQ(SpawnDetachedProgram(m_dir.Path().c_str(), "1"), 0);
    // An executable file (found case-insensitively) starts.
    ASSERT_EQ(::chmod(m_dir.File("app/mobrill.EXE").c_str(), 0755), 0);
    EXPECT_EQ(m_menu.DoMenuCommand(51040, 0, 0), 1);
    EXPECT_EQ(m_menu.StartCompanionProgram(), 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_events.empty());
    std::fill(std::begin(g.m_rootFolder), std::end(g.m_rootFolder), u'\0');
}

}  // namespace
