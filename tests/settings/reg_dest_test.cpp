// Registered places: the cap of 200, the sort modes and the current result,
// folders (places stay in their folders when one is removed), alarm
// windows, and "\RegDest.udt" (exact keys, round trip, damaged files).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/nv_config.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "settings/main_menu_time.h"
#include "settings/module_gps.h"
#include "settings/reg_dest.h"
#include "support/store_fixture.h"

namespace {

using Store = CMgrConfigUIDataRegDest;

// The position every test starts from; the sort and distance tests place their entries a given
// number of map units east of it, so distance order follows those offsets.
constexpr int32_t kSeoulX = 66'600'000;
constexpr int32_t kSeoulY = 19'720'000;

// Builds a place record from a UTF-8 name, a position and an optional folder, category and icon;
// CopyNameField copies the name into the fixed szName field, so text past kCourseNameUnits is cut
// there, which the round-trip test relies on.
_tagUISTRUCT_REGDEST Place(const std::string& name, int32_t x, int32_t y, int folder = 0, int category = 0,
                           int icon = 0) {
    _tagUISTRUCT_REGDEST r;
    CopyNameField(r.PosInfo.szName, kCourseNameUnits, platform::Utf8ToUtf16(name));
    r.PosInfo.wcPosition = MapPoint{x, y};
    r.nFolder = folder;
    r.eCate = category;
    r.nIcon = icon;
    return r;
}

// Reads the name back through RegDestTraits::Name and converts it to UTF-8, so expectations can be
// written as plain string literals.
std::string NameOf(const _tagUISTRUCT_REGDEST& r) { return platform::Utf16ToUtf8(RegDestTraits::Name(r)); }

// Builds a folder item whose name is copied into the fixed szFolderName field of kNameChars units.
_tagUISTRUCT_FOLDERITEM Folder(const std::string& name) {
    _tagUISTRUCT_FOLDERITEM f;
    CopyNameField(f.szFolderName, _tagUISTRUCT_FOLDERITEM::kNameChars, platform::Utf8ToUtf16(name));
    return f;
}

// Encodes UTF-8 text as CP949 bytes by way of UTF-16; the |2 string values in the expected file
// text are written in this encoding.
std::string Cp949(const std::string& utf8) {
    std::string out;
    platform::Utf16ToCp949(platform::Utf8ToUtf16(utf8), out);
    return out;
}

// Gives the GPS module a map-match result at (x, y); the nearest-first order (mode 4) and the
// metre limit of SetSearchText in the sort test follow the distance from this point.
void SetPosition(int32_t x, int32_t y) {
    tagMAPMATCHINFO match;
    match.status = 1;
    match.x = x;
    match.y = y;
    CMgrConfigModuleGPS::Instance()->SetMatchInfo(match);
}

class RegDestTest : public testsupport::StoreFileTest {
protected:
    // Each test starts with the position at kSeoulX/kSeoulY and with a store built over the
    // fixture's RegDest.udt; the first test shows that a new store has already written that file.
    RegDestTest() : StoreFileTest("RegDest.udt") {
        SetPosition(kSeoulX, kSeoulY);
        m_store = std::make_unique<Store>();
    }

    // Names of the current result, in order.
    static std::vector<std::string> Result(Store& store) {
        // GetItem answers 0 past the end, which ends the loop; kFolderCurrent with kModeCurrent
        // reads the list the store last built.
        std::vector<std::string> out;
        _tagUISTRUCT_REGDEST r;
        for (int i = 0; store.GetItem(i, &r, Store::kFolderCurrent, Store::kModeCurrent); ++i) out.push_back(NameOf(r));
        return out;
    }
    // Names of a folder's places in a mode, read without touching the
    // current result.
    static std::vector<std::string> InFolder(Store& store, int folder, int mode) {
        std::vector<std::string> out;
        _tagUISTRUCT_REGDEST r;
        for (int i = 0; store.GetItem(i, &r, folder, mode); ++i) out.push_back(NameOf(r));
        return out;
    }
    // Place name -> name of the folder it is in.
    static std::map<std::string, std::string> FolderOfEach(Store& store) {
        std::map<std::string, std::string> out;
        _tagUISTRUCT_REGDEST r;
        // kFolderAll with kModeStored visits every place in stored order; the folder is looked up
        // by its stored index r.nFolder, and a place whose index names no folder maps to "?", so
        // an index left stale after a folder deletion shows up as a mismatch.
        for (int i = 0; store.GetItem(i, &r, Store::kFolderAll, Store::kModeStored); ++i) {
            _tagUISTRUCT_FOLDERITEM f;
            out[NameOf(r)] = store.GetFolder(r.nFolder, &f, 1)
                                 ? platform::Utf16ToUtf8(NameFieldView(f.szFolderName, _tagUISTRUCT_FOLDERITEM::kNameChars))
                                 : "?";
        }
        return out;
    }

