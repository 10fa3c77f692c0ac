/*
 * Sets up and checks the settings stores' files for the tests. StoreFileTest points NvFilePath's
 * config and root folders at its TempDir for as long as the fixture lives, and takes the ".err"
 * name from the store file's stem. Its expectation helpers pair file checks with reads of
 * TakeSettingsFileErrorCount. ExpectWholeEntriesKept builds six damaged forms of the current good
 * file, loads each through a fresh store, and then writes the good file back. FileEdits makes
 * edited copies of one good file; a missing marker is reported as a failure, and the edit then
 * returns the good file unchanged.
 */
#include "support/store_fixture.h"

#include <cstdio>
#include <utility>

#include "foundation/nv_config.h"
#include "platform/paths.h"

namespace testsupport {

StoreFileTest::StoreFileTest(std::string fileName) : m_file(std::move(fileName)) {
    // The stem is everything before the last '.', so "RegCourse.udt" gives "RegCourse.err". A name
    // with no '.' gives npos, and substr keeps the whole name, so "name" gives "name.err".
    m_errFile = m_file.substr(0, m_file.rfind('.')) + ".err";
    NvFilePath::SetFolders(NvString::FromUtf8(m_dir.File("config")), NvString::FromUtf8(m_dir.Path()));
    // The count is taken and dropped here, so the first check in a test sees only that test's
    // errors.
    TakeSettingsFileErrorCount();
}

// Runs before the members are destroyed, so the folders are cleared before m_dir removes the temp
// folder they point into.
StoreFileTest::~StoreFileTest() { NvFilePath::SetFolders(NvString(), NvString()); }

bool StoreFileTest::ErrExists() const { return platform::FileExists(ErrPath()); }

// The result of std::remove is ignored, so a missing ".err" is not an error.
void StoreFileTest::RemoveErr() const { std::remove(ErrPath().c_str()); }

void StoreFileTest::ExpectSetAside(const std::string& bytes) const {
    EXPECT_EQ(ErrBytes(), bytes);
    // EXPECT_GE lets a load count more than one error.
    EXPECT_GE(TakeSettingsFileErrorCount(), 1);
}

void StoreFileTest::ExpectKeptOrSetAside(bool taken, const std::string& bytes) const {
    if (!taken) {
        ExpectSetAside(bytes);
        return;
    }
    EXPECT_FALSE(ErrExists());
    EXPECT_EQ(TakeSettingsFileErrorCount(), 0);
}

void StoreFileTest::ExpectRewrittenOrGone(bool loaded, size_t kept,
                                          const std::function<int()>& freshCount) const {
    if (loaded) {
        EXPECT_EQ(freshCount(), static_cast<int>(kept));
        EXPECT_EQ(TakeSettingsFileErrorCount(), 0);
    } else {
        EXPECT_FALSE(platform::FileExists(FilePath()));
    }
}

void StoreFileTest::ExpectWholeEntriesKept(const std::vector<std::string>& names,
                                           const std::function<std::string(int)>& firstKey,
                                           const std::string& intKey,
                                           const std::function<std::vector<std::string>()>& freshNames) const {
    // Exactly six names, because the kept lists in the damage table index entries 0 to 5.
    ASSERT_EQ(names.size(), 6u);
    const std::string good = FileBytes();
    // Where each entry's lines start; entry 6 "starts" at the end.
    std::vector<size_t> start;
    for (int i = 0; i < 6; ++i) {
        // The key must follow a newline, so no entry can be the file's first line. Each start is
        // the byte after that newline.
        const size_t at = good.find("\n" + firstKey(i) + "|");
        ASSERT_NE(at, std::string::npos) << firstKey(i);
        start.push_back(at + 1);
    }
    start.push_back(good.size());
    // Searching back from size-3 skips the final "\r\n", which gives the start of the last line.
    // "cut in a key" keeps three bytes of that line.
    const size_t lastLine = good.rfind('\n', good.size() - 3) + 1;
    // Half the file, inside a line.
    size_t half = good.size() / 2;
    // A half that falls just after a newline moves one byte on, so the cut lands inside a line.
    if (good[half - 1] == '\n') ++half;
    std::vector<int> wholeBeforeHalf;
    for (int i = 0; i < 6; ++i) {
        // An entry is whole before the cut when the next entry starts at or before half. Entry 5
        // ends at good.size(), so it never counts.
        if (start[static_cast<size_t>(i) + 1] <= half) wholeBeforeHalf.push_back(i);
    }
    std::string badValue;
    if (!intKey.empty()) {
        badValue = good;
        const size_t intLine = good.find("\n" + intKey + "|1=");
        ASSERT_NE(intLine, std::string::npos) << intKey;
        const size_t valueAt = good.find('=', intLine) + 1;
        // The integer value runs from the '=' to the '\r' and becomes "12x". Only entry 2 is lost,
        // as the "one bad value" case expects.
        badValue.replace(valueAt, good.find('\r', valueAt) - valueAt, "12x");
    }

    struct Damage {
        const char* what;
        std::string bytes;
        std::vector<int> kept;
    } const damages[] = {
        {"cut in a key", good.substr(0, lastLine + 3), {0, 1, 2, 3, 4}},
        {"cut in a value", good.substr(0, good.size() - 4), {0, 1, 2, 3, 4}},
        {"a garbage line", good.substr(0, start[3]) + "garbage\r\n" + good.substr(start[3]), {0, 1, 2, 3, 4, 5}},
        {"an empty line", good.substr(0, start[1]) + "\r\n" + good.substr(start[1]), {0, 1, 2, 3, 4, 5}},
        {"half the file", good.substr(0, half), wholeBeforeHalf},
        {"one bad value", badValue, {0, 1, 3, 4, 5}},
    };
    for (const Damage& d : damages) {
        // badValue stays empty when intKey is empty.
        if (d.bytes.empty()) continue;  // no integer key to spoil
        SCOPED_TRACE(d.what);
        WriteFile(d.bytes);
        RemoveErr();
        // The old ".err" and the old count are dropped, so the checks below see only this case's
        // load.
        TakeSettingsFileErrorCount();
        std::vector<std::string> expected;
        for (const int i : d.kept) expected.push_back(names[static_cast<size_t>(i)]);
        EXPECT_EQ(freshNames(), expected);
        EXPECT_EQ(ErrBytes(), d.bytes);
        EXPECT_EQ(TakeSettingsFileErrorCount(), 1);
        // Written again with what was kept: the next start takes it as it is.
        EXPECT_EQ(freshNames(), expected);
        EXPECT_EQ(TakeSettingsFileErrorCount(), 0);
    }
    // Puts the good file back, so anything after this helper starts from it.
    WriteFile(good);
    RemoveErr();
}

size_t FileEdits::Find(const std::string& marker, size_t from) const {
    const size_t at = m_good.find(marker, from);
    // The failure is only recorded and npos is still returned, so each caller falls back to
    // m_good.
    if (at == std::string::npos) ADD_FAILURE() << "\"" << marker << "\" not in the file";
    return at;
}

std::string FileEdits::CutAt(const std::string& marker, size_t more) const {
    const size_t at = Find(marker);
    // `more` counts from the marker's start: with the marker "abc", CutAt("abc", 2) keeps the file
    // up to and including "ab".
    return at == std::string::npos ? m_good : m_good.substr(0, at + more);
}

std::string FileEdits::Cut(const std::string& from, const std::string& to) const {
    const size_t a = Find(from);
    if (a == std::string::npos) return m_good;
    // `to` is searched from a, not after `from`. The bytes of `to` are kept.
    const size_t b = Find(to, a);
    if (b == std::string::npos) return m_good;
    return m_good.substr(0, a) + m_good.substr(b);
}

std::string FileEdits::CutLine(const std::string& key) const {
    const size_t a = Find(key);
    if (a == std::string::npos) return m_good;
    const size_t end = Find("\r\n", a);
    if (end == std::string::npos) return m_good;
    // Removes everything from the key through the next "\r\n". A key that opens its line drops the
    // whole line.
    return m_good.substr(0, a) + m_good.substr(end + 2);
}

std::string FileEdits::Replace(const std::string& from, const std::string& to) const {
    std::string s = m_good;
    const size_t at = Find(from);
    // Only the first match is replaced.
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

}  // namespace testsupport
