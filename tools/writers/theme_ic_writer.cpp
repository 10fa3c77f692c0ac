/*
 * Turns plain source records with UTF-8 texts into the byte images of the theme search files, the
 * interchange file and the map-book code files, and writes a demo set of them. Theme points pass
 * through ThemeRecordOrder, which sorts them by CP949 name bytes. BuildThemeFile and
 * BuildThemeTileFile both use that order, so record numbers in the tile file and in member lists
 * point at the same theme.sdb records. Book-code items are grouped by the file name
 * BookCodeFileName gives, and each page is zlib-compressed. DemoThemeSource reads two embedded
 * tab-separated tables, and WriteDemoThemesAndCodes sends every built file through
 * AtomicReplaceFile, stopping at the first failure.
 */
#include "tools/writers/theme_ic_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>

#include "foundation/geodesy.h"
#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "search/ic_search.h"
#include "search/search_keys.h"
#include "search/theme_tiles.h"
#include "tools/writers/demo_map.h"

namespace writers {
namespace {

// The themes table; DemoThemeSource splits it with TableRows and requires six columns in every
// row.
const char kThemesTable[] =
#include "tools/demo_search/themes.tsv.inc"
    ;
// The places table; DemoThemeSource reads it once per pass and requires ten columns in every row.
const char kPlacesTable[] =
#include "tools/demo_search/places.tsv.inc"
    ;

// Goes from UTF-8 to UTF-16 to CP949. Every stored text and every name sort key comes from here,
// so the sort order matches the stored bytes.
std::string Cp949(const std::string& utf8) {
    std::string out;
    platform::Utf16ToCp949(platform::Utf8ToUtf16(utf8), out);
    return out;
}

// Truncates toward zero after scaling, so a fraction of a map unit is dropped rather than rounded.
MapPoint Deg(double lon, double lat) {
    return {static_cast<int32_t>(lon * kMapUnitsPerDegree), static_cast<int32_t>(lat * kMapUnitsPerDegree)};
}

// Compares bytes as unsigned, so CP949 double-byte characters (lead byte 0x80 or higher) sort
// after ASCII whatever the signedness of char.
bool CpLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
    });
}

// Writes exactly n bytes: CutCp949 is given n - 1 as its limit, then resize pads with zeros, so
// the field keeps a fixed size.
void FixedText(platform::ByteWriter& w, const std::string& cp949, size_t n) {
    std::string text(CutCp949(cp949, n - 1));
    text.resize(n, '\0');
    w.Bytes(text.data(), n);
}

// Degrees, minutes and seconds of a coordinate.
void Dms(double v, int& deg, int& min, double& sec) {
    // Each part is truncated toward zero: 127.004 gives 127 degrees, 0.24 minutes so 0 minutes,
    // and 14.4 seconds.
    deg = static_cast<int>(v);
    const double m = (v - deg) * 60;
    min = static_cast<int>(m);
    sec = (m - min) * 60;
}

}  // namespace

// Code 0 also lands on level 1; 42 gives 1, 4201 gives 2, 420105 gives 3 and 42010507 gives 4.
int ThemeCodeLevel(uint32_t code) { return code < 100 ? 1 : code < 10000 ? 2 : code < 1000000 ? 3 : 4; }

