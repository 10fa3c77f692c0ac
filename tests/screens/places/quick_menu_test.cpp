// The quick menu's screens without a board: the program browser over a
// folder of this test's own (folders before programs, other files left
// out, ".." back up and from a root to the roots), the list's moves at the
// ends and its delete (the vacated slot emptied), and the entry's register
// checks (the real path kept, a folder or a path beyond its field refused,
// a name compared only with the entries in use).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "screens/places/quick_menu_screens.h"
#include "settings/quick_menu.h"
#include "support/temp_dir.h"
#include "tools/writers/app_files_writer.h"

namespace {

namespace fs = std::filesystem;

void MakeFile(const std::string& path, bool executable) {
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
}

class ProgramsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("Programs");
        fs::create_directories(root + "/tools");
        fs::create_directories(root + "/apps");
        MakeFile(root + "/zeta", true);
        MakeFile(root + "/alpha", true);
        MakeFile(root + "/notes.txt", false);
        MakeFile(root + "/tools/gps-test", true);
    }
    static std::vector<std::string> Names(const ProgramBrowser& b) {
        std::vector<std::string> names;
        for (const ProgramBrowser::Entry& e : b.Entries()) names.push_back(e.name);
        return names;
    }
    testsupport::TempDir dir;
    std::string root;
};

TEST_F(ProgramsFolder, BrowserListsFoldersThenProgramsAndWalksBack) {
    ProgramBrowser browser({root});
    ASSERT_TRUE(browser.List(""));
    ASSERT_EQ(browser.Entries().size(), 1u);
    EXPECT_EQ(browser.Entries()[0].label, "Programs");
    ASSERT_TRUE(browser.List(browser.FolderOf(browser.Entries()[0])));
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"..", "apps", "tools", "alpha", "zeta"}));
    EXPECT_EQ(browser.PathOf(browser.Entries()[4]), root + "/zeta");
    ASSERT_TRUE(browser.List(browser.FolderOf(browser.Entries()[2])));  // tools
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"..", "gps-test"}));
    EXPECT_EQ(browser.FolderOf(browser.Entries()[0]), root);  // up to the root
    ASSERT_TRUE(browser.List(root));
    EXPECT_EQ(browser.FolderOf(browser.Entries()[0]), "");  // from a root to the roots
    // A folder that cannot be listed changes nothing.
    EXPECT_FALSE(browser.List(root + "/missing"));
    EXPECT_EQ(browser.Folder(), root);
    EXPECT_EQ(browser.Entries().size(), 5u);
}

// The demo root's browser starts in a programs folder of its own: every
// entry it shows there is a folder or a program of that folder, none a path
// of the machine.
TEST(DemoPrograms, TheDemoRootNamesItsOwnProgramsFolder) {
    testsupport::TempDir dir;
    const std::string root = dir.Path();
    ASSERT_TRUE(appwriter::WriteDemoAppFiles(root));
    std::ifstream ini(root + "/App/System.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("PROGRAMROOT|2=Programs\r\n"), std::string::npos);
    ProgramBrowser browser({root + "/Programs"});
    ASSERT_TRUE(browser.List(""));
    ASSERT_EQ(browser.Entries().size(), 1u);
    EXPECT_EQ(browser.Entries()[0].label, "Programs");
    ASSERT_TRUE(browser.List(browser.FolderOf(browser.Entries()[0])));
    std::vector<std::string> names;
    for (const ProgramBrowser::Entry& e : browser.Entries()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"..", "멀티미디어", "계산기", "메모장"}));
    ASSERT_TRUE(browser.List(browser.FolderOf(browser.Entries()[1])));
    EXPECT_EQ(browser.Entries().size(), 3u);  // "..", two players
}

QuickMenuTable Menu(std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries) {
    QuickMenuTable t;
    for (const auto& [name, path] : entries) {
        t.SetName(t.nQMenuNum, name);
        t.SetPath(t.nQMenuNum, path);
        ++t.nQMenuNum;
    }
    return t;
}

TEST(QuickMenuList, MovesAtTheEndsDoNothingAndDeleteEmptiesTheVacatedSlot) {
    CMgrConfigUIDataQMenu::Instance()->SetQuickMenu(Menu({{u"a", u"/bin/a"}, {u"b", u"/bin/b"}, {u"c", u"/bin/c"}}));
    ChapterMngQuickMenu list(kChapterMngQuickMenu);
    const QuickMenuTable before = list.Table();
    list.Select(0);
    list.MoveUp();
    list.Select(2);
    list.MoveDown();
    EXPECT_TRUE(list.Table() == before);
    list.MoveUp();  // c moves above b and stays chosen
    EXPECT_EQ(list.Table().Name(1), u"c");
    EXPECT_EQ(list.Table().Path(2), u"/bin/b");
    EXPECT_EQ(list.Selected(), 1);
    list.DeleteSelected();
    EXPECT_EQ(list.Table().nQMenuNum, 2);
    EXPECT_EQ(list.Table().Name(1), u"b");
    EXPECT_EQ(list.Table().Name(2), u"");
    EXPECT_EQ(list.Table().Path(2), u"");
}

TEST_F(ProgramsFolder, RegisterKeepsTheRealPathAndComparesOnlyEntriesInUse) {
    // A stale name left beyond the count (as an older delete left it) is
    // no namesake: the new entry is appended without a question.
    QuickMenuTable stale = Menu({{u"a", u"/bin/a"}, {u"zeta", u"/old/ZETA"}});
    stale.nQMenuNum = 1;
    CMgrConfigUIDataQMenu* store = CMgrConfigUIDataQMenu::Instance();
    store->SetQuickMenu(stale);
    store->SetChanged(false);
    ChapterEditQuickMenu entry(kChapterEditQuickMenu, ProgramBrowser({root}));
    entry.OnInitBoard();
    entry.ChooseEntry(0);  // into the root
    EXPECT_EQ(entry.Browser().Folder(), root);
    EXPECT_FALSE(entry.Register());  // nothing chosen
    entry.ChooseEntry(1);            // apps, a folder: walked into
    entry.ChooseEntry(0);            // back up
    entry.ChooseEntry(4);            // zeta proposes its own name
    EXPECT_EQ(entry.Name(), u"zeta");
    ASSERT_TRUE(entry.Register());
    QuickMenuTable stored;
    store->GetQuickMenu(&stored);
    EXPECT_TRUE(store->IsChanged());
    ASSERT_EQ(stored.nQMenuNum, 2);
    EXPECT_EQ(stored.Name(1), u"zeta");
    EXPECT_EQ(std::u16string(stored.Path(1)), fs::path(root + "/zeta").u16string());

    // A folder is no program, and a path beyond its field is refused whole.
    ChapterEditQuickMenu other(kChapterEditQuickMenu, ProgramBrowser({root}));
    other.OnInitBoard();
    other.ChooseEntry(0);
    other.SetName(u"tools");
    other.ChooseEntry(2);  // tools: walked into, nothing chosen
    EXPECT_FALSE(other.Register());
    std::string deep = root;
    while (deep.size() < 270) {
        deep += "/deeper";
        fs::create_directories(deep);
    }
    MakeFile(deep + "/far", true);
    ChapterEditQuickMenu far(kChapterEditQuickMenu, ProgramBrowser({deep}));
    far.OnInitBoard();
    far.ChooseEntry(0);
    far.ChooseEntry(1);
    EXPECT_EQ(far.Name(), u"far");
    EXPECT_FALSE(far.Register());
}

}  // namespace
