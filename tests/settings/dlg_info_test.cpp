// Dialog state: area codes, sort order and recent search texts per dialog
// name, and "\UIDlgInfo.udt" (round trip, damaged files).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/nv_config.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "settings/dlg_info.h"
#include "support/store_fixture.h"

namespace {

using Store = CMgrConfigUIDataDlgInfo;

// Exercises the per-dialog store only through its public calls. Records are looked up by dialog
// name without regard to case, and names are cut to 64 characters. Recent texts are kept most
// recent first, at most seven, each cut to 16 characters. The two Texts helpers turn a record's
// recent texts into UTF-8, so tests can compare plain vectors. The fixture gives every test a new
// store bound to "UIDlgInfo.udt". The round-trip test saves, builds a second store and compares
// records and bytes; the damage test loads edited copies of one saved file and checks which
// records survive.
std::vector<std::string> Texts(const _tagUISTRUCT_DLGINFO& info) {
    std::vector<std::string> out;
    // Only the first nRecentTextDataNum slots are read, so whatever lies past the count never
    // reaches a comparison.
    for (int j = 0; j < info.nRecentTextDataNum; ++j) out.push_back(platform::Utf16ToUtf8(DlgInfoRecentText(info, j)));
    return out;
}

// The return of GetDlgInfo is ignored: an unknown name fills a zeroed record, so the result is
// simply an empty vector.
std::vector<std::string> Texts(const Store& store, const char16_t* name) {
    _tagUISTRUCT_DLGINFO info;
    store.GetDlgInfo(name, &info);
    return Texts(info);
}

class DlgInfoTest : public testsupport::StoreFileTest {
protected:
    // A store built inside a test already holds what the file saved, as the round-trip test shows;
    // in the first test this one starts empty.
    DlgInfoTest() : StoreFileTest("UIDlgInfo.udt") { m_store = std::make_unique<Store>(); }

