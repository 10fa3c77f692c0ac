// The debug text of the map coordinates that Ctrl+C puts on the clipboard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/debug_clipboard.h"

namespace {

std::vector<double> Fields(const std::string& text) {
    std::vector<double> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find('\t', start);
        out.push_back(std::strtod(text.substr(start, tab - start).c_str(), nullptr));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// At the grid's origin (128 E, 38 N) the easting is the false easting
// 400 000 m and the northing the false northing 600 000 m, give or take the
// datum shift between WGS-84 and Bessel 1841 (a few hundred metres).
TEST(DebugCoordinatesTest, CursorValueOrZeroThenDegreesThenGridMetres) {
    const MapPoint origin{128 * 524288, 38 * 524288};
    struct Case {
        bool hasCursor;
        double value;
        const char* prefix;
    };
    const Case cases[] = {{false, 0.0, "0\t128.000000\t38.000000\t"}, {true, 5.0, "5.000000\t128.000000\t38.000000\t"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::string text = DebugCoordinatesText(c.hasCursor, c.value, origin);
        EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
        const std::vector<double> f = Fields(text);
        ASSERT_EQ(f.size(), 5u) << text;
        EXPECT_NEAR(f[3], 400000.0, 1000.0);
        EXPECT_NEAR(f[4], 600000.0, 1000.0);
    }
    // A kilometre north moves the northing by about a kilometre.
    const std::vector<double> a = Fields(DebugCoordinatesText(false, 0, origin));
    const std::vector<double> b = Fields(DebugCoordinatesText(false, 0, {origin.x, origin.y + 524288 / 111}));
    EXPECT_NEAR(b[4] - a[4], 1000.0, 20.0);
    EXPECT_NEAR(b[3] - a[3], 0.0, 5.0);
}

}  // namespace