    std::unique_ptr<Store> m_store;
};

TEST_F(RegDestTest, NewStoreHoldsTheDefaultFolderAndWritesItsFile) {
    EXPECT_EQ(m_store->GetItemCount(), 0);
    EXPECT_EQ(m_store->GetFolderCount(), 1);
    // A current folder of -1 makes the result span all folders, as the sort test's lists show.
    EXPECT_EQ(m_store->GetCurrentFolder(), -1);
    EXPECT_EQ(m_store->GetSortOrder(), 1);
    // The file of a new store holds its version, one folder (the default one) and zero places,
    // each line ending in CR LF.
    EXPECT_EQ(FileBytes(), "nVersion|1=841887792\r\nnFolderItemCount|1=1\r\nRegDestFolder000.szFolderName|2=" +
                               Cp949("기본폴더") + "\r\nnItemCount|1=0\r\n");
    // Writing the file at construction counts no settings-file error.
    EXPECT_EQ(TakeSettingsFileErrorCount(), 0);
    ASSERT_NE(Store::Instance(), nullptr);
}

TEST_F(RegDestTest, EveryKeyInItsOrder) {
    // Every field gets a value other than its default, so each key in the expected text can be
    // told apart; category 1 and icon 7 show up under eCate and nIcon.
    _tagUISTRUCT_REGDEST r = Place("집", 123, -5, 0, 1, 7);
    r.nVoice = 1;
    r.bAlramUse = 1;
    r.lAlramData.lStartTime = {23, 5, 9};
    r.lAlramData.lEndTime = {1, 30, 0};
    r.lAlramData.tLastRanTime = 0x1'2345'6789;  // only the low half is kept
    // Sunday's bit 64 and Monday's bit 1, written to the file as 65.
    r.lAlramData.nDayOfWeek = 64 | 1;
    CopyNameField(r.szMemo, _tagUISTRUCT_REGDEST::kMemoUnits, u"memo");
    r.eRegionCheck = 2;
    m_store->AddItem(r, 1);
    ASSERT_EQ(m_store->Save(nullptr), 1);
    // Folder keys come before place keys, and a place's keys follow a fixed order; the low half
    // 0x2345'6789 of tLastRanTime is 591751049, and y = -5 is written as its unsigned 32-bit form,
    // 2^32 - 5 = 4294967291.
    const std::string expected =
        "nVersion|1=841887792\r\nnFolderItemCount|1=1\r\nRegDestFolder000.szFolderName|2=" + Cp949("기본폴더") +
        "\r\nnItemCount|1=1\r\n"
        "RegDest000.eCate|1=1\r\nRegDest000.nIcon|1=7\r\nRegDest000.nVoice|1=1\r\nRegDest000.nFolder|1=0\r\n"
        "RegDest000.bAlramUse|1=1\r\n"
        "RegDest000.lAlramData.lStartTime.uHour|1=23\r\nRegDest000.lAlramData.lStartTime.uMinute|1=5\r\n"
        "RegDest000.lAlramData.lStartTime.uSecond|1=9\r\n"
        "RegDest000.lAlramData.lEndTime.uHour|1=1\r\nRegDest000.lAlramData.lEndTime.uMinute|1=30\r\n"
        "RegDest000.lAlramData.lEndTime.uSecond|1=0\r\n"
        "RegDest000.lAlramData.tLastRanTime|1=591751049\r\nRegDest000.lAlramData.nDayOfWeek|1=65\r\n"
        "RegDest000.szMemo|2=memo\r\nRegDest000.eRegionCheck|1=2\r\n"
        "RegDest000.PosInfo.wcPosition.x|1=123\r\nRegDest000.PosInfo.wcPosition.y|1=4294967291\r\n"
        "RegDest000.PosInfo.szName|2=" +
        Cp949("집") + "\r\n";
    EXPECT_EQ(FileBytes(), expected);

    // A second store reads the saved file; the source record is then given the 32-bit value the
    // file held, so == can compare every field.
    Store loaded;
    _tagUISTRUCT_REGDEST back;
    // Folder -1 with mode 1 reads the stored order across all folders.
    ASSERT_EQ(loaded.GetItem(0, &back, -1, 1), 1);
    r.lAlramData.tLastRanTime = 0x2345'6789;
    EXPECT_TRUE(back == r);
}

// The store refuses the 201st place instead of dropping the oldest one
// without a word: the driver is told and keeps every place stored.
TEST_F(RegDestTest, TwoHundredFirstPlaceIsRefusedAndNoneIsDropped) {
    // Each place lies one unit further east than the one before, so no two share a position.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(m_store->AddItem(Place("Place " + std::to_string(i), kSeoulX + i, kSeoulY), 1), 1);
    }
    // AddItem answers 0 for the 201st place and the count stays at 200.
    EXPECT_EQ(m_store->AddItem(Place("Place 200", kSeoulX + 200, kSeoulY), 1), 0);
    EXPECT_EQ(m_store->GetItemCount(), 200);
    _tagUISTRUCT_REGDEST r;
    // Stored order (mode 1) still begins with the first place and newest-first order (mode 3) with
    // the last, so nothing was dropped at either end.
    ASSERT_EQ(m_store->GetItem(0, &r, -1, 1), 1);
    EXPECT_EQ(NameOf(r), "Place 0");
    ASSERT_EQ(m_store->GetItem(0, &r, -1, 3), 1);
    EXPECT_EQ(NameOf(r), "Place 199");
    // With -2, GetItemCountInFolder counts the current result, which here holds every place.
    EXPECT_EQ(m_store->GetItemCountInFolder(-2, 0), 200);
    // A place at a stored position can still be replaced.
    ASSERT_EQ(m_store->SetStoredItem(5, Place("Renamed", kSeoulX, kSeoulY), 1), 1);
    ASSERT_EQ(m_store->GetStoredItem(5, &r), 1);
    EXPECT_EQ(NameOf(r), "Renamed");
    ASSERT_EQ(m_store->Save(nullptr), 1);
    EXPECT_NE(FileBytes().find("nItemCount|1=200\r\n"), std::string::npos);
    // Place keys are numbered with three digits from 000, so 200 places end at RegDest199 and no
    // RegDest200 key may appear.
    EXPECT_EQ(FileBytes().find("RegDest200."), std::string::npos);
    Store loaded;
    EXPECT_EQ(loaded.GetItemCount(), 200);
}