std::vector<uint8_t> BuildThemeCateFile(const std::vector<ThemeFieldTestRule>& tests, std::vector<ThemeCateSource> cates) {
    // Stable, so entries with the same code keep their input order. The level-first key keeps each
    // level contiguous for the start table below.
    std::stable_sort(cates.begin(), cates.end(), [](const ThemeCateSource& a, const ThemeCateSource& b) {
        return std::make_pair(ThemeCodeLevel(a.code), a.code) < std::make_pair(ThemeCodeLevel(b.code), b.code);
    });
    // The 14 fixed bytes are the header size, the record size, the count, a zero, four level
    // starts and the test count. Each test adds three bytes (offset, width, mode), so three tests
    // give 23.
    const uint32_t header = 14 + 3 * static_cast<uint32_t>(tests.size());
    constexpr uint32_t kRecord = 16;
    platform::ByteWriter w;
    w.U8(static_cast<uint8_t>(header));
    w.U8(kRecord);
    w.U16(static_cast<uint16_t>(cates.size()));
    w.U8(0);
    // Each level's entry is the index of its first record, or the record count if no record is
    // that deep; levels 1, 1, 2, 3 give starts 0, 2, 3, 4.
    for (int level = 1; level <= 4; ++level) {
        const auto first = std::find_if(cates.begin(), cates.end(),
                                        [level](const ThemeCateSource& c) { return ThemeCodeLevel(c.code) >= level; });
        w.U16(static_cast<uint16_t>(first - cates.begin()));
    }
    w.U8(static_cast<uint8_t>(tests.size()));
    for (const ThemeFieldTestRule& t : tests) {
        w.U8(t.offset);
        w.U8(t.width);
        w.U8(t.mode);
    }
    std::string names;
    // Names are stored after all 16-byte records, so each record's name offset is absolute within
    // the file.
    const uint32_t namesAt = header + kRecord * static_cast<uint32_t>(cates.size());
    for (const ThemeCateSource& c : cates) {
        // The length goes into one byte, so the text is passed through CutCp949 with a limit of
        // 255.
        const std::string name(CutCp949(Cp949(c.nameUtf8), 255));
        w.U32(c.code);
        w.U16(c.value);
        w.U8(static_cast<uint8_t>(name.size()));
        w.U8(c.testNumber);
        w.U32(c.testValue);
        w.U32(namesAt + static_cast<uint32_t>(names.size()));
        names += name;
    }
    w.Bytes(names.data(), names.size());
    return w.Data();
}

