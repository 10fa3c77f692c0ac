// The program's command line: the calendar a scripted run starts at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/navi_app.h"

namespace {

// Each row holds an option text, whether it must parse, and the fields expected when it does; the
// test accepts only a real calendar date with an hour of 0 to 23 and a minute of 0 to 59.
TEST(NaviOptionsTest, LocalTimeTakesARealDateAndTimeOfDayWithItsWeekday) {
    struct Case {
        const char* text;
        bool ok;
        // The defaults let a refused row give only its text and false; these fields are compared
        // only when parsing succeeds.
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, dayOfWeek = 0;
    };
    // Weekdays from a calendar: 2026-12-12 is a Saturday, 2024-02-29 a Thursday.
    const Case cases[] = {
        {"2026-12-12T14:30", true, 2026, 12, 12, 14, 30, 6},
        {"2024-02-29T00:00", true, 2024, 2, 29, 0, 0, 4},
        {"2025-02-29T10:00", false},  // no such day
        {"2026-12-12T24:00", false},
        {"2026-12-12T10:60", false},
        {"2026-13-01T10:00", false},
        {"2026-12-12", false},
        {"2026-12-12T10:00x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<platform::LocalDateTime> t = ParseLocalTimeOption(c.text);
        // An ASSERT inside the loop ends the whole test at the first row whose success differs,
        // and SCOPED_TRACE names that row's text in the failure.
        ASSERT_EQ(t.has_value(), c.ok);
        if (!t) continue;
        EXPECT_EQ(t->year, c.year);
        EXPECT_EQ(t->month, c.month);
        EXPECT_EQ(t->day, c.day);
        EXPECT_EQ(t->hour, c.hour);
        EXPECT_EQ(t->minute, c.minute);
        // The weekday is counted so that Saturday is 6 and Thursday is 4, as the two accepted rows
        // require.
        EXPECT_EQ(t->dayOfWeek, c.dayOfWeek);
    }
}

TEST(NaviOptionsTest, ABadLocalTimeIsRefusedWithItsForm) {
    NaviOptions options;
    std::string message;
    // A refused value makes the whole parse fail, and the message must contain the expected form.
    EXPECT_FALSE(ParseNaviOptions({"--local-time", "today"}, options, message));
    EXPECT_NE(message.find("YYYY-MM-DDTHH:MM"), std::string::npos) << message;
    // The same options object is parsed again after the failure, with another option in front; the
    // accepted value is stored in localTime as the text it was given.
    EXPECT_TRUE(ParseNaviOptions({"--headless", "--local-time", "2026-12-12T14:30"}, options, message)) << message;
    EXPECT_EQ(options.localTime, "2026-12-12T14:30");
}

}  // namespace
