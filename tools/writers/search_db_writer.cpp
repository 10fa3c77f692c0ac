/*
 * Builds the binary files of the search database from a SearchDbSource. BuildAddrDb turns address
 * areas and lots into an area file, deflated lot blocks with a block index, and a text index.
 * BuildNameFiles turns POIs into a record file plus key indexes, beside category, building,
 * sub-place and detail files. PoiRecordOrder's byte order of names fixes the record numbers that
 * the POI indexes, detail and building files refer to, so all of them must come from the same POI
 * list. DemoSearchSource and the two generators supply data, and WriteSearchDb writes everything
 * into one folder.
 */
#include "tools/writers/search_db_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "search/addr_text.h"
#include "search/area_codes.h"
#include "search/cate_tree.h"
#include "search/name_search.h"
#include "search/poi_base.h"
#include "search/search_addr.h"
#include "search/search_keys.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/search_kinds_writer.h"
#include "zlib.h"

namespace writers {
namespace {

constexpr uint32_t kOriginX = kAddrOriginX;
constexpr uint32_t kOriginY = kAddrOriginY;
// Largest lot step per axis: EncodeLotRecord packs the x and y steps as two 12-bit fields in 24
// bits.
constexpr int kMaxStep = 4095;

// Each table is text with a header row and tab-separated cells, read through TableRows.
const char kAreasTable[] =
#include "tools/demo_search/areas.tsv.inc"
    ;
const char kCategoriesTable[] =
#include "tools/demo_search/categories.tsv.inc"
    ;
const char kPlacesTable[] =
#include "tools/demo_search/places.tsv.inc"
    ;
const char kLotsTable[] =
#include "tools/demo_search/lots.tsv.inc"
    ;

std::string Cp949(const std::string& utf8) {
    std::string out;
    platform::Utf16ToCp949(platform::Utf8ToUtf16(utf8), out);
    return out;
}

// Writes the low 16 bits through U16, then bits 16 to 23 as one byte; anything above bit 23 is
// dropped.
void U24(platform::ByteWriter& w, uint32_t v) {
    w.U16(static_cast<uint16_t>(v));
    w.U8(static_cast<uint8_t>(v >> 16));
}

// The offset from origin, clamped to 0..0xFFFFFF; a value below origin gives 0.
uint32_t Rel24(int64_t value, int64_t origin) {
    return static_cast<uint32_t>(std::clamp<int64_t>(value - origin, 0, 0xFFFFFF));
}

// Degrees to map units, truncated toward zero.
MapPoint Deg(double lon, double lat) {
    return {static_cast<int32_t>(lon * kMapUnitsPerDegree), static_cast<int32_t>(lat * kMapUnitsPerDegree)};
}

// One area's lots, the 24-bit base they are stored relative to, and where the first and last of
// them sit (block number and index within the block).
struct AreaLots {
    uint32_t baseX = 0, baseY = 0;
    std::vector<SearchLot> lots;  // sorted by key
    uint16_t firstBlock = 0, firstIndex = 0, lastBlock = 0, lastIndex = 0;
};

// Road-name codes above 9999 give code / 1000000; other codes are divided by PowerOf100 of the
// level minus one, never below PowerOf100(0).
int ProvinceOf(uint32_t code, bool roadName) {
    const int level = SearchAreaLevel(code, roadName);
    if (roadName && code > 9999) return static_cast<int>(code / 1000000);
    return static_cast<int>(code / PowerOf100(std::max(level - 1, 0)));
}

// Packs a block at the best zlib level into a buffer of compressBound bytes, then shrinks it to
// the size compress2 reports.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(raw.size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), raw.size(), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

}  // namespace

// Skips empty lines and the first non-empty line (the header), and splits the rest on every tab.
// Empty cells are kept, so "a\t\tb\t" gives "a", "", "b" and "". Lines are not trimmed, so a
// carriage return stays in the last cell.
std::vector<std::vector<std::string>> TableRows(const char* table) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(table);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

namespace {

// "12", "12-3", "산12-3".
bool ParseNumber(const std::string& text, bool& mountain, uint16_t& main, uint16_t& sub) {
    // A leading kMountain text sets mountain and is cut off. "12-3" gives main 12 and sub 3, and
    // "12" gives sub 0. Trailing text, a main of 0 or above 9999, or a sub above 9999 returns
    // false; empty text fails too, since strtol then gives 0.
    static const std::string kMountain = "산";
    std::string t = text;
    mountain = t.rfind(kMountain, 0) == 0;
    if (mountain) t = t.substr(kMountain.size());
    char* end = nullptr;
    const long m = std::strtol(t.c_str(), &end, 10);
    long s = 0;
    if (*end == '-') s = std::strtol(end + 1, &end, 10);
    if (*end != '\0' || m <= 0 || m > 9999 || s < 0 || s > 9999) return false;
    main = static_cast<uint16_t>(m);
    sub = static_cast<uint16_t>(s);
    return true;
}

}  // namespace

int32_t SearchLotKey(const SearchLot& lot) {
    return AddrLotKey(lot.mountain, lot.main, lot.sub);
}

// Group count of the code, by the road-name reader's rule or the lot reader's rule.
int SearchAreaLevel(uint32_t code, bool roadName) {
    return roadName ? NcSearchNAddr::CodeGroups(code) : NcSearchAddr::CodeGroups(code);
}

// Rounds the offset from base to the nearest kLotStepUnits step and clamps it to 0..4095, giving
// the point a reader gets back. An offset of 2.6 steps comes back as 3 steps; a negative offset
// comes back as base.
MapPoint StoredLotPosition(const MapPoint& base, const MapPoint& pos) {
    auto step = [](int64_t v) { return std::clamp<int64_t>((v + kLotStepUnits / 2) / kLotStepUnits, 0, kMaxStep); };
    const int64_t sx = step(int64_t{pos.x} - base.x), sy = step(int64_t{pos.y} - base.y);
    return {static_cast<int32_t>(base.x + sx * kLotStepUnits), static_cast<int32_t>(base.y + sy * kLotStepUnits)};
}

// Both layouts start with the code. Road-name records then hold count and value2 as 32-bit fields,
// while lot records hold value2 and count as 16-bit fields, in that swapped order. The rest is
// shared: name offset, first and last block and index, lot flag, and four 24-bit offsets.
std::vector<uint8_t> EncodeAddrAreaRecord(uint32_t code, uint32_t count, uint32_t value2, uint32_t nameOffset,
                                          uint16_t firstBlock, uint16_t firstIndex, uint16_t lastBlock,
                                          uint16_t lastIndex, uint16_t lotFlag, uint32_t baseX, uint32_t baseY,
                                          uint32_t x, uint32_t y, bool roadName) {
    platform::ByteWriter w;
    w.U32(code);
    if (roadName) {
        w.U32(count);
        w.U32(value2);
    } else {
        w.U16(static_cast<uint16_t>(value2));
        w.U16(static_cast<uint16_t>(count));
    }
    w.U32(nameOffset);
    w.U16(firstBlock);
    w.U16(firstIndex);
    w.U16(lastBlock);
    w.U16(lastIndex);
    w.U16(lotFlag);
    U24(w, baseX);
    U24(w, baseY);
    U24(w, x);
    U24(w, y);
    return w.Data();
}

// The area base is relative to the origin, so kOriginX and kOriginY are added back for the
// absolute base. The stored steps fill the 24-bit field with sx in the high 12 bits and sy in the
// low 12, and the mountain flag is added into main.
std::vector<uint8_t> EncodeLotRecord(const SearchLot& lot, uint32_t baseX, uint32_t baseY) {
    const MapPoint base{static_cast<int32_t>(kOriginX + baseX), static_cast<int32_t>(kOriginY + baseY)};
    const MapPoint stored = StoredLotPosition(base, lot.pos);
    const uint32_t sx = static_cast<uint32_t>(stored.x - base.x) / kLotStepUnits;
    const uint32_t sy = static_cast<uint32_t>(stored.y - base.y) / kLotStepUnits;
    platform::ByteWriter w;
    w.U16(static_cast<uint16_t>(lot.main + (lot.mountain ? kMountainMainFlag : 0)));
    w.U16(lot.sub);
    U24(w, (sx << 12) | sy);
    return w.Data();
}

// Works in three steps. It sorts the areas for the record table, then packs the lots into blocks
// while recording each area's first and last lot, then writes area records that point at those
// blocks and collects names for the text index. Block numbers run across all lot files, so index
// entry k is block k whichever file holds it.
AddrDbFiles BuildAddrDb(const std::vector<SearchArea>& areasIn, const std::vector<SearchLot>& lotsIn, bool roadName,
                        bool split, int lotsPerBlock) {
    // lotsPerBlock below 1 becomes 1, and above kAddrBlockRecords it becomes that cap.
    lotsPerBlock = std::clamp(lotsPerBlock, 1, kAddrBlockRecords);
    const uint32_t recordBytes = roadName ? kNAddrAreaRecordBytes : kAddrAreaRecordBytes;

    // Records by level, then code.
    std::vector<SearchArea> areas = areasIn;
    // Records go by level, then code; the header's level start numbers rely on this order.
    std::sort(areas.begin(), areas.end(), [&](const SearchArea& a, const SearchArea& b) {
        const int la = SearchAreaLevel(a.code, roadName), lb = SearchAreaLevel(b.code, roadName);
        return la != lb ? la < lb : a.code < b.code;
    });

    // Lots by area, each area's sorted by key with doubles dropped.
    std::map<uint32_t, AreaLots> byArea;
    // A std::map, so areas come out in ascending code unless regrouped by province.
    for (const auto& lot : lotsIn) byArea[lot.areaCode].lots.push_back(lot);
    for (auto& [code, a] : byArea) {
        std::sort(a.lots.begin(), a.lots.end(),
                  [](const SearchLot& x, const SearchLot& y) { return SearchLotKey(x) < SearchLotKey(y); });
        // Keeps one lot per key after sorting, so a number given twice in an area is stored once.
        a.lots.erase(std::unique(a.lots.begin(), a.lots.end(),
                                 [](const SearchLot& x, const SearchLot& y) { return SearchLotKey(x) == SearchLotKey(y); }),
                     a.lots.end());
        // The base is the smallest x and the smallest y of the area's lots, so each lot's offset
        // starts at 0; a lot more than 4095 steps past the base is clamped to the last step.
        int64_t minX = INT64_MAX, minY = INT64_MAX;
        for (const auto& lot : a.lots) {
            minX = std::min<int64_t>(minX, lot.pos.x);
            minY = std::min<int64_t>(minY, lot.pos.y);
        }
        a.baseX = Rel24(minX, kOriginX);
        a.baseY = Rel24(minY, kOriginY);
    }

    // Blocks: the areas' lots in (province,) code order; a split file never
    // shares a block between provinces.
    AddrDbFiles files;
    const std::string stem = roadName ? "newaddr_ncj" : "ncj";
    platform::ByteWriter index;
    std::vector<uint8_t> block;
    int blockNumber = 0, inBlock = 0;
    std::string currentFile = stem + ".sdb";
    // Deflates the pending block into the current file and writes its offset within that file and
    // its packed size to the index. An empty block writes nothing and leaves blockNumber
    // unchanged.
    auto flush = [&] {
        if (inBlock == 0) return;
        auto& bytes = files.lotFiles[currentFile];
        const std::vector<uint8_t> packed = Deflate(block);
        index.U32(static_cast<uint32_t>(bytes.size()));
        index.U32(static_cast<uint32_t>(packed.size()));
        bytes.insert(bytes.end(), packed.begin(), packed.end());
        block.clear();
        inBlock = 0;
        ++blockNumber;
    };
    std::vector<uint32_t> order;
    for (const auto& [code, a] : byArea) order.push_back(code);
    // stable_sort keeps ascending code within each province.
    if (split)
        std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
            return ProvinceOf(x, roadName) < ProvinceOf(y, roadName);
        });
    int province = -1;
    for (uint32_t code : order) {
        AreaLots& a = byArea[code];
        if (a.lots.empty()) continue;
        // A change of province flushes first, so a block never mixes provinces. It then switches
        // the file to stem plus the province suffix, or stem alone when ProvinceSuffix gives null.
        if (split && ProvinceOf(code, roadName) != province) {
            flush();
            province = ProvinceOf(code, roadName);
            const char* suffix = ProvinceSuffix(province - kProvinceFirst);
            currentFile = stem + (suffix ? suffix : "") + ".sdb";
        }
        for (size_t i = 0; i < a.lots.size(); ++i) {
            // A full block is flushed before the next lot is placed, so the first and last fields
            // name the block each lot really lands in. With two lots per block and three lots
            // starting in an empty block 0, first is (0, 0) and last is (1, 0).
            if (inBlock == lotsPerBlock) flush();
            if (i == 0) {
                a.firstBlock = static_cast<uint16_t>(blockNumber);
                a.firstIndex = static_cast<uint16_t>(inBlock);
            }
            const auto rec = EncodeLotRecord(a.lots[i], a.baseX, a.baseY);
            block.insert(block.end(), rec.begin(), rec.end());
            a.lastBlock = static_cast<uint16_t>(blockNumber);
            a.lastIndex = static_cast<uint16_t>(inBlock);
            ++inBlock;
        }
    }
    flush();
    files.blockIndex = index.Data();
    // Keeps at least the plain lot file even when there are no lots.
    if (files.lotFiles.empty()) files.lotFiles[stem + ".sdb"] = {};

    // Area file: header, records, names.
    const uint32_t n = static_cast<uint32_t>(areas.size());
    platform::ByteWriter w;
    w.U32(n);
    // For each level 1 to 5, writes the 1-based number of the first record at that level or
    // deeper. Levels 1, 1, 2, 3 give 1, 3, 4, 5, 5, with n + 1 once no record is left.
    for (int level = 1; level <= 5; ++level) {
        uint32_t r = 1;
        while (r <= n && SearchAreaLevel(areas[r - 1].code, roadName) < level) ++r;
        w.U32(r);
    }
    w.U8(split ? 1 : 0);
    // The header fills one record slot, zero-padded after the split flag.
    w.Zeros(recordBytes - kAddrHeaderBytes);
    // Names start after the header slot and the n records.
    uint32_t nameOffset = (n + 1) * recordBytes;
    std::string names;
    std::vector<std::pair<uint32_t, std::string>> textEntries;
    for (const auto& area : areas) {
        // Cut to kAddrNameBytes - 1 bytes of whole CP949 characters; spaces become underscores.
        std::string name = std::string(CutCp949(Cp949(area.nameUtf8), kAddrNameBytes - 1));
        std::replace(name.begin(), name.end(), ' ', '_');
        const auto it = byArea.find(area.code);
        const AreaLots empty;
        const AreaLots& a = it != byArea.end() ? it->second : empty;
        // A non-zero area.count overrides the number of stored lots; lot records hold the count in
        // 16 bits, so it is capped at 0xFFFF.
        const uint32_t count = area.count ? area.count : static_cast<uint32_t>(a.lots.size());
        // The lot flag is 1 only for areas with lots; the others keep zero block fields and a zero
        // base.
        const auto rec = EncodeAddrAreaRecord(
            area.code, roadName ? count : std::min<uint32_t>(count, 0xFFFF), area.value2, nameOffset + names.size(),
            a.firstBlock, a.firstIndex, a.lastBlock, a.lastIndex, a.lots.empty() ? 0 : 1, a.baseX, a.baseY,
            Rel24(area.pos.x, kOriginX), Rel24(area.pos.y, kOriginY), roadName);
        w.Bytes(rec.data(), rec.size());
        names += name;
        const int level = SearchAreaLevel(area.code, roadName);
        // The text index takes road-name areas at level 3 only and lot areas at level 3 and
        // deeper, each with its uncut CP949 name.
        if (roadName ? level == 3 : level >= 3) textEntries.push_back({area.code, Cp949(area.nameUtf8)});
    }
    w.Bytes(names.data(), names.size());
    files.areaFile = w.Data();
    files.textIndex = BuildAddrTextIndex(textEntries, roadName ? NcSearchNAddrText::kNameBytes
                                                               : NcSearchAddrText::kNameBytes);
    return files;
}

