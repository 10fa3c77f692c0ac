// The driver's places run whole in the program on the demo data root,
// headless, by scripts that touch the screens as a driver does; what they
// leave in the stored files is read back afterwards by a reader of this
// test's own (the settings-file lines "key|type=value", CP949): the home
// registered twice, a duplicate name in other letter case, the 201st place,
// folders deleted beside folders that hold places, an alarm across
// midnight, a my-theme point added and changed, a filtered row deleted,
// all recent destinations deleted, and every dialog cancelled after a
// choice in each of its pickers leaving the files byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/coords.h"
#include "foundation/nv_config.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "settings/my_theme.h"
#include "settings/reg_dest.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;


// ---- the stored files, read back ------------------------------------------------

using Lines = std::map<std::string, std::string>;

// "key|type=value" lines of a settings file (CP949), keys and values as
// UTF-8.
Lines ReadSettingsFile(const std::string& path) {
    Lines lines;
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, bytes)) return lines;
    std::u16string text;
    if (!platform::Cp949ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text))
        return lines;
    const std::string utf8 = platform::Utf16ToUtf8(text);
    size_t at = 0;
    while (at < utf8.size()) {
        size_t eol = utf8.find('\n', at);
        if (eol == std::string::npos) eol = utf8.size();
        std::string line = utf8.substr(at, eol - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t bar = line.find('|');
        const size_t eq = line.find('=', bar == std::string::npos ? 0 : bar);
        if (bar != std::string::npos && eq != std::string::npos) lines[line.substr(0, bar)] = line.substr(eq + 1);
        at = eol + 1;
    }
    return lines;
}

int IntOf(const Lines& lines, const std::string& key, int fallback = -999) {
    const auto it = lines.find(key);
    return it == lines.end() ? fallback : std::stoi(it->second);
}

std::string TextOf(const Lines& lines, const std::string& key) {
    const auto it = lines.find(key);
    return it == lines.end() ? std::string() : it->second;
}

std::string Entry(const char* prefix, int i, const char* field) {
    char key[96];
    std::snprintf(key, sizeof key, "%s%03d.%s", prefix, i, field);
    return key;
}

struct StoredPlace {
    std::string name;
    int category = 0;
    int folder = 0;
    int alarm = 0;
    int startHour = 0, startMinute = 0, endHour = 0, endMinute = 0, days = 0;
};

std::vector<StoredPlace> PlacesOf(const Lines& lines, const char* prefix = "RegDest") {
    std::vector<StoredPlace> places;
    const int n = IntOf(lines, "nItemCount", 0);
    for (int i = 0; i < n; ++i) {
        StoredPlace p;
        p.name = TextOf(lines, Entry(prefix, i, "PosInfo.szName"));
        p.category = IntOf(lines, Entry(prefix, i, "eCate"), 0);
        p.folder = IntOf(lines, Entry(prefix, i, "nFolder"), 0);
        p.alarm = IntOf(lines, Entry(prefix, i, "bAlramUse"), 0);
        p.startHour = IntOf(lines, Entry(prefix, i, "lAlramData.lStartTime.uHour"), 0);
        p.startMinute = IntOf(lines, Entry(prefix, i, "lAlramData.lStartTime.uMinute"), 0);
        p.endHour = IntOf(lines, Entry(prefix, i, "lAlramData.lEndTime.uHour"), 0);
        p.endMinute = IntOf(lines, Entry(prefix, i, "lAlramData.lEndTime.uMinute"), 0);
        p.days = IntOf(lines, Entry(prefix, i, "lAlramData.nDayOfWeek"), 0);
        places.push_back(p);
    }
    return places;
}

std::vector<std::string> FoldersOf(const Lines& lines, const char* prefix = "RegDestFolder") {
    std::vector<std::string> folders;
    const int n = IntOf(lines, "nFolderItemCount", 0);
    for (int i = 0; i < n; ++i) folders.push_back(TextOf(lines, Entry(prefix, i, "szFolderName")));
    return folders;
}