// Returns a permutation: order[r] is the source index stored as record r.
std::vector<size_t> ThemeRecordOrder(const std::vector<ThemePointSource>& points) {
    std::vector<std::string> names;
    names.reserve(points.size());
    for (const auto& p : points) names.push_back(Cp949(p.nameUtf8));
    std::vector<size_t> order(points.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Stable, so points with equal names keep their source order, and the theme and tile files get
    // the same order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return CpLess(names[a], names[b]); });
    return order;
}

::ThemeRecord EncodeThemeRecord(const ThemePointSource& p) {
    ::ThemeRecord r;
    // Stores v little-endian at byte offset at of the raw record.
    auto u32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) r.raw[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    u32(0, p.key);
    // The field offsets match the demo tests: category at 33, the flag byte at 35, the area code
    // at 48. Bytes 54 to 63 (name and member lengths and offsets) are set by BuildThemeFile.
    r.raw[30] = p.kind;
    r.raw[31] = p.kind2;
    r.raw[32] = p.mask2;
    r.raw[33] = p.category;
    r.raw[34] = p.cls;
    r.raw[35] = p.mask;
    r.raw[37] = p.itemKind;
    u32(40, static_cast<uint32_t>(p.pos.x));
    u32(44, static_cast<uint32_t>(p.pos.y));
    u32(48, p.areaCode);
    r.raw[52] = p.rank;
    return r;
}

std::vector<uint8_t> BuildThemeFile(const std::vector<ThemePointSource>& points) {
    const std::vector<size_t> order = ThemeRecordOrder(points);
    std::vector<uint32_t> recordOf(points.size());
    // The inverse of order: the record number of each source index, used to turn member source
    // indexes into record numbers.
    for (size_t r = 0; r < order.size(); ++r) recordOf[order[r]] = static_cast<uint32_t>(r);
    const size_t n = points.size();
    // Slot 0 is a header whose first four bytes hold the count n. Record r goes to slot r + 1, and
    // names and member lists follow all n + 1 slots.
    std::vector<uint8_t> out((n + 1) * kThemeRecordBytes, 0);
    platform::ByteWriter tail;  // names and member lists behind the records
    const size_t tailAt = out.size();
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
    for (size_t r = 0; r < n; ++r) {
        const ThemePointSource& p = points[order[r]];
        ::ThemeRecord rec = EncodeThemeRecord(p);
        const std::string name(CutCp949(Cp949(p.nameUtf8), 255));
        // Offsets are taken before each append, so they are absolute file positions of this
        // point's name and member list.
        const uint32_t nameAt = static_cast<uint32_t>(tailAt + tail.Size());
        tail.Bytes(name.data(), name.size());
        rec.raw[54] = static_cast<uint8_t>(name.size());
        // The count byte saturates at 255.
        rec.raw[55] = static_cast<uint8_t>(std::min<size_t>(p.members.size(), 255));
        const uint32_t membersAt = static_cast<uint32_t>(tailAt + tail.Size());
        for (size_t m : p.members) tail.U32(recordOf[m]);
        for (int i = 0; i < 4; ++i) {
            // A point without members gets member offset 0.
            rec.raw[56 + i] = p.members.empty() ? 0 : static_cast<uint8_t>(membersAt >> (8 * i));
            rec.raw[60 + i] = static_cast<uint8_t>(nameAt >> (8 * i));
        }
        std::copy(rec.raw.begin(), rec.raw.end(), out.begin() + static_cast<std::ptrdiff_t>((r + 1) * kThemeRecordBytes));
    }
    out.insert(out.end(), tail.Data().begin(), tail.Data().end());
    return out;
}

std::vector<uint8_t> BuildThemeTileFile(const std::vector<ThemePointSource>& points) {
    const std::vector<size_t> order = ThemeRecordOrder(points);
    struct Item {
        uint32_t key;
        size_t record;
    };
    std::vector<Item> items;
    std::set<uint32_t> tiles;
    // Points are visited in record order, so when the item limit is hit, the points later in name
    // order are the ones left out.
    for (size_t r = 0; r < order.size() && items.size() < kThemeTileItemMax; ++r) {
        const ThemePointSource& p = points[order[r]];
        // Points with a negative coordinate get no tile and are skipped.
        if (p.pos.x < 0 || p.pos.y < 0) continue;
        const uint32_t key = NcThemeTiles::ThemeTileKey(static_cast<uint32_t>(p.pos.x), static_cast<uint32_t>(p.pos.y));
        if (!tiles.count(key)) {
            // Once kThemeTileMax tiles exist, points in new tiles are dropped, while points in
            // already-known tiles are still taken.
            if (tiles.size() >= kThemeTileMax) continue;
            tiles.insert(key);
        }
        items.push_back({key, r});
    }
    // Stable, so items within a tile stay in record order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
    platform::ByteWriter w;
    w.U16(static_cast<uint16_t>(tiles.size()));
    w.U16(static_cast<uint16_t>(items.size()));
    w.Zeros(4);
    // Writes one directory entry per tile: key, index of its first item, item count. Keys 7, 7, 9
    // give (7, 0, 2) and (9, 2, 1).
    for (size_t i = 0; i < items.size();) {
        size_t j = i;
        while (j < items.size() && items[j].key == items[i].key) ++j;
        w.U32(items[i].key);
        w.U16(static_cast<uint16_t>(i));
        w.U16(static_cast<uint16_t>(j - i));
        i = j;
    }
    for (const Item& it : items) {
        const ThemePointSource& p = points[order[it.record]];
        // The record number saturates at 0xFFFF rather than wrapping.
        w.U16(static_cast<uint16_t>(std::min<size_t>(it.record, 0xFFFF)));
        // The remainder is the position within the tile.
        w.U16(static_cast<uint16_t>(static_cast<uint32_t>(p.pos.x) % kThemeTileSide));
        w.U16(static_cast<uint16_t>(static_cast<uint32_t>(p.pos.y) % kThemeTileSide));
        w.U8(p.mask);
        w.U8(p.kind2);
        w.U32(p.key);
        w.U8(p.category);
        w.U8(p.cls);
        w.Zeros(2);
    }
    return w.Data();
}

// Creates the folder first. The three files are replaced in turn and the chain stops at the first
// failure, leaving the earlier files already replaced.
bool WriteThemeDb(const std::string& searchFolder, const ThemeDbSource& source, std::string* error) {
    const std::string dir = platform::NativePath(searchFolder);
    if (!platform::MakeDirectories(dir)) {
        if (error) *error = "cannot create " + searchFolder;
        return false;
    }
    return platform::AtomicReplaceFile(dir + "/theme_cate.sdb", BuildThemeCateFile(source.tests, source.cates), error) &&
           platform::AtomicReplaceFile(dir + "/theme.sdb", BuildThemeFile(source.points), error) &&
           platform::AtomicReplaceFile(dir + "/theme_tile.sdb", BuildThemeTileFile(source.points), error);
}

// ---- interchanges ------------------------------------------------------------

std::vector<uint8_t> BuildICFile(const std::vector<ICHighwaySource>& highways, const std::vector<ICSource>& ics) {
    // Writes the highway count, then an id and a fixed-size name per highway. Then come the
    // interchange count and fixed-size entries, each with a zero pad byte after the highway index,
    // three connected ids and eight link words.
    platform::ByteWriter w;
    w.U32(static_cast<uint32_t>(highways.size()));
    for (const auto& h : highways) {
        w.U16(h.id);
        FixedText(w, Cp949(h.nameUtf8), kICNameBytes);
    }
    w.U32(static_cast<uint32_t>(ics.size()));
    for (const auto& ic : ics) {
        w.U32(ic.id);
        w.U8(ic.highway);
        w.U8(0);
        w.U32(ic.flags);
        FixedText(w, Cp949(ic.nameUtf8), kICNameBytes);
        w.U32(static_cast<uint32_t>(ic.pos1.x));
        w.U32(static_cast<uint32_t>(ic.pos1.y));
        w.U32(static_cast<uint32_t>(ic.pos2.x));
        w.U32(static_cast<uint32_t>(ic.pos2.y));
        w.U8(ic.kind);
        for (uint16_t c : ic.connected) w.U16(c);
        for (uint32_t l : ic.links) w.U32(l);
    }
    return w.Data();
}

// ---- map-book codes ------------------------------------------------------------

BookCodeItem MakeBookCodeItem(const BookCodeSource& s) {
    // Dms splits the coordinates into degrees, minutes and seconds. Names and addresses go through
    // CopyCp949Field, sized to the item's arrays.
    BookCodeItem item;
    item.code = s.code;
    CopyCp949Field(item.name, sizeof item.name, Cp949(s.nameUtf8));
    CopyCp949Field(item.address, sizeof item.address, Cp949(s.addressUtf8));
    int d = 0, m = 0;
    double sec = 0;
    Dms(s.lon, d, m, sec);
    item.lonDeg = static_cast<uint8_t>(d);
    item.lonMin = static_cast<uint8_t>(m);
    item.lonSec = static_cast<float>(sec);
    Dms(s.lat, d, m, sec);
    item.latDeg = static_cast<uint8_t>(d);
    item.latMin = static_cast<uint8_t>(m);
    item.latSec = static_cast<float>(sec);
    return item;
}

std::vector<uint8_t> BuildBookCodePage(std::vector<BookCodeSource> items) {
    // Sorting by code makes the item order and the offset table independent of input order.
    std::sort(items.begin(), items.end(), [](const BookCodeSource& a, const BookCodeSource& b) { return a.code < b.code; });
    platform::ByteWriter w;
    w.U32(static_cast<uint32_t>(items.size()));
    // Item i starts after the count and the offset table: with 3 items the first is at 4 + 12 =
    // 16, the next at 16 + kBookCodeItemBytes.
    for (size_t i = 0; i < items.size(); ++i) w.U32(static_cast<uint32_t>(4 + 4 * items.size() + i * kBookCodeItemBytes));
    for (const auto& s : items) EncodeBookCodeItem(MakeBookCodeItem(s), w.Data());
    return w.Data();
}

std::map<std::string, std::vector<uint8_t>> BuildBookCodePages(const std::vector<BookCodeSource>& items) {
    std::map<std::string, std::vector<BookCodeSource>> byFile;
    // Groups items by the page file their code maps to. byFile is a std::map, so pages come out
    // ordered by file name.
    for (const auto& s : items) byFile[BookCodeFileName(static_cast<int32_t>(s.code))].push_back(s);
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& [name, list] : byFile) {
        // Codes with no page file name are dropped.
        if (name.empty()) continue;
        const std::vector<uint8_t> page = BuildBookCodePage(list);
        // compressBound gives a buffer large enough for any input; the vector is then shrunk to
        // the size compress reports.
        uLongf size = compressBound(static_cast<uLong>(page.size()));
        std::vector<uint8_t> packed(size);
        compress(packed.data(), &size, page.data(), static_cast<uLong>(page.size()));
        packed.resize(size);
        out[name] = std::move(packed);
    }
    return out;
}

