// The news screens' text rules of both broadcasters.
#include "screens/traffic/news_text.h"

#include <gtest/gtest.h>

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

TEST(NewsText, RowTitlesAndPages) {
    EXPECT_EQ(NewsRowTitle(u"출근길\r정체"), u"출근길 정체");
    EXPECT_EQ(NewsRowTitle(std::u16string(200, u'가')).size(), 128u);
    EXPECT_EQ(NewsPageCount(0, 5), 0);
    EXPECT_EQ(NewsPageCount(5, 5), 1);
    EXPECT_EQ(NewsPageCount(6, 5), 2);
}

}  // namespace