// Writes a table of kTextIndexBucketSlots offsets, then entries of a 32-bit code and a zero-padded
// name of nameBytes. A slot holds the file offset of its bucket's first entry, or 0 when the
// bucket is empty; the last slot holds the end of the entries. Offsets count from the start of the
// file, including the table.
std::vector<uint8_t> BuildAddrTextIndex(std::vector<std::pair<uint32_t, std::string>> entries, uint32_t nameBytes) {
    // Cutting to nameBytes - 1 leaves at least one zero byte after every name in its field.
    for (auto& e : entries) e.second = std::string(CutCp949(e.second, nameBytes - 1));
    // Bucket by the readers' key, then by name bytes, then code.
    std::vector<std::pair<int, size_t>> order;
    for (size_t i = 0; i < entries.size(); ++i) order.push_back({BucketKey(entries[i].second, InitialList::kSyllables), i});
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        const auto& ea = entries[a.second];
        const auto& eb = entries[b.second];
        const int c = std::string_view(ea.second).compare(eb.second);  // char_traits<char>: unsigned bytes
        return c != 0 ? c < 0 : ea.first < eb.first;
    });
    std::vector<uint32_t> table(kTextIndexBucketSlots, 0);
    platform::ByteWriter body;
    const uint32_t base = kTextIndexTableBytes;
    for (const auto& [bucket, i] : order) {
        // Only a bucket's first entry sets its slot; the sort keeps each bucket's entries
        // together.
        if (table[static_cast<size_t>(bucket)] == 0) table[static_cast<size_t>(bucket)] = base + static_cast<uint32_t>(body.Size());
        body.U32(entries[i].first);
        std::string field(nameBytes, '\0');
        std::copy(entries[i].second.begin(), entries[i].second.end(), field.begin());
        body.Bytes(field.data(), field.size());
    }
    table[kTextIndexBucketSlots - 1] = base + static_cast<uint32_t>(body.Size());
    platform::ByteWriter w;
    for (uint32_t v : table) w.U32(v);
    w.Bytes(body.Data().data(), body.Size());
    return w.Data();
}