std::vector<uint8_t> BuildJejuFile(std::vector<BookCodeSource> items) {
    std::sort(items.begin(), items.end(), [](const BookCodeSource& a, const BookCodeSource& b) { return a.code < b.code; });
    platform::ByteWriter w;
    w.U32(static_cast<uint32_t>(items.size()));
    // Each item below is 4 + 140 + 2 × (4 + 4 + 8) + 256 = 432 bytes, and the offsets step by
    // kJejuItemBytes.
    for (size_t i = 0; i < items.size(); ++i) w.U32(static_cast<uint32_t>(4 + 4 * items.size() + i * kJejuItemBytes));
    for (const auto& s : items) {
        w.U32(s.code);
        FixedText(w, Cp949(s.nameUtf8), 140);
        int d = 0, m = 0;
        double sec = 0;
        Dms(s.lon, d, m, sec);
        w.I32(d);
        w.I32(m);
        w.F64(sec);
        Dms(s.lat, d, m, sec);
        w.I32(d);
        w.I32(m);
        w.F64(sec);
        FixedText(w, Cp949(s.addressUtf8), 256);
    }
    return w.Data();
}

// ---- the demo ------------------------------------------------------------------

ThemeDbSource DemoThemeSource(std::string* error) {
    // Each test triple is an offset, width and mode into the record: 33 is the category byte, 48
    // the four-byte area code and 35 the flag byte, as EncodeThemeRecord places them.
    ThemeDbSource s;
    // Test 1: the category byte equals; 2: the area code lies under; 3: the
    // flag byte shares a bit.
    s.tests = {{33, 1, 1}, {48, 4, 3}, {35, 1, 2}};
    // Maps a theme word of the places table to the category and flag bytes its places get.
    std::map<std::string, std::pair<uint8_t, uint8_t>> wordCate;  // word -> (category byte, flag byte)
    // The columns are code, name, test number, test value, theme word ("-" for none) and entry.
    // Any row of another width fails the whole source.
    for (const auto& r : TableRows(kThemesTable)) {
        if (r.size() != 6) {
            if (error) *error = "themes table: bad line";
            return {};
        }
        ThemeCateSource c;
        c.code = static_cast<uint32_t>(std::stoul(r[0]));
        c.nameUtf8 = r[1];
        c.testNumber = static_cast<uint8_t>(std::stoul(r[2]));
        c.testValue = static_cast<uint32_t>(std::stoul(r[3]));
        const uint32_t entry = static_cast<uint32_t>(std::stoul(r[5]));
        // An entry of 0 leaves the default value 1.
        if (entry != 0) c.value = static_cast<uint16_t>(MakeThemeCateValue(static_cast<uint8_t>(entry), 1));
        // A place's flag byte holds the bit of its top-level theme (1 the
        // first, 2 the second, 4 the third ...).
        if (r[4] != "-")
            wordCate[r[4]] = {static_cast<uint8_t>(c.testValue), static_cast<uint8_t>(1u << (c.code / 100 - 1))};
        // Every category is kept, whether or not it names a theme word. For the flag bit, codes
        // 101, 205 and 310 give 1, 2 and 4.
        s.cates.push_back(c);
    }
    // The places of the first two themes come first (the courses are made
    // of them); the places of the other themes follow the hidden entry.
    uint32_t key = 5001;
    // Keys run on from 5001 through the first places, the groups, the hidden entry and the
    // remaining places, so every point gets a distinct key.
    const auto addPlaces = [&](bool firstTwo) {
        for (const auto& r : TableRows(kPlacesTable)) {
            if (r.size() != 10) {
                if (error) *error = "places table: bad line";
                return false;
            }
            const auto it = wordCate.find(r[9]);
            // Places whose word has no theme are skipped. firstTwo picks flag bits 1 and 2 on the
            // first pass and all others on the second.
            if (it == wordCate.end() || (it->second.second <= 2) != firstTwo) continue;
            ThemePointSource p;
            p.key = key++;
            p.nameUtf8 = r[0];
            p.pos = Deg(std::stod(r[7]), std::stod(r[8]));
            p.areaCode = static_cast<uint32_t>(std::stoul(r[2]));
            p.category = it->second.first;
            p.mask = it->second.second;
            p.kind = kThemeItemPlace;
            // The demo bytes come from the key: key 5001 gives kind2 1, mask2 2, cls 2 and rank 10
            // + 35007 % 50 = 17.
            p.kind2 = static_cast<uint8_t>(1 + p.key % 3);
            p.mask2 = static_cast<uint8_t>(1u << (p.key % 4));
            p.cls = static_cast<uint8_t>(1 + p.key % 2);
            p.itemKind = 0;
            p.rank = static_cast<uint8_t>(10 + (p.key * 7) % 50);
            s.points.push_back(p);
        }
        return true;
    };
    if (!addPlaces(true)) return {};
    // Courses (kind byte 2, item kind 2) and a course list (kind byte 3,
    // item kind 3, never listed by the searches): a forest path through the
    // parks and the camp site; a round of every theme place, back to its first two, longer
    // than a course's 17 route points; the list of the three courses. The
    // walking course through the parks and the libraries, with the forest
    // path as its sub-course, comes last but one, the hidden entry (item
    // kind 3) last.
    auto group = [&](const char* name, uint8_t kind, uint8_t category, std::vector<size_t> members) {
        // A group's member list holds source indexes; BuildThemeFile turns them into record
        // numbers.
        ThemePointSource g;
        g.key = key++;
        g.nameUtf8 = name;
        g.kind = kind;
        g.itemKind = kind;
        g.category = category;
        g.mask = 1;
        g.rank = 80;
        g.areaCode = 103001;
        g.members = std::move(members);
        // A group takes its first member's position; an empty group keeps the default position.
        if (!g.members.empty()) g.pos = s.points[g.members.front()].pos;
        return g;
    };
    // Counts only the first-pass places, so member indexes 0 to places - 1 point at them.
    const size_t places = s.points.size();
    std::vector<size_t> forest, round;
    for (size_t i = 0; i < places; ++i) {
        if (s.points[i].category == 4 || s.points[i].category == 5) forest.push_back(i);
        round.push_back(i);
    }
    // The round repeats the first two places at its end.
    round.push_back(0);
    round.push_back(1);
    s.points.push_back(group("마루로숲길코스", kThemeItemCourse, 9, forest));
    const size_t forestIndex = s.points.size() - 1;
    s.points.push_back(group("한빛일주코스", kThemeItemCourse, 9, round));
    const size_t roundIndex = s.points.size() - 1;
    std::vector<size_t> walk;
    for (size_t i = 0; i < places; ++i)
        if (s.points[i].category == 4 || s.points[i].category == 3) walk.push_back(i);
    walk.push_back(forestIndex);
    ThemePointSource course = group("한빛산책코스", kThemeItemCourse, 4, walk);
    course.mask = 1;
    course.rank = 90;
    // The list is pushed at the current size and the walking course right after it, so size() + 1
    // is the course's index before either exists.
    const size_t courseIndex = s.points.size() + 1;
    s.points.push_back(group("한빛코스모음", kThemeItemCourseList, 9, {forestIndex, roundIndex, courseIndex}));
    s.points.push_back(course);
    // The hidden entry copies the first place's position, bytes and area, with a fresh key and
    // name and item kind 3.
    ThemePointSource hidden = s.points.front();
    hidden.key = key++;
    hidden.nameUtf8 = "한빛숨은쉼터";
    hidden.itemKind = 3;
    s.points.push_back(hidden);
    // The remaining places come after the hidden entry, so the group member indexes set above stay
    // valid.
    if (!addPlaces(false)) return {};
    return s;
}

