// The theme item's description entry: a text packed by the writer reads
// back, also when the length field says more than the text holds; a length
// field that is 0, above 100000 or below the text, a damaged packing and a
// short entry give no description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "search/theme_description.h"

namespace {

std::string Cp949(const std::u16string& text) {
    std::string out;
    platform::Utf16ToCp949(text, out);
    return out;
}

void SetLength(std::vector<uint8_t>& entry, uint32_t n) {
    for (int i = 0; i < 4; ++i) entry[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
}

TEST(ThemeDescriptionTest, ReadsBackTheWritersText) {
    const std::u16string text = u"#1누리몰\n#2한빛구 누리동의 쇼핑몰입니다.\n주차 가능";
    const std::vector<uint8_t> entry = EncodeThemeDescription(Cp949(text));
    ASSERT_GT(entry.size(), 4u);
    std::u16string out;
    ASSERT_EQ(DecodeThemeDescription(entry.data(), entry.size(), &out), 1);
    EXPECT_EQ(out, text);
}

// The length word is the room the text is unpacked into: a text that
// unpacks to fewer bytes is shown as far as it goes.
TEST(ThemeDescriptionTest, ALengthAboveTheTextReadsTheWholeText) {
    const std::u16string text = u"#1누리몰\n주차 가능";
    std::vector<uint8_t> entry = EncodeThemeDescription(Cp949(text));
    ASSERT_GT(entry.size(), 4u);
    for (const uint32_t length : {static_cast<uint32_t>(Cp949(text).size() + 1), kThemeDescriptionMaxBytes}) {
        SCOPED_TRACE(length);
        SetLength(entry, length);
        std::u16string out;
        ASSERT_EQ(DecodeThemeDescription(entry.data(), entry.size(), &out), 1);
        EXPECT_EQ(out, text);
    }
}

TEST(ThemeDescriptionTest, EntriesThatGiveNoDescription) {
    const std::string text = Cp949(u"누리몰 설명");
    const std::vector<uint8_t> good = EncodeThemeDescription(text);
    struct Case {
        const char* what;
        std::vector<uint8_t> entry;
    };
    std::vector<Case> cases;
    auto withLength = [&](uint32_t n) {
        std::vector<uint8_t> e = good;
        SetLength(e, n);
        return e;
    };
    cases.push_back({"length 0", withLength(0)});
    cases.push_back({"length above 100000", withLength(100001)});
    cases.push_back({"length below the text", withLength(static_cast<uint32_t>(text.size() - 1))});
    std::vector<uint8_t> damaged = good;
    damaged[6] ^= 0xFF;
    cases.push_back({"damaged packing", damaged});
    cases.push_back({"length only", std::vector<uint8_t>(good.begin(), good.begin() + 4)});
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)});
    cases.push_back({"empty", {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string out = u"left over";
        EXPECT_EQ(DecodeThemeDescription(c.entry.data(), c.entry.size(), &out), 0);
        EXPECT_TRUE(out.empty());
    }
    // The writer keeps to the bound too.
    EXPECT_TRUE(EncodeThemeDescription(std::string(kThemeDescriptionMaxBytes + 1, 'a')).empty());
    EXPECT_FALSE(EncodeThemeDescription(std::string(kThemeDescriptionMaxBytes, 'a')).empty());
}

}  // namespace
