// The saved-course picker on board 46 over the saved-course store: the
// delete question and what a delete leaves on the page, and "route now".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/search/saved_course_picker.h"
#include "settings/saved_course.h"
#include "tests/screens/search/picker_fixture.h"
#include "uikit/board_manager.h"
#include "uikit/message_box.h"

namespace {

using pickertest::PickerScreenTest;

// Six one-point courses named A to F fill the course store before each test. TearDown drops the
// dispatch hook, which captures this, before it empties the store.
class SavedCoursePickerTest : public PickerScreenTest {
protected:
    void SetUp() override {
        PickerScreenTest::SetUp();
        // Six courses of one point each, A to F.
        std::vector<_tagUISTRUCT_COURSEINFO> courses;
        for (int i = 0; i < 6; ++i) {
            CMgrConfigUIInfoCourse course;
            // Each course has one point, 1000 map units east of the one before. Only the first
            // character of the copied body's name is set, which gives the rows A (1) to F (1).
            course.SetPoint(0, MakeCoursePos(66590000 + i * 1000, 19670000, u"P"));
            _tagUISTRUCT_COURSEINFO body = course.Body();
            body.szName[0] = static_cast<char16_t>(u'A' + i);
            courses.push_back(body);
        }
        CMgrConfigUIDataCourse::Instance()->RestoreCourses(courses);
    }
    void TearDown() override {
        m_source.onDispatch = nullptr;
        CMgrConfigUIDataCourse::Instance()->RestoreCourses({});
        PickerScreenTest::TearDown();
    }
    // The page's first lines.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int r = 0; r < kSelRegCourseRows; ++r) rows.push_back(RowText(kRcList, r));
        return rows;
    }
    // Answers the delete question with a button, noting the buttons' captions.
    void AnswerDelete(int child) {
        // The script presses the box's button child between two identical messages. The hook
        // records the captions of box children 1 and 2 only on the first dispatch that finds a box
        // open. m_captions is not cleared here, so a second call keeps the captions from the
        // first.
        m_source.m_script.clear();
        m_source.Add(100, 0x113, 1026);
        m_source.Add(100, kNvWmLButtonDown, 0, BoxButton(child));
        m_source.Add(100, 0x113, 1026);
        m_source.onDispatch = [this](const NvMessage&) {
            auto* box = dynamic_cast<NvCtrlMessageBox*>(NvToolkit().messageBox);
            if (!box || !m_captions.empty()) return;
            for (int j : {1, 2})
                if (const char16_t* t = box->m_box[j] ? box->m_box[j]->GetText(false) : nullptr)
                    m_captions.push_back(platform::Utf16ToUtf8(t));
        };
    }
    std::vector<std::string> m_captions;
};

TEST_F(SavedCoursePickerTest, DeletingTheOnlyCourseOfTheLastPageMovesThePageUpAndTheChoiceUp) {
    ChapterSelRegCourse& picker = Open(std::make_unique<ChapterSelRegCourse>());
    ASSERT_EQ(picker.Count(), 6);
    // The page from the second course, the last course chosen.
    auto* scroll = dynamic_cast<NvCtrlListScroll*>(m_host->GetControl(kRcScroll));
    ASSERT_NE(scroll, nullptr);
    // With the top at 1, row 4 is index 5, the last course. After it is deleted five remain on one
    // page, so the top returns to 0 and the choice moves to index 4.
    scroll->SetTopIndex(1);
    picker.Update();
    ASSERT_EQ(picker.TopIndex(), 1);
    PressRow(kRcList, 4);
    ASSERT_EQ(picker.SelectedIndex(), 5);

    // "아니오" keeps every course.
    AnswerDelete(2);
    // Answering with the second button, 아니오, makes Delete return 0 and leaves six courses in the
    // store.
    EXPECT_EQ(picker.Delete(), 0);
    EXPECT_EQ(m_captions, (std::vector<std::string>{"확인", "아니오"}));
    EXPECT_EQ(CMgrConfigUIDataCourse::Instance()->GetCount(0), 6);

    AnswerDelete(1);
    EXPECT_EQ(picker.Delete(), 1);
    EXPECT_EQ(picker.Count(), 5);
    EXPECT_EQ(picker.TopIndex(), 0);
    EXPECT_EQ(picker.SelectedIndex(), 4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A (1)", "B (1)", "C (1)", "D (1)", "E (1)"}));
}

TEST_F(SavedCoursePickerTest, RouteNowTakesTheCourseAsAWholeCourse) {
    ChapterSelRegCourse& picker = Open(std::make_unique<ChapterSelRegCourse>());
    CMgrConfigUIInfoCourseCurrent* current = CMgrConfigUIInfoCourseCurrent::Instance();
    current->m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeNewGoal;
    PressRow(kRcList, 2);
    ASSERT_EQ(picker.SelectedIndex(), 2);
    // Drains the events posted earlier, so the check below sees only the one that RouteNow posts.
    PostedEvents();
    // From a new-goal route type, route now sets the type to 4, posts event 12 and leaves one
    // valid point. Reset then clears the shared singleton for later tests.
    EXPECT_EQ(picker.RouteNow(), 1);
    EXPECT_EQ(current->m_eRouteType, 4);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{12});
    EXPECT_EQ(current->GetValidPointCount(0, 1), 1);
    current->Reset();
}

}  // namespace