const StoredPlace* Named(const std::vector<StoredPlace>& places, const std::string& name) {
    for (const StoredPlace& p : places)
        if (p.name == name) return &p;
    return nullptr;
}

// ---- places written for a run -------------------------------------------------

struct PlaceRow {
    const char* name;
    int folder;
    int category;
    double lon, lat;
    int startHour = 6, endHour = 10;
    uint32_t lastRan = 0;  // when the place's alarm last ran
};

// ---- the screens' controls --------------------------------------------------------

// From the start notice to the drive screen.
constexpr const char* kToDrive = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
// The register dialog (board 48) and its keyboard (at 400, 118: group keys,
// then ten keys a row 40 apart, the function keys below).
constexpr const char* kToRegister = "event 15\nwait 300\nexpect-chapter 20\n";
constexpr const char* kClearKey = "touch 548 439\n";
constexpr const char* kHomeButton = "touch 124 182\n";
constexpr const char* kFolderButton = "touch 332 236\n";
constexpr const char* kIconButton = "touch 132 236\n";
constexpr const char* kVoiceButton = "touch 232 236\n";
constexpr const char* kAlarmOn = "touch 124 286\n";
constexpr const char* kAlarmTimeButton = "touch 332 288\n";
constexpr const char* kSaveButton = "touch 105 436\n";
constexpr const char* kCancelButton = "touch 285 436\n";
// Message boxes (480 x 240 in the middle of the screen): the two buttons of
// a question, the one button of a notice.
constexpr const char* kBoxFirst = "touch 310 312\n";
constexpr const char* kBoxSecond = "touch 490 312\n";
constexpr const char* kBoxOnly = "touch 400 312\n";
// Board 36: folder rows 62 high from y 80, the delete and choose buttons.
std::string FolderRow(int row) { return "touch 240 " + std::to_string(80 + row * 62 + 31) + "\n"; }
constexpr const char* kFolderDelete = "touch 640 254\n";
// Boards 62, 63, 60: place rows 62 high from y 108; buttons below.
std::string PlaceRowTouch(int row) { return "touch 170 " + std::to_string(108 + row * 62 + 31) + "\n"; }
constexpr const char* kListButton8 = "touch 52 450\n";
constexpr const char* kListDelete = "touch 150 450\n";
constexpr const char* kListModify = "touch 248 450\n";

class PlacesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
        config = root + "/User/Navi/Config";
    }
    int Run(const std::string& script) {
        dir.Write("script.txt", script + "quit\n");
        ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                                       "--script", dir.File("script.txt"), "--trace", "2"});
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    std::string Bytes(const std::string& file) const {
        std::vector<uint8_t> bytes;
        platform::ReadWholeFile(config + "/" + file, bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    Lines RegDest() const { return ReadSettingsFile(config + "/RegDest.udt"); }
    Lines MyTheme() const { return ReadSettingsFile(config + "/MyTheme.udt"); }
    // Replaces the registered places of the root with these folders and
    // places (written by the store itself).
    void WriteRegDest(const std::vector<std::string>& folders, const std::vector<PlaceRow>& rows) {
        NvFilePath::SetFolders(NvString::FromUtf8(config), NvString::FromUtf8(root));
        {
            CMgrConfigUIDataRegDest store;
            while (store.GetItemCount() > 0) store.DeleteStoredItem(0, 0);
            store.ResetFolders();
            for (const std::string& name : folders) {
                _tagUISTRUCT_FOLDERITEM f;
                CopyNameField(f.szFolderName, _tagUISTRUCT_FOLDERITEM::kNameChars, NvString::FromUtf8(name).GetData());
                store.AddFolder(f, 1);
            }
            for (const PlaceRow& row : rows) {
                _tagUISTRUCT_REGDEST r;
                CMgrConfigUIDataRegDest::ClearItemRecord(r);
                r.nOrigin = 0;
                r.eCate = row.category;
                r.nFolder = row.folder;
                r.lAlramData.lStartTime.uHour = static_cast<uint8_t>(row.startHour);
                r.lAlramData.lEndTime.uHour = static_cast<uint8_t>(row.endHour);
                r.lAlramData.tLastRanTime = row.lastRan;
                r.PosInfo.wcPosition = {static_cast<int32_t>(row.lon * kMapUnitsPerDegree),
                                        static_cast<int32_t>(row.lat * kMapUnitsPerDegree)};
                CopyNameField(r.PosInfo.szName, kCourseNameUnits, NvString::FromUtf8(row.name).GetData());
                ASSERT_EQ(store.AddItem(r, 1), 1);
            }
            ASSERT_EQ(store.Save(nullptr), 1);
        }
        NvFilePath::SetFolders(NvString(), NvString());
    }
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
    void ExpectGolden(const std::string& shot, const std::string& name) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(shot, bytes)) << shot;
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult result =
            testsupport::CompareWithGolden(image, "tests/screens/places/golden/" + name + ".ppm", name);
        EXPECT_TRUE(result.ok) << result.message;
    }

    testsupport::TempDir dir;
    std::string root;
    std::string config;
    std::string output;
};