void DemoInterchanges(std::vector<ICHighwaySource>& highways, std::vector<ICSource>& ics) {
    highways = {{10, "푸른고속도로"}, {20, "누리고속도로"}};
    ics.clear();
    // The district's interchange is the ramp of the demo links: its first
    // position where it meets the grid (the way on), its second where it
    // meets the expressway (the way off). The ramp is stored from the
    // expressway to the grid, so the way on is its reverse direction.
    for (const DemoLink& l : DemoLinks()) {
        // Only links of this name become interchanges; if there is none, the list has no entry
        // with id 1001.
        if (l.nameUtf8 != "별빛나들목") continue;
        ICSource ic;
        ic.id = 1001;
        ic.highway = 0;
        ic.nameUtf8 = l.nameUtf8;
        // shape.back() is the grid end and shape.front() the expressway end.
        ic.pos1 = l.shape.back();
        ic.pos2 = l.shape.front();
        ic.connected[0] = 0;  // its own motorway, dropped on loading
        ic.links[0] = l.number | (1u << 27);
        ic.links[4] = l.number;
        ics.push_back(ic);
    }
    ICSource junction;
    junction.id = 0;
    junction.kind = 2;
    junction.highway = 0;
    junction.nameUtf8 = "누리분기점";
    // The junction uses one point for both positions.
    junction.pos1 = junction.pos2 = Deg(127.048, 37.4915);
    junction.connected[0] = 1;
    ics.push_back(junction);
    ICSource east;
    east.id = 1002;
    east.highway = 0;
    east.flags = 0x3;  // the way off only
    east.nameUtf8 = "푸른요금소";
    // It has no way-on position, matching the way-off-only flags.
    east.pos1 = {0, 0};
    east.pos2 = Deg(127.03, 37.4915);
    ics.push_back(east);
    ICSource other;
    other.id = 2001;
    other.highway = 1;
    other.nameUtf8 = "누리나들목";
    other.pos1 = Deg(127.06, 37.47);
    other.pos2 = Deg(127.061, 37.471);
    ics.push_back(other);
}