// The empty record the register dialog starts from: no category, no icon,
// an alarm from 6 to 10 on the five weekdays, not yet used.
TEST_F(RegDestTest, EmptyRecordHasTheDefaultAlarmWindow) {
    // Several fields start out set, to show that ClearItemRecord resets them rather than leaving
    // them.
    _tagUISTRUCT_REGDEST r;
    r.eCate = 2;
    r.nIcon = 7;
    r.PosInfo.szName[0] = u'x';
    r.lAlramData.lStartTime.uHour = 23;
    Store::ClearItemRecord(r);
    EXPECT_EQ(r.nOrigin, -1);
    EXPECT_EQ(r.eCate, 0);
    EXPECT_EQ(r.nIcon, 0);
    EXPECT_EQ(r.bAlramUse, 0);
    EXPECT_EQ(r.PosInfo.szName[0], u'\0');
    EXPECT_EQ(r.lAlramData.lStartTime.uHour, 6);
    EXPECT_EQ(r.lAlramData.lStartTime.uMinute, 0);
    EXPECT_EQ(r.lAlramData.lEndTime.uHour, 10);
    // 31 is the Monday-to-Friday bits 1 + 2 + 4 + 8 + 16 of MainMenuDateTime::WeekdayBit.
    EXPECT_EQ(r.lAlramData.nDayOfWeek, 31);
    EXPECT_EQ(r.lAlramData.tLastRanTime, 0);
}