// Registering the current position as "집" while "우리집" is home asks
// whether the new place becomes home: on "예" exactly one home remains (the
// new one); on "아니오" and on the time-out nothing is stored and the
// dialog stays open.
TEST_F(PlacesRunTest, HomeRegisteredTwiceKeepsOneHome) {
    struct Case {
        const char* name;
        std::string answer;
        bool stored;
    };
    const Case cases[] = {
        {"yes", std::string(kBoxFirst) + "wait 300\n" + kBoxOnly + "wait 300\nexpect-chapter 16\n", true},
        {"no", std::string(kBoxSecond) + "wait 300\nexpect-chapter 20\n", false},
        {"time-out", "wait 6000\nexpect-chapter 20\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRegDest({}, {{"우리집", 0, 1, 127.006, 37.5081}, {"회사", 0, 2, 127.025, 37.5161}});
        const std::string written = Bytes("RegDest.udt");
        ASSERT_EQ(Run(std::string(kToDrive) + kToRegister + kClearKey + "type ㅈㅣㅂ\nwait 150\n" + kHomeButton +
                      kSaveButton + "wait 300\n" + c.answer),
                  0)
            << output;
        const std::vector<StoredPlace> places = PlacesOf(RegDest());
        if (!c.stored) {
            EXPECT_EQ(Bytes("RegDest.udt"), written);
            continue;
        }
        ASSERT_EQ(places.size(), 3u);
        int homes = 0;
        for (const StoredPlace& p : places) homes += p.category == 1 ? 1 : 0;
        EXPECT_EQ(homes, 1);
        ASSERT_NE(Named(places, "집"), nullptr);
        EXPECT_EQ(Named(places, "집")->category, 1);
        EXPECT_EQ(Named(places, "우리집")->category, 0);
        EXPECT_EQ(Named(places, "회사")->category, 2);
    }
}

// A name that differs from a stored one only in letter case is refused, and
// with 200 places stored the 201st is refused: the files stay as they were.
TEST_F(PlacesRunTest, DuplicateNameAndTheTwoHundredFirstPlaceAreRefused) {
    struct Case {
        const char* name;
        int count;
        std::string typed;
        const char* trace;
    };
    const Case cases[] = {
        {"duplicate in other case", 2, "type ABC\n", "\"ABC\""},
        {"201st place", 200, "type ㄴㅐㄱㅏ\n", "\"내가\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PlaceRow> rows = {{"Abc", 0, 0, 127.006, 37.5081}};
        static std::vector<std::string> names;
        names.clear();
        for (int i = 1; i < c.count; ++i) names.push_back("place " + std::to_string(i));
        for (const std::string& n : names) rows.push_back({n.c_str(), 0, 0, 127.01, 37.51});
        WriteRegDest({}, rows);
        const std::string written = Bytes("RegDest.udt");
        ASSERT_EQ(Run(std::string(kToDrive) + kToRegister + kClearKey + c.typed + "wait 150\n" + kSaveButton +
                      "wait 300\n" + kBoxOnly + "wait 300\nexpect-chapter 20\n"),
                  0)
            << output;
        EXPECT_EQ(Bytes("RegDest.udt"), written);
        EXPECT_FALSE(Has("[PLACES] chapter 20: place")) << output;
    }
}

// A place or a folder that cannot be saved (the registered-place file's
// name is held by a folder) is not kept in memory either: saving the same
// name again runs the whole save again instead of finding a duplicate.
TEST_F(PlacesRunTest, APlaceOrFolderThatCannotBeSavedIsNotKept) {
    std::filesystem::remove(config + "/RegDest.udt");
    std::filesystem::create_directories(config + "/RegDest.udt/held");
    const std::string saveFolder = "touch 195 450\nwait 300\n";
    struct Case {
        const char* what;
        std::string steps;
        std::string trace;
    } const cases[] = {
        {"place",
         std::string(kToRegister) + kClearKey + "type ㅈㅣㅂ\nwait 150\n" + kSaveButton + "wait 300\n" + kBoxOnly +
             "wait 300\n" + kSaveButton + "wait 300\n" + kBoxOnly + "wait 300\nexpect-chapter 20\n",
         "[PLACES] chapter 20: place \"집\" stored 1, saved 0"},
        {"folder",
         std::string(kToRegister) + kFolderButton + "wait 300\nexpect-chapter 78\ntouch 640 194\nwait 300\n" +
             "expect-chapter 80\ntype ㄱ\nwait 150\n" + saveFolder + kBoxOnly + "wait 300\n" + saveFolder + kBoxOnly +
             "wait 300\nexpect-chapter 80\n",
         "[PLACES] chapter 80: folder \"ㄱ\" stored 1, saved 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Run(std::string(kToDrive) + c.steps), 0) << output;
        int saves = 0;
        for (size_t at = output.find(c.trace); at != std::string::npos; at = output.find(c.trace, at + 1)) ++saves;
        EXPECT_EQ(saves, 2) << output;
    }
}

// A folder saved again under its own name is no duplicate of itself: it is
// stored, and the folders stay as they were.
TEST_F(PlacesRunTest, AFolderRenamedToItsOwnNameIsSaved) {
    WriteRegDest({"A", "B"}, {});
    // Chapter 78's folder rows (기본폴더 first), its modify button, then
    // chapter 81's save button.
    ASSERT_EQ(Run(std::string(kToDrive) + kToRegister + kFolderButton + "wait 300\nexpect-chapter 78\n" + FolderRow(1) +
                  "touch 640 314\nwait 300\nexpect-chapter 81\ntouch 195 450\nwait 300\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[PLACES] chapter 81: folder \"A\" stored 1, saved 1")) << output;
    EXPECT_EQ(FoldersOf(RegDest()), (std::vector<std::string>{"기본폴더", "A", "B"}));
}

// A folder that still holds a place is not deleted (the driver is told
// before any question), and the places stay where they were.
TEST_F(PlacesRunTest, AFolderWithPlacesIsNotDeleted) {
    WriteRegDest({"A", "B", "C"}, {{"in B", 2, 0, 127.006, 37.5081}, {"in C", 3, 0, 127.025, 37.5161}});
    const std::string written = Bytes("RegDest.udt");
    // Chapter 20, its folder button: the folders by name (기본폴더 first).
    ASSERT_EQ(Run(std::string(kToDrive) + kToRegister + kFolderButton + "wait 300\nexpect-chapter 78\n" +
                  FolderRow(2) + kFolderDelete + "wait 5500\nexpect-chapter 78\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[PLACES] chapter 78: 4 folders")) << output;
    EXPECT_EQ(Bytes("RegDest.udt"), written);
}

// Modifying the home place itself saves it without asking whether it
// becomes home (no other place is home), and a modified place's alarm
// counts as never run.
TEST_F(PlacesRunTest, ModifyingTheHomePlaceAsksNothingAndForgetsWhenItsAlarmRan) {
    WriteRegDest({}, {{"우리집", 0, 1, 127.006, 37.5081, 6, 10, 1700000000u}});
    ASSERT_EQ(IntOf(RegDest(), "RegDest000.lAlramData.tLastRanTime"), 1700000000);
    ASSERT_EQ(Run(std::string(kToDrive) + "event 74\nwait 300\nexpect-chapter 73\n" + PlaceRowTouch(0) +
                  "wait 300\n" + kListModify + "wait 300\nexpect-chapter 75\n" + kSaveButton +
                  "wait 5500\nexpect-chapter 73\n"),
              0)
        << output;
    const Lines lines = RegDest();
    const std::vector<StoredPlace> places = PlacesOf(lines);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].name, "우리집");
    EXPECT_EQ(places[0].category, 1);
    EXPECT_EQ(IntOf(lines, "RegDest000.lAlramData.tLastRanTime"), 0);
}

// A place's alarm set to run from 23:00 to 01:00 through the time picker
// (chapter 82: the half-day toggle, the hour field, the keypad, apply): the
// alarm is switched on for every day; the end before the start is taken as
// the next day's, and the place keeps its times.
TEST_F(PlacesRunTest, AlarmAcrossMidnightIsKept) {
    WriteRegDest({}, {{"야간", 0, 0, 127.006, 37.5081}});  // stored window 06:00 to 10:00
    // Board 83: the half-day toggle (100, 128), the hour field (100, 212),
    // the keypad's "1" (498, 128), apply (724, 446). Board 74: start
    // (400, 142), end (400, 198), every day (440, 262), confirm (400, 426).
    const std::string start = "touch 400 142\nwait 300\nexpect-chapter 82\ntouch 100 128\ntouch 100 212\n"
                              "touch 498 128\ntouch 498 128\ntouch 724 446\nwait 300\nexpect-chapter 79\n";
    const std::string end = "touch 400 198\nwait 300\nexpect-chapter 82\ntouch 100 212\ntouch 498 128\n"
                            "touch 724 446\nwait 300\nexpect-chapter 79\n";
    ASSERT_EQ(Run(std::string(kToDrive) + "event 74\nwait 300\nexpect-chapter 73\n" + PlaceRowTouch(0) +
                  "wait 300\n" + kListModify + "wait 300\nexpect-chapter 75\n" + kAlarmOn + kAlarmTimeButton +
                  "wait 300\nexpect-chapter 79\n" + start + end +
                  "touch 440 262\ntouch 400 426\nwait 5500\nexpect-chapter 75\n" + kSaveButton +
                  "wait 5500\nexpect-chapter 73\n"),
              0)
        << output;
    const std::vector<StoredPlace> places = PlacesOf(RegDest());
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].name, "야간");
    EXPECT_EQ(places[0].alarm, 1);
    EXPECT_EQ(places[0].startHour, 23);
    EXPECT_EQ(places[0].startMinute, 0);
    EXPECT_EQ(places[0].endHour, 1);
    EXPECT_EQ(places[0].endMinute, 0);
    EXPECT_EQ(places[0].days, 127);
}