    std::unique_ptr<Store> m_store;
};

TEST_F(DlgInfoTest, AreaCodeAndLookUp) {
    EXPECT_EQ(m_store->GetCount(), 0);
    EXPECT_EQ(m_store->GetAreaCode(u"SearchName"), 0u);
    // An unknown dialog: 0 and a zeroed record carrying the name.
    _tagUISTRUCT_DLGINFO info;
    // Non-zero values go in first, so the comparison below proves GetDlgInfo overwrites every
    // field for a name it does not know.
    info.uAreaCode = 99;
    info.nRecentTextDataNum = 3;
    EXPECT_EQ(m_store->GetDlgInfo(u"SearchName", &info), 0);
    _tagUISTRUCT_DLGINFO expected;
    std::copy_n(u"SearchName", 10, expected.szDialogName);
    EXPECT_TRUE(info == expected);

    ASSERT_EQ(m_store->SetAreaCode(u"SearchName", 11), 1);
    // The largest unsigned value and a Hangul name show that the area code keeps all 32 bits and
    // that non-Latin names work as keys.
    ASSERT_EQ(m_store->SetAreaCode(u"주소검색", 0xFFFFFFFFu), 1);
    EXPECT_EQ(m_store->GetCount(), 2);
    // FindDlgInfo returns the record's index, and lower case still finds the record stored as
    // SearchName.
    EXPECT_EQ(m_store->FindDlgInfo(u"searchname"), 0);
    EXPECT_EQ(m_store->GetAreaCode(u"SEARCHNAME"), 11u);
    EXPECT_EQ(m_store->GetAreaCode(u"주소검색"), 0xFFFFFFFFu);
    ASSERT_EQ(m_store->GetDlgInfo(u"SearchName", &info), 1);
    EXPECT_EQ(info.eOrderBy, 1);  // a new record sorts by order 1
    // Valid indexes run from 0 to GetCount()-1, here 0 and 1; a null output pointer still reports
    // that index 1 exists.
    EXPECT_EQ(m_store->GetDlgInfoAt(1, nullptr), 1);
    EXPECT_EQ(m_store->GetDlgInfoAt(2, &info), 0);
    EXPECT_EQ(m_store->GetDlgInfoAt(-1, &info), 0);

    // A changed area keeps the rest of the record and its place.
    m_store->AddRecentText(u"SearchName", u"병원");
    info.eOrderBy = 4;
    m_store->GetDlgInfo(u"SearchName", &info);
    info.eOrderBy = 4;
    // PutDlgInfo for a name already held replaces that record and places it after the others, so
    // SearchName moves from index 0 to 1.
    m_store->PutDlgInfo(info);  // goes last
    EXPECT_EQ(m_store->FindDlgInfo(u"SearchName"), 1);
    // SetAreaCode under another spelling of the name changes only the area: the index stays 1, and
    // the order and text put in before survive.
    m_store->SetAreaCode(u"searchNAME", 22);
    EXPECT_EQ(m_store->FindDlgInfo(u"SearchName"), 1);
    ASSERT_EQ(m_store->GetDlgInfo(u"SearchName", &info), 1);
    EXPECT_EQ(info.uAreaCode, 22u);
    EXPECT_EQ(info.eOrderBy, 4);
    EXPECT_EQ(Texts(info), std::vector<std::string>{"병원"});
    EXPECT_EQ(platform::Utf16ToUtf8(DlgInfoName(info)), "SearchName");

    // A name over 64 characters finds the record it made.
    const std::u16string longName(70, u'가');
    // Both calls use the 70-character name, yet the count only reaches 3, so the second call found
    // the first call's record. The 64-character prefix finding it shows names are stored and
    // compared cut to 64.
    m_store->SetAreaCode(longName.c_str(), 5);
    m_store->SetAreaCode(longName.c_str(), 6);
    EXPECT_EQ(m_store->GetCount(), 3);
    EXPECT_EQ(m_store->GetAreaCode(longName.substr(0, 64).c_str()), 6u);
    m_store->Clear();
    EXPECT_EQ(m_store->GetCount(), 0);
}

TEST_F(DlgInfoTest, RecentTexts) {
    struct Step {
        const char16_t* add;
        int result;
        std::vector<std::string> texts;  // afterwards, most recent first
    } const steps[] = {
        {u"", 0, {}},
        {u"Seoul", 1, {"Seoul"}},
        {u"부산", 1, {"부산", "Seoul"}},
        {u"SEOUL", 1, {"SEOUL", "부산"}},  // other case: moved to the front, new spelling kept
        {u"c", 1, {"c", "SEOUL", "부산"}},
        {u"d", 1, {"d", "c", "SEOUL", "부산"}},
        {u"e", 1, {"e", "d", "c", "SEOUL", "부산"}},
        {u"f", 1, {"f", "e", "d", "c", "SEOUL", "부산"}},
        {u"g", 1, {"g", "f", "e", "d", "c", "SEOUL", "부산"}},
        {u"h", 1, {"h", "g", "f", "e", "d", "c", "SEOUL"}},  // the eighth pushes the oldest out
        {u"c", 1, {"c", "h", "g", "f", "e", "d", "SEOUL"}},
        // Kept to 16 characters, and compared as kept.
        {u"0123456789abcdefXYZ", 1, {"0123456789abcdef", "c", "h", "g", "f", "e", "d"}},
        {u"0123456789ABCDEF", 1, {"0123456789ABCDEF", "c", "h", "g", "f", "e", "d"}},
    };
    // All steps share one dialog, so each expected list builds on the previous step's; the empty
    // text returns 0 and leaves the list empty.
    for (const Step& s : steps) {
        SCOPED_TRACE(platform::Utf16ToUtf8(s.add));
        EXPECT_EQ(m_store->AddRecentText(u"Poi", s.add), s.result);
        EXPECT_EQ(Texts(*m_store, u"Poi"), s.texts);
    }
    _tagUISTRUCT_DLGINFO info;
    m_store->GetDlgInfo(u"Poi", &info);
    // A record made by AddRecentText gets order 1, just as one made by SetAreaCode does.
    EXPECT_EQ(info.eOrderBy, 1);
    // A null text returns 0 and makes no record for Other, so Poi alone is counted.
    EXPECT_EQ(m_store->AddRecentText(u"Other", nullptr), 0);
    EXPECT_EQ(m_store->GetCount(), 1);
}

TEST_F(DlgInfoTest, SaveAndLoadGiveTheSameRecords) {
    const std::u16string longHangul(64, u'한');
    const std::u16string longLatin(64, u'L');
    m_store->SetAreaCode(longHangul.c_str(), 0x80000000u);
    // Seven texts fill the list exactly; the first, a 16-character Hangul text, ends up oldest and
    // so last.
    for (const char16_t* t : {u"일이삼사오육칠팔구십일이삼사오육", u"ABCDEFGHIJKLMNOP", u"x", u"강남역", u"a b", u"둘", u"셋"}) {
        m_store->AddRecentText(longHangul.c_str(), t);
    }
    m_store->SetAreaCode(longLatin.c_str(), 0);
    m_store->AddRecentText(u"Three", u"only one");
    _tagUISTRUCT_DLGINFO odd;
    std::copy_n(u"Order", 5, odd.szDialogName);
    // -3 is saved in its unsigned 32-bit form, 4294967293, and PutDlgInfo places this new name as
    // record 3.
    odd.eOrderBy = -3;
    m_store->PutDlgInfo(odd);
    ASSERT_EQ(m_store->Save(nullptr), 1);
    const std::string bytes = FileBytes();
    // rfind at position 0 checks that the file starts with the version, item count 4 and record
    // 0's name key.
    EXPECT_EQ(bytes.rfind("nVersion|1=841887792\r\nnItemCount|1=4\r\nDlgInfo000.szDialogName|2=", 0), 0u);
    EXPECT_NE(bytes.find("DlgInfo000.uAreaCode|1=2147483648\r\nDlgInfo000.eOrderBy|1=1\r\n"
                         "DlgInfo000.nRecentTextDataNum|1=7\r\nDlgInfo000.szRecentTextArray000|2="),
              std::string::npos);
    // Texts only below the count.
    EXPECT_NE(bytes.find("DlgInfo002.szRecentTextArray000|2=only one\r\nDlgInfo003.szDialogName|2=Order\r\n"
                         "DlgInfo003.uAreaCode|1=0\r\nDlgInfo003.eOrderBy|1=4294967293\r\n"
                         "DlgInfo003.nRecentTextDataNum|1=0\r\n"),
              std::string::npos);
    // Record 2 holds one text, so only array slot 000 is written for it.
    EXPECT_EQ(bytes.find("DlgInfo002.szRecentTextArray001"), std::string::npos);

    Store loaded;
    ASSERT_EQ(loaded.GetCount(), 4);
    testsupport::ExpectSameRecords<_tagUISTRUCT_DLGINFO>(
        *m_store, loaded, 4, [](Store& s, int i, _tagUISTRUCT_DLGINFO* r) { return s.GetDlgInfoAt(i, r); });
    EXPECT_EQ(Texts(loaded, longHangul.c_str()).front(), "셋");
    EXPECT_EQ(Texts(loaded, longHangul.c_str()).back(), "일이삼사오육칠팔구십일이삼사오육");
    // Saving the loaded store must give identical bytes, so a load loses and reorders nothing.
    EXPECT_EQ(loaded.Save(nullptr), 1);
    EXPECT_EQ(FileBytes(), bytes);
    EXPECT_EQ(TakeSettingsFileErrorCount(), 0);

    // A file that cannot be read leaves the store as it was.
    EXPECT_EQ(loaded.Load(NvString::FromUtf8(m_dir.File("config/none.udt")).GetData()), 0);
    EXPECT_EQ(loaded.GetCount(), 4);
    // A readable file with zero items replaces the contents instead of merging with them: all four
    // records go.
    WriteFile("nVersion|1=841887792\r\nnItemCount|1=0\r\n");
    EXPECT_EQ(loaded.Load(nullptr), 1);
    EXPECT_EQ(loaded.GetCount(), 0);
}

TEST_F(DlgInfoTest, FilesAreReadAsFarAsTheyGoAndOnlyUnreadableOnesAreSetAside) {
    m_store->SetAreaCode(u"Name", 11);
    m_store->AddRecentText(u"Name", u"one");
    m_store->AddRecentText(u"Name", u"two");
    m_store->SetAreaCode(u"Address", 22);
    m_store->AddRecentText(u"Poi", u"주유소");
    ASSERT_EQ(m_store->Save(nullptr), 1);
    // Every case below is this saved file with one edit. In it Name has two texts, Address none
    // and Poi one, and nItemCount is 3.
    const testsupport::FileEdits edit(FileBytes());
    struct Damage {
        const char* what;
        std::string bytes;
        int loads;
        std::vector<std::string> kept;  // dialog names afterwards
        bool setAside = false;          // damaged: set aside whole, what it holds taken
    } const cases[] = {
        {"cut inside a line", edit.CutAt("DlgInfo001.eOrderBy", 5), 1, {"Name", "Address"}, true},
        {"count negative", edit.Replace("nItemCount|1=3", "nItemCount|1=4294967295"), 0, {}},
        {"two records of one name", edit.Replace("szDialogName|2=Address", "szDialogName|2=NAME"), 0, {}},
        // Records the file does not hold are not made up.
        {"cut after record 0", edit.CutAt("DlgInfo001."), 1, {"Name"}},
        {"count raised", edit.Replace("nItemCount|1=3", "nItemCount|1=4"), 1, {"Name", "Address", "Poi"}},
        {"count huge", edit.Replace("nItemCount|1=3", "nItemCount|1=2147483647"), 1, {"Name", "Address", "Poi"}},
        // Keys past the count are not read.
        {"count 1, two stray records", edit.Replace("nItemCount|1=3", "nItemCount|1=1"), 1, {"Name"}},
        {"no nItemCount", edit.Cut("nItemCount", "DlgInfo000"), 1, {}},
        {"no nVersion", edit.Cut("nVersion", "nItemCount"), 1, {"Name", "Address", "Poi"}},
        {"an area removed", edit.Cut("DlgInfo001.uAreaCode", "DlgInfo001.eOrderBy"), 1,
         {"Name", "Address", "Poi"}},
        {"a text removed", edit.Cut("DlgInfo000.szRecentTextArray001", "DlgInfo001"), 1,
         {"Name", "Address", "Poi"}},
        {"text count lowered", edit.Replace("RecentTextDataNum|1=2", "RecentTextDataNum|1=1"), 1,
         {"Name", "Address", "Poi"}},
        {"text count over 7", edit.Replace("RecentTextDataNum|1=2", "RecentTextDataNum|1=9"), 1,
         {"Name", "Address", "Poi"}},
        // "\xBC" is half a Hangul syllable: that text alone reads empty.
        {"a text not CP949", edit.Replace("=one\r\n", "=\xBC\r\n"), 1, {"Name", "Address", "Poi"}},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        WriteFile(d.bytes);
        Store store;
        EXPECT_EQ(store.Load(nullptr), d.loads);
        // The file is expected to stay in place only when Load returned 1 and the case is not one
        // that is set aside.
        ExpectKeptOrSetAside(d.loads && !d.setAside, d.bytes);
        std::vector<std::string> names;
        _tagUISTRUCT_DLGINFO info;
        // Names are collected by index until GetDlgInfoAt reports no record, so kept lists them in
        // index order.
        for (int i = 0; store.GetDlgInfoAt(i, &info); ++i) names.push_back(platform::Utf16ToUtf8(DlgInfoName(info)));
        EXPECT_EQ(names, d.kept);
        for (int i = 0; store.GetDlgInfoAt(i, &info); ++i) {
            // Even the file claiming nine texts must leave a count within 0 to kDlgRecentTexts.
            EXPECT_GE(info.nRecentTextDataNum, 0);
            EXPECT_LE(info.nRecentTextDataNum, kDlgRecentTexts);
        }
        ExpectRewrittenOrGone(d.loads, d.kept.size(), [] { return Store().GetCount(); });
        RemoveErr();
    }
    // The text that is not CP949 is empty; its neighbour is read.
    WriteFile(edit.Replace("=one\r\n", "=\xBC\r\n"));
    Store store;
    _tagUISTRUCT_DLGINFO info;
    ASSERT_EQ(store.GetDlgInfoAt(0, &info), 1);
    ASSERT_EQ(info.nRecentTextDataNum, 2);
    EXPECT_EQ(std::u16string(info.szRecentTextArray[0]), u"two");
    EXPECT_EQ(std::u16string(info.szRecentTextArray[1]), u"");
}

}  // namespace