// Places of the sort-mode tests: name, offset east of the current position
// in map units (about 0.2 m each), folder, category, icon.
struct Row {
    const char* name;
    int32_t eastUnits;
    int folder, category, icon;
};
// Listed in stored order; the offsets 1 000, 5 000, 10 000, 30 000, 40 000 and 90 000 give the
// nearest-first order apple, Zoo, 집 근처, Home, 회사, 부모님 댁; folders 1 and 2 are the Work and Family
// folders the test adds.
const Row kRows[] = {
    {"회사", 40'000, 1, 0, 5},      {"Home", 30'000, 0, 2, 9},        {"apple", 1'000, 1, 0, 1},
    {"부모님 댁", 90'000, 2, 1, 3},  {"Zoo", 5'000, 0, 0, 1},          {"집 근처", 10'000, 0, 1, 0},
};

TEST_F(RegDestTest, SortModesFoldersAndSearch) {
    // Both folders come after the default folder 0, so Work is 1 and Family is 2, matching the
    // folder column of kRows.
    m_store->AddFolder(Folder("Work"), 1);
    m_store->AddFolder(Folder("Family"), 1);
    for (const Row& r : kRows) m_store->AddItem(Place(r.name, kSeoulX + r.eastUnits, kSeoulY, r.folder, r.category, r.icon), 1);

    // Mode 1 is stored order, 2 by name with Latin before Hangul and apple before Home, 3 newest
    // first, 4 nearest first; mode 7 also gives stored order.
    struct Case {
        int mode;
        std::vector<std::string> names;
    } const cases[] = {
        {1, {"회사", "Home", "apple", "부모님 댁", "Zoo", "집 근처"}},
        {2, {"apple", "Home", "Zoo", "부모님 댁", "집 근처", "회사"}},
        {3, {"집 근처", "Zoo", "부모님 댁", "apple", "Home", "회사"}},
        {4, {"apple", "Zoo", "집 근처", "Home", "회사", "부모님 댁"}},
        // The first category-1 place, the first category-2 place, then by icon.
        {9, {"부모님 댁", "Home", "집 근처", "apple", "Zoo", "회사"}},
        {7, {"회사", "Home", "apple", "부모님 댁", "Zoo", "집 근처"}},
    };
    // Each mode is checked twice: as the current result, and as the list read for folder -1 while
    // another folder is current.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(m_store->SetSortOrder(c.mode), 1);
        EXPECT_EQ(Result(*m_store), c.names);
        // The same order read as another folder's list (all folders).
        m_store->SetCurrentFolder(0);
        EXPECT_EQ(InFolder(*m_store, -1, c.mode), c.names);
        m_store->SetCurrentFolder(-1);
    }
    // Stable after adding, replacing and deleting: list 3 stays newest first.
    m_store->SetItem(0, Place("Office", kSeoulX, kSeoulY, 1), -1, 1, 1);
    m_store->DeleteItem(2, -1, 1, 1);  // apple
    EXPECT_EQ(m_store->SetItem(99, Place("New", kSeoulX, kSeoulY), -1, 1, 1), 1);  // past the end: added
    m_store->SetSortOrder(3);
    // Office keeps the slot of the place it replaced, so it stays last in newest-first order,
    // while New, added last, comes first.
    EXPECT_EQ(Result(*m_store), (std::vector<std::string>{"New", "집 근처", "Zoo", "부모님 댁", "Home", "Office"}));

    // One folder, by name, without touching the current result.
    EXPECT_EQ(InFolder(*m_store, 0, 2), (std::vector<std::string>{"Home", "New", "Zoo", "집 근처"}));
    EXPECT_EQ(Result(*m_store).size(), 6u);
    // GetStoredIndex turns a position in a folder's list into a stored index: entry 3 of folder 0
    // by name is 집 근처, stored at 4 after apple's removal; entry 4 lies past the four places and
    // gives -1.
    EXPECT_EQ(m_store->GetStoredIndex(3, 0, 2), 4);
    EXPECT_EQ(m_store->GetStoredIndex(4, 0, 2), -1);
    // With a second argument of 0 the search filter is not applied; folder 1 has only Office left,
    // since apple was deleted.
    EXPECT_EQ(m_store->GetItemCountInFolder(0, 0), 4);
    EXPECT_EQ(m_store->GetItemCountInFolder(1, 0), 1);

    // The current folder: the count is the result's; -1 counts every place
    // only when it is not the current folder.
    m_store->SetCurrentFolder(2);
    EXPECT_EQ(Result(*m_store), std::vector<std::string>{"부모님 댁"});
    EXPECT_EQ(m_store->GetItemCountInFolder(-2, 0), 1);
    EXPECT_EQ(m_store->GetItemCountInFolder(-1, 0), 6);
    m_store->SetCurrentFolder(-1);
    // An initial consonant alone matches: ㅈ selects 집 근처 but not 부모님 댁 or 회사.
    m_store->SetSearchText(u"ㅈ", 0);
    EXPECT_EQ(Result(*m_store), std::vector<std::string>{"집 근처"});
    // Folder -1 is current again, so it counts the filtered result; folder 0 counts 1 with the
    // filter (second argument 1) and all 4 without it.
    EXPECT_EQ(m_store->GetItemCountInFolder(-1, 0), 1);
    EXPECT_EQ(m_store->GetItemCountInFolder(0, 1), 1);
    EXPECT_EQ(m_store->GetItemCountInFolder(0, 0), 4);

    // A distance limit (metres) holds for that build only.
    m_store->SetSearchText(u"", 3000);
    EXPECT_EQ(Result(*m_store), (std::vector<std::string>{"New", "집 근처", "Zoo", "Office"}));
    // Setting the sort order builds the result again without the limit.
    m_store->SetSortOrder(3);
    EXPECT_EQ(Result(*m_store).size(), 6u);

    // Name lookup ignores case, needs the whole name and returns the stored index; Home is stored
    // at 1.
    EXPECT_EQ(m_store->FindItemByName(u"HOME"), 1);
    EXPECT_EQ(m_store->FindItemByName(u"Hom"), -1);
    // Category 1 first appears at stored index 2 (부모님 댁); ChangeCategory moves both category-1
    // places, 부모님 댁 and 집 근처, to category 5 and returns that count.
    EXPECT_EQ(m_store->FindItemByCategory(1), 2);
    EXPECT_EQ(m_store->FindItemByCategory(5), -1);
    EXPECT_EQ(m_store->ChangeCategory(1, 5), 2);
    EXPECT_EQ(m_store->FindItemByCategory(5), 2);
    // With six places, index 5 exists and 6 does not; a null record pointer still gets that
    // answer, and a deletion at 6 fails.
    EXPECT_EQ(m_store->GetItem(6, nullptr, -1, 1), 0);
    EXPECT_EQ(m_store->GetItem(5, nullptr, -1, 1), 1);
    EXPECT_EQ(m_store->DeleteItem(6, -1, 1, 1), 0);
}

TEST_F(RegDestTest, PlacesStayInTheirFoldersWhenAFolderGoes) {
    // The folders become 0 기본폴더, 1 Work, 2 Family and 3 Trips.
    for (const char* name : {"Work", "Family", "Trips"}) m_store->AddFolder(Folder(name), 1);
    struct P {
        const char* name;
        int folder;
    } const places[] = {{"a0", 0}, {"w1", 1}, {"f1", 2}, {"f2", 2}, {"t1", 3}};
    for (const P& p : places) m_store->AddItem(Place(p.name, 1000, 1000, p.folder), 1);
    // Trips is made current, so the test can follow its index as folders before it are removed.
    m_store->SetCurrentFolder(3);  // Trips
    ASSERT_EQ(Result(*m_store), std::vector<std::string>{"t1"});

    const std::map<std::string, std::string> before = {
        {"a0", "기본폴더"}, {"w1", "Work"}, {"f1", "Family"}, {"f2", "Family"}, {"t1", "Trips"}};
    EXPECT_EQ(FolderOfEach(*m_store), before);

    // Folder list by name: 기본폴더 first, then Family, Trips, Work; delete Work.
    ASSERT_EQ(m_store->GetFolderIndex(3, 2), 1);
    ASSERT_EQ(m_store->DeleteFolder(3, 2, 1), 1);
    std::map<std::string, std::string> after = before;
    // w1 falls back to the default folder.
    after["w1"] = "기본폴더";
    EXPECT_EQ(FolderOfEach(*m_store), after);
    // Trips moved from stored index 3 to 2 when Work left, and the current folder moved with it.
    EXPECT_EQ(m_store->GetCurrentFolder(), 2);  // still Trips
    EXPECT_EQ(Result(*m_store), std::vector<std::string>{"t1"});

    // Through the folder list itself the places follow just the same.
    CMgrConfigUIDataFolder& folders = *m_store;
    ASSERT_EQ(folders.DeleteFolder(1, 1, 1), 1);  // Family
    after["f1"] = after["f2"] = "기본폴더";
    EXPECT_EQ(FolderOfEach(*m_store), after);
    EXPECT_EQ(m_store->GetCurrentFolder(), 1);
    EXPECT_EQ(Result(*m_store), std::vector<std::string>{"t1"});

    // Removing the current folder makes folder 0 current.
    ASSERT_EQ(m_store->DeleteFolder(1, 1, 1), 1);
    EXPECT_EQ(m_store->GetCurrentFolder(), 0);
    // All five places are now in folder 0, so the current result holds them all.
    EXPECT_EQ(Result(*m_store).size(), 5u);

    // Folder 0 and unknown folders stay.
    EXPECT_EQ(m_store->DeleteFolder(0, 1, 1), 0);
    // After three deletions only folder 0 exists, so index 1 names no folder.
    EXPECT_EQ(m_store->DeleteFolder(1, 1, 1), 0);
    EXPECT_EQ(m_store->GetFolderCount(), 1);

    // The file carries the renumbered places.
    ASSERT_EQ(m_store->Save(nullptr), 1);
    Store loaded;
    // Folder names are compared place by place, so the saved nFolder values must match the
    // renumbered folders.
    EXPECT_EQ(FolderOfEach(loaded), FolderOfEach(*m_store));

    // Car becomes folder 1 and every place moves there from folder 0; ResetFolders then leaves
    // only the default folder, makes it current and brings all five places back into it.
    m_store->AddFolder(Folder("Car"), 1);
    m_store->MoveItemsToFolder(0, 1);
    m_store->SetCurrentFolder(1);
    m_store->ResetFolders();
    EXPECT_EQ(m_store->GetFolderCount(), 1);
    EXPECT_EQ(m_store->GetCurrentFolder(), 0);
    EXPECT_EQ(m_store->GetItemCountInFolder(0, 0), 5);
}

TEST(MainMenuTime, Helpers) {
    using Menu = MainMenuDateTime;
    PackedDate date;
    PackedTimeOfDay time;
    EXPECT_EQ(Menu::SplitDateTime(NvTime(2026, 12, 8, 23, 59, 58), &date, &time), 1);
    EXPECT_EQ(date.uYear, 2026);
    EXPECT_EQ(date.uMonth, 12);
    EXPECT_EQ(date.uDay, 8);
    EXPECT_TRUE((time == PackedTimeOfDay{23, 59, 58}));
    // Day 0 maps to 64 and days 1 to 6 map to 1 through 32; days outside 0 to 6 give 0.
    const int bits[] = {64, 1, 2, 4, 8, 16, 32};
    for (int day = 0; day < 7; ++day) EXPECT_EQ(Menu::WeekdayBit(day), bits[day]);
    EXPECT_EQ(Menu::WeekdayBit(7), 0);
    EXPECT_EQ(Menu::WeekdayBit(-1), 0);
    // The comparisons weigh the larger unit first and answer 1, -1 or 0, so 31 January 2026 comes
    // after 31 December 2025 and before 1 February.
    EXPECT_EQ(Menu::CompareDate({2026, 1, 31}, {2025, 12, 31}), 1);
    EXPECT_EQ(Menu::CompareDate({2026, 1, 31}, {2026, 2, 1}), -1);
    EXPECT_EQ(Menu::CompareDate({2026, 2, 1}, {2026, 2, 1}), 0);
    EXPECT_EQ(Menu::CompareTime({0, 0, 1}, {0, 0, 0}), 1);
    EXPECT_EQ(Menu::CompareTime({9, 59, 59}, {10, 0, 0}), -1);
    EXPECT_EQ(Menu::CompareTime({10, 0, 0}, {10, 0, 0}), 0);
}

// 2026-12-08 is a Tuesday.
struct AlarmCase {
    const char* what;
    PackedTimeOfDay start, end;
    int mask;
    int nowDay, nowHour, nowMinute, nowSecond;  // December 2026
    int64_t lastRan;                            // 0: never
    bool due;
    int64_t recorded;  // the last-run time after an update (due only)
};

// The time value NvTime gives for that December moment, in the form tLastRanTime holds.
int64_t Dec2026(int day, int hour, int minute, int second = 0) {
    return NvTime(2026, 12, day, hour, minute, second).GetTime();
}

TEST_F(RegDestTest, AlarmWindows) {
    // 23:00 to 01:00 crosses midnight, 08:00 to 08:00 is a single second, and 06:00 to 10:00 lies
    // within one day.
    const PackedTimeOfDay k2300{23, 0, 0}, k0100{1, 0, 0}, k0800{8, 0, 0}, k0600{6, 0, 0}, k1000{10, 0, 0};
    const int tue = MainMenuDateTime::kTuesday;
    // In the day window the end second is inside (Sunday 10:00:00 is due) and 10:00:01 is not; a
    // run earlier the same day blocks another, a run the day before does not; a window whose start
    // equals its end is due only in that exact second.
    const AlarmCase cases[] = {
        {"over midnight, Tuesday 00:30", k2300, k0100, tue, 8, 0, 30, 0, 0, true, Dec2026(8, 0, 30)},
        {"over midnight, Wednesday 23:30 tests Tuesday's bit", k2300, k0100, tue, 9, 23, 30, 0, 0, true,
         Dec2026(8, 23, 30)},
        {"over midnight, Tuesday 23:30 tests Monday's bit", k2300, k0100, tue, 8, 23, 30, 0, 0, false, 0},
        {"over midnight, Wednesday 00:30", k2300, k0100, tue, 9, 0, 30, 0, 0, false, 0},
        {"over midnight, end is not inside", k2300, k0100, tue, 8, 1, 0, 0, 0, false, 0},
        {"over midnight, start is inside", k2300, k0100, tue, 9, 23, 0, 0, 0, true, Dec2026(8, 23, 0)},
        {"over midnight, already ran this morning", k2300, k0100, tue, 8, 0, 30, 0, Dec2026(8, 0, 10), false, 0},
        {"over midnight, ran the evening before", k2300, k0100, tue, 9, 23, 45, 0, Dec2026(8, 23, 30), false, 0},
        {"over midnight, ran last week", k2300, k0100, tue, 9, 23, 45, 0, Dec2026(1, 23, 30), true, Dec2026(8, 23, 45)},
        {"start equals end, that second", k0800, k0800, tue, 8, 8, 0, 0, 0, true, Dec2026(8, 8, 0)},
        {"start equals end, a second later", k0800, k0800, tue, 8, 8, 0, 1, 0, false, 0},
        {"start equals end, a second early", k0800, k0800, tue, 8, 7, 59, 59, 0, false, 0},
        {"day window, weekdays, Tuesday", k0600, k1000, 31, 8, 9, 0, 0, 0, true, Dec2026(8, 9, 0)},
        {"day window, weekdays, Saturday", k0600, k1000, 31, 12, 9, 0, 0, 0, false, 0},
        {"day window, Sunday", k0600, k1000, 64, 13, 10, 0, 0, 0, true, Dec2026(13, 10, 0)},
        {"day window, ran yesterday", k0600, k1000, 127, 8, 9, 0, 0, Dec2026(7, 9, 0), true, Dec2026(8, 9, 0)},
        {"day window, ran today", k0600, k1000, 127, 8, 9, 0, 0, Dec2026(8, 6, 0), false, 0},
        {"day window, after the end", k0600, k1000, 127, 8, 10, 0, 1, 0, false, 0},
    };
    for (const AlarmCase& c : cases) {
        SCOPED_TRACE(c.what);
        while (m_store->GetItemCount() > 0) m_store->DeleteItem(0, -1, 1, 1);
        // A place without an alarm is stored first, so a due alarm is reported as stored index 1,
        // not as the first alarm.
        m_store->AddItem(Place("off", 1, 1), 1);
        _tagUISTRUCT_REGDEST r = Place("alarm", 2, 2);
        r.bAlramUse = 1;
        // The alarm fields in order: start, end, last run and weekday mask.
        r.lAlramData = {c.start, c.end, c.lastRan, c.mask};
        m_store->AddItem(r, 1);
        const NvTime now(2026, 12, c.nowDay, c.nowHour, c.nowMinute, c.nowSecond);
        // With 0 as the second argument FindDueAlarm only looks; -1 means no place is due.
        ASSERT_EQ(m_store->FindDueAlarm(now, 0), c.due ? 1 : -1);
        if (!c.due) continue;
        // With 1 the run is also recorded, and the due place's tLastRanTime becomes c.recorded.
        ASSERT_EQ(m_store->FindDueAlarm(now, 1), 1);
        _tagUISTRUCT_REGDEST back;
        m_store->GetItem(1, &back, -1, 1);
        EXPECT_EQ(back.lAlramData.tLastRanTime, c.recorded);
        // Once run, the same moment finds nothing; the run is in the file.
        EXPECT_EQ(m_store->FindDueAlarm(now, 0), -1);
        Store loaded;
        loaded.GetItem(1, &back, -1, 1);
        EXPECT_EQ(back.lAlramData.tLastRanTime, c.recorded);
    }
}

TEST_F(RegDestTest, AlarmsNeedAYearFrom2005To2200AndTheFirstDuePlaceWins) {
    // Both places carry an alarm from 06:00 to 10:00 on every day, 127 being all seven weekday
    // bits.
    for (const char* name : {"first", "second"}) {
        _tagUISTRUCT_REGDEST r = Place(name, 5, 5);
        r.bAlramUse = 1;
        r.lAlramData = {{6, 0, 0}, {10, 0, 0}, 0, 127};
        m_store->AddItem(r, 1);
    }
    // A 2004 date lies outside the accepted years, so nothing is due even when asked to record.
    EXPECT_EQ(m_store->FindDueAlarm(NvTime(2004, 6, 15, 9, 0, 0), 1), -1);
    // In 2005 both places are due and the first in stored order is returned; with 0 nothing is
    // recorded.
    EXPECT_EQ(m_store->FindDueAlarm(NvTime(2005, 1, 1, 9, 0, 0), 0), 0);
    // Recording marks only the place returned, so the next call finds the second place and the
    // third finds neither, both having run today.
    EXPECT_EQ(m_store->FindDueAlarm(NvTime(2026, 6, 15, 9, 0, 0), 1), 0);
    EXPECT_EQ(m_store->FindDueAlarm(NvTime(2026, 6, 15, 9, 0, 0), 1), 1);
    EXPECT_EQ(m_store->FindDueAlarm(NvTime(2026, 6, 15, 9, 0, 0), 1), -1);
}

TEST_F(RegDestTest, SaveAndLoadGiveTheSameStore) {
    // The folder names are as long as the field allows or longer; the round trip must give them
    // back as stored.
    m_store->AddFolder(Folder(std::string(63, 'F')), 1);
    m_store->AddFolder(Folder("가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다라마바사아자차카타파"), 1);
    const std::u16string hangul64(64, u'힣');
    const std::u16string latin64(64, u'z');
    // Place a carries edge values: x -1, y the most negative 32-bit value, category -3, the
    // largest icon, a full 64-unit Hangul name, a 16-unit memo, an end time before its start and
    // tLastRanTime 0xFFFFFFFF.
    _tagUISTRUCT_REGDEST a = Place("", -1, int32_t(0x80000000), 1, -3, RegDestTraits::kMaxIcon);
    CopyNameField(a.PosInfo.szName, kCourseNameUnits, hangul64);
    CopyNameField(a.szMemo, _tagUISTRUCT_REGDEST::kMemoUnits, std::u16string(16, u'메'));
    a.bAlramUse = 1;
    a.lAlramData = {{23, 59, 59}, {0, 0, 0}, 0xFFFFFFFF, 127};
    // Place b has the largest x, voice -1, and a name and memo longer than their fields.
    _tagUISTRUCT_REGDEST b = Place("", 0x7FFFFFFF, 7, 2, 1, 0);
    CopyNameField(b.PosInfo.szName, kCourseNameUnits, latin64 + u"cut");
    CopyNameField(b.szMemo, _tagUISTRUCT_REGDEST::kMemoUnits, u"sixteen letters!+cut");
    b.nVoice = -1;
    b.eRegionCheck = 3;
    m_store->AddItem(a, 1);
    m_store->AddItem(b, 1);
    for (const Row& r : kRows) m_store->AddItem(Place(r.name, kSeoulX + r.eastUnits, kSeoulY, r.folder, r.category, r.icon), 1);
    ASSERT_EQ(m_store->Save(nullptr), 1);
    const std::string bytes = FileBytes();

    Store loaded;
    ASSERT_EQ(loaded.GetItemCount(), 8);
    ASSERT_EQ(loaded.GetFolderCount(), 3);
    // The first 8 records of both stores are compared, read in stored order.
    testsupport::ExpectSameRecords<_tagUISTRUCT_REGDEST>(
        *m_store, loaded, 8, [](Store& s, int i, _tagUISTRUCT_REGDEST* r) { return s.GetItem(i, r, -1, 1); });
    for (int i = 0; i < 3; ++i) {
        _tagUISTRUCT_FOLDERITEM x, y;
        m_store->GetFolder(i, &x, 1);
        loaded.GetFolder(i, &y, 1);
        EXPECT_EQ(NameFieldView(x.szFolderName, 64), NameFieldView(y.szFolderName, 64));
    }
    _tagUISTRUCT_REGDEST second;
    loaded.GetItem(1, &second, -1, 1);
    // The name is cut to 64 units and the memo to 16, so the extra "cut" and "+cut" are gone.
    EXPECT_EQ(RegDestTraits::Name(second), latin64);
    EXPECT_EQ(NameFieldView(second.szMemo, 17), u"sixteen letters!");
    // Saving the loaded store gives the same bytes, so a load followed by a save loses nothing the
    // file holds.
    ASSERT_EQ(loaded.Save(nullptr), 1);
    EXPECT_EQ(FileBytes(), bytes);
    EXPECT_EQ(TakeSettingsFileErrorCount(), 0);

    // Loading again replaces the folders instead of adding them twice.
    ASSERT_EQ(loaded.Load(nullptr), 1);
    EXPECT_EQ(loaded.GetFolderCount(), 3);
    EXPECT_EQ(loaded.GetItemCount(), 8);
}

TEST_F(RegDestTest, ValuesOutsideTheirRangeAreHeldToItAtLoad) {
    // Icon 27 is kept and 28 becomes 0; hours of 300 and 255 become 23, while 4294967295, which is
    // -1 in 32 bits, becomes 0; a minute of 60 and a second of 99 become 59.
    struct Case {
        const char* key;    // of place 0
        const char* value;  // in the file
        int32_t icon;       // afterwards
        int hour, minute, second;
    } const cases[] = {
        {"nIcon", "27", 27, 8, 30, 0},
        {"nIcon", "2147483647", 0, 8, 30, 0},  // image 2147483647 + 460 would overflow
        {"nIcon", "4294967295", 0, 8, 30, 0},  // -1
        {"nIcon", "28", 0, 8, 30, 0},
        {"lAlramData.lStartTime.uHour", "300", 5, 23, 30, 0},
        {"lAlramData.lStartTime.uHour", "255", 5, 23, 30, 0},
        {"lAlramData.lStartTime.uHour", "4294967295", 5, 0, 30, 0},
        {"lAlramData.lStartTime.uMinute", "60", 5, 8, 59, 0},
        {"lAlramData.lStartTime.uSecond", "99", 5, 8, 30, 59},
    };
    // The saved place has icon 5 and a start of 08:30:00, the values each row expects in every
    // field it does not change.
    _tagUISTRUCT_REGDEST place = Place("Home", kSeoulX, kSeoulY, 0, 0, 5);
    place.lAlramData.lStartTime = {8, 30, 0};
    m_store->AddItem(place, 1);
    ASSERT_EQ(m_store->Save(nullptr), 1);
    // The edit helper holds the saved bytes; Good() returns them unchanged for each case.
    const testsupport::FileEdits edit(FileBytes());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const std::string line = std::string("RegDest000.") + c.key + "|1=";
        const std::string good = edit.Good();
        // The value is spliced in between "|1=" and the line's CR: for nIcon=28 the line becomes
        // RegDest000.nIcon|1=28, and nothing else in the file changes.
        const size_t at = good.find(line) + line.size();
        WriteFile(good.substr(0, at) + c.value + good.substr(good.find('\r', at)));
        // A new store loads the edited file in its constructor.
        Store store;
        _tagUISTRUCT_REGDEST r;
        ASSERT_EQ(store.GetStoredItem(0, &r), 1);
        EXPECT_EQ(r.nIcon, c.icon);
        EXPECT_EQ(r.lAlramData.lStartTime.uHour, c.hour);
        EXPECT_EQ(r.lAlramData.lStartTime.uMinute, c.minute);
        EXPECT_EQ(r.lAlramData.lStartTime.uSecond, c.second);
    }
}

