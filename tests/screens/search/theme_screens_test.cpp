// The parts of the theme screens, the course-theme screen, the theme picker
// and the saved-course picker that decide without a board: where a whole
// course's stops go in the route points (worked on a real course), the
// keyword bound, the row icons and texts, the option groups, the picker's
// steps with its depth limit and images, and the saved-course rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/search/course_theme.h"
#include "screens/search/saved_course_picker.h"
#include "screens/search/theme_picker.h"
#include "screens/search/theme_search.h"

namespace {

_tagUISTRUCT_COURSEPOS Pos(int32_t x, const char16_t* name) { return MakeCoursePos(x, 1000, name); }

// The names of a course's via slots and destination, in slot order.
std::u16string Names(const CMgrConfigUIInfoCourse& course) {
    std::u16string out;
    for (int slot = 0; slot < kCourseSlots; ++slot) {
        _tagUISTRUCT_COURSEPOS p;
        if (course.GetPoint(slot, &p) == 1) out += std::u16string(CoursePosName(p));
    }
    return out;
}

TEST(WholeCoursePlan, StopsGoBelowTheStartAndAppendByDefault) {
    // A course holding A, B (and the start) gets the stops X, Y.
    const struct {
        int insertion;
        const char16_t* want;  // "" when the course does not fit
    } cases[] = {
        {-1, u"ABXY"},  // the default index appends: the first stop is kept
        {17, u"ABXY"},
        {0, u"XYAB"},   // inserted from slot 0 on
        {1, u"AXYB"},
        {2, u"ABXY"},   // at the points' end
        {16, u"ABXY"},  // past the points: appended, never into the start's slot
        {18, u"ABXY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.insertion);
        CMgrConfigUIInfoCourse course;
        course.SetPoint(kCourseSlotStart, Pos(5, u"S"));
        course.AddViaPoint(Pos(10, u"A"), 1);
        course.AddViaPoint(Pos(20, u"B"), 1);
        const WholeCoursePlan plan = PlanWholeCourse(c.insertion, course.GetValidPointCount(0, 1), 2);
        ASSERT_TRUE(plan.fits);
        const _tagUISTRUCT_COURSEPOS stops[2] = {Pos(30, u"X"), Pos(40, u"Y")};
        for (int k = 0; k < 2; ++k) {
            const int slot = plan.slots[static_cast<size_t>(k)];
            ASSERT_TRUE(slot < 0 ? course.AddViaPoint(stops[k], 1) >= 0 : course.InsertPoint(slot, stops[k]) == 1);
        }
        EXPECT_EQ(Names(course), c.want);
        _tagUISTRUCT_COURSEPOS start;
        ASSERT_EQ(course.GetPoint(kCourseSlotStart, &start), 1);
        EXPECT_EQ(std::u16string(CoursePosName(start)), u"S");
    }
}

TEST(WholeCoursePlan, ACourseFitsIntoSeventeenPointsOrNotAtAll) {
    const struct {
        int held, count;
        bool fits;
    } cases[] = {{0, 17, true}, {0, 18, false}, {16, 1, true}, {16, 2, false}, {17, 1, false}, {0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + "+" + std::to_string(c.count));
        const WholeCoursePlan plan = PlanWholeCourse(-1, c.held, c.count);
        EXPECT_EQ(plan.fits, c.fits);
        EXPECT_EQ(plan.slots.size(), c.fits ? static_cast<size_t>(c.count) : 0u);
    }
}

TEST(ThemeKeyword, IsBoundToTheRequestField) {
    SearchRequest request;
    request.uAreaCode = 77;  // the field after the keyword
    const std::u16string long40(40, u'가');
    SetThemeKeyword(request, long40);
    EXPECT_EQ(std::u16string(request.szKeyword), std::u16string(37, u'가'));
    EXPECT_EQ(request.szKeyword[37], u'\0');
    EXPECT_EQ(request.uAreaCode, 77u);
    // A character outside the basic plane at the bound is left out whole.
    std::u16string pair(36, u'a');
    pair += u"\U0001F600";
    SetThemeKeyword(request, pair);
    EXPECT_EQ(std::u16string(request.szKeyword), std::u16string(36, u'a'));
    SetThemeKeyword(request, u"공원");
    EXPECT_EQ(std::u16string(request.szKeyword), u"공원");
}

// The first activation of each theme screen opens the keyboard on layout 3.
TEST(ThemeSearchChapter, FirstActivationSetsKeyboardModeThree) {
    for (int32_t chapter : {kChapterSchByThemeResult, kChapterSchByThemeCourseList, kChapterSchByThemeAround}) {
        SCOPED_TRACE(chapter);
        ChapterSchByTheme screen(chapter);
        screen.ActiveChapter();
        EXPECT_EQ(screen.KeyboardMode(), 3);
    }
}

TEST(ThemeRows, IconByFlagBitsInOrderAndSubText) {
    const struct {
        uint8_t flags;
        int32_t icon;
    } icons[] = {{1, 1128}, {2, 1130}, {3, 1128}, {8, 1129}, {4, 1131}, {12, 1129},
                 {16, 1133}, {20, 1131}, {0, 1132}, {32, 1132}};
    for (const auto& c : icons) EXPECT_EQ(ThemeRowIcon(c.flags), c.icon) << int(c.flags);

    SearchThemeRow row;
    const std::u16string address = u"서울특별시>한빛구";
    std::copy(address.begin(), address.end(), row.szAddress);
    row.nDistance = 999;
    EXPECT_EQ(ThemeRowSubText(row), address + u"\\r[999m]");
    row.nDistance = 1000;
    EXPECT_EQ(ThemeRowSubText(row), address + u"\\r[1.0km]");
    row.nDistance = 12345;
    EXPECT_EQ(ThemeRowSubText(row), address + u"\\r[12.3km]");
}

TEST(ThemeOptions, EachRadioSetsItsFieldAndIsFoundAgain) {
    // Group, radio, the request field it sets.
    const struct {
        int group;
        int32_t radio;
        uint32_t value;
        uint32_t SearchRequest::*field32;
        uint16_t SearchRequest::*field16;
    } cases[] = {
        {1, 37, 0, &SearchRequest::nRadius, nullptr},      {1, 41, 20000, &SearchRequest::nRadius, nullptr},
        {2, 45, 2, nullptr, &SearchRequest::wThemeMask2},  {2, 49, 16, nullptr, &SearchRequest::wThemeMask2},
        {3, 61, 9, nullptr, &SearchRequest::wThemeKind2},  {4, 66, 2, nullptr, &SearchRequest::wThemeKind},
        {5, 75, 2, nullptr, &SearchRequest::wThemeClass},  {5, 76, 1, nullptr, &SearchRequest::wThemeClass},
        {6, 85, 8, nullptr, &SearchRequest::wThemeMask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        const ThemeOptionGroup& g = kThemeOptions[c.group];
        ASSERT_GE(c.radio, g.firstRadio);
        ASSERT_LT(c.radio, g.firstRadio + g.count);
        SearchRequest request;
        SetThemeOptionValue(request, c.group, g.values[c.radio - g.firstRadio]);
        EXPECT_EQ(c.field32 ? request.*c.field32 : request.*c.field16, c.value);
        EXPECT_EQ(ThemeOptionRadio(request, c.group), c.radio);
    }
    SearchRequest request;
    SetThemeOptionValue(request, 0, 2);
    EXPECT_EQ(request.eOrderBy, 2);
    EXPECT_EQ(ThemeOptionRadio(request, 0), 34);
    // A value no radio stands for checks the group's first radio.
    request.nRadius = 3000;
    EXPECT_EQ(ThemeOptionRadio(request, 1), 37);
}

TEST(ThemePicker, StepsAndHandOversWithTheDepthLimit) {
    const struct {
        int children;
        uint8_t flag, kind;
        int depth;
        ThemePick want;
    } cases[] = {
        {3, 0, 0, 0, ThemePick::kStepDown},
        {3, 0, 0, 1, ThemePick::kStepDown},
        {3, 0, 0, 2, ThemePick::kStepDown},
        {3, 0, 0, 3, ThemePick::kStepDown},  // down to depth 4: the path's fifth name
        {3, 0, 0, 4, ThemePick::kTheme},     // the last depth: no step below it
        {3, 1, 2, 0, ThemePick::kStepDown},
        {0, 1, 1, 0, ThemePick::kStepDown},
        {0, 1, 1, 3, ThemePick::kStepDown},
        {0, 1, 1, 4, ThemePick::kTheme},
        {0, 1, 2, 4, ThemePick::kCourse},
        {0, 1, 3, 0, ThemePick::kCourseList},
        {0, 0, 2, 0, ThemePick::kTheme},
        {0, 0, 3, 1, ThemePick::kTheme},
        {0, 0, 0, 0, ThemePick::kTheme},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.children) + "/" + std::to_string(c.flag) + "/" + std::to_string(c.kind) + "@" +
                     std::to_string(c.depth));
        EXPECT_EQ(DecideThemePick(c.children, c.flag, c.kind, c.depth), c.want);
    }
}

TEST(ThemePicker, DepthImagesByDepthTheNearestWhereNoneIsItsOwn) {
    const struct {
        int list, state, depth;
        int32_t image;
    } cases[] = {
        {0, 1, 0, 679}, {0, 2, 1, 680}, {0, 1, 2, 681}, {0, 2, 3, 682}, {0, 1, 4, 692},
        {1, 1, 0, 680}, {1, 2, 2, 682}, {1, 1, 3, 692}, {1, 2, 4, 694},
        {1, 4, 0, 692}, {1, 4, 1, 694}, {1, 4, 2, 695},
        // The dimmed rows of depths 3 and 4 have no image of their own: the
        // nearest, depth 2's.
        {1, 4, 3, 695}, {1, 4, 4, 695},
        {0, 1, 5, 0},   {1, 1, 5, 0},   {0, 1, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThemeDepthImage(c.list, c.state, c.depth), c.image) << c.list << "/" << c.state << "@" << c.depth;
}

TEST(ThemePicker, PathLabel) {
    const std::u16string names[kThemePickerPathNames] = {u"공원", u"숲길", u"둘레길", u"d", u"e"};
    EXPECT_EQ(ThemePathText(names, 0), u"공원");
    EXPECT_EQ(ThemePathText(names, 2), u"공원 / 숲길 / 둘레길");
    EXPECT_EQ(ThemePathText(names, 9), u"공원 / 숲길 / 둘레길 / d / e");
}

TEST(SavedCourses, RowTextsByThePointCount) {
    const char16_t* names[] = {u"가", u"나", u"다", u"라"};
    const struct {
        int points;
        const char16_t* first;
        const char16_t* second;
    } cases[] = {
        {0, u"코스 (0)", u""},
        {1, u"코스 (1)", u"가"},
        {2, u"코스 (2)", u"가>>나"},
        {4, u"코스 (4)", u"가>>..>>라"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        _tagUISTRUCT_COURSEINFO body;
        const std::u16string name = u"코스";
        std::copy(name.begin(), name.end(), body.szName);
        for (int i = 0; i < c.points; ++i) body.lCoursePosInfo[i] = Pos(100 + i, names[i]);
        const SavedCourseRowText text = SavedCourseRow(body);
        EXPECT_EQ(text.first, c.first);
        EXPECT_EQ(text.second, c.second);
    }
}

TEST(CourseTheme, LengthText) {
    SearchThemeRow stops[3];
    stops[0].pt = {1000000, 1000000};
    EXPECT_EQ(CourseLengthText(stops, 1), u"코스 길이 : 0m");
    EXPECT_EQ(CourseLengthText(stops, 0), u"코스 길이 : 0m");
}

}  // namespace
