/*
 * Turns the engine's congestion summaries into what the screens show: a fetch wrapper that cuts
 * four derived summaries out of two source summaries by fixed byte ranges, the numeric picture ids
 * and image names of the overlays, the united map's walk over one region's link records, titles,
 * and the rows of a speed table. Every summary comes through a CttsumFetch callback;
 * FetchModuleSummary is the engine-backed one. Speed-table rows go through PairStretches first,
 * and the results can then be passed to ChainStretches and, for split sections,
 * MergeSecondStretches.
 */
#include "screens/traffic/congestion_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "traffic/module_tpeg.h"

namespace {

// Inclusive range of source byte indexes: both first and last are copied.
struct Range {
    int first, last;
};

// The derived summaries: byte k of the result is byte table[k] of the
// source summary.
struct DerivedTable {
    int32_t index;
    int32_t source;
    std::vector<Range> ranges;
};

// Built once, on the first call, as a function-local static; DerivedOf searches it linearly.
const std::vector<DerivedTable>& DerivedTables() {
    static const std::vector<DerivedTable> tables = {
        {9011, 9001, {{1, 8}, {12, 19}, {26, 33}, {40, 47}, {54, 59}, {66, 71}, {78, 117}}},
        {9012, 9001, {{7, 11}, {18, 25}, {32, 39}, {46, 53}, {58, 65}, {70, 77}, {82, 83}, {118, 163}}},
        {9021, 9002, {{1, 6}, {13, 18}, {25, 38}}},
        {9022, 9002, {{5, 12}, {17, 24}, {29, 30}, {39, 48}}},
    };
    return tables;
}

// nullptr for any index not listed, which GetSectionSummary takes as "fetch the index as it is".
const DerivedTable* DerivedOf(int32_t index) {
    for (const DerivedTable& t : DerivedTables())
        if (t.index == index) return &t;
    return nullptr;
}

// Compares all 16 code units without stopping at the NUL, so two names match only when their units
// after the terminator are equal too.
bool SameName(const char16_t* a, const char16_t* b) { return std::equal(a, a + 16, b); }

// Turns a row around: names, levels and speeds all swap, so the row reads in the other direction.
void Reverse(StretchRow& r) {
    char16_t name[16];
    std::memcpy(name, r.fromName, sizeof name);
    std::memcpy(r.fromName, r.toName, sizeof name);
    std::memcpy(r.toName, name, sizeof name);
    std::swap(r.forwardLevel, r.backwardLevel);
    std::swap(r.forwardSpeed, r.backwardSpeed);
}

// Widens each byte to one code unit; the callers pass only the ASCII output of snprintf.
std::u16string Ascii(const char* text) { return std::u16string(text, text + std::strlen(text)); }

}  // namespace

int FetchModuleSummary(int32_t index, CttsumSummary& out) {
    // Reset first, so every failure path leaves an empty summary with count 0.
    out = CttsumSummary{};
    CModuleTPEG* module = CModuleTPEG::Instance();
    if (!module) return 0;
    int size = 0;
    // A nonzero return from the engine is a failure; 256 is the capacity of levels and speeds, and
    // the clamp keeps count inside it whatever size comes back.
    if (module->GetCTTSUMInfo(index, &size, out.levels, out.speeds, 256, &out.time) != 0) return 0;
    out.count = std::clamp(size, 0, 256);
    return 1;
}

int32_t DerivedSummarySource(int32_t index) {
    const DerivedTable* t = DerivedOf(index);
    return t ? t->source : 0;
}

int GetSectionSummary(int32_t index, const CttsumFetch& fetch, CttsumSummary& out) {
    const DerivedTable* t = DerivedOf(index);
    if (!t) return fetch(index, out);
    CttsumSummary source;
    if (!fetch(t->source, source)) return 0;
    out = CttsumSummary{};
    out.time = source.time;
    int n = 0;
    // Output bytes run on across the ranges: for {1, 6}, {13, 18}, {25, 38}, source bytes 1-6 land
    // at 0-5, 13-18 at 6-11 and 25-38 at 12-25, so n ends at 26.
    for (const Range& r : t->ranges) {
        // n < 256 stops the copy at the output's capacity.
        for (int b = r.first; b <= r.last && n < 256; ++b, ++n) {
            // A byte past the source summary's size has no data.
            const bool inside = b < source.count;
            // Missing bytes read as level 255 and speed 0, the same no-data values LevelAt and
            // SpeedAt give.
            out.levels[n] = inside ? source.levels[b] : 255;
            out.speeds[n] = inside ? source.speeds[b] : 0;
        }
    }
    out.count = n - 1;
    return 1;
}

