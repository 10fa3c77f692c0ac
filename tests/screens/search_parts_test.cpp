// The parts every search screen shares: keyword and name texts held to
// the request's 36 characters, row and detail texts, the map panel's view
// of the drawn picture with the place's mark, the remote-control
// debounce, and the name search screen's handling of a recognised speech
// text, a search that does not start and rows past the results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/byte_cursor.h"
#include "screens/search/name_search.h"
#include "screens/search/search_parts.h"
#include "shell/map_panel_view.h"
#include "settings/global_data.h"
#include "shell/speech_link.h"
#include "uikit/ctrl_panel.h"
#include "uikit/image_resource.h"

namespace {

TEST(SearchTexts, KeywordsAndJoinedNamesAreCutTo36CharactersOnACharacterBoundary) {
    const std::u16string ga37(37, u'가');
    const std::u16string pair = u"\U0001F697";  // two UTF-16 units
    struct Case {
        const char* name;
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {"short", u"한빛", u"한빛"},
        {"exactly 36", std::u16string(36, u'a'), std::u16string(36, u'a')},
        {"200 characters", std::u16string(200, u'나'), std::u16string(36, u'나')},
        {"a pair across the cut", std::u16string(35, u'a') + pair + u"b", std::u16string(35, u'a')},
        {"a pair before the cut", std::u16string(34, u'a') + pair + u"b", std::u16string(34, u'a') + pair},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitText(c.in), c.out);
        SearchRequest request;
        SetRequestKeyword(request, c.in);
        EXPECT_EQ(RequestKeyword(request), c.out);
        EXPECT_EQ(request.szKeyword[c.out.size()], u'\0');
    }
    // "%s(%s)" of two names of 37 characters: 36 characters, no overrun.
    const std::u16string joined = JoinPlaceNames(ga37, ga37);
    EXPECT_EQ(joined, std::u16string(36, u'가'));
}

TEST(SearchTexts, SubPlaceCoursePointNameKeepsItsOwnBracketOfTwoCharacters) {
    struct Case {
        const char16_t* parent;
        const char16_t* name;
        const char16_t* out;
    } cases[] = {
        {u"X", u"Y", u"X(Y)"},
        {u"X", u"Y(B1)", u"Y(B1)"},
        {u"X", u"Y(B", u"Y(B"},
        {u"X", u"Y(", u"X(Y()"},
        {u"한빛타워", u"약국", u"한빛타워(약국)"},
    };
    for (const Case& c : cases) EXPECT_EQ(CoursePointNameOfSubPlace(c.parent, c.name), c.out);
}

TEST(SearchTexts, AreaRowsFloorsAndLabels) {
    EXPECT_EQ(DongLiRowText(u"서울특별시>한빛구>한빛동"), u"한빛동 ( 서울특별시 한빛구 )");
    EXPECT_EQ(DongLiRowText(u"한빛동"), u"한빛동");
    EXPECT_EQ(DongLiRowText(u"한빛구>"), u"한빛구>");
    EXPECT_EQ(TextAfterLastArrow(u"서울특별시>한빛구"), u"한빛구");
    EXPECT_EQ(TextAfterLastArrow(u"서울특별시>"), u"서울특별시>");
    EXPECT_EQ(ArrowsToBlanks(u"a>b>c"), u"a b c");
    EXPECT_EQ(BuildingFloorText(u"A", -2), u"(A B2)");
    EXPECT_EQ(BuildingFloorText(u"A", 3), u"(A 3F)");
    EXPECT_EQ(BuildingFloorText(u"A", 0), u"(A)");
    EXPECT_EQ(BuildingFloorText(u"", 3), u"");
}

TEST(SearchTexts, RowDistanceIsWholeMetresBelow1000AndTenthsOfKmFrom1000) {
    struct Case {
        uint32_t kind;
        uint32_t distance;
        const char16_t* out;
    } cases[] = {
        {0, 999, u"주소\\r[999m]"},
        {0, 1000, u"주소\\r[1.0km]"},
        {0, 12345, u"주소\\r[12.3km]"},
        {8, 5, u"이름\\r[5m]"},  // the telephone search shows the name
    };
    for (const Case& c : cases) {
        SearchResult r;
        std::u16string name = u"이름", address = u"주소";
        std::copy(name.begin(), name.end(), r.szName);
        std::copy(address.begin(), address.end(), r.szAddress);
        r.nDistance = c.distance;
        EXPECT_EQ(RowSubText(c.kind, r), c.out) << c.distance;
    }
}

// A preview's mark at the place: dot, white ring and dark rim, read from
// the centre outwards along a row; the map beyond it is left as it was, and
// a mark at the picture's corner stays inside the picture.
TEST(PlaceMark, DotRingAndRimAtThePlace) {
    const uint16_t map = 0xBEF4;
    DibImage565 picture(60, 40);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 60; ++x) picture.SetPixel(x, y, map);
    DrawPlaceMark(picture, 30, 20);
    const struct {
        int32_t dx;
        uint16_t colour;
    } along[] = {{0, 0xD104}, {5, 0xD104}, {7, 0xFFFF}, {9, 0x2104}, {10, map}};
    for (const auto& a : along) {
        SCOPED_TRACE(a.dx);
        EXPECT_EQ(picture.Pixel(30 + a.dx, 20), a.colour);
        EXPECT_EQ(picture.Pixel(30 - a.dx, 20), a.colour);
        EXPECT_EQ(picture.Pixel(30, 20 + a.dx), a.colour);
    }
    DrawPlaceMark(picture, 0, 0);
    EXPECT_EQ(picture.Pixel(0, 0), 0xD104);
}