// A my-theme point is added (from the place details) and then renamed on
// the my-theme list: one point more, under its new name only.
TEST_F(PlacesRunTest, MyThemePointAddedAndChanged) {
    const size_t before = PlacesOf(MyTheme(), "MyTheme").size();
    ASSERT_EQ(Run(std::string(kToDrive) +
                  "event 52\nwait 300\nevent 54\nwait 300\nexpect-chapter 52\nevent 11\nwait 300\n"
                  "expect-chapter 17\nevent 57\nwait 300\nexpect-chapter 55\ntype ㅅㅏㄴ\nwait 150\n" +
                  kSaveButton + "wait 5500\nexpect-chapter 17\nevent 90\nwait 300\nexpect-chapter 52\n" +
                  PlaceRowTouch(2) + "wait 300\n" + kListModify + "wait 300\nexpect-chapter 58\n" + kClearKey +
                  "type ㅅㅏㄴㅊㅐㄱ\nwait 150\n" + kSaveButton + "wait 5500\nexpect-chapter 52\n"),
              0)
        << output;
    const std::vector<StoredPlace> themes = PlacesOf(MyTheme(), "MyTheme");
    EXPECT_EQ(themes.size(), before + 1);
    EXPECT_NE(Named(themes, "산책"), nullptr) << output;
    EXPECT_EQ(Named(themes, "산"), nullptr);
}