TEST_F(RegDestTest, BadLinesLoseOnlyTheirOwnEntry) {
    // Six places, 100 units apart.
    const std::vector<std::string> names = {"Place 0", "Place 1", "Place 2", "Place 3", "Place 4", "Place 5"};
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(m_store->AddItem(Place(names[i], kSeoulX + 100 * static_cast<int32_t>(i), kSeoulY), 1), 1);
    }
    ASSERT_EQ(m_store->Save(nullptr), 1);
    // The helper gets the place names, one key of each place, the key RegDest002.nIcon and a
    // reader that lists the places of a freshly loaded store in stored order.
    ExpectWholeEntriesKept(
        names, [](int i) { return "RegDest00" + std::to_string(i) + ".eCate"; }, "RegDest002.nIcon",
        [] {
            Store fresh;
            return InFolder(fresh, Store::kFolderAll, Store::kModeStored);
        });
}

TEST_F(RegDestTest, FilesAreReadAsFarAsTheyGoAndOnlyUnreadableOnesAreSetAside) {
    // One extra folder gives the file two folder entries; folder % 2 keeps every place in folder 0
    // or 1.
    m_store->AddFolder(Folder("Work"), 1);
    for (const Row& r : kRows) m_store->AddItem(Place(r.name, kSeoulX + r.eastUnits, kSeoulY, r.folder % 2), 1);
    ASSERT_EQ(m_store->Save(nullptr), 1);
    const testsupport::FileEdits edit(FileBytes());
    // Both folder lines are removed and the folder count set to 0; 20 is the length of
    // "nFolderItemCount|1=2".
    std::string noFolders = edit.CutLine("RegDestFolder000");
    noFolders.erase(noFolders.find("RegDestFolder001"), noFolders.find("nItemCount") - noFolders.find("RegDestFolder001"));
    noFolders.replace(noFolders.find("nFolderItemCount|1=2"), 20, "nFolderItemCount|1=0");
    const std::vector<std::string> all = {"회사", "Home", "apple", "부모님 댁", "Zoo", "집 근처"};
    const std::vector<std::string> none;

    // 4294967295 is a place count of -1 in 32 bits; in these cases a file with fewer folder
    // entries than its places use still leaves at least the default folder.
    struct Damage {
        const char* what;
        std::string bytes;
        int loads;
        std::vector<std::string> kept;  // places afterwards, stored order
        int folders;
        bool setAside = false;  // damaged: set aside whole, its whole entries taken
    } const cases[] = {
        {"cut inside a line", edit.CutAt("RegDest002.nVoice", 9), 1, {"회사", "Home"}, 2, true},
        // More places than the store holds: the store refuses the file.
        {"place count over 200", edit.Replace("nItemCount|1=6", "nItemCount|1=201"), 0, none, 1},
        {"place count negative", edit.Replace("nItemCount|1=6", "nItemCount|1=4294967295"), 0, none, 1},
        {"no nFolderItemCount", edit.CutLine("nFolderItemCount"), 0, none, 1},
        {"no nItemCount", edit.CutLine("nItemCount"), 0, none, 1},
        {"no nVersion", edit.CutLine("nVersion"), 0, none, 1},
        // Keys past the counts are not read.
        {"place count 1, five stray places", edit.Replace("nItemCount|1=6", "nItemCount|1=1"), 1, {"회사"}, 2},
        {"place count lowered", edit.Replace("nItemCount|1=6", "nItemCount|1=5"), 1,
         {"회사", "Home", "apple", "부모님 댁", "Zoo"}, 2},
        {"folder count lowered", edit.Replace("nFolderItemCount|1=2", "nFolderItemCount|1=1"), 1, all, 1},
        // Entries the file does not hold are not made up.
        {"cut after place 1", edit.CutAt("RegDest002."), 1, {"회사", "Home"}, 2},
        {"place count raised", edit.Replace("nItemCount|1=6", "nItemCount|1=9"), 1, all, 2},
        {"folder count raised", edit.Replace("nFolderItemCount|1=2", "nFolderItemCount|1=3"), 1, all, 2},
        {"folder count absurd", edit.Replace("nFolderItemCount|1=2", "nFolderItemCount|1=99999"), 1, all, 2},
        {"no folders", noFolders, 1, all, 1},
        // A key missing (an older file) leaves its field empty.
        {"a key removed", edit.CutLine("RegDest003.PosInfo.szName"), 1,
         {"회사", "Home", "apple", "", "Zoo", "집 근처"}, 2},
        // "\xBC" is half a Hangul syllable.
        {"a name not CP949", edit.Replace("szName|2=\xC8\xB8\xBB\xE7", "szName|2=\xBC"), 1,
         {"", "Home", "apple", "부모님 댁", "Zoo", "집 근처"}, 2},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Clears the error count left by the previous case.
        TakeSettingsFileErrorCount();
        // Loading another file tells whether the store took it.
        m_dir.Write("config/Other.udt", d.bytes);
        const std::u16string other = platform::Utf8ToUtf16(m_dir.File("config/Other.udt"));
        EXPECT_EQ(m_store->Load(other.c_str()), d.loads);
        // A file the caller named is never moved.
        EXPECT_EQ(m_dir.Read("config/Other.udt"), d.bytes);
        EXPECT_FALSE(platform::FileExists(m_dir.File("config/Other.err")));
        EXPECT_EQ(TakeSettingsFileErrorCount(), 0);

        // Then the same bytes become the store's own file, read by a new store.
        WriteFile(d.bytes);
        Store store;  // loads its own file
        // The own file is kept as it is only when Load took it and the case is not one that is set
        // aside.
        ExpectKeptOrSetAside(d.loads && !d.setAside, d.bytes);
        std::vector<std::string> names;
        _tagUISTRUCT_REGDEST r;
        for (int i = 0; store.GetItem(i, &r, -1, 1); ++i) names.push_back(NameOf(r));
        EXPECT_EQ(names, d.kept);
        EXPECT_EQ(store.GetFolderCount(), d.folders);
        // Written again complete: a fresh store takes it as it is.
        Store again;
        EXPECT_EQ(again.GetItemCount(), static_cast<int>(d.kept.size()));
        EXPECT_EQ(TakeSettingsFileErrorCount(), 0);
        EXPECT_EQ(again.Load(nullptr), 1);
        // Clears any set-aside file before the next case.
        RemoveErr();
    }
}