// Worked: summary 9011, position 3, level 0 gives 9011 * 10000 + 30 + 5 = 90110035.
int32_t YtnOverlayId(int32_t summary, int p, uint8_t level) {
    const int suffix = (level == 0 || level == 255) ? 5 : level;
    return summary * 10000 + p * 10 + suffix;
}

// Levels 1-3 stay, 4 becomes 3, 0 and 255 become 4; level 4 at position 2 of summary 9504 gives
// 95040023.
int32_t MbcOverlayId(int32_t summary, int p, uint8_t level) {
    const int suffix = (level == 0 || level == 255) ? 4 : level == 4 ? 3 : level;
    return summary * 10000 + p * 10 + suffix;
}

int64_t UnitedOverlayId(int region, int32_t summary, int p, uint8_t level) {
    // 64-bit because a region of 22 or more would already pass the 32-bit range; region 2, summary
    // 9001, position 5, level 3 gives 290010053.
    return static_cast<int64_t>(region) * 100000000 + static_cast<int64_t>(summary) * 10000 + p * 10 + level;
}

// ID_ followed by at least eight zero-padded digits: 90110035 becomes ID_90110035.
std::u16string IdImageName(int64_t id) {
    char name[32];
    std::snprintf(name, sizeof name, "ID_%08lld", static_cast<long long>(id));
    return Ascii(name);
}

// At least nine zero-padded digits and no prefix: 290010053 stays 290010053.
std::u16string UnitedImageName(int64_t id) {
    char name[32];
    std::snprintf(name, sizeof name, "%09lld", static_cast<long long>(id));
    return Ascii(name);
}

int BuildUnitedOverlays(const std::vector<tagCTTSUMLINK>& links, int region, const CttsumFetch& fetch,
                        std::vector<int64_t>* ids, TPEGSystemTime* time) {
    if (ids) ids->clear();
    // A region's records are taken as one consecutive run starting at its first record; records of
    // the same region further down, after another region, are never reached.
    const auto first = std::find_if(links.begin(), links.end(), [&](const tagCTTSUMLINK& l) { return l.region == region; });
    CttsumSummary summary;
    int32_t inUse = first == links.end() ? 0 : first->summaryIndex;
    // Without a record of the region the first summary still gives the time.
    if (!fetch(inUse, summary)) return 0;
    if (time) *time = summary.time;
    // Consecutive records with the same summaryIndex share one fetch; only a change of
    // summaryIndex fetches again.
    for (auto it = first; it != links.end() && it->region == region; ++it) {
        if (it->summaryIndex != inUse) {
            inUse = it->summaryIndex;
            if (!fetch(inUse, summary)) return 0;
        }
        // The level byte names the picture as it is, 0, 255 and every other
        // value included: the united pack names its pictures so. A position
        // outside the summary has no level at all.
        if (it->position < 1 || it->position > summary.count) continue;
        if (ids) ids->push_back(UnitedOverlayId(region, inUse, it->position, summary.LevelAt(it->position)));
    }
    return 1;
}

std::u16string CongestionTitle(const std::u16string& name, const TPEGSystemTime& time) {
    char tail[32];
    // Hour and minute are reduced mod 100 so each prints in two digits.
    if (time.wYear != 0 || time.wHour != 0 || time.wMinute != 0)
        std::snprintf(tail, sizeof tail, " (%02d:%02d)", time.wHour % 100, time.wMinute % 100);
    else
        std::snprintf(tail, sizeof tail, " (--:--)");
    return name + Ascii(tail);
}