// Cancelling the register dialog, new or changed, after a choice in every
// picker (an icon, a sound, another folder, the alarm switched on with its
// times, the kind of place) leaves the stored places byte for byte; the
// dialog shows what was chosen before it is cancelled.
TEST_F(PlacesRunTest, CancelAfterChoosingInEveryPickerChangesNothing) {
    // The alarm's start 11:00 and end 01:00 through the time picker, every
    // day, confirmed (its notice closes by itself).
    const std::string alarm = std::string(kAlarmOn) + kAlarmTimeButton +
                              "wait 300\nexpect-chapter 79\n"
                              "touch 400 142\nwait 300\nexpect-chapter 82\ntouch 100 212\ntouch 498 128\n"
                              "touch 498 128\ntouch 724 446\nwait 300\nexpect-chapter 79\n"
                              "touch 400 198\nwait 300\nexpect-chapter 82\ntouch 100 212\ntouch 498 128\n"
                              "touch 724 446\nwait 300\nexpect-chapter 79\n"
                              "touch 440 262\ntouch 400 426\nwait 5500\n";
    // Board 70: the red star (value 12); board 21: "소리 2"; board 36: the
    // second folder, then its choose button.
    const auto choices = [&](int dialog) {
        const std::string back = "expect-chapter " + std::to_string(dialog) + "\n";
        return std::string(kIconButton) + "wait 300\nexpect-chapter 76\ntouch 500 208\nwait 300\n" + back +
               kVoiceButton + "wait 300\nexpect-chapter 77\ntouch 160 302\nwait 300\n" + back + kFolderButton +
               "wait 300\nexpect-chapter 78\n" + FolderRow(1) + "wait 150\ntouch 640 374\nwait 300\n" + back +
               alarm + back + kHomeButton + "wait 150\n";
    };
    const std::string written = Bytes("RegDest.udt");
    const std::string others = Bytes("MyTheme.udt") + Bytes("RecentDest.udt") + Bytes("RepeatDest.udt");
    ASSERT_EQ(Run(std::string(kToDrive) + kToRegister + choices(20) + "screenshot " + dir.File("chosen.ppm") + "\n" +
                  kCancelButton + "wait 300\nexpect-chapter 16\nevent 74\nwait 300\n" + PlaceRowTouch(1) +
                  "wait 300\n" + kListModify + "wait 300\nexpect-chapter 75\n" + choices(75) + kCancelButton +
                  "wait 300\nexpect-chapter 73\n"),
              0)
        << output;
    EXPECT_EQ(Bytes("RegDest.udt"), written);
    EXPECT_EQ(Bytes("MyTheme.udt") + Bytes("RecentDest.udt") + Bytes("RepeatDest.udt"), others);
    ExpectGolden(dir.File("chosen.ppm"), "places_register_chosen");
}

