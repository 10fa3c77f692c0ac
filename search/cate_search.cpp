/*
 * Searches points of interest by category in the index file cateidx.sdb. The file's first four
 * bytes give the entry count, and the entries begin one entry size into the file. They are sorted
 * by code, which FindCateEntry's binary search relies on, and each gives a 24-bit record count and
 * the offset of its record list; FindNameRange narrows a list with a binary search by name, so
 * each list must be in name order. PrepareCateSearch must run before any read. The scans append
 * record numbers to m_records and sort entries to m_entries, each entry naming its record by
 * position, so sorting m_entries leaves m_records in found order. FillPOIRow then turns one sorted
 * position into a result row.
 */
#include "search/cate_search.h"

#include <algorithm>
#include <cmath>

#include "foundation/debug_trace.h"
#include "mapdb/mgr_map.h"
#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "search/name_search.h"
#include "search/search_keys.h"

namespace {

// Initial index 0..18 of one CP949 character, -1 when it is not Hangul.
int InitialIndexOfChar(std::string_view ch) {
    // Only two-byte characters can be Hangul here. A syllable's initial is its offset from U+AC00
    // divided by 588: 나 (U+B098) gives 1176 / 588 = 2. A bare consonant takes
    // InitialConsonantNumber minus one.
    if (ch.size() != 2) return -1;
    std::u16string text;
    if (!platform::Cp949ToUtf16(ch, text) || text.size() != 1) return -1;
    const char16_t c = text[0];
    if (c >= 0xAC00 && c <= 0xD7A3) return (c - 0xAC00) / 588;
    if (c >= 0x3131 && c <= 0x314E) return InitialConsonantNumber(c) - 1;
    return -1;
}

size_t CharBytesAt(std::string_view text, size_t pos) {
    // Clamped to the bytes left, so a lead byte at the very end counts as one byte: in a 5-byte
    // text, position 4 gives 1 even when the lead byte announces 2.
    return std::min(Cp949CharBytes(static_cast<uint8_t>(text[pos])), text.size() - pos);
}

bool IsJamoAt(std::string_view text, size_t pos) {
    // A jamo needs both bytes, so a lone last byte is never one.
    return pos + 1 < text.size() && IsCp949Jamo(static_cast<uint8_t>(text[pos]), static_cast<uint8_t>(text[pos + 1]));
}

// CP949 bytes of the first syllable of each initial in the KS X 1001 block
// (가, 까, 나, ...), and the end of that block; names that begin with an
// initial lie between its first syllable and the next one's.
const std::vector<std::string>& InitialBounds() {
    // Built once on first use: 19 syllable bounds plus the end of the block. The index initial + 1
    // therefore exists even for the last initial, 18.
    static const std::vector<std::string> bounds = [] {
        std::vector<std::string> out;
        for (int i = 0; i < 19; ++i) {
            std::string cp;
            platform::Utf16ToCp949(std::u16string(1, static_cast<char16_t>(0xAC00 + i * 588)), cp);
            out.push_back(cp);
        }
        out.push_back(std::string{static_cast<char>(0xC8), static_cast<char>(0xFF)});
        return out;
    }();
    return bounds;
}

// Any failure (no open map, no nearest link, no link record) answers -1, which PathRouteTest never
// treats as class 0.
int DefaultRoadClass(const MapPoint& place) {
    CMgrMap* map = CMgrMap::Instance();
    if (!map || !map->IsOpen()) return -1;
    MneLinkFoot foot;
    if (map->FindNearestLink(place, kPathRoadSearchM, &foot, 0) != 1) return -1;
    MneLinkGuideRecord record;
    if (map->GetLinkRecord(foot.linkId & 0x07FFFFFFu, &record) != 1) return -1;
    return record.roadClass;
}

}  // namespace

int ConsonantClass(int initialIndex) {
    static constexpr int8_t kClass[19] = {0, 0, 1, 2, 2, 3, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13};
    // Indexes outside 0..18, including the -1 of a non-Hangul character, give -1.
    return initialIndex >= 0 && initialIndex < 19 ? kClass[initialIndex] : -1;
}