TEST_F(RegDestTest, OldDataIsTakenOverOnceAndSaved) {
    // The callback is a lambda without captures, so its call counter is a static local; it is
    // reset because a static keeps its value from one test run to the next.
    static int calls = 0;
    calls = 0;
    Store::SetOldDataImport([](NvArray<_tagUISTRUCT_FOLDERITEM>& folders, NvArray<_tagUISTRUCT_REGDEST>& places) {
        // Only the first call supplies data; later calls return false, so the import is taken
        // once.
        if (calls++ > 0) return false;
        folders.Add(Folder("기본폴더"));
        folders.Add(Folder("Old"));
        _tagUISTRUCT_REGDEST p = Place("old place", 10, 10, 1);
        p.nOrigin = -1;
        places.Add(p);
        return true;
    });
    // This store takes in the imported folders and place.
    Store store;
    // Clearing the callback keeps stores built later in this process from calling it.
    Store::SetOldDataImport(nullptr);
    ASSERT_EQ(store.GetItemCount(), 1);
    EXPECT_EQ(store.GetFolderCount(), 2);
    _tagUISTRUCT_REGDEST r;
    store.GetItem(0, &r, -1, 1);
    EXPECT_EQ(NameOf(r), "old place");
    EXPECT_EQ(r.nOrigin, 0);  // what the file holds
    EXPECT_EQ(r.nFolder, 1);
    EXPECT_EQ(TakeSettingsFileErrorCount(), 0);
}

}  // namespace