// The code files hold Bessel 1841 positions: the demo places are given on
// WGS-84 and shifted.
static std::vector<BookCodeSource> OnBessel(std::vector<BookCodeSource> items) {
    // The conversion works in place on the by-value copy, so the caller's list is untouched.
    for (BookCodeSource& s : items) ConvertWGS84ToBessel(s.lon, s.lat);
    return items;
}

std::vector<BookCodeSource> DemoBookCodes() {
    // Page 12 part 0 and part 1, and page 93 (kept with page 92).
    return OnBessel({{120500, "한빛로주유소", "서울 가상구 한빛동 12-1", 127.004, 37.5002},
            {120777, "새솔로카페", "서울 가상구 한빛동 40-3", 127.003, 37.5081},
            {123456, "누리대로병원", "서울 가상구 한빛동 60", 127.005, 37.5161},
            {930001, "마루로공원", "서울 가상구 마루동 산15", 127.012, 37.5322}});
}

std::vector<BookCodeSource> DemoJejuCodes() {
    return OnBessel({{1001, "푸른휴게소", "서울 가상구 누리동 산7-2", 127.024, 37.4915},
                     {1002, "은하길도서관", "서울 가상구 누리동 195-3", 127.0402, 37.527}});
}

bool WriteDemoThemesAndCodes(const std::string& root, std::string* error) {
    const ThemeDbSource themes = DemoThemeSource(error);
    // DemoThemeSource signals failure by an empty result with error set, so no points means stop.
    if (themes.points.empty()) return false;
    if (!WriteThemeDb(platform::ResolveUnder(root, "Search"), themes, error)) return false;
    std::vector<ICHighwaySource> highways;
    std::vector<ICSource> ics;
    DemoInterchanges(highways, ics);
    const std::string map = platform::NativePath(platform::ResolveUnder(root, "Map"));
    const std::string lcode = platform::NativePath(platform::ResolveUnder(root, "LCODE"));
    // Both folders must exist before any map or code file is written.
    if (!platform::MakeDirectories(map) || !platform::MakeDirectories(lcode)) {
        if (error) *error = "cannot create Map or LCODE under " + root;
        return false;
    }
    if (!platform::AtomicReplaceFile(map + "/IC.ndb", BuildICFile(highways, ics), error)) return false;
    // Page files are written one by one; a failed replace stops the loop and skips the Jeju file.
    for (const auto& [name, bytes] : BuildBookCodePages(DemoBookCodes()))
        if (!platform::AtomicReplaceFile(lcode + "/" + name, bytes, error)) return false;
    return platform::AtomicReplaceFile(lcode + "/jejupoi.dat", BuildJejuFile(DemoJejuCodes()), error);
}