// Packs one nibble for each of the first two characters: class + 2 for a Hangul initial, and 1 for
// anything else or a missing character. The largest class, 13, becomes 15 and still fits a nibble.
// An empty name gives 0x11, and a one-character name whose initial has class 0 gives 0x21.
uint8_t MakeKeyByte(std::string_view name) {
    uint8_t nibbles[2] = {1, 1};
    size_t pos = 0;
    for (int c = 0; c < 2 && pos < name.size(); ++c) {
        const size_t n = CharBytesAt(name, pos);
        const int cls = ConsonantClass(InitialIndexOfChar(name.substr(pos, n)));
        nibbles[c] = static_cast<uint8_t>(cls >= 0 ? cls + 2 : 1);
        pos += n;
    }
    return static_cast<uint8_t>(nibbles[0] << 4 | nibbles[1]);
}

// atan2 gives the angle counter-clockwise from +x; 450 minus that angle is the angle clockwise
// from +y, and the heading is then subtracted. For a point straight along +x with heading 0, the
// result is 450, which one correction turns into 90. Each direction is corrected only once: a
// result still below 0 returns 0, and one still above 360 is returned as it is.
uint32_t CalcRelativeBearing(const MapPoint& centre, const MapPoint& point, int32_t headingDeg) {
    const double dx = double(point.x) - centre.x, dy = double(point.y) - centre.y;
    const double a = std::atan2(dy, dx) * 180.0 / 3.141592;
    double bearing = 450.0 - a - headingDeg;
    if (bearing < 0) bearing += 360.0;
    if (bearing > 360.0) bearing -= 360.0;
    return bearing < 0 ? 0 : static_cast<uint32_t>(bearing);
}

// Eight sectors of about 45 degrees. Bearings 0 to 23, and 337 and above (including 360 and
// anything beyond), give 0. A bearing of 90 gives 2, and 270 gives 6.
uint8_t DirectionClass(uint32_t b) {
    if (b >= 24 && b <= 66) return 1;
    if (b >= 67 && b <= 113) return 2;
    if (b >= 114 && b <= 156) return 3;
    if (b >= 157 && b <= 203) return 4;
    if (b >= 204 && b <= 246) return 5;
    if (b >= 247 && b <= 293) return 6;
    if (b >= 294 && b <= 336) return 7;
    return 0;
}

// A radius of 500 gives a limit of 550, and a radius of 0 gives the same 110 as a 100 m radius.
uint64_t PathOffsetLimit(uint32_t radiusM) {
    // 1.1 x radius in whole metres, in 64 bits so that no radius overflows.
    return radiusM == 0 ? 110 : uint64_t{radiusM} * 11 / 10;
}

