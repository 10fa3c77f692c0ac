// The news screens' text rules of both broadcasters.
#include "screens/traffic/news_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/codepage.h"
#include "tools/writers/traffic_writer.h"

namespace {

TEST(NewsText, FirstBroadcasterFoldsLineBreaks) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        // The Part's example: lead-in dropped, doubled break folded, trailing break dropped.
        {u"\r \r첫째 줄\r\r둘째 줄\r", u"첫째 줄\n둘째 줄"},
        // Four breaks fold to one in the two passes; only one trailing break goes.
        {u"가\r\r\r\r나\n\n", u"가\n나"},
        {u"가\r\r\r\r\r\r\r\r나", u"가\n\n나"},
        // A lead-in elsewhere is text.
        {u"가\r \r나", u"가\n \n나"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(c.out)));
        EXPECT_EQ(NewsDetailTextYTN(c.in), c.out);
    }
}

TEST(NewsText, SecondBroadcasterTurnsBreakTagsIntoLines) {
    EXPECT_EQ(NewsDetailTextMBC(u"a<br><br>b<br>"), u"a\nb ");
    EXPECT_EQ(NewsDetailTextMBC(u"a<br><br><br>b"), u"a\n\nb");
    EXPECT_EQ(NewsDetailTextMBC(u"a<br>"), u"a ");
    EXPECT_EQ(NewsDetailTextMBC(u""), u"");
}

// The demo receiver's long news item, in each broadcaster's own form, reads
// as its five paragraphs on lines of their own on that broadcaster's screen.
TEST(NewsText, TheDemoNewsReadsAsParagraphsOnEachBroadcastersScreen) {
    const std::u16string first =
        u"누리대로 누리4가 부근에서 승용차 세 대가 추돌했습니다.\n"
        u"사고 수습으로 시내 방향 두 개 차로가 통제되고 있으며 뒤따르는 차량들이 길게 늘어서 있습니다.\n";
    for (bool second : {false, true}) {
        SCOPED_TRACE(second);
        // "nws 1 TITLE | TEXT || ...": the first item's text, with the
        // script's "\r" as the carriage return the receiver sends.
        const std::string line = writers::DemoNewsScriptLine(second);
        const size_t from = line.find(" | ") + 3;
        std::u16string text = platform::Utf8ToUtf16(line.substr(from, line.find(" || ") - from));
        for (size_t at = text.find(u"\\r"); at != std::u16string::npos; at = text.find(u"\\r", at))
            text.replace(at, 2, u"\r");
        const std::u16string shown = second ? NewsDetailTextMBC(text) : NewsDetailTextYTN(text);
        EXPECT_EQ(shown.substr(0, first.size()), first);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), u'\n'), 4);
        EXPECT_EQ(shown.back(), second ? u' ' : u'.');
    }
}

TEST(NewsText, RowTitlesAndPages) {
    EXPECT_EQ(NewsRowTitle(u"출근길\r정체"), u"출근길 정체");
    EXPECT_EQ(NewsRowTitle(std::u16string(200, u'가')).size(), 128u);
    EXPECT_EQ(NewsPageCount(0, 5), 0);
    EXPECT_EQ(NewsPageCount(5, 5), 1);
    EXPECT_EQ(NewsPageCount(6, 5), 2);
}

}  // namespace