// The same for the my-theme dialog (changing a stored point): an icon, a
// sound and another folder chosen in its pickers (59, 60, 61), the name
// changed, then cancel.
TEST_F(PlacesRunTest, CancellingTheMyThemeDialogAfterChoosingInItsPickersChangesNothing) {
    const std::string written = Bytes("MyTheme.udt");
    ASSERT_FALSE(written.empty());
    const std::string others = Bytes("RegDest.udt") + Bytes("RecentDest.udt") + Bytes("RepeatDest.udt");
    ASSERT_EQ(Run(std::string(kToDrive) + "event 52\nwait 300\nevent 54\nwait 300\nexpect-chapter 52\n" +
                  PlaceRowTouch(0) + "wait 300\n" + kListModify + "wait 300\nexpect-chapter 58\n" +
                  "touch 220 144\nwait 300\nexpect-chapter 59\ntouch 500 108\nwait 300\nexpect-chapter 58\n"
                  "touch 220 204\nwait 300\nexpect-chapter 60\ntouch 160 302\nwait 300\nexpect-chapter 58\n"
                  "touch 220 264\nwait 300\nexpect-chapter 61\n" + FolderRow(2) +
                  "wait 150\ntouch 640 374\nwait 300\nexpect-chapter 58\n" + kClearKey + "type ㄱ\nwait 150\n" +
                  "screenshot " + dir.File("chosen.ppm") + "\n" + kCancelButton + "wait 300\nexpect-chapter 52\n"),
              0)
        << output;
    EXPECT_EQ(Bytes("MyTheme.udt"), written);
    EXPECT_EQ(Bytes("RegDest.udt") + Bytes("RecentDest.udt") + Bytes("RepeatDest.udt"), others);
    ExpectGolden(dir.File("chosen.ppm"), "places_mytheme_chosen");
}