// Tests each point that starts a segment; the last point only ends one. A point is examined only
// when it lies inside the box around the place and is strictly nearer than every point examined so
// far. Its offset is the cross product w of the scaled direction and the scaled place vector,
// divided by the length of the place vector; it counts only when within the limit and below the
// best offset so far. An unflagged point sets found, and so does a flagged one when the road class
// at the place is 0. side comes from the last point that passed the distance step.
PathTestResult PathRouteTest(const MapPoint& place, const MapPoint* points, const uint8_t* flags, uint32_t count,
                             uint64_t offsetLimitM, const std::function<int(const MapPoint&)>& roadClass) {
    PathTestResult result;
    if (count < 2) return result;
    const uint64_t flaggedLimit = uint64_t{kPathFlaggedRadiusM} * 11 / 10;
    // The box half-widths are the limit divided by 0.169 along x and by 0.212 along y, the same
    // factors that scale dx, dy, u and v below. A limit of 550 gives about 3254 and 2594.
    const double boxX = double(offsetLimitM) / 0.169, boxY = double(offsetLimitM) / 0.212;
    const double flaggedBoxX = double(flaggedLimit) / 0.169, flaggedBoxY = double(flaggedLimit) / 0.212;
    // Points at an approximate distance of 1000000 or more are never examined.
    uint32_t bestDistance = 1000000;
    uint64_t bestOffset = 1000000;
    for (uint32_t k = 0; k + 1 < count; ++k) {
        const MapPoint& pk = points[k];
        const bool flagged = flags[k] != 0;
        const int64_t dx = int64_t{place.x} - pk.x, dy = int64_t{place.y} - pk.y;
        if (double(std::llabs(dx)) > (flagged ? flaggedBoxX : boxX) ||
            double(std::llabs(dy)) > (flagged ? flaggedBoxY : boxY))
            continue;
        const uint32_t d = GetApproxDistance(pk, place);
        if (d >= bestDistance) continue;
        bestDistance = d;
        const int64_t a = static_cast<int64_t>(double(dx) * 0.169), b = static_cast<int64_t>(double(dy) * 0.212);
        // The direction of travel; at the end of a flagged stretch it comes
        // from the point before (the first point has none, so it looks ahead).
        const bool fromBefore = flags[k] == kPathFlagStretchEnd && k > 0;
        const MapPoint& from = fromBefore ? points[k - 1] : pk;
        const MapPoint& to = fromBefore ? pk : points[k + 1];
        const int64_t u = static_cast<int64_t>(double(int64_t{to.x} - from.x) * 0.169);
        const int64_t v = static_cast<int64_t>(double(int64_t{to.y} - from.y) * 0.212);
        const int64_t w = v * a - u * b;
        // Positive w gives 90, negative w gives 270, and a place on the line gives 0.
        result.side = w > 0 ? 90 : w < 0 ? 270 : 0;
        // A flagged point with the place on the 270 side is not counted.
        if (flagged && w < 0) continue;
        uint64_t offset = 0;
        // When the scaled place vector is zero the offset stays 0, and no division by a zero
        // length happens.
        if (a != 0 || b != 0) {
            const float r = std::sqrt(static_cast<float>(a * a + b * b));
            offset = static_cast<uint64_t>(std::fabs(std::trunc(double(w) / r)));
        }
        if (offset > offsetLimitM || offset >= bestOffset) continue;
        bestOffset = offset;
        // With an empty road-class function, flagged points never set found.
        if (!flagged || (roadClass && roadClass(place) == 0)) result.found = true;
    }
    // The offset stays 1000000 when none was accepted, and larger values are capped at 32 bits.
    result.offsetM = static_cast<uint32_t>(std::min<uint64_t>(bestOffset, 0xFFFFFFFFu));
    return result;
}

// Both result vectors are reserved at the cap, which the scans stop at.
NcSearchCatesisul::NcSearchCatesisul(NcSearchDB* db) : m_db(db), m_roadClass(DefaultRoadClass) {
    m_records.reserve(kCateResultCap);
    m_entries.reserve(kCateResultCap);
}

// Results are cleared and the index reopened on every call. It answers 0 when there is no index
// file or the file is shorter than its four-byte count.
int NcSearchCatesisul::PrepareCateSearch(const std::string& folder, uint32_t categoryCode, uint32_t areaCode) {
    m_records.clear();
    m_entries.clear();
    if (m_db) {
        m_db->SetFolder(folder);
    }
    m_index.Close();
    m_indexSize = 0;
    m_entryCount = 0;
    if (!m_index.Open(platform::NativePath(folder + "cateidx.sdb"))) return 0;
    m_indexSize = m_index.Size();
    uint8_t head[4];
    if (m_indexSize < 4 || !m_index.ReadExactAt(0, head, sizeof head)) {
        m_index.Close();
        return 0;
    }
    platform::ByteReader r(head, sizeof head);
    // No more entries than the file holds.
    const uint64_t stored = static_cast<uint64_t>(m_indexSize) / kCateIdxEntryBytes;
    // A file holding S entry sizes can hold at most S − 1 entries: a header claiming 50 in a file
    // of 11 entry sizes leaves 10.
    m_entryCount = static_cast<uint32_t>(std::min<uint64_t>(r.U32(), stored > 0 ? stored - 1 : 0));
    m_categoryCode = categoryCode;
    m_areaCode = areaCode;
    return 1;
}

