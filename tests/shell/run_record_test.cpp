// The run's record: one JSON object a line with the program's clock since
// the run began, texts escaped, pictures named in its folder, and a second
// run with the same folder appending to the first.
#include "shell/run_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace {

// Gives an empty string when the file cannot be read, so a missing trace fails the comparison
// below.
std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, bytes)) return {};
    return std::string(bytes.begin(), bytes.end());
}

TEST(RunRecordTest, WritesOneLineAnEventWithTheClockSinceTheStart) {
    testsupport::TempDir dir;
    // The clock starts at 500000, yet the first line has t 0, because times count from Open.
    platform::FakeClock clock{500000};
    platform::ScopedClock scoped{clock};
    const std::string folder = dir.File("record");
    ASSERT_TRUE(runrecord::Open(folder));
    // A relative name is placed in the record folder, while an absolute path is returned
    // unchanged.
    EXPECT_EQ(runrecord::PathIn("01_map.ppm"), folder + "/01_map.ppm");
    EXPECT_EQ(runrecord::PathIn("/tmp/x.png"), "/tmp/x.png");
    clock.Advance(1500);
    runrecord::Chapter(16);
    runrecord::Status(6, 2);
    const uint32_t turn[] = {602, 204};
    runrecord::Voice(turn, 2, 2, 0, 3010);
    const uint32_t direct[] = {10};
    // With kind -1, the line carries only the voice ids, without kind, stage or distance.
    runrecord::Voice(direct, 1, -1, 0, 0);
    clock.Advance(250);
    runrecord::Reroute("taken");
    runrecord::Arrival();
    runrecord::Screenshot("01_map.ppm");
    // Quotes, backslash and tab are escaped. The Hangul stays raw UTF-8 in the output.
    runrecord::Note("6 \"quoted\" \\ 가람로\tend");
    runrecord::Close(0);
    // After Close, events are dropped and nothing is written.
    runrecord::Chapter(3);   // closed: nothing more
    EXPECT_EQ(ReadText(folder + "/trace.jsonl"),
              "{\"t\":0,\"run\":\"start\"}\n"
              "{\"t\":1500,\"chapter\":16}\n"
              "{\"t\":1500,\"status\":6,\"value\":2}\n"
              "{\"t\":1500,\"voice\":[602,204],\"kind\":2,\"stage\":0,\"distance_m\":3010}\n"
              "{\"t\":1500,\"voice\":[10]}\n"
              "{\"t\":1750,\"reroute\":\"taken\"}\n"
              "{\"t\":1750,\"arrival\":1}\n"
              "{\"t\":1750,\"screenshot\":\"01_map.ppm\"}\n"
              "{\"t\":1750,\"note\":\"6 \\\"quoted\\\" \\\\ 가람로\\tend\"}\n"
              "{\"t\":1750,\"run\":\"end\",\"code\":0}\n");

    // A second run (the program started again) appends, its clock from 0.
    ASSERT_TRUE(runrecord::Open(folder));
    // Reopening the same folder appends to trace.jsonl, and the new run's times count from 0 at
    // this Open.
    runrecord::Close(5);
    const std::string text = ReadText(folder + "/trace.jsonl");
    EXPECT_NE(text.find("\"code\":0}\n{\"t\":0,\"run\":\"start\"}\n{\"t\":0,\"run\":\"end\",\"code\":5}\n"),
              std::string::npos)
        << text;
}

TEST(RunRecordTest, AFolderThatCannotBeMadeIsRefused) {
    testsupport::TempDir dir;
    dir.Write("plain", "a file, not a folder");
    std::string error;
    // The parent path is a regular file, so the folder cannot be made. Open fails, reports a
    // message, and leaves the record closed.
    EXPECT_FALSE(runrecord::Open(dir.File("plain/record"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(runrecord::IsOpen());
    // While the record is closed, PathIn returns the name unchanged.
    EXPECT_EQ(runrecord::PathIn("x.png"), "x.png");
}

TEST(RunRecordTest, FiguresGiveTheMedianAndTheWorstTick) {
    testsupport::TempDir dir;
    platform::FakeClock clock{1000};
    platform::ScopedClock scoped{clock};
    ASSERT_TRUE(runrecord::Open(dir.File("record")));
    // The ticks sort to 100, 300, 500, 700, 900, giving a median of 500 and a worst of 900. The
    // fix ticks sort to 300, 900, so the upper middle gives a median of 900.
    runrecord::Figures({500, 100, 900, 300, 700}, {900, 300}, 20480);
    // Empty lists write zeros instead of being skipped.
    runrecord::Figures({}, {}, 0);
    runrecord::Close(0);
    const std::string text = ReadText(dir.File("record/trace.jsonl"));
    // The median of an even count is the upper of the middle two.
    EXPECT_NE(text.find("{\"t\":0,\"ticks\":5,\"tick_median_us\":500,\"tick_worst_us\":900,\"fix_ticks\":2,"
                        "\"fix_tick_median_us\":900,\"fix_tick_worst_us\":900,\"peak_rss_kb\":20480}\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("{\"t\":0,\"ticks\":0,\"tick_median_us\":0,\"tick_worst_us\":0,\"fix_ticks\":0,"
                        "\"fix_tick_median_us\":0,\"fix_tick_worst_us\":0,\"peak_rss_kb\":0}\n"),
              std::string::npos)
        << text;
}

TEST(RunRecordTest, ControlCharactersAreEscaped) {
    EXPECT_EQ(runrecord::JsonText(std::string("a\x01" "b\nc\r")), "\"a\\u0001b\\nc\\r\"");
}

}  // namespace