ThemeDbSource GenerateThemeSet(uint32_t seed, const std::vector<SearchPoi>& pois, int count) {
    std::mt19937 rng(seed);
    // Keeps the demo's categories and tests; its error is ignored and its points are replaced.
    ThemeDbSource s = DemoThemeSource();
    s.points.clear();
    if (pois.empty()) return s;
    // n is at most the poi count, and stride spreads the picks: 1000 pois and count 300 give
    // stride 3 and indices 0, 3, ..., 897.
    const size_t n = std::min<size_t>(static_cast<size_t>(count), pois.size());
    const size_t stride = std::max<size_t>(1, pois.size() / n);
    for (size_t i = 0; i < n; ++i) {
        const SearchPoi& poi = pois[(i * stride) % pois.size()];
        ThemePointSource p;
        p.key = static_cast<uint32_t>(100000 + i);
        p.nameUtf8 = poi.nameUtf8;
        p.pos = poi.pos;
        p.areaCode = poi.areaCode;
        p.category = static_cast<uint8_t>(rng() % 8);  // 0: listed only under a theme code
        p.kind = static_cast<uint8_t>(1 + rng() % 7);
        p.kind2 = static_cast<uint8_t>(1 + rng() % 3);
        p.mask = static_cast<uint8_t>(1 + rng() % 255);
        p.mask2 = static_cast<uint8_t>(rng() % 256);
        p.cls = static_cast<uint8_t>(1 + rng() % 4);
        // Takes up to three draws: 1 in 20 gives 3, else 1 in 10 gives 2, else 1 in 5 gives 1,
        // else 0. The varying number of draws shifts every later value for a seed.
        p.itemKind = static_cast<uint8_t>(rng() % 20 == 0 ? 3 : rng() % 10 == 0 ? 2 : rng() % 5 == 0 ? 1 : 0);
        p.rank = static_cast<uint8_t>(rng() % 100);
        s.points.push_back(p);
    }
    // A few groups, one of more than 100 members.
    for (size_t g = 0; g < 5 && s.points.size() > 200; ++g) {
        // Runs only with more than 200 points. Groups sit at points 0, 37, 74, 111 and 148 with
        // 120, 15, 20, 25 and 30 members, whose indexes step by 13 and wrap at the point count.
        ThemePointSource& group = s.points[g * 37];
        group.itemKind = 2;
        group.members.clear();
        const size_t members = g == 0 ? 120 : 10 + g * 5;
        for (size_t m = 0; m < members; ++m) group.members.push_back((g * 1000 + m * 13) % s.points.size());
    }
    return s;
}

}  // namespace writers
