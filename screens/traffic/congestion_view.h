#pragma once
// What the congestion screens compute from the engine's summaries, apart
// from drawing: the summary fetch with the derived summaries, the picture
// ids of the overlays, the united map's overlay walk, the stretch rows of a
// speed table and the titles. Pure functions over a fetch callback, so that
// the rules can be checked without the engine or a board.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "screens/traffic/cttsum_link_file.h"
#include "settings/module_tpeg.h"

// One summary as the engine hands it out.
struct CttsumSummary {
    int count = 0;               // positions the engine reports
    uint8_t levels[256] = {};    // position p at p - 1
    uint8_t speeds[256] = {};
    TPEGSystemTime time;
    // The level of 1-based position p; 255 (no data) outside the summary.
    uint8_t LevelAt(int p) const { return p >= 1 && p <= count && p <= 256 ? levels[p - 1] : 255; }
    uint8_t SpeedAt(int p) const { return p >= 1 && p <= count && p <= 256 ? speeds[p - 1] : 0; }
};

// 1 and the summary, or 0 when the engine has none for the index.
using CttsumFetch = std::function<int(int32_t index, CttsumSummary& out)>;
// The traffic module's summaries (0 while the module is not loaded).
int FetchModuleSummary(int32_t index, CttsumSummary& out);

// The first broadcaster's fetch: 9011/9012 are cut from 9001 and 9021/9022
// from 9002 by fixed tables; any other index as it is.
int GetSectionSummary(int32_t index, const CttsumFetch& fetch, CttsumSummary& out);
// The derived tables' source index, 0 for an index that is not derived.
int32_t DerivedSummarySource(int32_t index);

// Picture ids.
inline constexpr int32_t kYtnLegendId = 99999999;
// "ID_%08d": the first broadcaster's section overlay (0 and 255: 5, no data).
int32_t YtnOverlayId(int32_t summary, int p, uint8_t level);
// "ID_%08d": the second broadcaster's overlay (4 looks as 3; 0 and 255: 4).
int32_t MbcOverlayId(int32_t summary, int p, uint8_t level);
// "%09d": the united map's overlay.
int64_t UnitedOverlayId(int region, int32_t summary, int p, uint8_t level);
std::u16string IdImageName(int64_t id);       // "ID_%08d"
std::u16string UnitedImageName(int64_t id);   // "%09d"

// The united map: the overlays of one region's link records, each named
// by its position's level byte as it is. The walk stops at the region's
// last record and skips positions outside their summary.
// 1 when every summary was fetched; 0 when one failed (the overlays
// gathered so far are kept). *time gets the first summary's data time.
int BuildUnitedOverlays(const std::vector<tagCTTSUMLINK>& links, int region, const CttsumFetch& fetch,
                        std::vector<int64_t>* ids, TPEGSystemTime* time);

// Titles: "%s (%02d:%02d)" when year, hour or minute is not zero, else
// "%s (--:--)".
std::u16string CongestionTitle(const std::u16string& name, const TPEGSystemTime& time);

// One row of a speed table: a stretch with both directions.
struct StretchRow {
    char16_t fromName[16] = {};
    char16_t toName[16] = {};
    int32_t forwardLevel = 0;
    int32_t backwardLevel = 0;
    int32_t forwardSpeed = 0;
    int32_t backwardSpeed = 0;
};

// Pairs each row with the row of the opposite direction (names swapped) and
// takes the level and speed of each direction from the summary at the
// row's position (code % 1000).
std::vector<StretchRow> PairStretches(std::vector<tagCTTSUMSPEED> rows, const CttsumSummary& summary);
// Turns stretches so that consecutive ones read as one road.
void ChainStretches(std::vector<StretchRow>& rows);
// The first broadcaster's second summary merged into the first list.
void MergeSecondStretches(std::vector<StretchRow>& first, std::vector<StretchRow> second);
// "%d Km"
std::u16string SpeedText(int32_t speed);

// The second summaries of the first broadcaster's split sections.
struct SecondSummary {
    int32_t index = 0;
    int32_t firstSpeedRow = 0;
};
SecondSummary SecondSummaryOf(int32_t summary);