// Every place screen on the demo root, as the driver sees it, against its
// golden picture (each looked at when it was made).
TEST_F(PlacesRunTest, EveryPlaceScreenMatchesItsGolden) {
    struct Shot {
        const char* name;
        std::string steps;  // from the screen before
    };
    const std::vector<Shot> shots = {
        {"register", std::string(kToRegister)},
        {"alarm_time", std::string(kAlarmOn) + kAlarmTimeButton + "wait 300\nexpect-chapter 79\n"},
        {"folders", "event 90\nwait 300\n" + std::string(kFolderButton) + "wait 300\nexpect-chapter 78\n" +
                        FolderRow(1) + "wait 150\n"},
        {"folder_modify", "touch 640 314\nwait 300\nexpect-chapter 81\n"},
        {"folder_new", "event 90\nwait 300\ntouch 640 194\nwait 300\nexpect-chapter 80\n"},
        {"registered", "event 90\nwait 300\nevent 90\nwait 300\n" + std::string(kCancelButton) +
                           "wait 300\nexpect-chapter 16\nevent 74\nwait 300\nexpect-chapter 73\n"},
        {"registered_chosen", PlaceRowTouch(1) + "wait 900\n"},
        {"modify", std::string(kListModify) + "wait 300\nexpect-chapter 75\n"},
        {"recent", std::string(kCancelButton) + "wait 300\nevent 90\nwait 300\nevent 77\nwait 300\n" +
                       "expect-chapter 83\n"},
        {"mytheme", "event 90\nwait 300\nevent 52\nwait 300\nevent 54\nwait 300\nexpect-chapter 52\n"},
        {"mytheme_modify", PlaceRowTouch(0) + "wait 300\n" + kListModify + "wait 300\nexpect-chapter 58\n"},
        {"theme_folders", "touch 220 264\nwait 300\nexpect-chapter 61\n"},
        {"theme_folder_new", "touch 640 194\nwait 300\nexpect-chapter 62\n"},
        {"mytheme_add", "event 90\nwait 300\nevent 90\nwait 300\nevent 90\nwait 300\nexpect-chapter 52\n"
                        "event 11\nwait 300\nevent 57\nwait 300\nexpect-chapter 55\n"},
    };
    std::string script = kToDrive;
    for (const Shot& shot : shots) script += shot.steps + "screenshot " + dir.File(std::string(shot.name) + ".ppm") + "\n";
    ASSERT_EQ(Run(script), 0) << output;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        ExpectGolden(dir.File(std::string(shot.name) + ".ppm"), std::string("places_") + shot.name);
    }
}

// The flows below answer a question with its first button ("예").
// Folders A, B and C with places in B and C: deleting A keeps every place
// in its own folder (the places of B and C move down with their folders,
// once, and the dialog's own folder moves with them).
TEST_F(PlacesRunTest, DeletingAFolderKeepsEveryPlaceInItsFolder) {
    WriteRegDest({"A", "B", "C"}, {{"in B", 2, 0, 127.006, 37.5081}, {"in C", 3, 0, 127.025, 37.5161}});
    ASSERT_EQ(Run(std::string(kToDrive) + kToRegister + kFolderButton + "wait 300\nexpect-chapter 78\n" +
                  FolderRow(1) + kFolderDelete + "wait 300\n" + kBoxFirst + "wait 300\nexpect-chapter 78\n"),
              0)
        << output;
    const Lines lines = RegDest();
    EXPECT_EQ(FoldersOf(lines), (std::vector<std::string>{"기본폴더", "B", "C"}));
    const std::vector<StoredPlace> places = PlacesOf(lines);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(Named(places, "in B")->folder, 1);
    EXPECT_EQ(Named(places, "in C")->folder, 2);
}

