#include "platform/paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace {

TEST(Paths, WindowsNamesResolveCaseInsensitivelyUnderTheRoot) {
    testsupport::TempDir root;
    root.Write("Map/Base.map", "x");
    root.Write("UI/Data.ini", "y");

    struct Case {
        const char* name;
        const char* expected;   // relative to the root
    } cases[] = {
        {"Map\\Base.map", "Map/Base.map"},
        {"MAP\\BASE.MAP", "Map/Base.map"},
        {"map\\\\base.map", "Map/Base.map"},     // doubled separator
        {"\\UI\\Data.ini", "UI/Data.ini"},
        {"ui/DATA.INI", "UI/Data.ini"},
        {"Map\\NewFile.dat", "Map/NewFile.dat"},  // missing file keeps its spelling
        {"NEWDIR\\x.txt", "NEWDIR/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ResolveUnder(root.Path(), c.name), root.Path() + "/" + c.expected);
    }
    // A whole name written the Windows way, root included.
    EXPECT_EQ(platform::NativePath(root.Path() + "\\MAP\\base.map"), root.Path() + "/Map/Base.map");
}

TEST(Paths, OverlongNamesAreRefused) {
    std::string out = "unchanged";
    EXPECT_FALSE(platform::NativePath(std::string(platform::kMaxPath, 'a'), out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(platform::NativePath(std::string(platform::kMaxPath - 1, 'a'), out));
}

TEST(Paths, MakeDirectoriesCreatesParents) {
    testsupport::TempDir root;
    EXPECT_TRUE(platform::MakeDirectories(root.File("a/b/c")));
    EXPECT_TRUE(platform::IsDirectory(root.File("a/b/c")));
    root.Write("file", "x");
    EXPECT_FALSE(platform::MakeDirectories(root.File("file/sub")));
}

TEST(FileIo, AtomicReplaceKeepsOldFileOnFailureAndLeavesNoTemporary) {
    testsupport::TempDir dir;
    const std::string target = dir.File("Navi.gdt");
    ASSERT_TRUE(platform::AtomicReplaceFile(target, std::string("old")));
    ASSERT_TRUE(platform::AtomicReplaceFile(target, std::string("new contents")));
    EXPECT_EQ(dir.Read("Navi.gdt"), "new contents");

    std::string error;
    EXPECT_FALSE(platform::AtomicReplaceFile(dir.File("missing/Navi.gdt"), std::string("x"), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(FileIo, SavesClearTemporariesThatCutSavesLeftInTheFolder) {
    testsupport::TempDir dir;
    const std::string target = dir.File("RegDest.udt");
    const std::string own = std::to_string(::getpid());
    // Saves killed before their rename: of this file, of another file in the
    // folder, of an ended process and of ones whose id runs again (this
    // process after a restart, or another program now).
    const char* const leftovers[] = {"RegDest.udt.tmp4194305_0", "Other.udt.tmp4194305_7", "RegDest.udt.tmp1_3"};
    for (const char* name : leftovers) dir.Write(name, "cut short");
    dir.Write("RegDest.udt.tmp" + own + "_999999", "cut short");
    // A save in progress holds its lock: kept. So are files of other names.
    dir.Write("Route.dat.tmp4194305_1", "being written");
    const int busy = ::open(dir.File("Route.dat.tmp4194305_1").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);
    const char* const others[] = {"notes.tmp",  "notes.tmp12",   "notes.tmp1_2a", ".tmp1_2",
                                  "a.tmp_2",    "a.tmp1_",       "a.tmp1_2_3",    "RegDest.udt.bak"};
    for (const char* name : others) dir.Write(name, "not a save's");

    ASSERT_TRUE(platform::AtomicReplaceFile(target, std::string("saved")));
    EXPECT_EQ(dir.Read("RegDest.udt"), "saved");
    for (const char* name : leftovers) EXPECT_FALSE(platform::FileExists(dir.File(name))) << name;
    EXPECT_FALSE(platform::FileExists(dir.File("RegDest.udt.tmp" + own + "_999999")));
    EXPECT_TRUE(platform::FileExists(dir.File("Route.dat.tmp4194305_1")));
    for (const char* name : others) EXPECT_EQ(dir.Read(name), "not a save's") << name;

    // Once that save is gone without renaming, the next save clears it.
    ::close(busy);
    ASSERT_TRUE(platform::AtomicReplaceFile(target, std::string("again")));
    EXPECT_FALSE(platform::FileExists(dir.File("Route.dat.tmp4194305_1")));
}

TEST(FileIo, TheStartClearsCutTemporariesFourLevelsUnderTheRootWithoutFollowingLinks) {
    testsupport::TempDir dir;
    testsupport::TempDir outside;
    const std::string root = dir.File("root");
    // A kill leaves a save's temporary in a folder that is never saved in
    // again; the start clears such leftovers down to the fourth folder.
    const char* const cleared[] = {
        "root/Guide.dat.tmp4194305_0",
        "root/User/RegDest.udt.tmp17_2",
        "root/User/Navi/Config/MapSetting.ust.tmp4194305_3",
        "root/a/b/c/d/Deep.dat.tmp9_9",
    };
    const char* const kept[] = {
        "root/a/b/c/d/e/TooDeep.dat.tmp9_9",   // the fifth level
        "root/User/notes.tmp",                 // not a save's name
        "root/User/Busy.dat.tmp4194305_1",     // a save in progress (locked below)
    };
    for (const char* name : cleared) dir.Write(name, "cut short");
    for (const char* name : kept) dir.Write(name, "kept");
    // A link out of the root is not followed, to a folder or to a file.
    outside.Write("Elsewhere.dat.tmp4194305_5", "not ours");
    std::filesystem::create_symlink(outside.Path(), root + "/linked");
    std::filesystem::create_symlink(outside.File("Elsewhere.dat.tmp4194305_5"), root + "/Link.dat.tmp4194305_6");
    const int busy = ::open(dir.File("root/User/Busy.dat.tmp4194305_1").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(platform::RemoveCutSaveTemporariesUnder(root, 4), 4);
    for (const char* name : cleared) EXPECT_FALSE(platform::FileExists(dir.File(name))) << name;
    for (const char* name : kept) EXPECT_EQ(dir.Read(name), "kept") << name;
    EXPECT_EQ(outside.Read("Elsewhere.dat.tmp4194305_5"), "not ours");
    EXPECT_TRUE(std::filesystem::is_symlink(root + "/Link.dat.tmp4194305_6"));
    ::close(busy);
    // A root that is not there clears nothing.
    EXPECT_EQ(platform::RemoveCutSaveTemporariesUnder(dir.File("missing"), 4), 0);
}

TEST(FileIo, ConcurrentSavesOfTwoFilesInOneFolderKeepEachOthersTemporaries) {
    testsupport::TempDir dir;
    // Each save clears the folder while the other thread's save is between
    // creating and renaming its temporary: none may fail or be torn.
    constexpr int kRounds = 200;
    std::atomic<int> failures{0};
    auto saver = [&](const std::string& name, char fill) {
        for (int i = 0; i < kRounds; ++i) {
            const std::string bytes(1000 + static_cast<size_t>(i), fill);
            if (!platform::AtomicReplaceFile(dir.File(name), bytes)) failures.fetch_add(1);
        }
    };
    std::thread first(saver, "First.dat", 'a');
    std::thread second(saver, "Second.dat", 'b');
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(dir.Read("First.dat"), std::string(1000 + kRounds - 1, 'a'));
    EXPECT_EQ(dir.Read("Second.dat"), std::string(1000 + kRounds - 1, 'b'));
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"First.dat", "Second.dat"}));
}

TEST(FileIo, PositionalReadsStopAtTheEnd) {
    testsupport::TempDir dir;
    dir.Write("blocks.bin", "0123456789");
    platform::File file;
    ASSERT_TRUE(file.Open(dir.File("blocks.bin")));
    EXPECT_EQ(file.Size(), 10);
    char buf[8] = {};
    EXPECT_EQ(file.ReadAt(6, buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_TRUE(file.ReadExactAt(2, buf, 3));
    EXPECT_FALSE(file.ReadExactAt(8, buf, 3));
    EXPECT_EQ(file.ReadAt(100, buf, 3), 0);
}

}  // namespace
