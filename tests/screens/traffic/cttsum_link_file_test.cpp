// The traffic link files: the catalogue, speed-row and watched-section
// loaders, the three query kinds, the watched-section changes (rewritten by
// atomic replace, rolled back in memory when the write fails) and the
// united links.
#include "screens/traffic/cttsum_link_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/system_settings.h"
#include "platform/codepage.h"
#include "settings/global_data.h"
#include "support/temp_dir.h"
#include "screens/traffic/section_screens.h"
#include "tools/writers/cttsum_link_writer.h"

namespace {

using writers::CttsumSectionRow;
using writers::CttsumSpeedRow;

// Builds catalogue and speed files with the writer helpers into a fresh temporary folder, opens
// them through CTTSUMLinkFile, and checks what the object then answers. The fixture writes a good
// catalogue and speed file before each test. Single tests overwrite one file to show which damage
// leaves the object not ready and which only drops records. The watched-section tests reopen the
// files to show that each add or remove changes the file on disk, and that a failed write leaves
// both the file and the list in memory unchanged. Free tests cover the path rules, the demo
// catalogue behind the menus and the united link reader.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Converts UTF-8 literals to UTF-16 so the Korean names can be compared with what CttsumName reads
// out of the records.
std::u16string U(const char* utf8) { return platform::Utf8ToUtf16(utf8); }

// Two groups, one area in the first, one section in that area.
const std::vector<CttsumSectionRow> kCatalogue = {
    {"수도권", 100000, 0, 0, 0, 0},
    {"서울", 102000, 0, 0, 0, 0},
    {"올림픽대로", 102001, 9005, 4, 2, 1},
    {"지방", 300000, 0, 0, 0, 0},
};
// Rows 0 to 3 only: GetSpeedRow(3) is the last real row and index 4 is already past the file.
const std::vector<CttsumSpeedRow> kSpeed = {
    {9005001, "행주", "가양"}, {9005002, "가양", "행주"}, {9005003, "가양", "성산"}, {9005004, "성산", "가양"}};

// SetUp writes only the catalogue and the speed file, so each test starts with no watched file
// unless it writes one itself.
class LinkFileTest : public ::testing::Test {
protected:
    // An explicit count goes into the header in place of the row count. The bad-catalogue cases
    // use this to make the header disagree with the records that follow it.
    void WriteCatalogue(const std::vector<CttsumSectionRow>& rows, std::optional<int32_t> count = {}) {
        m_dir.Write("CTTSUM.LNK", Bytes(writers::BuildCttsumCatalogue(rows, count)));
    }
    void SetUp() override {
        WriteCatalogue(kCatalogue);
        m_dir.Write("SPEED.DAT", Bytes(writers::BuildCttsumSpeed(kSpeed)));
    }
    // The watched file sits inside a NAVI subfolder. The permission test locks that folder, and
    // the replace test puts a directory where the file should be.
    CttsumLinkPaths Paths() const {
        return {m_dir.File("CTTSUM.LNK"), m_dir.File("SPEED.DAT"), m_dir.File("NAVI/RegCttsumYTN.LNK")};
    }
    // Sets only the name, the code and the registrable flag. Every other field keeps its default.
    static tagCTTSUMSECTION Section(const char* name, int32_t code) {
        tagCTTSUMSECTION s;
        const std::u16string n = U(name);
        std::copy(n.begin(), n.end(), s.name);
        s.code = code;
        s.registrable = 1;
        return s;
    }
    // Reads the first count results of the last query. Each name field is taken as 32 characters.
    static std::vector<std::u16string> Names(CTTSUMLinkFile& file, int count) {
        std::vector<std::u16string> out;
        for (int i = 0; i < count; ++i) out.push_back(CttsumName(file.GetResultRecord(i).name, 32));
        return out;
    }

