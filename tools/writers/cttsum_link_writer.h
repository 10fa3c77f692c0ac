#pragma once
// Writers of the traffic screens' link files: the section catalogue and the
// watched-section file ("CTTSUM.LNK", "RegCttsum*.LNK": u32 magic "10.1",
// i32 count, 104-byte sections), the speed rows ("SPEED.DAT": u32 magic
// "00.1", i32 count, 68-byte rows) and the united map's overlay links
// ("CTTSUMUnited.LNK": 12-byte {region, summary, position} records ended by
// region -1). Names are given as UTF-8 and written as UTF-16LE into their
// fixed fields. Built on their own (not from the readers' structures), so a
// test of the readers compares against an independent layout.
//
// The demo set: the sections, speed rows, links and congestion pictures of
// both broadcasters that the demo root carries, and the summary congestion
// the simulated receiver sends for them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace writers {

struct CttsumSectionRow {
    std::string nameUtf8;
    int32_t code = 0;
    int32_t summaryIndex = 0;
    int32_t positionCount = 0;
    int32_t firstSpeedRow = 0;
    int32_t registrable = 0;
    int32_t reserved76 = 0;
    int32_t reserved88[4] = {};
};

struct CttsumSpeedRow {
    int32_t code = 0;   // summary x 1000 + position, as the catalogue names it
    std::string fromUtf8;
    std::string toUtf8;
};

struct CttsumLinkRow {
    int32_t region = 0;
    int32_t summaryIndex = 0;
    int32_t position = 0;
};

// forcedCount replaces the count field (damaged fixtures).
std::vector<uint8_t> BuildCttsumCatalogue(const std::vector<CttsumSectionRow>& sections,
                                          std::optional<int32_t> forcedCount = {});
std::vector<uint8_t> BuildCttsumSpeed(const std::vector<CttsumSpeedRow>& rows, std::optional<int32_t> forcedCount = {});
// withEnd: the closing record of region -1.
std::vector<uint8_t> BuildCttsumLinks(const std::vector<CttsumLinkRow>& links, bool withEnd = true);

// ---- the demo set

// One position of a demo summary: where its overlay lies on the section
// picture, and the congestion the simulated receiver sends for it.
struct DemoSummaryPosition {
    int x = 0, y = 0, w = 0, h = 0;   // rectangle on the 800 x 480 screen
    uint8_t level = 0;                // 1 flowing .. 4 jammed
    uint8_t speed = 0;                // km/h
    std::string fromUtf8, toUtf8;     // the stretch (speed row)
};
struct DemoSummary {
    int32_t index = 0;
    std::vector<DemoSummaryPosition> positions;
};
// The summaries of the demo's sections (both broadcasters).
const std::vector<DemoSummary>& DemoTrafficSummaries();
// The receiver's summary items for them (summary x 1000 + position).
std::vector<std::pair<uint32_t, std::pair<uint8_t, uint8_t>>> DemoSummaryItems();  // key -> {speed, level}
// The first slot of every summary index up to the highest the demo uses
// ("ImageIDIdx.tdb"), given the slots of the indexes below 9000.
std::vector<uint32_t> DemoImageIndex(const std::vector<uint32_t>& lowFirstSlots);

// Writes the link files and the speed rows of both broadcasters, the
// united links and the congestion picture packs under root\TPEG. The packs
// are written by the UI writer from the demo UI description; this writes
// the link data only.
bool WriteDemoCttsumLinks(const std::string& root, std::string* error);

}  // namespace writers