// rows is a copy the loop consumes: each pass takes the front row and removes its partner, so
// every input row lands in exactly one StretchRow.
std::vector<StretchRow> PairStretches(std::vector<tagCTTSUMSPEED> rows, const CttsumSummary& summary) {
    std::vector<StretchRow> out;
    while (!rows.empty()) {
        const tagCTTSUMSPEED r = rows.front();
        rows.erase(rows.begin());
        StretchRow s;
        std::memcpy(s.fromName, r.fromName, sizeof s.fromName);
        std::memcpy(s.toName, r.toName, sizeof s.toName);
        // The position is the code's last three digits: code 305012 reads position 12.
        s.forwardLevel = summary.LevelAt(r.code % 1000);
        s.forwardSpeed = summary.SpeedAt(r.code % 1000);
        const auto back = std::find_if(rows.begin(), rows.end(), [&](const tagCTTSUMSPEED& q) {
            return SameName(q.fromName, r.toName) && SameName(q.toName, r.fromName);
        });
        // A row without a partner keeps backward level and speed 0.
        if (back != rows.end()) {
            s.backwardLevel = summary.LevelAt(back->code % 1000);
            s.backwardSpeed = summary.SpeedAt(back->code % 1000);
            rows.erase(back);
        }
        // No data shows as 0 km/h, not as the level byte's 255.
        if (s.forwardLevel == 255) s.forwardLevel = 0;
        if (s.backwardLevel == 255) s.backwardLevel = 0;
        out.push_back(s);
    }
    return out;
}

void ChainStretches(std::vector<StretchRow>& rows) {
    // Walks in order, so a row is compared with a previous row that may already be turned. A row
    // is reversed when its from-name meets either end of the next row, so its to-name leads on;
    // otherwise when its to-name equals the previous row's to-name.
    for (size_t i = 0; i < rows.size(); ++i) {
        StretchRow& r = rows[i];
        const bool hasNext = i + 1 < rows.size();
        if (hasNext && (SameName(r.fromName, rows[i + 1].fromName) || SameName(r.fromName, rows[i + 1].toName))) {
            Reverse(r);
        } else if (i > 0 && SameName(r.toName, rows[i - 1].toName)) {
            Reverse(r);
        }
    }
}

void MergeSecondStretches(std::vector<StretchRow>& first, std::vector<StretchRow> second) {
    for (StretchRow& a : first) {
        // A second-list row with the same or swapped names fills only this row's zero speeds,
        // taking the opposite direction when swapped, and is erased so it serves once.
        for (auto it = second.begin(); it != second.end();) {
            const bool same = SameName(a.fromName, it->fromName) && SameName(a.toName, it->toName);
            const bool swapped = SameName(a.fromName, it->toName) && SameName(a.toName, it->fromName);
            if (!same && !swapped) {
                ++it;
                continue;
            }
            if (a.forwardSpeed == 0) a.forwardSpeed = same ? it->forwardSpeed : it->backwardSpeed;
            if (a.backwardSpeed == 0) a.backwardSpeed = same ? it->backwardSpeed : it->forwardSpeed;
            it = second.erase(it);
        }
    }
    // Rows left unmatched are turned around, then fill zero speeds of every first row that shares
    // either the from-name or the to-name with them.
    for (StretchRow& b : second) {
        char16_t name[16];
        std::memcpy(name, b.fromName, sizeof name);
        std::memcpy(b.fromName, b.toName, sizeof name);
        std::memcpy(b.toName, name, sizeof name);
        std::swap(b.forwardSpeed, b.backwardSpeed);
        for (StretchRow& a : first) {
            if (!SameName(a.fromName, b.fromName) && !SameName(a.toName, b.toName)) continue;
            if (a.forwardSpeed == 0) a.forwardSpeed = b.forwardSpeed;
            if (a.backwardSpeed == 0) a.backwardSpeed = b.backwardSpeed;
        }
    }
}

std::u16string SpeedText(int32_t speed) {
    char text[24];
    // Prints the plain integer, e.g. "80 km/h".
    std::snprintf(text, sizeof text, "%d km/h", speed);
    return Ascii(text);
}

// Only these two summaries have a second summary; any other gives index 0 and first row 0.
SecondSummary SecondSummaryOf(int32_t summary) {
    if (summary == 9504) return {9505, 2828};
    if (summary == 9506) return {9507, 2858};
    return {};
}