    testsupport::TempDir m_dir;
};

TEST_F(LinkFileTest, LoadsTheRecordsAndTheirFieldsAsWritten) {
    CTTSUMLinkFile file(Paths());
    ASSERT_EQ(file.IsReady(), 1);
    const tagCTTSUMSECTION s = file.FindByCode(102001);
    EXPECT_EQ(CttsumName(s.name, 32), U("올림픽대로"));
    EXPECT_EQ(s.summaryIndex, 9005);
    EXPECT_EQ(s.positionCount, 4);
    EXPECT_EQ(s.firstSpeedRow, 2);
    EXPECT_EQ(s.registrable, 1);
    EXPECT_EQ(file.FindBySummary(9005).code, 102001);
    const tagCTTSUMSPEED row = file.GetSpeedRow(3);
    EXPECT_EQ(row.code, 9005004);
    EXPECT_EQ(CttsumName(row.fromName, 16), U("성산"));
    EXPECT_EQ(CttsumName(row.toName, 16), U("가양"));
    // Out of range: zeroed.
    EXPECT_EQ(file.GetSpeedRow(4).code, 0);
    // A negative index gives a zeroed row, just as an index past the end does.
    EXPECT_EQ(file.GetSpeedRow(-1).code, 0);
    // Before any query there is no result list, so even index 0 gives a zeroed record.
    EXPECT_EQ(file.GetResultRecord(0).code, 0);
}

// Each case replaces only the catalogue. "speed magic" puts a speed file where the catalogue
// belongs, so the catalogue check refuses it.
TEST_F(LinkFileTest, ABadCatalogueOrSpeedFileLeavesTheObjectNotReady) {
    const std::string good = Bytes(writers::BuildCttsumCatalogue(kCatalogue));
    struct Case {
        const char* what;
        std::string catalogue;
    } cases[] = {
        {"count 0", Bytes(writers::BuildCttsumCatalogue(kCatalogue, 0))},
        {"count negative", Bytes(writers::BuildCttsumCatalogue(kCatalogue, -3))},
        {"count past the records", Bytes(writers::BuildCttsumCatalogue(kCatalogue, 5))},
        {"last record cut", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 6)},
        {"speed magic", Bytes(writers::BuildCttsumSpeed(kSpeed))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dir.Write("CTTSUM.LNK", c.catalogue);
        CTTSUMLinkFile file(Paths());
        EXPECT_EQ(file.IsReady(), 0);
        // A not-ready object answers every query with 0 and every lookup with a zeroed record. It
        // refuses an add and a remove with different codes.
        EXPECT_EQ(file.Query(kCttsumQueryByCode, 0), 0);
        EXPECT_EQ(file.FindByCode(100000).code, 0);
        EXPECT_EQ(file.AddWatched(Section("가", 102001)), kWatchedAddFailed);
        EXPECT_EQ(file.RemoveWatched(102001), kWatchedNotReady);
    }
    // Writes both good files back before the speed-file cases. A speed file with count 0 and a
    // missing speed file each leave the object not ready.
    SetUp();
    m_dir.Write("SPEED.DAT", Bytes(writers::BuildCttsumSpeed(kSpeed, 0)));
    EXPECT_EQ(CTTSUMLinkFile(Paths()).IsReady(), 0);
    ::unlink(m_dir.File("SPEED.DAT").c_str());
    EXPECT_EQ(CTTSUMLinkFile(Paths()).IsReady(), 0);
}

TEST_F(LinkFileTest, DamagedSectionRecordsAreLeftOutAndTheGoodOnesKept) {
    // A summary holds at most 256 positions; a first speed row whose 256
    // rows would pass the largest index cannot be read either.
    WriteCatalogue({
        {"수도권", 100000, 0, 0, 0, 0},
        {"서울", 102000, 0, 0, 0, 0},
        {"올림픽대로", 102001, 9005, 4, 2, 1},
        {"한계", 102002, 9006, 256, 0, 1},
        {"너무긺", 102003, 9007, 257, 0, 1},
        {"끝없음", 102004, 9008, 0x7FFFFFFF, 0, 1},
        {"음수", 102005, 9009, -1, 0, 1},
        {"먼행", 102006, 9010, 2, 0x7FFFFFFF - 255, 1},
        {"가까운행", 102007, 9011, 2, 0x7FFFFFFF - 256, 1},
    });
    // Damaged records are dropped, but the object stays ready. 256 positions is kept, while 257,
    // 0x7FFFFFFF and -1 are dropped. For the two first-row cases: 0x7FFFFFFF - 255 + 256 passes
    // the int32 maximum, so that record is dropped, and 0x7FFFFFFF - 256 + 256 is exactly the
    // maximum, so that one is kept.
    CTTSUMLinkFile file(Paths());
    ASSERT_EQ(file.IsReady(), 1);
    // The area lists only the three records that survived: 102001, 102002 and 102007.
    ASSERT_EQ(file.Query(kCttsumQueryByCode, 102000), 3);
    EXPECT_EQ(file.GetResultRecord(0).code, 102001);
    EXPECT_EQ(file.GetResultRecord(1).code, 102002);
    EXPECT_EQ(file.GetResultRecord(2).code, 102007);
    // A dropped record cannot be found by its summary either.
    EXPECT_EQ(file.FindBySummary(9008).code, 0);
}

// Counts outside 1 to 256, and first rows whose 256-row reach would overflow, give an empty list.
// A bounded request that runs past the file is padded with zero rows instead: {3, 2} gives row 3
// and then a zero row.
TEST_F(LinkFileTest, SpeedRowsOfAStretchAreBoundedLikeTheRecords) {
    CTTSUMLinkFile file(Paths());
    struct Case {
        int32_t first, count;
        std::vector<int32_t> codes;
    } cases[] = {
        {2, 2, {9005003, 9005004}},
        {3, 2, {9005004, 0}},  // past the file: a zero row
        {0, 0, {}},
        {0, 257, {}},
        {0, -1, {}},
        {0x7FFFFFFF - 255, 2, {}},
        {0x7FFFFFFF - 256, 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.count);
        std::vector<int32_t> codes;
        for (const tagCTTSUMSPEED& row : file.GetSpeedRows(c.first, c.count)) codes.push_back(row.code);
        EXPECT_EQ(codes, c.codes);
    }
    // The file has 4 rows, yet 256 come back: 4 read from the file and 252 zero rows.
    EXPECT_EQ(file.GetSpeedRows(0, 256).size(), 256u);
}

// Code 0 lists the top groups, a group lists its areas, and an area lists its sections. Group
// 300000 has no children, so its query gives 0.
TEST_F(LinkFileTest, QueryByCodeWalksTheLevels) {
    CTTSUMLinkFile file(Paths());
    ASSERT_EQ(file.Query(kCttsumQueryByCode, 0), 2);
    EXPECT_EQ(Names(file, 2), (std::vector<std::u16string>{U("수도권"), U("지방")}));
    ASSERT_EQ(file.Query(kCttsumQueryByCode, 100000), 1);
    EXPECT_EQ(file.GetResultRecord(0).code, 102000);
    ASSERT_EQ(file.Query(kCttsumQueryByCode, 102000), 1);
    EXPECT_EQ(file.GetResultRecord(0).code, 102001);
    // A section code keeps the last result.
    EXPECT_EQ(file.Query(kCttsumQueryByCode, 102001), 1);
    EXPECT_EQ(file.GetResultRecord(0).code, 102001);
    EXPECT_EQ(file.Query(kCttsumQueryByCode, 300000), 0);
    // Unknown kind.
    EXPECT_EQ(file.Query(7, 0), 0);
}

// "서울" is also the name of record 102000, whose summary index is 0, yet only 102001 comes back.
// "대로" shows that a match may sit inside a name.
TEST_F(LinkFileTest, QueryByNameFindsSectionsOnly) {
    WriteCatalogue({{"서울", 102000, 0, 0, 0, 0}, {"서울외곽", 102001, 1, 2, 0, 0}, {"올림픽대로", 102002, 2, 2, 0, 0}});
    CTTSUMLinkFile file(Paths());
    ASSERT_EQ(file.Query(kCttsumQueryByName, 0, U("서울")), 1);
    EXPECT_EQ(file.GetResultRecord(0).code, 102001);
    EXPECT_EQ(file.Query(kCttsumQueryByName, 0, U("대로")), 1);
    EXPECT_EQ(file.Query(kCttsumQueryByName, 0, U("부산")), 0);
}

// Name order puts 가 before 나 and keeps the two 나 records in file order, 102001 before 102003.
// Order value 5 is unknown and gives 0.
TEST_F(LinkFileTest, WatchedInNameOrderKeepsFileOrderForEqualNames) {
    tagCTTSUMSECTION a = Section("나", 102001), b = Section("가", 102002), c = Section("나", 102003);
    m_dir.Write("NAVI/RegCttsumYTN.LNK", Bytes(writers::BuildCttsumCatalogue({
                                             {"나", 102001, 0, 0, 0, 1},
                                             {"가", 102002, 0, 0, 0, 1},
                                             {"나", 102003, 0, 0, 0, 1},
                                         })));
    CTTSUMLinkFile file(Paths());
    ASSERT_EQ(file.Query(kCttsumQueryWatched, kCttsumWatchedNameOrder), 3);
    EXPECT_EQ(file.GetResultRecord(0).code, b.code);
    EXPECT_EQ(file.GetResultRecord(1).code, a.code);
    EXPECT_EQ(file.GetResultRecord(2).code, c.code);
    ASSERT_EQ(file.Query(kCttsumQueryWatched, kCttsumWatchedFileOrder), 3);
    EXPECT_EQ(file.GetResultRecord(0).code, a.code);
    EXPECT_EQ(file.Query(kCttsumQueryWatched, 5), 0);
}

// The inner scope closes the first object before the file is read back.
TEST_F(LinkFileTest, AddingWritesTheWholeListAndADuplicateLeavesTheFile) {
    {
        CTTSUMLinkFile file(Paths());
        EXPECT_EQ(file.AddWatched(Section("올림픽대로", 102001)), kWatchedDone);
        EXPECT_EQ(file.AddWatched(Section("강변북로", 102002)), kWatchedDone);
    }
    const std::string written = m_dir.Read("NAVI/RegCttsumYTN.LNK");
    // magic "10.1", count 2, two records.
    ASSERT_EQ(written.size(), 8u + 2 * 104);
    EXPECT_EQ(written.substr(0, 4), "10.1");
    // Byte 4 is the count.
    EXPECT_EQ(written[4], 2);
    CTTSUMLinkFile again(Paths());
    ASSERT_EQ(again.Query(kCttsumQueryWatched, kCttsumWatchedFileOrder), 2);
    EXPECT_EQ(CttsumName(again.GetResultRecord(1).name, 32), U("강변북로"));
    // A duplicate is found by its code, not its name. It is refused, and the file bytes stay
    // exactly as they were.
    EXPECT_EQ(again.AddWatched(Section("다른 이름", 102001)), kWatchedDuplicate);
    EXPECT_EQ(m_dir.Read("NAVI/RegCttsumYTN.LNK"), written);
}

// After 100 adds, the 101st is still taken and only the 102nd is refused. A reopened object reads
// all 101.
TEST_F(LinkFileTest, A101stSectionIsTakenAndA102ndRefused) {
    CTTSUMLinkFile file(Paths());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(file.AddWatched(Section("구간", 102001 + i)), kWatchedDone);
    EXPECT_EQ(file.AddWatched(Section("구간", 103001)), kWatchedDone);
    EXPECT_EQ(file.AddWatched(Section("구간", 103002)), kWatchedFull);
    EXPECT_EQ(CTTSUMLinkFile(Paths()).GetWatchedCount(), 101);
}

// An unknown code fails the remove. Removing the only section writes just the header with count 0,
// and that file still loads as ready.
TEST_F(LinkFileTest, RemovingTheOnlySectionLeavesAnEmptyList) {
    CTTSUMLinkFile file(Paths());
    ASSERT_EQ(file.AddWatched(Section("올림픽대로", 102001)), kWatchedDone);
    EXPECT_EQ(file.RemoveWatched(102999), kWatchedRemoveFailed);
    EXPECT_EQ(file.RemoveWatched(102001), kWatchedDone);
    const std::string written = m_dir.Read("NAVI/RegCttsumYTN.LNK");
    EXPECT_EQ(written, std::string("10.1\0\0\0\0", 8));
    CTTSUMLinkFile again(Paths());
    EXPECT_EQ(again.IsReady(), 1);
    EXPECT_EQ(again.GetWatchedCount(), 0);
}

// Root is skipped because mode 0555 does not stop root from writing into NAVI. For any other user,
// the locked folder makes the rewrite fail.
TEST_F(LinkFileTest, AFailedWriteReportsFailureKeepsTheFileAndRollsBackMemory) {
    if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
    CTTSUMLinkFile file(Paths());
    ASSERT_EQ(file.AddWatched(Section("올림픽대로", 102001)), kWatchedDone);
    const std::string before = m_dir.Read("NAVI/RegCttsumYTN.LNK");
    ASSERT_EQ(::chmod(m_dir.File("NAVI").c_str(), 0555), 0);
    EXPECT_EQ(file.AddWatched(Section("강변북로", 102002)), kWatchedAddFailed);
    // Both the failed add and the failed remove leave the count at 1 in memory.
    EXPECT_EQ(file.GetWatchedCount(), 1);
    EXPECT_EQ(file.RemoveWatched(102001), kWatchedRemoveFailed);
    EXPECT_EQ(file.GetWatchedCount(), 1);
    ::chmod(m_dir.File("NAVI").c_str(), 0755);
    EXPECT_EQ(m_dir.Read("NAVI/RegCttsumYTN.LNK"), before);
    // The list in memory is still the file's: a later add writes both.
    EXPECT_EQ(file.AddWatched(Section("강변북로", 102002)), kWatchedDone);
    EXPECT_EQ(CTTSUMLinkFile(Paths()).GetWatchedCount(), 2);
}

// A directory in place of the watched file makes the write fail. The object stays ready, since its
// catalogue and speed file are good, and the failed add leaves no record in memory.
TEST_F(LinkFileTest, AWatchedPathThatCannotBeReplacedFailsTheAddAndKeepsNothing) {
    // A folder where the file should be: no user may replace it by a file.
    ASSERT_EQ(::mkdir(m_dir.File("NAVI").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(m_dir.File("NAVI/RegCttsumYTN.LNK").c_str(), 0755), 0);
    CTTSUMLinkFile file(Paths());
    ASSERT_EQ(file.IsReady(), 1);
    EXPECT_EQ(file.AddWatched(Section("올림픽대로", 102001)), kWatchedAddFailed);
    EXPECT_EQ(file.GetWatchedCount(), 0);
    EXPECT_EQ(file.Query(kCttsumQueryWatched, kCttsumWatchedFileOrder), 0);
}

// IsLive knows an object by its address from construction until destruction. A null pointer is
// never live.
TEST_F(LinkFileTest, LiveObjectsAreKnownUntilTheyGo) {
    auto file = std::make_unique<CTTSUMLinkFile>(Paths());
    const CTTSUMLinkFile* p = file.get();
    EXPECT_TRUE(CTTSUMLinkFile::IsLive(p));
    file.reset();
    EXPECT_FALSE(CTTSUMLinkFile::IsLive(p));
    EXPECT_FALSE(CTTSUMLinkFile::IsLive(nullptr));
}

// The watched files lie under the configuration folder; without one, under
// the data root's user folder (never at the top of the file system).
TEST(LinkFilePaths, WatchedFilesFollowTheConfigurationFolderOrTheUserFolder) {
    // The root folder is global state that CttsumPathsFor reads, so it is saved here and put back
    // at the end. The paths are compared only as strings.
    CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    char16_t savedRoot[CMgrConfigGlobalData::kTextChars];
    std::copy(std::begin(global.m_rootFolder), std::end(global.m_rootFolder), savedRoot);
    const std::u16string root = u"/nonexistent-navi-root";
    std::fill(std::begin(global.m_rootFolder), std::end(global.m_rootFolder), u'\0');
    std::copy(root.begin(), root.end(), global.m_rootFolder);
    // The settings source starts with no SYS_CONFIGPATH text, so the watched files fall under the
    // root's User/NAVI. Once the text is set, the watched file moves under the configuration
    // folder.
    FixedSystemSettings items;
    SetSystemSettingsSource(&items);

    CttsumLinkPaths ytn = CttsumPathsFor(TrafficBroadcaster::kYTN);
    const CttsumLinkPaths mbc = CttsumPathsFor(TrafficBroadcaster::kMBC);
    EXPECT_EQ(ytn.catalogue, "/nonexistent-navi-root/TPEG/YTN/CTTSUM.LNK");
    EXPECT_EQ(ytn.speed, "/nonexistent-navi-root/TPEG/YTN/SPEED.DAT");
    EXPECT_EQ(mbc.catalogue, "/nonexistent-navi-root/TPEG/MBC/CTTSUM.LNK");
    EXPECT_EQ(ytn.watched, "/nonexistent-navi-root/User/NAVI/RegCttsumYTN.LNK");
    EXPECT_EQ(mbc.watched, "/nonexistent-navi-root/User/NAVI/RegCttsumMBC.LNK");
    items.SetText(SYS_CONFIGPATH, u"/nonexistent-config");
    ytn = CttsumPathsFor(TrafficBroadcaster::kYTN);
    EXPECT_EQ(ytn.watched, "/nonexistent-config/NAVI/RegCttsumYTN.LNK");

    // Clears the settings source and restores the root so later tests see the earlier state.
    SetSystemSettingsSource(nullptr);
    std::copy(std::begin(savedRoot), std::end(savedRoot), global.m_rootFolder);
}

// Every section and area button of both broadcasters' menus finds its
// record in the demo catalogue, and every area lists sections: no menu
// shows a dimmed button.
TEST(DemoCatalogue, EveryMenuButtonLeadsToARecordAndEveryAreaToItsSections) {
    // Event buttons have no record and are skipped. Section buttons are found by summary index and
    // must have a speed row for every position. Area buttons are found by code and must list at
    // least one section.
    testsupport::TempDir root;
    ASSERT_TRUE(writers::WriteDemoCttsumLinks(root.Path(), nullptr));
    for (const SectionMenuDef& menu : SectionMenuDefs()) {
        SCOPED_TRACE(menu.chapter);
        const std::string folder = root.File(menu.broadcaster == TrafficBroadcaster::kYTN ? "TPEG/YTN/" : "TPEG/MBC/");
        CTTSUMLinkFile file({folder + "CTTSUM.LNK", folder + "SPEED.DAT", root.File("watched.LNK")});
        for (const SectionMenuButton& b : menu.buttons) {
            SCOPED_TRACE(b.control);
            if (b.kind == SectionMenuButton::kEvent) continue;
            const tagCTTSUMSECTION r = b.kind == SectionMenuButton::kSection ? file.FindBySummary(b.value)
                                                                               : file.FindByCode(b.value);
            EXPECT_FALSE(CttsumName(r.name, 32).empty());
            if (b.kind == SectionMenuButton::kSection) {
                EXPECT_GT(r.positionCount, 0);
                EXPECT_EQ(file.GetSpeedRows(r.firstSpeedRow, r.positionCount).size(), static_cast<size_t>(r.positionCount));
            } else {
                EXPECT_GT(file.Query(kCttsumQueryByCode, b.value), 0) << "the area lists its sections";
            }
        }
    }
}

// The list starts with two entries to show that reading replaces it. After the call its size is
// exactly the number of records read.
TEST(UnitedLinks, ReadUpToTheTerminatorOnly) {
    testsupport::TempDir dir;
    const std::vector<writers::CttsumLinkRow> rows = {{1, 9005, 1}, {1, 9005, 2}, {2, 9006, 1}};
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        size_t count;
    } cases[] = {
        {"terminated", Bytes(writers::BuildCttsumLinks(rows)), 1, 3},
        {"no terminator", Bytes(writers::BuildCttsumLinks(rows, false)), 0, 0},
        {"terminator first", Bytes(writers::BuildCttsumLinks({})), 1, 0},
        {"piece of a record", Bytes(writers::BuildCttsumLinks(rows, false)) + std::string(5, '\0'), 0, 0},
    };
    // A missing terminator or a trailing piece of a record gives 0 and an empty list. A file that
    // starts with the terminator gives 1 and an empty list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("CTTSUMUnited.LNK", c.bytes);
        std::vector<tagCTTSUMLINK> list(2);
        EXPECT_EQ(ReadLinkFile(list, dir.File("CTTSUMUnited.LNK")), c.result);
        ASSERT_EQ(list.size(), c.count);
        if (c.count) {
            // Entry 2 is the third written row, {2, 9006, 1}.
            EXPECT_EQ(list[2].region, 2);
            EXPECT_EQ(list[2].summaryIndex, 9006);
            EXPECT_EQ(list[2].position, 1);
        }
    }
    std::vector<tagCTTSUMLINK> list;
    // A missing file gives 0.
    EXPECT_EQ(ReadLinkFile(list, dir.File("missing.LNK")), 0);
}

}  // namespace