// An entry holds a 16-bit code, a 24-bit count split into a low 16 bits and a high byte, and a
// 32-bit offset. Because a stored code is at most 0xFFFF, a larger search code never matches.
bool NcSearchCatesisul::ReadEntry(uint32_t e, uint32_t& code, uint32_t& count, uint32_t& offset) const {
    uint8_t b[kCateIdxEntryBytes];
    if (e >= m_entryCount || !m_index.ReadExactAt((uint64_t{e} + 1) * kCateIdxEntryBytes, b, sizeof b)) return false;
    platform::ByteReader r(b, sizeof b);
    code = r.U16();
    count = r.U16();
    count |= uint32_t{r.U8()} << 16;
    offset = r.U32();
    // A list that runs past the end of the file keeps the records there.
    const int64_t room = m_indexSize - int64_t{offset};
    // With 100 bytes between the offset and the end of the file, the count is cut to 100 /
    // kCateIdxRecordBytes. An offset at or past the end gives 0.
    count = room <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(count, room / kCateIdxRecordBytes));
    return true;
}

// Binary search by code over the entries; a failed read answers -1, the same as a missing code.
int NcSearchCatesisul::FindCateEntry(uint32_t code) const {
    uint32_t lo = 0, hi = m_entryCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        uint32_t c = 0, n = 0, o = 0;
        if (!ReadEntry(mid, c, n, o)) return -1;
        if (c == code) return static_cast<int>(mid);
        if (c < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// Only the first four bytes of a record, its record number, are read.
bool NcSearchCatesisul::ReadListRecord(uint32_t offset, uint32_t i, uint32_t& record) const {
    uint8_t b[4];
    if (!m_index.ReadExactAt(uint64_t{offset} + uint64_t{i} * kCateIdxRecordBytes, b, sizeof b)) return false;
    record = platform::ByteReader(b, sizeof b).U32();
    return true;
}

// Finds the positions [first, end) whose names match the keyword's leading characters. std::string
// compares bytes as unsigned char, so a CP949 lead byte sorts above every ASCII byte. A keyword
// that begins with ㄴ, for example, takes names from the bytes of 나 up to those of 다. A name that
// cannot be read ends each binary search at its position.
bool NcSearchCatesisul::FindNameRange(uint32_t offset, uint32_t count, std::string_view keyword, Range& out) {
    // The keyword's bytes up to its first bare consonant narrow by name; a
    // keyword that begins with one narrows to the syllables of its initial.
    size_t prefixEnd = 0;
    while (prefixEnd < keyword.size() && !IsJamoAt(keyword, prefixEnd)) prefixEnd += CharBytesAt(keyword, prefixEnd);
    std::string lower, upper;
    bool prefixBound = true;
    if (prefixEnd > 0) {
        lower = std::string(keyword.substr(0, prefixEnd));
    } else {
        const int initial = InitialIndexOfChar(keyword.substr(0, 2));
        // A first character with no initial, such as a bare vowel, finds nothing.
        if (initial < 0) return false;
        lower = InitialBounds()[static_cast<size_t>(initial)];
        upper = InitialBounds()[static_cast<size_t>(initial) + 1];
        prefixBound = false;
    }
    auto nameAt = [&](uint32_t i, std::string& name) {
        uint32_t record = 0;
        if (!ReadListRecord(offset, i, record)) return false;
        name = m_db ? m_db->ReadName(record) : std::string();
        return true;
    };
    // The first position whose name is not below the bound (or, for the
    // upper end of a prefix, whose name no longer begins with it).
    auto search = [&](uint32_t lo, uint32_t hi, auto below) {
        std::string name;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (!nameAt(mid, name)) return mid;
            if (below(name))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    out.first = search(0, count, [&](const std::string& name) { return name < lower; });
    // For a prefix, the end is the first name whose leading bytes, cut to the prefix length,
    // compare above the prefix, so every name that begins with the prefix stays inside.
    if (prefixBound)
        out.end = search(out.first, count,
                         [&](const std::string& name) { return name.compare(0, lower.size(), lower) <= 0; });
    else
        out.end = search(out.first, count, [&](const std::string& name) { return name < upper; });
    return out.end > out.first;
}

// A keyword with fewer than two initial keys leaves the test inactive, so only the name range
// filters. Otherwise the test keeps the key byte, the jamo mask and a copy of the keyword with its
// unmasked bytes zeroed. The function always answers true.
bool NcSearchCatesisul::MakeKeywordTest(std::string_view keyword, KeywordTest& test) const {
    test = {};
    test.initials = NameInitialKey(keyword);
    if (test.initials.size() < 2) return true;
    test.active = true;
    test.key = MakeKeyByte(keyword);
    test.mask = MakeJamoMask(keyword);
    test.masked = std::string(keyword);
    for (size_t i = 0; i < test.masked.size(); ++i)
        if (!test.mask[i]) test.masked[i] = 0;
    return true;
}

bool NcSearchCatesisul::PassesKeyword(const CateIdxRecord& rec, const KeywordTest& test) {
    if (!test.active) return true;
    // The stored key byte is compared first, so a name is read from the database only for records
    // whose first two classes match.
    if (rec.bKey != test.key) return false;
    const std::string name = m_db ? m_db->ReadName(rec.nRecord) : std::string();
    // Masked bytes must equal the keyword's bytes at the same positions, and the keyword's initial
    // keys must begin the name's keys.
    if (name.size() < test.masked.size()) return false;
    for (size_t i = 0; i < test.masked.size(); ++i)
        if (test.mask[i] && name[i] != test.masked[i]) return false;
    const std::vector<uint8_t> keys = NameInitialKey(name);
    return keys.size() >= test.initials.size() && std::equal(test.initials.begin(), test.initials.end(), keys.begin());
}

// A non-zero reason from the cancel callback empties both result vectors, so a cancelled search
// leaves no results. kNameStopOff is logged as an exit, and any other reason as a skip.
int NcSearchCatesisul::CheckCancel(const char* routine, std::string_view keyword) {
    const int reason = m_cancelled ? m_cancelled() : 0;
    if (reason == 0) return 0;
    const std::string text(keyword);
    if (reason == kNameStopOff)
        DebugTrace(1, "\n----- ExitSearch (%s) : %s-----\n", routine, text.c_str());
    else
        DebugTrace(1, "\n----- SkipSearch (%s) : %s-----\n", routine, text.c_str());
    m_records.clear();
    m_entries.clear();
    return reason;
}

// Answers 0 for a missing or empty entry or an empty name range, -1 when cancelled, 2 when the
// visitor answers 2, and 1 when the range was read through. Records are read in chunks of at most
// kCateChunkRecords into the reused m_chunk, and the cancel callback is asked before every record.
int NcSearchCatesisul::ScanEntry(uint32_t entry, const SearchRequest& request, std::string_view keyword,
                                 const char* routine, const std::function<int(const CateIdxRecord&)>& visit) {
    uint32_t code = 0, count = 0, offset = 0;
    if (!ReadEntry(entry, code, count, offset) || count == 0) return 0;
    Range range{0, count};
    KeywordTest test;
    if (!keyword.empty()) {
        if (!FindNameRange(offset, count, keyword, range)) return 0;
        MakeKeywordTest(keyword, test);
    }
    for (uint32_t at = range.first; at < range.end;) {
        const uint32_t n = std::min(kCateChunkRecords, range.end - at);
        m_chunk.resize(size_t{n} * kCateIdxRecordBytes);
        const int64_t got =
            m_index.ReadAt(uint64_t{offset} + uint64_t{at} * kCateIdxRecordBytes, m_chunk.data(), m_chunk.size());
        // Only the whole records of a short read are parsed, and the short chunk then ends the
        // scan.
        const uint32_t whole = got > 0 ? static_cast<uint32_t>(got / kCateIdxRecordBytes) : 0;
        platform::ByteReader r(m_chunk.data(), size_t{whole} * kCateIdxRecordBytes);
        for (uint32_t i = 0; i < whole; ++i) {
            if (CheckCancel(routine, keyword)) return -1;
            CateIdxRecord rec;
            rec.nRecord = r.U32();
            rec.uAreaCode = r.U32();
            rec.x = r.U32();
            rec.y = r.U32();
            rec.bKey = r.U8();
            // A zero area code in the request accepts every area.
            if (request.uAreaCode && !AreaPasses(rec.uAreaCode, request.uAreaCode)) continue;
            if (!PassesKeyword(rec, test)) continue;
            if (visit(rec) == 2) return 2;
        }
        if (whole < n) break;  // the file ends early
        at += n;
    }
    return 1;
}

// Collects the records of one entry that lie within the radius, or at any distance when the radius
// is 0, with the bearing taken relative to the heading in reserved96. The empty test covers
// everything collected across all entries so far, so a later entry with no matches still answers 1
// after an earlier entry found some.
int NcSearchCatesisul::LoadRecordIdxCate(uint32_t entry, const SearchRequest& request, std::string_view keyword) {
    const MapPoint centre{static_cast<int32_t>(request.ptCenter.x), static_cast<int32_t>(request.ptCenter.y)};
    const int32_t heading = static_cast<int32_t>(request.reserved96);
    const int answer = ScanEntry(entry, request, keyword, "LoadRecordIdxCate", [&](const CateIdxRecord& rec) {
        const MapPoint at{static_cast<int32_t>(rec.x), static_cast<int32_t>(rec.y)};
        const uint32_t distance = GetApproxDistance(centre, at);
        if (request.nRadius && distance > request.nRadius) return 0;
        m_entries.push_back({static_cast<uint32_t>(m_records.size()), distance,
                             CalcRelativeBearing(centre, at, heading), 0});
        m_records.push_back(rec.nRecord);
        // Reaching kCateResultCap stops the scan with 2.
        return m_records.size() >= kCateResultCap ? 2 : 0;
    });
    if (answer < 0) return 0;
    if (answer == 2) return 2;
    return m_records.empty() ? 0 : 1;
}

// A non-zero sub-code searches that one entry, and zero searches the first kCateAllEntries
// entries. Any non-zero eOrderBy sorts by distance; otherwise the rows keep file order.
int NcSearchCatesisul::SearchCategory(const std::string& folder, const SearchRequest& request,
                                      std::string_view keyword) {
    if (!PrepareCateSearch(folder, request.nSubCode, request.uAreaCode)) return 0;
    int answer = 0;
    if (request.nSubCode) {
        const int entry = FindCateEntry(request.nSubCode);
        if (entry < 0) return 0;
        answer = LoadRecordIdxCate(static_cast<uint32_t>(entry), request, keyword);
    } else {
        // The first thirteen entries, or as many as there are.
        const uint32_t n = std::min(kCateAllEntries, m_entryCount);
        for (uint32_t e = 0; e < n; ++e) {
            answer = LoadRecordIdxCate(e, request, keyword);
            if (answer == 2) break;
            // A cancelled scan answers 0 and has already emptied the results; the callback is
            // asked again here to stop the loop.
            if (answer == 0 && m_cancelled && m_cancelled()) break;
        }
        // A stop at the cap keeps 2; otherwise the answer says whether anything was collected at
        // all.
        if (answer != 2) answer = m_records.empty() ? 0 : 1;
    }
    if (request.eOrderBy != 0) SortByDistance();
    return answer;
}

// The bearing field holds the side (90, 270 or 0) and the last field holds the offset from the
// route. The distance is still measured from the request centre.
int NcSearchCatesisul::LoadPathPOIList(uint32_t entry, const SearchRequest& request, std::string_view keyword,
                                       uint16_t pointCount, const MapPoint* points, const uint8_t* flags) {
    const MapPoint centre{static_cast<int32_t>(request.ptCenter.x), static_cast<int32_t>(request.ptCenter.y)};
    const uint64_t limit = PathOffsetLimit(request.nRadius);
    const int answer = ScanEntry(entry, request, keyword, "LoadPathPOIList", [&](const CateIdxRecord& rec) {
        const MapPoint at{static_cast<int32_t>(rec.x), static_cast<int32_t>(rec.y)};
        const PathTestResult test = PathRouteTest(at, points, flags, pointCount, limit, m_roadClass);
        if (!test.found) return 0;
        m_entries.push_back({static_cast<uint32_t>(m_records.size()), GetApproxDistance(centre, at), test.side,
                             test.offsetM});
        m_records.push_back(rec.nRecord);
        return m_records.size() >= kCateResultCap ? 2 : 0;
    });
    if (answer < 0) return 0;
    if (answer == 2) return 2;
    return m_records.empty() ? 0 : 1;
}

int NcSearchCatesisul::SearchPathCategory(const std::string& folder, const SearchRequest& request,
                                          std::string_view keyword, uint16_t pointCount, const MapPoint* points,
                                          const uint8_t* flags) {
    // Without a sub-code, points or flags, nothing is searched.
    if (request.nSubCode == 0 || pointCount == 0 || !points || !flags) return 0;
    if (!PrepareCateSearch(folder, request.nSubCode, request.uAreaCode)) return 0;
    pointCount = static_cast<uint16_t>(std::min<uint32_t>(pointCount, kPathPointsMax));
    const int entry = FindCateEntry(request.nSubCode);
    // What the scan answers is not passed on: a full list (15000), nothing
    // found and a cancelled scan all answer 1 as a whole list does, so the
    // module reports status 0 for them (other programs read that status).
    if (entry >= 0) LoadPathPOIList(static_cast<uint32_t>(entry), request, keyword, pointCount, points, flags);
    // Unlike SearchCategory, only an eOrderBy of exactly 1 sorts.
    if (request.eOrderBy == 1) SortByDistance();
    return 1;
}

// Ties on distance fall back to the order of collection, so equal distances keep their file order.
void NcSearchCatesisul::SortByDistance() {
    std::sort(m_entries.begin(), m_entries.end(), [](const CateSortEntry& a, const CateSortEntry& b) {
        return a.nDistance != b.nDistance ? a.nDistance < b.nDistance : a.nResult < b.nResult;
    });
}

// i is a position in the sorted entries. The answer is 0 when i is past them, when there is no
// database, or when the record cannot be read. The name, cut by CutCp949 to 36, goes into both
// name fields, and the entry point is the point itself.
int NcSearchCatesisul::FillPOIRow(uint32_t i, SearchResult& row) {
    if (i >= m_entries.size() || !m_db) return 0;
    const CateSortEntry& entry = m_entries[i];
    const uint32_t record = m_records[entry.nResult];
    PoiBaseRecord r;
    if (!m_db->ReadRecord(record, r)) return 0;
    row.nIndex = i;
    // For route searches this field holds the side, so 90 gives class 2, 270 gives class 6, and 0
    // gives 0.
    row.bKind = DirectionClass(entry.nBearing);
    row.nDistance = entry.nDistance;
    row.uAreaCode = r.uAreaCode;
    row.nCateIndex = CateIndexOf(r.wCatePacked);
    row.nCateCode = CateCodeOf(r.wCatePacked);
    row.pt = {r.x, r.y};
    row.ptEntry = row.pt;
    row.wTelArea = r.wTelArea;
    row.uTelNumber = r.uTelNumber;
    row.nPOIID = r.nPOIID;
    row.bDetail = r.bFlags & 1;
    std::u16string name;
    platform::Cp949ToUtf16(CutCp949(m_db->ReadName(record), 36), name);
    SetSearchText(row.szName, kSchNameChars, name);
    SetSearchText(row.szName2, kSchNameChars, name);
    return 1;
}