// The draw module draws a view of the panel's size into the top-left corner
// of its picture (screen rows 0 up, in a bottom-up bitmap): that corner is
// what the panel shows, with the mark at its centre when asked.
TEST(PlaceMark, ThePanelShowsTheTopLeftCornerOfTheDrawnPicture) {
    constexpr uint16_t kView = 0x07E0, kOutside = 0x001F;
    DibImage565 drawn(80, 60);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x) drawn.SetPixel(x, y, x < 30 && y < 20 ? kView : kOutside);
    drawn.SetPixel(0, 0, 0xFFFF);    // the view's top-left pixel
    drawn.SetPixel(29, 19, 0x0000);  // and its bottom-right one
    NvCtrlMapPanel panel;
    panel.m_rect.width = 30;
    panel.m_rect.height = 20;
    panel.m_images[0] = NvCreateImageRsc(30, 20, false);
    for (const bool mark : {false, true}) {
        SCOPED_TRACE(mark);
        ASSERT_TRUE(ShowDrawnView(panel, drawn, mark));
        const NvImageData* shown = panel.m_images[0]->Current();
        EXPECT_EQ(shown->Pixel(0, 0), 0xFFFF);
        EXPECT_EQ(shown->Pixel(29, 19), 0x0000);
        EXPECT_EQ(shown->Pixel(1, 18), kView);
        EXPECT_EQ(shown->Pixel(15, 10), mark ? kPlaceMarkCentre : kView);
    }
    // A picture smaller than the panel leaves it as it was.
    EXPECT_FALSE(ShowDrawnView(panel, DibImage565(20, 20), false));
}

TEST(RemoconDebounce, MessagesCloserThan500MsToTheLastTakenAreDropped) {
    RemoconDebounce debounce;
    EXPECT_TRUE(debounce.Accept(1000));
    EXPECT_FALSE(debounce.Accept(1300));
    EXPECT_FALSE(debounce.Accept(1499));
    EXPECT_TRUE(debounce.Accept(1500));
    EXPECT_FALSE(debounce.Accept(1999));
    EXPECT_TRUE(debounce.Accept(2000));
}

// The name search without a board and without a running search module:
// what it does with a long recognised text, a search that cannot start,
// remote-control messages and touches on empty rows.
class NameSearchScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        CMgrConfigGlobalData::Instance().m_voiceware = 1;
        SpeechRecogLink::Instance().Reset();
    }
    void TearDown() override {
        SpeechRecogLink::Instance().Reset();
        CMgrConfigGlobalData::Instance().m_voiceware = 0;
    }
    // The speech program's text block (its area goes in dwData).
    static std::vector<uint8_t> SpeechBlock(const std::u16string& text) {
        platform::ByteWriter w;
        for (char16_t c : text) w.U16(c);
        w.U16(0);
        return w.Data();
    }
};

TEST_F(NameSearchScreenTest, A200CharacterSpeechTextBecomesA36CharacterKeywordAndAnUnstartedSearchAnEmptyList) {
    const std::vector<uint8_t> block = SpeechBlock(std::u16string(200, u'빛'));
    ASSERT_EQ(SpeechRecogLink::Instance().StoreResult(SpeechRecogLink::kResultCode, 1030, block.data(), block.size()),
              1);
    ChapterSchByName screen;
    screen.TakeVoiceResult();
    EXPECT_EQ(screen.KeywordText(), std::u16string(36, u'빛'));
    EXPECT_EQ(screen.Request().uAreaCode, 1030u);
    EXPECT_EQ(SpeechRecogLink::Instance().HasResult(), 0);
    // The module is not running: DoSearch refuses, and the screen shows an
    // empty list instead of polling for a count that never comes.
    EXPECT_FALSE(screen.FirstPagePending());
    EXPECT_EQ(screen.TotalCount(), 0);
}

TEST_F(NameSearchScreenTest, RemoteControlMessages300MsApartActOnceAndEmptyRowsCannotBeChosen) {
    ChapterSchByName screen;
    // UP on an empty list is taken (and changes nothing); the next one
    // 300 ms later is dropped, one 500 ms after the first is taken again.
    EXPECT_EQ(screen.OnRemoconMessage(2, 10000), 1);
    EXPECT_EQ(screen.OnRemoconMessage(2, 10300), 0);
    EXPECT_EQ(screen.OnRemoconMessage(3, 10500), 1);
    EXPECT_EQ(screen.SelectedIndex(), -1);
    // SEL with nothing chosen does nothing.
    EXPECT_EQ(screen.OnRemoconMessage(1, 11000), 0);
    // Rows at or past the count hold nothing to choose.
    for (int row : {0, 3, 5, 6}) {
        screen.SelectRow(row);
        EXPECT_EQ(screen.SelectedIndex(), -1) << row;
    }
}

}  // namespace
