// The drive screens' links of the running program on the course and the
// route settings: the re-route's points and traffic word come from the
// current course, the course is marked re-routed, a route taken while
// driving is kept in the course and saved, and a resumed route's request
// and option go back to the program.
#include <gtest/gtest.h>

#include <string>

#include "foundation/nv_config.h"
#include "screens/drive/drive_base.h"
#include "settings/course_current.h"
#include "settings/module_rp.h"
#include "shell/program_services.h"
#include "shell/shell_services.h"
#include "support/temp_dir.h"

namespace {

class ProgramDriveLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        NvFilePath::SetFolders(NvString::FromUtf8(m_dir.File("config")), NvString::FromUtf8(m_dir.Path()));
        Clear();
    }
    void TearDown() override {
        Clear();
        NvFilePath::SetFolders(NvString(), NvString());
        SetCourseDefaultsSource(nullptr);
        g_nSelectedRouteOption = 0;
    }

    testsupport::TempDir m_dir;
    // The course's defaults without the UI settings' files.
    int m_defaults = (SetCourseDefaultsSource([] { return CourseDefaults{1, 0, 0}; }), 0);
    // The program's course, which the links use.
    CMgrConfigUIInfoCourseCurrent& m_course = *CMgrConfigUIInfoCourseCurrent::Instance();

private:
    void Clear() {
        m_course.Reset();
        m_course.GetRoutedCourse().Reset();
        m_course.RouteRequestData() = RouteRequest{};
        m_course.m_nResultRouteWizardOption = 0;
        m_course.m_nDrivingDistance = 0;
        m_course.m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeNewGoal;
    }
};

TEST_F(ProgramDriveLinksTest, TheReRouteTakesTheCoursesPointsAndItsTrafficWord) {
    m_course.SetStartPoint(MakeCoursePos(1000, 2000, u"출발"), 1);
    m_course.AddWayPoint(MakeCoursePos(3000, 4000, u"별빛IC", 1));
    m_course.AddWayPoint(MakeCoursePos(5000, 6000, u"경유", 0, 3));
    m_course.SetDestination(MakeCoursePos(7000, 8000, u"가람로한식당"));
    m_course.Body().bRouteWithTPEG = 1;
    DriveRouteLinks& links = ProgramDriveRouteLinks();

    const DriveCourse c = links.Course();
    ASSERT_EQ(c.start.valid, 1);
    EXPECT_EQ(c.start.position, (MapPoint{1000, 2000}));
    ASSERT_EQ(c.viaCount, 2);
    EXPECT_EQ(c.via[0].position, (MapPoint{3000, 4000}));
    EXPECT_EQ(BaseChapterDrive::PointKind(c.via[0]), 5);   // an interchange entry
    EXPECT_EQ(c.via[1].position, (MapPoint{5000, 6000}));
    EXPECT_EQ(BaseChapterDrive::PointKind(c.via[1]), 4);   // region check 3
    ASSERT_EQ(c.goal.valid, 1);
    EXPECT_EQ(c.goal.position, (MapPoint{7000, 8000}));
    EXPECT_EQ(links.CourseTrafficWord(), 1);

    links.SetCourseState(7);
    EXPECT_EQ(m_course.m_eRouteType, CMgrConfigUIInfoCourseCurrent::kRouteTypeReRoute);

    // An empty course gives no points (the request keeps its own).
    m_course.Reset();
    const DriveCourse empty = links.Course();
    EXPECT_EQ(empty.start.valid, 0);
    EXPECT_EQ(empty.viaCount, 0);
    EXPECT_EQ(empty.goal.valid, 0);
}

TEST_F(ProgramDriveLinksTest, ARouteTakenWhileDrivingIsSavedWithTheCourseAndComesBackOnResume) {
    m_course.SetStartPoint(MakeCoursePos(1000, 2000, u"출발"), 1);
    m_course.SetDestination(MakeCoursePos(7000, 8000, u"가람로한식당"));
    m_course.m_nResultRouteWizardOption = 2;
    RouteRequest request;
    request.uRouteMode = 2;
    request.sOption.bTP = 1;
    request.points.goal = MapPoint{7000, 8000};
    ProgramDriveRouteLinks().StoreRoutedCourse(request, 850);
    EXPECT_EQ(m_course.RouteRequestData().uRouteMode, 2u);
    EXPECT_EQ(m_course.m_nDrivingDistance, 850);
    EXPECT_TRUE(m_course.GetRoutedCourse().Body() == m_course.Body());
    const std::string saved = m_dir.Read("CourseCurrent.idt");
    EXPECT_NE(saved.find("m_lRPInputData.uRouteMode|1=2\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("m_nDrivingDistance|1=850\r\n"), std::string::npos) << saved;

    // A restart: the course is loaded and the route resumed; the request
    // and the option it was chosen by go back to the program.
    ASSERT_NE(MgrConfigModuleRP::Instance(), nullptr);
    g_nSelectedRouteOption = 0;
    m_course.Reset();
    m_course.RouteRequestData() = RouteRequest{};
    m_course.m_nResultRouteWizardOption = 0;
    ASSERT_EQ(m_course.Load(nullptr), 1);
    ReturnResumedRouteRequest();
    EXPECT_EQ(g_nSelectedRouteOption, 2);
    const RouteRequest global = ProgramDriveRouteLinks().GlobalRouteRequest();
    EXPECT_EQ(global.uRouteMode, 2u);
    EXPECT_EQ(global.sOption.bTP, 1);
}

}  // namespace
