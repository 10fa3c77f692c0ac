// The building facility screen: the texts of a facility (floor marks, the
// address on two lines, telephone, distance, title) and whole runs on the
// demo data root, headless: the mall's facilities reached from the name
// search's details button, in both orders and by a typed keyword, a
// facility's details, and the facility used as the destination and, from
// the route-point list, as a via point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_io.h"
#include "screens/settings/building_info.h"
#include "tests/shell/program_run_fixture.h"

namespace {

TEST(BuildingInfoTextTest, RowsWithTheirFloors) {
    struct Case {
        int8_t floor;
        const char16_t* want;
    } cases[] = {
        {0, u"누리몰약국"},
        {3, u"누리몰약국\\r[3F] "},
        {-2, u"누리몰약국\\r[B2] "},
        {-128, u"누리몰약국\\r[B128] "},
    };
    for (const Case& c : cases) EXPECT_EQ(FacilityRowText(u"누리몰약국", c.floor), c.want) << int{c.floor};
}

TEST(BuildingInfoTextTest, AddressOnTwoLines) {
    struct Case {
        const char16_t* address;
        const char16_t* line1;
        const char16_t* line2;
    } cases[] = {
        // Five words of three letters: cut before the third blank.
        {u"aaa bbb ccc ddd eee", u"aaa bbb ccc", u" ddd eee"},
        // Thirteen characters or fewer stay whole.
        {u"abcdefghijklm", u"abcdefghijklm", u""},
        {u"서울특별시 한빛구", u"서울특별시 한빛구", u""},
        // Two blanks only: after 13 characters.
        {u"abcdefg hijklm nopq", u"abcdefg hijkl", u"m nopq"},
        // The third blank past the thirteenth character: after 13.
        {u"abcdef ghijkl mnop qr", u"abcdef ghijkl", u" mnop qr"},
        // No address at all.
        {u"", u"정보없음", u""},
    };
    for (const Case& c : cases) {
        std::u16string a, b;
        SplitFacilityAddress(c.address, &a, &b);
        EXPECT_EQ(a, c.line1);
        EXPECT_EQ(b, c.line2);
    }
}

TEST(BuildingInfoTextTest, TelephoneDistanceAndTitle) {
    EXPECT_EQ(FacilityPhoneText(2, 5551100), u"(02) 555-1100");
    EXPECT_EQ(FacilityPhoneText(31, 2345678), u"(031) 234-5678");
    EXPECT_EQ(FacilityPhoneText(0, 5551100), u"정보없음");
    EXPECT_EQ(FacilityPhoneText(2, 0), u"정보없음");
    EXPECT_EQ(FacilityDistanceText(999), u"현위치에서 999m");
    EXPECT_EQ(FacilityDistanceText(1000), u"현위치에서 1.0km");
    EXPECT_EQ(FacilityDistanceText(2450), u"현위치에서 2.5km");
    EXPECT_EQ(FacilityTitle(u"누리몰"), u"누리몰 시설물 정보");
    EXPECT_EQ(FacilityTitle(u""), u"시설물 정보");
}

// ---- whole runs ------------------------------------------------------------------------

constexpr const char* kStart = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
// The name search's first row, then its details button (board 61, 28).
constexpr const char* kMallDetails =
    "event 44\nwait 300\nexpect-chapter 40\ntype ㄴㄹㅁ\nwait 600\ntouch 170 140\nwait 900\n"
    "touch 748 378\nwait 600\nexpect-chapter 36\n";
// Board 81: the two orders, the first row, the course-point button, and
// the keyboard's keys ㅋ and ㅓ.
constexpr const char* kOrderPlain = "touch 472 28\nwait 300\n";
constexpr const char* kOrderKind = "touch 556 28\nwait 300\n";
constexpr const char* kFirstRow = "touch 170 140\nwait 300\n";
// The course-point button of the details and, on the map panel, the
// panel's own button at the same place; the map button beside it.
constexpr const char* kUsePoint = "touch 748 448\nwait 300\n";
constexpr const char* kShowMap = "touch 648 448\nwait 900\n";
constexpr const char* kTypeKeo = "touch 419 295\ntouch 419 367\nwait 300\n";
// The category picker opened and left without a choice.
constexpr const char* kCategoryAndBack =
    "touch 348 80\nwait 300\nexpect-chapter 37\nevent 90\nwait 300\nexpect-chapter 36\n";

class BuildingInfoRunTest : public navitest::ProgramRunFixture {
protected:
    BuildingInfoRunTest() : ProgramRunFixture("tests/screens/settings/golden") {}
};

// The mall's facilities in the data's order and by kind and floor, then by
// the keyword "커": its one facility's details, kept over a visit to the
// category picker, and it becomes the destination (route progress
// reached).
TEST_F(BuildingInfoRunTest, FacilitiesByOrderAndKeywordRoutedTo) {
    ASSERT_EQ(Run(std::string(kStart) + kMallDetails + Shot("building_list") + kOrderKind + kOrderPlain + kOrderKind +
                  kTypeKeo + kFirstRow + kCategoryAndBack + Shot("building_details") + kUsePoint +
                  "expect-reached 18\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[BUILDING] keyword \"\" category 0 order 0: 19 facilities\n")) << output;
    EXPECT_TRUE(Has("[BUILDING] rows from 0: 누리몰@1|누리몰마트@-1|누리몰분식@3|누리몰사우나@5|누리몰서점@3|누리몰안경@2\n"));
    // By kind (group), then floor: the shops from the basement up.
    EXPECT_TRUE(Has("[BUILDING] keyword \"\" category 0 order 3: 19 facilities\n"));
    EXPECT_TRUE(Has("[BUILDING] rows from 0: 누리몰마트@-1|누리몰편의점@1|누리몰안경@2|누리몰서점@3|누리몰푸드코트@-1|누리몰커피@1\n"));
    EXPECT_TRUE(Has("[BUILDING] keyword \"커\" category 0 order 3: 1 facilities\n"));
    // Back from the category picker with the same request: no new search,
    // the list and the details as they were (the details golden).
    const std::string searched = "[BUILDING] keyword \"커\"";
    EXPECT_EQ(output.find(searched, output.find(searched) + 1), std::string::npos) << output;
    EXPECT_TRUE(Has("[BUILDING] course point from the details in role 0\n")) << output;
    EXPECT_TRUE(Has("[SEARCH] course point (role 0): 누리몰커피 at ")) << output;
    ExpectGolden("building_list");
    ExpectGolden("building_details");
    // The keyword went to the screen's recent keywords, and the dialog
    // store was saved with them (its texts in CP949).
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(root + "/User/Navi/Config/UIDlgInfo.udt", bytes));
    const std::string saved(bytes.begin(), bytes.end());
    std::string keyword;
    ASSERT_TRUE(platform::Utf16ToCp949(u"커", keyword));
    const size_t at = saved.find("szDialogName|2=ChapterShowBuildingInfo\r\n");
    ASSERT_NE(at, std::string::npos) << saved;
    EXPECT_NE(saved.find("|2=" + keyword + "\r\n", at), std::string::npos) << saved;
}

// Opened for a via point from the route-point list: the facility's map, and
// the map panel's own button makes it a via point (no destination
// question) and the list comes back.
TEST_F(BuildingInfoRunTest, FacilityChosenAsViaPointFromItsMap) {
    ASSERT_EQ(Run(std::string(kStart) +
                  "event 16\nwait 600\nexpect-chapter 30\ntouch 452 134\nwait 300\nexpect-chapter 42\n" + kMallDetails +
                  kTypeKeo + kFirstRow + kShowMap + kUsePoint + "wait 600\nexpect-chapter 30\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[BUILDING] course point from the map panel in role 1\n")) << output;
    EXPECT_TRUE(Has("[SEARCH] course point (role 1): 누리몰커피 at ")) << output;
    EXPECT_TRUE(Has("[ROUTE] point list: 1 points, selected 0, rows from 0: 누리몰커피\n")) << output;
}

}  // namespace