// The register dialog's folder chosen in the folder list (A), then A deleted
// from the list: the dialog falls back to the default folder instead of
// naming the folder that moved into A's place (B), and the new place is
// saved there; the places of B and C keep their folders.
TEST_F(PlacesRunTest, AChosenFolderThatIsDeletedFallsBackToTheDefaultOne) {
    WriteRegDest({"A", "B", "C"}, {{"in B", 2, 0, 127.006, 37.5081}, {"in C", 3, 0, 127.025, 37.5161}});
    ASSERT_EQ(Run(std::string(kToDrive) + kToRegister + kFolderButton + "wait 300\nexpect-chapter 78\n" +
                  FolderRow(1) + "wait 150\ntouch 640 374\nwait 300\nexpect-chapter 20\n" + kFolderButton +
                  "wait 300\nexpect-chapter 78\n" + FolderRow(1) + kFolderDelete + "wait 300\n" + kBoxFirst +
                  "wait 300\nexpect-chapter 78\nevent 90\nwait 300\nexpect-chapter 20\n" + kSaveButton +
                  "wait 5500\n"),
              0)
        << output;
    const Lines lines = RegDest();
    EXPECT_EQ(FoldersOf(lines), (std::vector<std::string>{"기본폴더", "B", "C"}));
    const std::vector<StoredPlace> places = PlacesOf(lines);
    ASSERT_EQ(places.size(), 3u) << output;
    EXPECT_EQ(Named(places, "in B")->folder, 1);
    EXPECT_EQ(Named(places, "in C")->folder, 2);
    for (const StoredPlace& p : places) {
        if (p.name != "in B" && p.name != "in C") {
            EXPECT_EQ(p.folder, 0) << p.name;
        }
    }
}

// On the registered places filtered by "ㅅㅅㄹ" (the three 새솔로 places by
// name), the second row is deleted: exactly that place is gone, though its
// row and its stored position differ.
TEST_F(PlacesRunTest, DeletingAFilteredRowDeletesThatPlaceOnly) {
    const std::vector<StoredPlace> before = PlacesOf(RegDest());
    ASSERT_NE(Named(before, "새솔로카페"), nullptr);
    ASSERT_EQ(Run(std::string(kToDrive) + "event 74\nwait 300\nexpect-chapter 73\ntype ㅅㅅㄹ\nwait 300\n" +
                  PlaceRowTouch(1) + "wait 300\n" + kListDelete + "wait 300\n" + kBoxFirst + "wait 300\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[PLACES] chapter 73: 3 places, rows from 0: 새솔로은행|새솔로카페|새솔로한식당")) << output;
    const std::vector<StoredPlace> after = PlacesOf(RegDest());
    ASSERT_EQ(after.size(), before.size() - 1);
    EXPECT_EQ(Named(after, "새솔로카페"), nullptr);
    for (const StoredPlace& p : before)
        if (p.name != "새솔로카페") {
            EXPECT_NE(Named(after, p.name), nullptr) << p.name;
        }
}

// Deleting all recent destinations empties their file and the recent
// keywords of every search screen.
TEST_F(PlacesRunTest, DeleteAllRecentDestinations) {
    ASSERT_GT(IntOf(ReadSettingsFile(config + "/RecentDest.udt"), "ItemCount", 0), 0);
    ASSERT_EQ(Run(std::string(kToDrive) + "event 77\nwait 300\nexpect-chapter 83\n" + kListButton8 + "wait 300\n" +
                  kBoxFirst + "wait 300\n"),
              0)
        << output;
    EXPECT_EQ(IntOf(ReadSettingsFile(config + "/RecentDest.udt"), "ItemCount", -1), 0);
    EXPECT_TRUE(Has("[PLACES] chapter 83: 0 places")) << output;
}

}  // namespace