// Fixed layout: name offset and length, flags, id, packed category, area code, phone area and
// number, then position.
std::vector<uint8_t> EncodePoiRecord(const SearchPoi& poi, uint32_t nameOffset, uint8_t nameLength) {
    platform::ByteWriter w;
    w.U32(nameOffset);
    w.U8(nameLength);
    w.U8(poi.flags);
    w.U32(poi.poiId);
    w.U16(poi.catePacked);
    w.U32(poi.areaCode);
    w.U16(poi.telArea);
    w.U32(poi.telNumber);
    w.U32(static_cast<uint32_t>(poi.pos.x));
    w.U32(static_cast<uint32_t>(poi.pos.y));
    return w.Data();
}

// Names are cut to 255 CP949 bytes and ordered by byte value with a stable sort, so equal names
// keep their input order. order[r] is the input index of record r, and sortedNames, when given,
// receives the names in record order.
std::vector<size_t> PoiRecordOrder(const std::vector<SearchPoi>& pois, std::vector<std::string>* sortedNames) {
    std::vector<std::string> names;
    for (const auto& p : pois) names.push_back(std::string(CutCp949(Cp949(p.nameUtf8), 255)));
    std::vector<size_t> order(pois.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return std::string_view(names[a]) < std::string_view(names[b]); });
    if (sortedNames) {
        sortedNames->clear();
        for (size_t i : order) sortedNames->push_back(names[i]);
    }
    return order;
}

// Writes a header slot of one record width holding the count, then the records in name order, then
// the names back to back. Two names of 4 and 6 bytes get offsets 3·R and 3·R + 4, where R is
// kPoiBaseRecordBytes.
std::vector<uint8_t> BuildPoiBaseFile(std::vector<SearchPoi> pois) {
    std::vector<std::string> names;
    const std::vector<size_t> order = PoiRecordOrder(pois, &names);
    platform::ByteWriter w;
    w.U32(static_cast<uint32_t>(pois.size()));
    w.Zeros(kPoiBaseRecordBytes - 4);
    uint32_t offset = static_cast<uint32_t>((pois.size() + 1) * kPoiBaseRecordBytes);
    for (size_t r = 0; r < order.size(); ++r) {
        const auto rec = EncodePoiRecord(pois[order[r]], offset, static_cast<uint8_t>(names[r].size()));
        w.Bytes(rec.data(), rec.size());
        offset += static_cast<uint32_t>(names[r].size());
    }
    for (const auto& name : names) w.Bytes(name.data(), name.size());
    return w.Data();
}

