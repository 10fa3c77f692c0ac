// The watched-sections screen on its board: the list in registration order,
// the buttons dimmed until a row is chosen, a row past the list ignored, the
// question answered "아니오" keeping everything, one deletion and the
// deletion of all rewriting the file, the buttons dimmed at the end.
#include "screens/traffic/watched_sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/system_settings.h"
#include "settings/global_data.h"
#include "shell/board_helper.h"
#include "shell/ui_utils.h"
#include "tests/shell/shell_board_fixture.h"
#include "tools/writers/cttsum_link_writer.h"

namespace {

// Turns a writer's byte vector into the string that TempDir::Write and the file comparisons take.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class WatchedScreenTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override {
        StartHost();
        // The catalogue holds an entry 서울 and three sections; the watched file lists the same
        // three sections in the order 올림픽대로, 강변북로, 내부순환로, so row 1 below is 강변북로.
        m_root.Write("TPEG/YTN/CTTSUM.LNK", Bytes(writers::BuildCttsumCatalogue({
                                               {"서울", 102000, 0, 0, 0, 0},
                                               {"올림픽대로", 102001, 9005, 2, 0, 1},
                                               {"강변북로", 102002, 9006, 2, 2, 1},
                                               {"내부순환로", 102003, 9009, 2, 4, 1},
                                           })));
        m_root.Write("TPEG/YTN/SPEED.DAT", Bytes(writers::BuildCttsumSpeed({{9005001, "가", "나"}})));
        m_root.Write("User/NAVI/RegCttsumYTN.LNK", Bytes(writers::BuildCttsumCatalogue({
                                                      {"올림픽대로", 102001, 9005, 2, 0, 1},
                                                      {"강변북로", 102002, 9006, 2, 2, 1},
                                                      {"내부순환로", 102003, 9009, 2, 4, 1},
                                                  })));
        // The global root folder is a shared singleton: it is saved here and restored in TearDown
        // so later tests see the old root. Clearing it first leaves the copied path terminated by
        // zeros.
        CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
        std::copy(std::begin(global.m_rootFolder), std::end(global.m_rootFolder), m_savedRoot);
        std::fill(std::begin(global.m_rootFolder), std::end(global.m_rootFolder), u'\0');
        const std::string path = m_root.Path();
        std::copy(path.begin(), path.end(), global.m_rootFolder);
        SetSystemSettingsSource(&m_items);
        SetChapterUiHooks({[] { return 135; }, {}, [](int) {}});
    }
    // Undoes SetUp in reverse order before the base fixture tears down the host.
    void TearDown() override {
        SetChapterUiHooks({});
        SetSystemSettingsSource(nullptr);
        CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
        std::copy(std::begin(m_savedRoot), std::end(m_savedRoot), global.m_rootFolder);
        ShellBoardTest::TearDown();
    }
    // The box is centred on 400,240 and each button's offset is relative to the box's top-left, so
    // the result is the button's centre on screen. For example, a 400-wide box with a 100-wide
    // button at x 50 gives x = 400 - 200 + 50 + 50 = 300.
    uint32_t ButtonPoint(int child) {
        const tagUISCRIPT_CONTROL* box = m_host->Script()->GetControl(779);
        const tagUISCRIPT_CONTROL* button = m_host->Script()->GetControl(780 + child);
        return NvMakePoint(400 - box->width / 2 + button->image[0].x + button->width / 2,
                           240 - box->height / 2 + button->image[0].y + button->height / 2);
    }
    // Answers the next boxes with these children (1 "예", 2 "아니오", 4 the
    // single button).
    void Answer(std::initializer_list<int> children) {
        // Clearing the script keeps answers queued for an earlier box from being replayed into the
        // next one.
        m_source.m_script.clear();
        for (int child : children) {
            // Each child queues a left-button press at its button's centre, followed by a second
            // message on the same target.
            m_source.Add(100, kNvWmLButtonDown, 0, ButtonPoint(child));
            m_source.Add(100, 0x113, 1026);
        }
    }
    static bool Dimmed(int32_t id) {
        NvControl* c = BoardHelper::Control(id);
        return c && c->IsDimmed();
    }
    std::string WatchedFile() const { return m_root.Read("User/NAVI/RegCttsumYTN.LNK"); }

    testsupport::TempDir m_root;
    FixedSystemSettings m_items;
    char16_t m_savedRoot[CMgrConfigGlobalData::kTextChars] = {};
};

TEST_F(WatchedScreenTest, ChoosingAndDeletingRewritesTheFile) {
    ChapterYTNCTTSUMWatched screen;
    screen.ActiveChapter();
    ASSERT_EQ(screen.Count(), 3);
    // Three rows and none chosen: only 6, the delete-all button, is usable.
    EXPECT_TRUE(Dimmed(5));
    EXPECT_FALSE(Dimmed(6));
    EXPECT_TRUE(Dimmed(7));

    // A row past the list chooses nothing.
    screen.OnControlEvent(9, 0, 3);
    // -1 means no row is chosen, and a press on row 3 of a three-row list leaves it that way.
    EXPECT_EQ(screen.Selected(), -1);
    EXPECT_TRUE(Dimmed(5));
    screen.OnControlEvent(9, 0, 1);
    EXPECT_EQ(screen.Selected(), 1);
    EXPECT_FALSE(Dimmed(5));
    EXPECT_FALSE(Dimmed(7));

    const std::string before = WatchedFile();
    // Answering 아니오 must leave both the file and the list as they were.
    Answer({2});
    screen.OnControlEvent(5, 0, 0);
    EXPECT_EQ(WatchedFile(), before);
    EXPECT_EQ(screen.Count(), 3);

    // 예 confirms the deletion, then child 4 closes the notice that follows.
    Answer({1, 4});
    screen.OnControlEvent(5, 0, 0);
    EXPECT_EQ(screen.Count(), 2);
    EXPECT_EQ(screen.Selected(), -1);
    EXPECT_TRUE(Dimmed(5));
    EXPECT_FALSE(Dimmed(6));
    EXPECT_TRUE(Dimmed(7));
    // 강변북로 went; the others keep their order.
    const std::string after = WatchedFile();
    // The file is an 8-byte header, with the count at byte 4, followed by 104 bytes per section.
    ASSERT_EQ(after.size(), 8u + 2 * 104);
    EXPECT_EQ(after[4], 2);
    EXPECT_EQ(after.substr(8, 104), before.substr(8, 104));
    // The third record moves up into the second slot unchanged.
    EXPECT_EQ(after.substr(8 + 104, 104), before.substr(8 + 2 * 104, 104));

    Answer({1, 4});
    screen.OnControlEvent(6, 0, 0);
    EXPECT_EQ(screen.Count(), 0);
    // Deleting all sections leaves only the header, with a count of zero.
    EXPECT_EQ(WatchedFile(), std::string("10.1\0\0\0\0", 8));
    EXPECT_TRUE(Dimmed(5));
    EXPECT_TRUE(Dimmed(6));
    EXPECT_TRUE(Dimmed(7));
}

}  // namespace
