// The quick menu run whole in the program on the demo data root, headless,
// touched as a driver does: six programs leave add dimmed; a program deleted and left with back leaves "\QuickMenu.udt"
// as it was; moves at the ends change nothing; a program chosen in the
// browser (the root given by "PROGRAMROOT") is registered, and save writes
// it with its real path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/nv_config.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/quick_menu.h"
#include "tests/shell/program_run_fixture.h"

namespace {

constexpr const char* kToDrive = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
constexpr const char* kBoxFirst = "touch 310 312\n";
constexpr const char* kBack = "touch 52 28\n";
// Board 49: rows 62 high from y 80; the buttons on the right.
std::string MenuRow(int row) { return "touch 240 " + std::to_string(80 + row * 62 + 31) + "\n"; }
constexpr const char* kUp = "touch 640 104\n";
constexpr const char* kDown = "touch 640 164\n";
constexpr const char* kDelete = "touch 640 224\n";
constexpr const char* kAdd = "touch 640 284\n";
constexpr const char* kSave = "touch 640 426\n";
// Board 50: browser rows 62 high from y 108; register below.
std::string EntryRow(int row) { return "touch 170 " + std::to_string(108 + row * 62 + 31) + "\n"; }
constexpr const char* kRegister = "touch 195 450\n";

class QuickMenuRunTest : public navitest::ProgramRunFixture {
protected:
    QuickMenuRunTest() : ProgramRunFixture("tests/screens/places/golden") {}
    void SetUp() override {
        ProgramRunFixture::SetUp();
        if (HasFatalFailure()) return;
        config = root + "/User/Navi/Config";
        // The browser's root: the demo root's folder of programs, with this
        // test's own programs in place of the demo's.
        const std::string programs = root + "/Programs";
        std::filesystem::remove_all(programs);
        ASSERT_TRUE(platform::MakeDirectories(programs + "/tools"));
        for (const char* name : {"/navi-sim", "/tools/gps-test"}) {
            std::ofstream(programs + name) << "#!/bin/sh\n";
            ::chmod((programs + name).c_str(), 0755);
        }
        std::ofstream(programs + "/readme.txt") << "not a program\n";
        const std::string ini = platform::ResolveUnder(root, "App\\System.ini");
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(ini, bytes));
        ASSERT_NE(std::string(bytes.begin(), bytes.end()).find("PROGRAMROOT|2=Programs\r\n"), std::string::npos);
    }
    std::string Bytes() const {
        std::vector<uint8_t> bytes;
        platform::ReadWholeFile(config + "/QuickMenu.udt", bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    QuickMenuTable Stored() const {
        NvFilePath::SetFolders(NvString::FromUtf8(config), NvString::FromUtf8(root));
        CMgrConfigUIDataQMenu store;
        QuickMenuTable table;
        store.GetQuickMenu(&table);
        NvFilePath::SetFolders(NvString(), NvString());
        return table;
    }
    void WriteMenu(int count) {
        NvFilePath::SetFolders(NvString::FromUtf8(config), NvString::FromUtf8(root));
        {
            CMgrConfigUIDataQMenu store;
            QuickMenuTable table;
            for (int i = 0; i < count; ++i) {
                const std::string name = "prog" + std::to_string(i);
                table.SetName(i, NvString::FromUtf8(name).View());
                table.SetPath(i, NvString::FromUtf8("/usr/bin/" + name).View());
            }
            table.nQMenuNum = count;
            store.SetQuickMenu(table);
            ASSERT_EQ(store.Save(nullptr), 1);
        }
        NvFilePath::SetFolders(NvString(), NvString());
    }
    std::string config;
};

// Six programs: add is dimmed and opens nothing. One deleted, add
// opens the entry screen; back there and back on the list drop the delete.
TEST_F(QuickMenuRunTest, FullAtSixAndBackDiscards) {
    WriteMenu(6);
    const std::string written = Bytes();
    ASSERT_EQ(Run(std::string(kToDrive) + "event 8\nwait 300\nexpect-chapter 13\n" + kAdd +
                  "wait 300\nexpect-chapter 13\n" + MenuRow(5) + kDelete + "wait 300\n" + kBoxFirst +
                  "wait 300\n" + kAdd + "wait 300\nexpect-chapter 14\n" + kBack + "wait 300\nexpect-chapter 13\n" +
                  kBack + "wait 300\nexpect-chapter 16\n"),
              0)
        << output;
    // Add is dimmed at six: the entry screen opened only after the delete.
    EXPECT_EQ(output.find("[PLACES] chapter 14:"), output.rfind("[PLACES] chapter 14:")) << output;
    EXPECT_TRUE(Has("[PLACES] chapter 13: 5 programs")) << output;
    EXPECT_EQ(Bytes(), written);
}

// Moves at the ends change nothing; the program chosen in the browser is
// registered under its own name and saved with its real path.
TEST_F(QuickMenuRunTest, MovesAtTheEndsThenRegisterAndSave) {
    ASSERT_EQ(Run(std::string(kToDrive) + "event 8\nwait 300\nexpect-chapter 13\n" + MenuRow(0) + kUp + MenuRow(1) +
                  kDown + "wait 150\n" + kAdd + "wait 300\nexpect-chapter 14\n" + EntryRow(0) + "wait 300\n" +
                  EntryRow(2) + "wait 150\n" + Shot("quick_menu_entry") + kRegister +
                  "wait 300\nexpect-chapter 13\n" + Shot("quick_menu_list") + kSave + "wait 300\nexpect-chapter 16\n"),
              0)
        << output;
    const QuickMenuTable stored = Stored();
    ASSERT_EQ(stored.nQMenuNum, 3);
    EXPECT_EQ(stored.Name(0), u"셸");
    EXPECT_EQ(stored.Name(1), u"계산기");
    EXPECT_EQ(stored.Name(2), u"navi-sim");
    EXPECT_EQ(std::u16string(stored.Path(2)), NvString::FromUtf8(root + "/Programs/navi-sim").View());
    ExpectGolden("quick_menu_entry");
    ExpectGolden("quick_menu_list");
}

}  // namespace
