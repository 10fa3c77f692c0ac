// The screen gallery (tools/gallery) on the demo root: every chapter the
// transition table reaches is reached by its events in the whole program,
// drawn by its own screen (not the placeholder) as its golden shows it
// (tests/shell/golden/gallery), and no run leaves a sanitizer report. The
// gallery runs in parts (its --only), a test each, so that the parts run
// side by side: the chapters the table names, in order, cut into kParts.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "shell/chapter_manager.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

// Chapters no row of the table leads to.
const std::set<int32_t> kNotInTable = {7, 8};
// The news screens list what the simulated receiver has sent by the time
// their picture is taken, which the receiver's own pace decides: they are
// held to being reached and drawn, not to a golden.
const std::set<int32_t> kNoGolden = {134, 144};

std::string Field(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const size_t at = line.find(tag);
    if (at == std::string::npos) return {};
    const size_t from = at + tag.size();
    if (line[from] == '"') return line.substr(from + 1, line.find('"', from + 1) - from - 1);
    return line.substr(from, line.find_first_of(",}", from) - from);
}

constexpr int kParts = 6;

// The chapters the table names.
std::vector<int32_t> NamedChapters() {
    std::set<int32_t> named;
    for (const ChapterTransition* row = ChapterTransitionTable(); row->fromId != 0; ++row)
        for (int32_t id : {row->fromId, row->toId, row->popUntilId})
            if (id > kChapterStartId) named.insert(id);
    return {named.begin(), named.end()};
}

// Part k of kParts: a run of the named chapters in order.
std::vector<int32_t> PartChapters(int part) {
    const std::vector<int32_t> all = NamedChapters();
    const size_t from = all.size() * static_cast<size_t>(part) / kParts;
    const size_t to = all.size() * static_cast<size_t>(part + 1) / kParts;
    return {all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to)};
}

class GalleryRun : public ::testing::TestWithParam<int> {};

TEST_P(GalleryRun, EveryChapterReachedDrawnByItsScreenWithoutSanitizerReport) {
    const std::vector<int32_t> named = PartChapters(GetParam());
    ASSERT_FALSE(named.empty());
    std::string only;
    for (int32_t id : named) only += (only.empty() ? "" : ",") + std::to_string(id);
    testsupport::TempDir dir;
    ASSERT_TRUE(navitest::CopyDemoRoot(dir.File("root")));
    ChildProcess gallery(BuiltProgram("tools/gallery"),
                         {"--root", dir.File("root"), "--out", dir.File("out"), "--only", only});
    const int code = gallery.Wait(1200000);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(dir.File("out/gallery.jsonl"), bytes)) << gallery.Output();
    std::stringstream lines(std::string(bytes.begin(), bytes.end()));
    std::map<int32_t, std::string> main;
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(Field(line, "sanitizer"), "") << line;
        if (Field(line, "state") == "main") main[std::stoi(Field(line, "id"))] = line;
    }

    for (int32_t id : named) {
        SCOPED_TRACE("chapter " + std::to_string(id));
        if (kNotInTable.count(id)) {
            EXPECT_FALSE(main.count(id));
            continue;
        }
        ASSERT_TRUE(main.count(id)) << "not in the gallery";
        EXPECT_EQ(Field(main[id], "reached"), "1") << main[id];
        EXPECT_EQ(Field(main[id], "picture"), std::to_string(id) + "_main.png") << main[id];
        EXPECT_EQ(Field(main[id], "placeholder"), "0") << main[id];
        if (kNoGolden.count(id)) continue;
        // The screen as a driver first sees it, against its golden: one word
        // missing or changed fails.
        std::vector<uint8_t> png;
        testsupport::PpmImage picture;
        ASSERT_TRUE(platform::ReadWholeFile(dir.File("out/" + std::to_string(id) + "_main.png"), png));
        ASSERT_TRUE(testsupport::DecodePng(png, &picture));
        const testsupport::GoldenResult result = testsupport::CompareWithGolden(
            picture, "tests/shell/golden/gallery/" + std::to_string(id) + "_main.ppm", "gallery_" + std::to_string(id));
        EXPECT_TRUE(result.ok) << result.message;
    }
    EXPECT_EQ(code, 0) << gallery.Output();
}

INSTANTIATE_TEST_SUITE_P(Parts, GalleryRun, ::testing::Range(0, kParts));

// The parts together hold every chapter the table names, each once.
TEST(GalleryParts, HoldEveryNamedChapterOnce) {
    std::vector<int32_t> parts;
    for (int k = 0; k < kParts; ++k) {
        const std::vector<int32_t> part = PartChapters(k);
        parts.insert(parts.end(), part.begin(), part.end());
    }
    EXPECT_EQ(parts, NamedChapters());
}

}  // namespace
