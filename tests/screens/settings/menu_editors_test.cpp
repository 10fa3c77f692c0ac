// The sub-menu and tool-bar editors: what they offer (by menu kind and the
// traffic setting), add with its limits, remove, the order moves that stop
// at the ends, save into the UI settings file, back without a trace, the
// record a settings page hands over; goldens of both boards.
#include "screens/settings/menu_editors.h"

#include "platform/file_io.h"
#include "settings/handover.h"
#include "tests/screens/settings/menu_fixture.h"

namespace {

using menutest::PostedEvents;

const std::string kTooMany = platform::Utf16ToUtf8(kEditorTextTooMany);
const std::string kNothing = platform::Utf16ToUtf8(kEditorTextNothingChosen);
const std::string kAtTop = platform::Utf16ToUtf8(kEditorTextAtTop);
const std::string kAtBottom = platform::Utf16ToUtf8(kEditorTextAtBottom);

bool Has(const std::vector<int32_t>& list, int32_t id) { return std::find(list.begin(), list.end(), id) != list.end(); }

class MenuEditorTest : public menutest::MenuScreenTest {
protected:
    template <class Editor>
    Editor& OpenEditor() {
        return Open(std::make_unique<Editor>());
    }
    std::string SettingsFile() const { return m_config.File("config/UISetting.ust"); }
    std::string FileBytes() const {
        std::vector<uint8_t> bytes;
        platform::ReadWholeFile(SettingsFile(), bytes);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(MenuEditorTest, WhatEachEditorOffers) {
    struct Case {
        const char* name;
        int tpeg;
        bool toolBar;
    };
    for (const Case c : {Case{"sub-menu", 1, false}, Case{"tool bar", 1, true}, Case{"sub-menu without traffic", 0, false}}) {
        SCOPED_TRACE(c.name);
        CMgrConfigGlobalData::Instance().m_tpeg = c.tpeg;
        // A stored traffic entry is neither offered nor kept without traffic.
        Settings().eArrMenuIDSubMenu[3] = 41010;
        std::unique_ptr<ChapterMenuEditor> editor;
        if (c.toolBar) editor = std::make_unique<ChapterToolBarEditor>();
        else editor = std::make_unique<ChapterSubMenuEditor>();
        const std::vector<int32_t>& offered = editor->Candidates();
        EXPECT_TRUE(Has(offered, 21090));  // the tool-bar-only entry: both editors
        EXPECT_TRUE(Has(offered, 60040));
        for (int32_t never : {32020, 52040, 52050, 0}) EXPECT_FALSE(Has(offered, never)) << never;
        EXPECT_EQ(Has(offered, 41010), c.tpeg == 1);
        EXPECT_EQ(offered.front(), 60020);  // group 6 first
        if (!c.toolBar) {
            EXPECT_EQ(Has(editor->Chosen(), 41010), c.tpeg == 1);
        }
        // Available = offered less chosen, in offered order.
        for (int32_t id : editor->Chosen()) EXPECT_FALSE(Has(editor->Available(), id)) << id;
        EXPECT_EQ(editor->Available().size() + editor->Chosen().size(), offered.size());
    }
}

TEST_F(MenuEditorTest, ToolBarTakesAtMostTwo) {
    ChapterToolBarEditor& editor = OpenEditor<ChapterToolBarEditor>();
    EXPECT_EQ(editor.Chosen(), (std::vector<int32_t>{12010, 12060}));
    // Nothing chosen on the left.
    EXPECT_EQ(editor.Add(), 0);
    // Three at once (two chosen already, but also one alone) are too many.
    editor.ToggleLeft(0);
    editor.ToggleLeft(1);
    editor.ToggleLeft(2);
    EXPECT_EQ(editor.Add(), 0);
    EXPECT_EQ(editor.Chosen(), (std::vector<int32_t>{12010, 12060}));
    // One more to the full tool bar is one too many as well.
    editor.ToggleLeft(1);
    editor.ToggleLeft(2);
    EXPECT_EQ(editor.Add(), 0);
    EXPECT_EQ(editor.Chosen(), (std::vector<int32_t>{12010, 12060}));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{kNothing, kTooMany, kTooMany}));
    // Remove one, then the first selected of the left goes in.
    editor.ToggleRight(0);
    EXPECT_EQ(editor.Remove(), 1);
    EXPECT_EQ(editor.Chosen(), std::vector<int32_t>{12060});
    const int32_t first = editor.Available()[0];
    EXPECT_EQ(editor.Add(), 1);
    EXPECT_EQ(editor.Chosen(), (std::vector<int32_t>{12060, first}));
    EXPECT_FALSE(Has(editor.Available(), first));
}

TEST_F(MenuEditorTest, OrderMovesStopAtTopAndBottom) {
    ChapterSubMenuEditor& editor = OpenEditor<ChapterSubMenuEditor>();
    const std::vector<int32_t> start = editor.Chosen();  // the default sub-menu: nine entries
    ASSERT_EQ(start.size(), 9u);
    EXPECT_EQ(editor.MoveUp(), 0);  // nothing current
    editor.ToggleRight(0);
    EXPECT_EQ(editor.MoveUp(), 0);
    EXPECT_EQ(editor.MoveDown(), 1);
    EXPECT_EQ(editor.Current(), 1);
    EXPECT_EQ(editor.Chosen()[1], start[0]);
    EXPECT_EQ(editor.Chosen()[0], start[1]);
    // Down to the bottom: the right list (five rows) follows the entry.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(editor.MoveDown(), 1);
    EXPECT_EQ(editor.Current(), 8);
    EXPECT_EQ(editor.RightTop(), 4);
    EXPECT_EQ(editor.MoveDown(), 0);
    EXPECT_EQ(editor.Chosen().back(), start[0]);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{kNothing, kAtTop, kAtBottom}));
}