namespace {

// CP949 compatibility consonant of each initial.
constexpr uint8_t kInitialJamoTrail[19] = {0xA1, 0xA2, 0xA4, 0xA7, 0xA8, 0xA9, 0xB1, 0xB2, 0xB3, 0xB5,
                                           0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE};

// The text of up to the first two characters, zero-padded to 4 bytes.
std::array<uint8_t, 4> FirstTwoChars(const std::string& name, bool initials) {
    // Takes up to two characters and at most 4 bytes; a multi-byte character cut off by the end of
    // the name is taken as far as it goes. With initials, a character whose initial key is 51 or
    // more becomes a two-byte code led by 0xA4, with its second byte taken from kInitialJamoTrail;
    // other characters stay as they are.
    std::array<uint8_t, 4> text{};
    size_t pos = 0, out = 0;
    for (int c = 0; c < 2 && pos < name.size(); ++c) {
        const size_t n = std::min(Cp949CharBytes(static_cast<uint8_t>(name[pos])), name.size() - pos);
        const std::string ch = name.substr(pos, n);
        std::string put = ch;
        if (initials) {
            const uint8_t key = NameInitialKey(ch).at(0);
            if (key >= 51) put = std::string{static_cast<char>(0xA4), static_cast<char>(kInitialJamoTrail[key - 51])};
        }
        for (char b : put)
            if (out < 4) text[out++] = static_cast<uint8_t>(b);
        pos += n;
    }
    return text;
}

// One index key: its 4 text bytes and the record numbers listed under it.
struct IndexGroup {
    std::array<uint8_t, 4> text{};
    std::vector<uint32_t> records;
};

// Key entries and their lists as one block placed at base: entries first,
// then the lists one after the other.
void WriteKeyBlock(platform::ByteWriter& w, const std::vector<IndexGroup>& groups, uint32_t base) {
    // Writes entries of 4 text bytes, first list slot, count and absolute list offset, then all
    // lists of 32-bit record numbers. The offsets hold only while kNameIndexEntryBytes equals the
    // 16 bytes written per entry. Groups of 3 and 2 records at base 16 get list offsets 48 and 60.
    uint32_t listAt = base + static_cast<uint32_t>(groups.size()) * kNameIndexEntryBytes, first = 0;
    for (const auto& g : groups) {
        w.Bytes(g.text.data(), 4);
        w.U32(first);
        w.U32(static_cast<uint32_t>(g.records.size()));
        w.U32(listAt + first * 4);
        first += static_cast<uint32_t>(g.records.size());
    }
    for (const auto& g : groups)
        for (uint32_t r : g.records) w.U32(r);
}

// Records grouped by their first two initials, each list in the order of
// the whole name's initials and then the name.
std::vector<IndexGroup> InitialGroups(const std::vector<std::string>& names, const std::vector<uint32_t>& records) {
    // keys is indexed by record number, so names must have an entry for every record given. A
    // group's text comes from its first record; a name with fewer than two initial keys has 0 for
    // each missing one.
    std::map<std::pair<uint8_t, uint8_t>, IndexGroup> groups;
    std::vector<std::vector<uint8_t>> keys(names.size());
    for (uint32_t r : records) {
        keys[r] = NameInitialKey(names[r]);
        const uint8_t k0 = keys[r].size() > 0 ? keys[r][0] : 0, k1 = keys[r].size() > 1 ? keys[r][1] : 0;
        IndexGroup& g = groups[{k0, k1}];
        if (g.records.empty()) g.text = FirstTwoChars(names[r], true);
        g.records.push_back(r);
    }
    std::vector<IndexGroup> out;
    for (auto& [key, g] : groups) {
        // Within a group, records follow the whole initial key, then the name bytes.
        std::stable_sort(g.records.begin(), g.records.end(), [&](uint32_t a, uint32_t b) {
            return keys[a] != keys[b] ? keys[a] < keys[b] : names[a] < names[b];
        });
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace

// Builds the record file and four indexes for one kind of POI under the names NameFileNames gives,
// and nothing when it gives none; kind 0 also gets the id index and the detail file. Throughout,
// record numbers are positions in PoiRecordOrder's order.
std::map<std::string, std::vector<uint8_t>> BuildNameFiles(const std::vector<SearchPoi>& pois, uint32_t kind) {
    std::map<std::string, std::vector<uint8_t>> files;
    const char* const* fileNames = NameFileNames(kind);
    if (!fileNames) return files;
    std::vector<std::string> names;
    const std::vector<size_t> order = PoiRecordOrder(pois, &names);
    files[fileNames[0]] = BuildPoiBaseFile(pois);
    // Record r is names[r] and pois[order[r]].
    const uint32_t count = static_cast<uint32_t>(names.size());
    std::vector<uint32_t> all(count);
    for (uint32_t r = 0; r < count; ++r) all[r] = r;

    // Syllable pairs: every two neighbouring characters of a name.
    std::map<std::array<uint8_t, 4>, std::vector<uint32_t>> pairs;
    for (uint32_t r = 0; r < count; ++r) {
        const std::string& name = names[r];
        // Each character with a following one starts a pair. A record is listed once per pair text
        // even when the pair repeats in its name, since records come in rising order.
        for (size_t pos = 0; pos < name.size();) {
            const size_t n = std::min(Cp949CharBytes(static_cast<uint8_t>(name[pos])), name.size() - pos);
            if (pos + n >= name.size()) break;
            auto& list = pairs[FirstTwoChars(name.substr(pos), false)];
            if (list.empty() || list.back() != r) list.push_back(r);
            pos += n;
        }
    }
    {
        platform::ByteWriter w;
        w.U32(static_cast<uint32_t>(pairs.size()));
        w.Zeros(kPairIndexEntryBytes - 4);
        // The pair file holds a header slot, one entry per pair (text, count, list offset), then
        // lists of 3-byte record numbers, low byte first; numbers above 2^24 - 1 lose their high
        // bits.
        uint32_t at = static_cast<uint32_t>((pairs.size() + 1) * kPairIndexEntryBytes);
        for (const auto& [text, list] : pairs) {
            w.Bytes(text.data(), 4);
            w.U32(static_cast<uint32_t>(list.size()));
            w.U32(at);
            at += static_cast<uint32_t>(list.size()) * 3;
        }
        for (const auto& [text, list] : pairs)
            for (uint32_t r : list) {
                w.U8(static_cast<uint8_t>(r));
                w.U8(static_cast<uint8_t>(r >> 8));
                w.U8(static_cast<uint8_t>(r >> 16));
            }
        files[fileNames[1]] = w.Data();
    }
    // Initials, whole.
    {
        const auto groups = InitialGroups(names, all);
        platform::ByteWriter w;
        // A 16-byte header of group count, record count and 8 zero bytes; the key block starts at
        // 16.
        w.U32(static_cast<uint32_t>(groups.size()));
        w.U32(count);
        w.Zeros(8);
        WriteKeyBlock(w, groups, 16);
        files[fileNames[2]] = w.Data();
    }
    // Initials by area (the code cut to four digits).
    {
        std::map<uint32_t, std::vector<uint32_t>> byArea;
        // Records are grouped by the short area code but keep their global numbers.
        for (uint32_t r = 0; r < count; ++r) byArea[ShortAreaCode(pois[order[r]].areaCode)].push_back(r);
        std::vector<std::vector<IndexGroup>> blocks;
        for (const auto& [code, records] : byArea) blocks.push_back(InitialGroups(names, records));
        platform::ByteWriter w;
        w.U32(static_cast<uint32_t>(byArea.size()));
        w.U32(count);
        w.Zeros(8);
        // One 16-byte directory row per area (code, group count, record count, block offset)
        // follows the header. Each block's size is computed the same way WriteKeyBlock lays it
        // out.
        uint32_t at = static_cast<uint32_t>((byArea.size() + 1) * 16);
        size_t b = 0;
        std::vector<uint32_t> blockAt;
        for (const auto& [code, records] : byArea) {
            w.U32(code);
            w.U32(static_cast<uint32_t>(blocks[b].size()));
            w.U32(static_cast<uint32_t>(records.size()));
            w.U32(at);
            blockAt.push_back(at);
            at += static_cast<uint32_t>(blocks[b].size() * kNameIndexEntryBytes + records.size() * 4);
            ++b;
        }
        for (size_t k = 0; k < blocks.size(); ++k) WriteKeyBlock(w, blocks[k], blockAt[k]);
        files[fileNames[3]] = w.Data();
    }
    // Full syllables: the first two characters; the lists in name order.
    {
        // Records are in name byte order, so names sharing their first two characters are adjacent
        // and one pass groups them.
        std::vector<IndexGroup> groups;
        for (uint32_t r = 0; r < count; ++r) {
            const auto text = FirstTwoChars(names[r], false);
            if (groups.empty() || groups.back().text != text) groups.push_back({text, {}});
            groups.back().records.push_back(r);
        }
        platform::ByteWriter w;
        w.U32(static_cast<uint32_t>(groups.size()));
        w.U32(count);
        w.Zeros(8);
        WriteKeyBlock(w, groups, 16);
        files[fileNames[4]] = w.Data();
    }
    // Maps each non-zero poiId to its first record, in name order, that lacks flag 0x10. The ids
    // come out ascending as 8-byte pairs after a padded header.
    if (kind == 0) {
        std::map<uint32_t, uint32_t> mainRecord;
        for (uint32_t r = 0; r < count; ++r) {
            const SearchPoi& p = pois[order[r]];
            if (p.poiId && !(p.flags & 0x10) && !mainRecord.count(p.poiId)) mainRecord[p.poiId] = r;
        }
        platform::ByteWriter w;
        w.U32(static_cast<uint32_t>(mainRecord.size()));
        w.Zeros(kPoiIdIndexEntryBytes - 4);
        for (const auto& [id, r] : mainRecord) {
            w.U32(id);
            w.U32(r);
        }
        files["sch_poi_idx.sdb"] = w.Data();
        files["poi_detail.sdb"] = BuildPoiDetailFile(pois);
    }
    return files;
}

// Writes details in record order, each entry holding kind, entry offsets, text offset and length;
// the texts follow the entries.
std::vector<uint8_t> BuildPoiDetailFile(const std::vector<SearchPoi>& pois) {
    const std::vector<size_t> order = PoiRecordOrder(pois);
    const uint32_t n = static_cast<uint32_t>(order.size());
    platform::ByteWriter w;
    w.U32(n);
    w.Zeros(kPoiDetailEntryBytes - 4);
    uint32_t at = (n + 1) * kPoiDetailEntryBytes;
    std::string texts;
    for (size_t i : order) {
        const SearchPoi& p = pois[i];
        const std::string text(CutCp949(Cp949(p.detailUtf8), 255));
        w.U8(p.detailKind);
        w.I16(p.entryDx);
        w.I16(p.entryDy);
        w.U32(at + static_cast<uint32_t>(texts.size()));
        w.U8(static_cast<uint8_t>(text.size()));
        texts += text;
    }
    w.Bytes(texts.data(), texts.size());
    return w.Data();
}

// Buildings are sorted by key. Each facility's place is an index into pois and becomes its record
// number, or 0xFFFFFFFF when out of range. The file holds the header slot and entries, then all
// facility lists, then the names.
std::vector<uint8_t> BuildBuildingFile(std::vector<SearchBuilding> buildings, const std::vector<SearchPoi>& pois) {
    std::stable_sort(buildings.begin(), buildings.end(),
                     [](const SearchBuilding& a, const SearchBuilding& b) { return a.key < b.key; });
    const std::vector<size_t> order = PoiRecordOrder(pois);
    std::vector<uint32_t> recordOf(order.size());
    for (size_t r = 0; r < order.size(); ++r) recordOf[order[r]] = static_cast<uint32_t>(r);
    const uint32_t n = static_cast<uint32_t>(buildings.size());
    platform::ByteWriter w;
    w.U32(n);
    w.Zeros(kBuildingEntryBytes - 4);
    uint32_t listAt = (n + 1) * kBuildingEntryBytes, facilities = 0;
    for (const auto& b : buildings) facilities += static_cast<uint32_t>(b.facilities.size());
    // Names start after every facility list, which is why the total facility count is summed
    // before the entries are written.
    uint32_t nameAt = listAt + facilities * kFacilityBytes;
    std::string names;
    for (const auto& b : buildings) {
        const std::string name(CutCp949(Cp949(b.nameUtf8), 255));
        w.F64(b.key);
        w.U32(listAt);
        w.U16(static_cast<uint16_t>(b.facilities.size()));
        w.U32(nameAt + static_cast<uint32_t>(names.size()));
        w.U8(static_cast<uint8_t>(name.size()));
        listAt += static_cast<uint32_t>(b.facilities.size()) * kFacilityBytes;
        names += name;
    }
    for (const auto& b : buildings)
        for (const auto& f : b.facilities) {
            w.U32(f.place < recordOf.size() ? recordOf[f.place] : 0xFFFFFFFF);
            w.U8(f.group);
            w.I8(f.floor);
            w.U8(f.kind);
        }
    w.Bytes(names.data(), names.size());
    return w.Data();
}

// Lists are sorted by key. Each item gets a fixed record with a 28-byte zero-padded detail and two
// zero bytes, and the item names follow the last item.
std::vector<uint8_t> BuildSubPlaceFile(std::vector<SearchSubPlaces> lists) {
    std::stable_sort(lists.begin(), lists.end(),
                     [](const SearchSubPlaces& a, const SearchSubPlaces& b) { return a.key < b.key; });
    const uint32_t n = static_cast<uint32_t>(lists.size());
    platform::ByteWriter w;
    w.U32(n);
    w.Zeros(kSubPlaceEntryBytes - 4);
    uint32_t listAt = (n + 1) * kSubPlaceEntryBytes;
    for (const auto& l : lists) {
        w.U32(l.key);
        w.U32(listAt);
        w.U16(static_cast<uint16_t>(l.items.size()));
        listAt += static_cast<uint32_t>(l.items.size()) * kSubPlaceItemBytes;
    }
    uint32_t nameAt = listAt;
    std::string names;
    for (const auto& l : lists)
        for (const auto& p : l.items) {
            const std::string name(CutCp949(Cp949(p.nameUtf8), 255));
            std::string detail(CutCp949(Cp949(p.detailUtf8), 28));
            detail.resize(28, '\0');
            w.U32(nameAt + static_cast<uint32_t>(names.size()));
            w.U8(static_cast<uint8_t>(name.size()));
            w.U8(p.flags);
            w.U32(p.poiId);
            w.U16(p.catePacked);
            w.U32(p.areaCode);
            w.U16(p.telArea);
            w.U32(p.telNumber);
            w.U32(static_cast<uint32_t>(p.pos.x));
            w.U32(static_cast<uint32_t>(p.pos.y));
            w.I16(p.entryDx);
            w.I16(p.entryDy);
            w.U8(p.detailKind);
            w.Bytes(detail.data(), detail.size());
            w.Zeros(2);
            names += name;
        }
    w.Bytes(names.data(), names.size());
    return w.Data();
}

// Keeps drawing until count distinct names exist, so a repeated name costs extra draws and shifts
// all later ones; a count of 0 or less gives an empty set. Ids and phone numbers follow the output
// position.
std::vector<SearchPoi> GenerateNameSet(uint32_t seed, int count, const std::vector<uint32_t>& areaCodes,
                                       const MapPoint& centre) {
    static const char* const kSyllables[] = {
        "한", "새", "누", "가", "마", "별", "솔", "바", "들", "은", "푸", "서", "동", "남", "북", "대", "신",
        "중", "강", "산", "해", "미", "소", "정", "우", "리", "나", "라", "하", "호", "수", "진", "성", "영",
        "원", "인", "제", "주", "청", "태", "평", "학", "현", "화", "희", "경", "광", "구", "국", "금", "김",
        "꽃", "다", "도", "람", "로", "명", "문", "민", "박", "보", "봉", "빛", "사", "상", "선", "세", "송",
        "아", "안", "양", "연", "오", "용", "월", "유", "윤", "이", "일", "장", "전", "조", "지", "차", "천",
        "초", "최", "충", "코", "타", "통", "파", "포", "풍", "한", "향", "허", "홍", "효", "힘",
    };
    static const char* const kSuffixes[] = {"약국", "카페", "병원", "의원", "주유소", "식당", "은행", "마트", "학원", "공원"};
    static const uint16_t kSuffixCates[] = {121, 32, 91, 92, 61, 31, 211, 241, 151, 301};
    constexpr int kSyllableCount = sizeof kSyllables / sizeof kSyllables[0];
    std::mt19937 rng(seed);
    std::vector<SearchPoi> out;
    out.reserve(static_cast<size_t>(count));
    std::set<std::string> used;
    for (int i = 0; out.size() < static_cast<size_t>(count); ++i) {
        std::string name;
        const int syllables = 2 + static_cast<int>(rng() % 5);
        for (int s = 0; s < syllables; ++s) {
            // Skewed first syllables: most names start with a few.
            const uint32_t u = rng() % 1000;
            // The first syllable's index is about K·(u/1000)², where K is the table size. Every u
            // below 500 lands in the first quarter of the table, so many names share their start.
            const int pick = s == 0 ? static_cast<int>((u * u) / 1000 * kSyllableCount / 1000) : static_cast<int>(rng() % kSyllableCount);
            name += kSyllables[pick];
        }
        if (rng() % 10 == 0) name += static_cast<char>('A' + rng() % 26);
        if (rng() % 10 == 0) name += std::to_string(rng() % 100);
        // Two in three names get a suffix, which also fixes the category; the rest get a category
        // from 1 to 15.
        const int suffix = rng() % 3 ? static_cast<int>(rng() % 10) : -1;
        if (suffix >= 0) name += kSuffixes[suffix];
        if (!used.insert(name).second) continue;
        SearchPoi p;
        p.nameUtf8 = name;
        p.poiId = static_cast<uint32_t>(out.size() + 1);
        uint32_t cate = suffix >= 0 ? kSuffixCates[suffix] : 1 + rng() % 15;
        uint32_t g = cate, h = 0;
        // Values of 31 and up split into g = cate / 30 and h = cate % 30: 121 gives g 4, h 1 and
        // packed 0x4040.
        if (cate >= 31) {
            g = cate / 30;
            h = cate % 30;
        }
        p.catePacked = static_cast<uint16_t>(g << 12 | h << 6);
        p.areaCode = areaCodes.empty() ? 0 : areaCodes[rng() % areaCodes.size()];
        p.telArea = 2;
        p.telNumber = static_cast<uint32_t>(20000000 + out.size());
        // Within 100000 map units of centre on each axis.
        p.pos = {centre.x + static_cast<int32_t>(rng() % 200001) - 100000,
                 centre.y + static_cast<int32_t>(rng() % 200001) - 100000};
        out.push_back(p);
    }
    return out;
}

// Records come sorted by index, and a later duplicate index replaces an earlier one. They follow a
// header of the count and five zero bytes, with the names after them.
std::vector<uint8_t> BuildCateFile(std::vector<SearchCate> cates) {
    std::map<uint16_t, SearchCate> byIndex;
    for (const auto& c : cates) byIndex[c.index] = c;
    // Level 1 takes records 1..15 and level 2 records 16..112. Missing ones
    // are filled with unnamed categories that no list shows: level 1 from
    // index 30 down (a level-1 list runs to 29), level 2 from index 480 up
    // (beyond the children of the last level-1 index, 15).
    auto fill = [&](int level, size_t want, uint32_t from, int step) {
        size_t have = 0;
        for (const auto& [index, c] : byIndex) have += NcSearchCate::LevelOfIndex(index) == level;
        // Stops once the level has want records or the index walks out of that level.
        for (uint32_t index = from; have < want && NcSearchCate::LevelOfIndex(index) == level; index += step)
            if (!byIndex.count(static_cast<uint16_t>(index))) {
                byIndex[static_cast<uint16_t>(index)] = {static_cast<uint16_t>(index), 0, ""};
                ++have;
            }
    };
    fill(1, 15, 30, -1);
    fill(2, 97, 480, 1);
    const uint32_t n = static_cast<uint32_t>(byIndex.size());
    platform::ByteWriter w;
    w.U32(n);
    w.Zeros(5);
    uint32_t offset = (n + 1) * kCateRecordBytes;
    std::string names;
    for (const auto& [index, c] : byIndex) {
        const std::string name = std::string(CutCp949(Cp949(c.nameUtf8), 255));
        w.U16(index);
        w.U16(c.count);
        w.U8(static_cast<uint8_t>(name.size()));
        w.U32(offset + static_cast<uint32_t>(names.size()));
        names += name;
    }
    w.Bytes(names.data(), names.size());
    return w.Data();
}

// Builds every file and writes each with AtomicReplaceFile into folder. Once a write fails, the
// later writes are skipped and the result is false.
bool WriteSearchDb(const std::string& folder, const SearchDbSource& source, bool split, std::string* error) {
    const std::string dir = platform::NativePath(folder);
    if (!platform::MakeDirectories(dir)) {
        if (error) *error = "cannot create " + folder;
        return false;
    }
    auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        return platform::AtomicReplaceFile(dir + "/" + name, bytes, error);
    };
    const AddrDbFiles lot = BuildAddrDb(source.lotAreas, source.lots, false, split);
    const AddrDbFiles road = BuildAddrDb(source.roadAreas, source.buildings, true, split);
    // Without admin areas, the administrative file is the lot area file.
    const std::vector<uint8_t> adminFile =
        source.adminAreas.empty() ? lot.areaFile : BuildAddrDb(source.adminAreas, source.lots, false, split).areaFile;
    bool ok = put("nlad.sdb", lot.areaFile) && put("nhad.sdb", adminFile) && put("ncjidx.sdb", lot.blockIndex) &&
              put("addrchidx.sdb", lot.textIndex) && put("newaddr.sdb", road.areaFile) &&
              put("newaddr_ncjidx.sdb", road.blockIndex) && put("newaddr_chidx.sdb", road.textIndex) &&
              put("cate.sdb", BuildCateFile(source.cates)) && WriteSearchKindFiles(dir, source, error);
    const std::vector<SearchPoi>* kinds[3] = {&source.pois, &source.corps, &source.apts};
    for (uint32_t kind = 0; kind < 3; ++kind)
        for (const auto& [name, bytes] : BuildNameFiles(*kinds[kind], kind)) ok = ok && put(name, bytes);
    ok = ok && put("building.sdb", BuildBuildingFile(source.placeBuildings, source.pois)) &&
         put("poi_sub.sdb", BuildSubPlaceFile(source.subPlaces));
    for (const auto& [name, bytes] : lot.lotFiles) ok = ok && put(name, bytes);
    for (const auto& [name, bytes] : road.lotFiles) ok = ok && put(name, bytes);
    return ok;
}

namespace {

// The district's shopping mall "누리몰" (a building of 20 facility entries,
// 18 of them listed without a POI id; its clinic has a second name right
// behind it) and the sub-places of the park "마루로공원".
void AddDemoBuildings(SearchDbSource& s, uint32_t& poiId) {
    // The same packing as GenerateNameSet: an index of 31 or more splits into g and h.
    auto packed = [](uint32_t index) {
        const uint32_t g = index >= 31 ? index / 30 : index, h = index >= 31 ? index % 30 : 0;
        return static_cast<uint16_t>(g << 12 | h << 6);
    };
    SearchPoi mall;
    mall.nameUtf8 = "누리몰";
    mall.poiId = poiId++;
    mall.catePacked = packed(8);
    mall.areaCode = 103002;
    mall.telArea = 2;
    mall.telNumber = 5551100;
    mall.pos = Deg(kDemoMallLon, kDemoMallLat);
    const size_t mallAt = s.pois.size();
    s.pois.push_back(mall);
    SearchBuilding building;
    building.key = kDemoMallBuildingKey;
    building.nameUtf8 = "누리몰";
    // Facilities refer to POIs by their position in s.pois, which BuildBuildingFile turns into
    // record numbers.
    building.facilities.push_back({mallAt, 4, 1, 0});
    struct Shop {
        const char* name;
        uint32_t cate;
        uint8_t group;
        int8_t floor;
    };
    const Shop shops[] = {
        {"누리몰마트", 241, 1, -1},   {"누리몰푸드코트", 31, 2, -1}, {"누리몰약국", 121, 3, 1},
        {"누리몰은행", 211, 4, 1},    {"누리몰편의점", 241, 1, 1},   {"누리몰커피", 32, 2, 1},
        {"누리몰의원", 92, 3, 2},     {"누리몰내과", 92, 3, 3},      {"누리몰치과", 92, 3, 2},
        {"누리몰안경", 8, 1, 2},      {"누리몰한식당", 31, 2, 3},    {"누리몰분식", 31, 2, 3},
        {"누리몰서점", 8, 1, 3},      {"누리몰학원", 13, 4, 4},      {"누리몰영화관", 13, 4, 4},
        {"누리몰헬스장", 14, 4, 5},   {"누리몰사우나", 14, 4, 5},    {"누리몰안내센터", 14, 4, 1},
    };
    for (const Shop& shop : shops) {
        SearchPoi p = mall;
        p.nameUtf8 = shop.name;
        p.catePacked = packed(shop.cate);
        p.telNumber = 0;
        p.detailKind = 1;
        p.entryDx = 12;
        p.entryDy = -7;
        p.detailUtf8 = std::string(shop.floor < 0 ? "누리몰 지하 " : "누리몰 ") +
                       std::to_string(shop.floor < 0 ? -shop.floor : shop.floor) + "층";
        // The internal clinic is a second name of the clinic.
        if (std::string(shop.name) == "누리몰내과") {
            // Takes the id of the POI pushed just before it and flag 0x10, so the id index keeps
            // the earlier record for that id.
            p.poiId = s.pois.back().poiId;
            p.flags = 0x10;
        } else {
            p.poiId = poiId++;
        }
        building.facilities.push_back({s.pois.size(), shop.group, shop.floor, 1});
        s.pois.push_back(p);
    }
    // The car park is a second name of the mall itself.
    SearchPoi park = mall;
    park.nameUtf8 = "누리몰주차장";
    // Same id as the mall, with flag 0x10.
    park.flags = 0x10;
    building.facilities.push_back({s.pois.size(), 4, -2, 0});
    s.pois.push_back(park);
    s.placeBuildings.push_back(building);

    // Only the first POI with the park's name gets sub-places: it sets flag 1 and keys the list by
    // its poiId. Items alternate flags 0 and 1, move 300 units east and 200 south per item, and
    // take as detail the text after the park name.
    for (SearchPoi& p : s.pois) {
        if (p.nameUtf8 != "마루로공원") continue;
        p.flags |= 1;  // the park lists its sub-places
        SearchSubPlaces sub;
        sub.key = p.poiId;
        const char* const names[] = {"마루로공원 정문", "마루로공원 후문", "마루로공원 주차장", "마루로공원 화장실"};
        int k = 0;
        for (const char* name : names) {
            SearchPoi item = p;
            item.nameUtf8 = name;
            item.poiId = poiId++;
            item.flags = k % 2 ? 1 : 0;
            item.pos = {p.pos.x + 300 * k, p.pos.y - 200 * k};
            item.entryDx = static_cast<int16_t>(5 * k);
            item.entryDy = static_cast<int16_t>(-3 * k);
            item.detailKind = static_cast<uint8_t>(2 + k);
            item.detailUtf8 = std::string(name).substr(std::string("마루로공원 ").size()) + " 앞";
            sub.items.push_back(item);
            ++k;
        }
        s.subPlaces.push_back(sub);
        break;
    }
}

}  // namespace

// Returns an empty source with the reason when a row has the wrong cell count or a bad lot,
// building or phone text; a non-numeric cell given to stoul or stod throws instead.
SearchDbSource DemoSearchSource(std::string* error) {
    SearchDbSource s;
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return SearchDbSource{};
    };
    for (const auto& r : TableRows(kAreasTable)) {
        // Columns are kind, code, name, longitude and latitude; rows of kind "road" go to road
        // areas and any other kind to lot areas.
        if (r.size() != 5) return fail("areas table: bad line");
        SearchArea a;
        a.code = static_cast<uint32_t>(std::stoul(r[1]));
        a.nameUtf8 = r[2];
        a.pos = Deg(std::stod(r[3]), std::stod(r[4]));
        (r[0] == "road" ? s.roadAreas : s.lotAreas).push_back(a);
    }
    for (const auto& r : TableRows(kCategoriesTable)) {
        if (r.size() != 2) return fail("categories table: bad line");
        s.cates.push_back({static_cast<uint16_t>(std::stoul(r[0])), 0, r[1]});
    }
    uint32_t poiId = 1;
    for (const auto& r : TableRows(kPlacesTable)) {
        if (r.size() != 10) return fail("places table: bad line");
        SearchPoi p;
        p.nameUtf8 = r[0];
        p.poiId = poiId++;
        // Category index g, g * 30 + h or (g * 30 + h) * 30 + m, packed.
        uint32_t index = static_cast<uint32_t>(std::stoul(r[1])), g = index, h = 0, m = 0;
        // 121 gives g 4, h 1, m 0; 3631 (931 or more) first splits off m 1, leaving 121.
        if (index >= 931) {
            m = index % 30;
            index /= 30;
        }
        if (index >= 31) {
            g = index / 30;
            h = index % 30;
        }
        p.catePacked = static_cast<uint16_t>((g << 12) | (h << 6) | m);
        p.areaCode = static_cast<uint32_t>(std::stoul(r[2]));
        p.pos = Deg(std::stod(r[7]), std::stod(r[8]));
        if (r[6] != "-") {
            unsigned area = 0, exchange = 0, line = 0;
            // "2-555-1234" gives area 2 and number 5551234; "-" leaves the defaults.
            if (std::sscanf(r[6].c_str(), "%u-%u-%u", &area, &exchange, &line) != 3) return fail("places table: bad tel " + r[6]);
            p.telArea = static_cast<uint16_t>(area);
            p.telNumber = exchange * 10000 + line;
        }
        s.pois.push_back(p);
        SearchLot lot;
        lot.areaCode = p.areaCode;
        lot.pos = p.pos;
        // Each place also adds its lot number in its own area and a building number in the road
        // area of column 4.
        if (!ParseNumber(r[3], lot.mountain, lot.main, lot.sub)) return fail("places table: bad lot " + r[3]);
        s.lots.push_back(lot);
        SearchLot building;
        building.areaCode = static_cast<uint32_t>(std::stoul(r[4]));
        building.pos = p.pos;
        if (!ParseNumber(r[5], building.mountain, building.main, building.sub))
            return fail("places table: bad building number " + r[5]);
        s.buildings.push_back(building);
    }
    // Names for the name search beside the table's: a second name of the
    // first place (flag bit 4: not its main name), a name that shares its
    // initials with "가람로카페" (ㄱㄹㄹㅋㅍ), a name with Latin letters and
    // digits; companies and apartments of the district.
    if (!s.pois.empty()) {
        // The fixed indexes below reach 14, so they name table places only when the table has at
        // least 15 rows.
        SearchPoi second = s.pois[0];
        second.nameUtf8 = "한빛주유소";
        second.flags = 0x10;
        s.pois.push_back(second);
        SearchPoi twin = s.pois[14];
        twin.nameUtf8 = "기린로카페";
        twin.poiId = poiId++;
        s.pois.push_back(twin);
        SearchPoi latin = s.pois[3];
        latin.nameUtf8 = "GS25한빛점";
        latin.poiId = poiId++;
        s.pois.push_back(latin);
        const char* corps[] = {"한빛전자", "누리건설", "새솔식품", "가람물산"};
        const char* apts[] = {"한빛아파트", "누리마을아파트", "가람힐스", "새솔마을"};
        for (int i = 0; i < 4; ++i) {
            SearchPoi c = s.pois[static_cast<size_t>(i * 4)];
            c.nameUtf8 = corps[i];
            c.poiId = poiId++;
            s.corps.push_back(c);
            SearchPoi a = s.pois[static_cast<size_t>(i * 4 + 1)];
            a.nameUtf8 = apts[i];
            a.poiId = poiId++;
            s.apts.push_back(a);
        }
        // Runs after the extra names are added, so the mall's facility indexes count them.
        AddDemoBuildings(s, poiId);
        // Companies for the telephone search: eight-digit and seven-digit
        // numbers that share the prefix 555 in Seoul, and other areas.
        const struct {
            const char* name;
            uint16_t area;
            uint32_t number;
        } phones[] = {{"태평상사", 2, 55512345}, {"동백유통", 31, 5550707}, {"청솔기획", 2, 12345678},
                      {"소망인쇄", 64, 7101234}, {"오름공방", 2, 5559000}};
        for (size_t i = 0; i < std::size(phones); ++i) {
            SearchPoi c = s.pois[i * 3 + 2];
            c.nameUtf8 = phones[i].name;
            c.poiId = poiId++;
            c.telArea = phones[i].area;
            c.telNumber = phones[i].number;
            s.corps.push_back(c);
        }
        // The village east of the district, where the route kinds part
        // ways, has its hall to search for by name (no lot or building of
        // its own, so the address searches are as before). It stands on the
        // village street, past the crossing where the four ways meet, so a
        // route to it takes each kind's own way there: a place nearer to one
        // of the four ways would end every route on that way.
        SearchPoi hall = s.pois[10];
        hall.nameUtf8 = "푸른마을회관";
        hall.poiId = poiId++;
        hall.pos = Deg(kDemoVillageLon + 0.0025, 37.5168);
        hall.catePacked = static_cast<uint16_t>(6 << 12);   // 관공서
        hall.telArea = 0;
        hall.telNumber = 0;
        s.pois.push_back(hall);
    }
    // Rows of area code, lot number, longitude and latitude add lots that have no place.
    for (const auto& r : TableRows(kLotsTable)) {
        if (r.size() != 4) return fail("lots table: bad line");
        SearchLot lot;
        lot.areaCode = static_cast<uint32_t>(std::stoul(r[0]));
        if (!ParseNumber(r[1], lot.mountain, lot.main, lot.sub)) return fail("lots table: bad lot " + r[1]);
        lot.pos = Deg(std::stod(r[2]), std::stod(r[3]));
        s.lots.push_back(lot);
    }
    return s;
}

// An empty lotAreas marks a failure in DemoSearchSource; the files go unsplit into the Search
// folder under root.
bool WriteDemoSearch(const std::string& root, std::string* error) {
    const SearchDbSource source = DemoSearchSource(error);
    if (source.lotAreas.empty()) return false;
    return WriteSearchDb(platform::ResolveUnder(root, "Search"), source, false, error);
}

// For each province, adds its area, districts 1 to 8 plus those of CityDistrictTable in it, ten
// lot subareas per district (the last two with five more each), and thirty roads per district.
// Lots and building numbers are then spread over the deepest lot areas and over the roads.
SearchDbSource GenerateAddressSet(uint32_t seed, int lotCount) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    // Few first syllables, so that names share their buckets.
    static const char* const kFirst[] = {"가", "강", "고", "나", "남", "다", "대", "마", "문", "사", "서", "하"};
    static const char* const kSecond[] = {"곡", "남", "동", "림", "산", "성", "원", "정", "천", "평", "화", "흥"};
    auto name = [&](const char* tail) {
        return std::string(kFirst[pick(12)]) + kSecond[pick(12)] + (pick(3) == 0 ? kSecond[pick(12)] : "") + tail;
    };
    SearchDbSource s;
    auto where = [&] { return Deg(126.0 + pick(30000) / 10000.0, 34.5 + pick(30000) / 10000.0); };
    std::vector<uint32_t> lotAreas, roads;
    for (int p = kProvinceFirst; p < kProvinceFirst + kProvinceCount; ++p) {
        const SearchArea province{static_cast<uint32_t>(p), ProvinceSuffix(p - kProvinceFirst), where()};
        s.lotAreas.push_back(province);
        s.roadAreas.push_back(province);
        std::set<uint32_t> districts;
        // The set drops districts the table repeats.
        for (int d = 1; d <= 8; ++d) districts.insert(static_cast<uint32_t>(p * 100 + d));
        for (int i = 0; i < kCityDistrictRows; ++i)
            for (uint32_t d : CityDistrictTable()[i].districts)
                if (d && d / 100 == static_cast<uint32_t>(p)) districts.insert(d);
        for (uint32_t d : districts) {
            const SearchArea district{d, name("구"), where()};
            s.lotAreas.push_back(district);
            s.roadAreas.push_back(district);
            for (uint32_t n = 1; n <= 10; ++n) {
                const uint32_t dong = d * 100 + n;
                s.lotAreas.push_back({dong, name(n <= 8 ? "동" : "면"), where()});
                if (n <= 8) {
                    lotAreas.push_back(dong);
                } else {
                    for (uint32_t li = 1; li <= 5; ++li) {
                        s.lotAreas.push_back({dong * 100 + li, name("리"), where()});
                        lotAreas.push_back(dong * 100 + li);
                    }
                }
            }
            for (uint32_t n = 1; n <= 30; ++n) {
                s.roadAreas.push_back({d * 10000 + n, name(n % 2 ? "로" : "길"), where()});
                roads.push_back(d * 10000 + n);
            }
        }
    }
    // A tenth of the numbers go to five large areas, so that an area spans
    // blocks and a fetch reaches its cap.
    std::map<uint32_t, MapPoint> placeOf;
    for (const auto& a : s.lotAreas) placeOf[a.code] = a.pos;
    for (const auto& a : s.roadAreas) placeOf[a.code] = a.pos;
    auto spread = [&](const std::vector<uint32_t>& areas, std::vector<SearchLot>& out, bool mountains) {
        std::set<std::pair<uint32_t, int32_t>> seen;
        while (static_cast<int>(out.size()) < lotCount) {
            SearchLot lot;
            // One draw in ten takes one of five fixed areas, at indexes 0, 37, 74, 111 and 148
            // modulo the area count.
            lot.areaCode = pick(10) == 0 ? areas[static_cast<size_t>(pick(5)) * 37 % areas.size()]
                                         : areas[static_cast<size_t>(pick(static_cast<int>(areas.size())))];
            lot.mountain = mountains && pick(10) == 0;
            lot.main = static_cast<uint16_t>(1 + pick(3000));
            lot.sub = static_cast<uint16_t>(pick(3) == 0 ? pick(30) : 0);
            // Within 0.1 degree of the area, as the 12-bit steps of a lot allow.
            const MapPoint at = placeOf[lot.areaCode];
            // Offsets are positive only, up to 52000 units on each axis.
            lot.pos = {at.x + pick(52000), at.y + pick(52000)};
            // Each pair of area and key is kept once; draws continue until lotCount lots exist.
            if (seen.insert({lot.areaCode, SearchLotKey(lot)}).second) out.push_back(lot);
        }
    };
    spread(lotAreas, s.lots, true);
    spread(roads, s.buildings, false);
    return s;
}

}  // namespace writers