TEST_F(MenuEditorTest, SaveWritesTheFileAndBackLeavesItAsItWas) {
    ASSERT_EQ(CMgrConfigUISetting::Instance()->SaveUISetting(), 1);
    const std::string before = FileBytes();
    ASSERT_FALSE(before.empty());
    {
        ChapterToolBarEditor& editor = OpenEditor<ChapterToolBarEditor>();
        editor.ToggleRight(1);
        editor.Remove();
        editor.ToggleLeft(0);
        editor.Add();
        editor.OnBack(1);
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    }
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(Settings().eArrMenuIDSubToolBar[1], 12060);

    ChapterToolBarEditor& editor = OpenEditor<ChapterToolBarEditor>();
    editor.ToggleRight(1);
    editor.Remove();
    editor.ToggleLeft(0);
    const int32_t added = editor.Available()[0];
    editor.Add();
    editor.Save();
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    // The drive screens read the live record; the file holds it too.
    EXPECT_EQ(Settings().eArrMenuIDSubToolBar[0], 12010);
    EXPECT_EQ(Settings().eArrMenuIDSubToolBar[1], added);
    EXPECT_NE(FileBytes(), before);
    CMgrConfigUISetting::FillDefaults(Settings());
    CMgrConfigUISetting::Instance()->Load();  // the map part has no file here
    EXPECT_EQ(Settings().eArrMenuIDSubToolBar[1], added);
}

TEST_F(MenuEditorTest, ThePagesRecordIsTakenAndItsSlotCleared) {
    CMgrConfigUISettingDlgHotMenuOrder handed;
    handed.eArrMenuIDSubToolBar[0] = 21070;
    handed.eArrMenuIDSubToolBar[1] = 0;
    CMgrConfigUIInfo::Instance()->m_pToolBarOrder = &handed;
    {
        ChapterToolBarEditor editor;
        EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_pToolBarOrder, nullptr);
        EXPECT_EQ(editor.Chosen(), std::vector<int32_t>{21070});
        editor.ToggleLeft(0);
        const int32_t added = editor.Available()[0];
        editor.Add();
        editor.Save();
        EXPECT_EQ(handed.eArrMenuIDSubToolBar[1], added);
        EXPECT_EQ(Settings().eArrMenuIDSubToolBar[0], 21070);
    }
    PostedEvents();
}

TEST_F(MenuEditorTest, BoardsAndTheirPresses) {
    ChapterSubMenuEditor& editor = OpenEditor<ChapterSubMenuEditor>();
    EXPECT_EQ(Text(kEditorTitleLeft), "보조 메뉴 편집");
    // Row 0 of the left list, then add: the entry moves to the right.
    const int32_t first = editor.Available()[0];
    NvControl* list = m_host->GetControl(kEditorLeftList);
    ASSERT_NE(list, nullptr);
    Press(kEditorLeftList, 25);
    Press(kEditorAdd);
    EXPECT_EQ(editor.Chosen().back(), first);
    Golden("menu_submenu_editor");
    m_screen.reset();
    OpenEditor<ChapterToolBarEditor>();
    EXPECT_FALSE(Shown(kEditorRightScroll));
    Golden("menu_toolbar_editor");
}

}  // namespace
