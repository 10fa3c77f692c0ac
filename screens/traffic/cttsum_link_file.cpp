/*
 * Reads a broadcaster's section catalogue, speed-row table and the user's watched-section list
 * from fixed-layout binary files, and writes the watched list back when it changes. The parsers
 * check the header's magic and count against the remaining bytes before growing a vector, and drop
 * damaged section records. CTTSUMLinkFile loads all three files in its constructor and is ready
 * only when the catalogue and speed table both parsed; the watched list may be empty. Query fills
 * m_results, which GetResultRecord then reads by index, so a query must come first. Every living
 * object is registered so that a screen holding a pointer can check it with IsLive.
 */
#include "screens/traffic/cttsum_link_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "foundation/debug_trace.h"
#include "foundation/system_settings.h"
#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "shell/shell_services.h"

namespace {

// The objects alive now (main thread only): a screen checks a handed-on
// pointer against it instead of reading through a deleted object.
std::set<const CTTSUMLinkFile*>& LiveObjects() {
    // Function-local static, built on first use.
    static std::set<const CTTSUMLinkFile*> objects;
    return objects;
}

// Field order must match WriteSection, so a section survives CttsumSectionToBytes then
// CttsumSectionFromBytes unchanged apart from the forced name terminator.
void ReadSection(platform::ByteReader& r, tagCTTSUMSECTION& s) {
    r.Utf16(s.name, 32);
    s.code = r.I32();
    s.summaryIndex = r.I32();
    s.positionCount = r.I32();
    s.reserved76 = r.I32();
    s.firstSpeedRow = r.I32();
    s.registrable = r.I32();
    for (int32_t& v : s.reserved88) v = r.I32();
}

void WriteSection(platform::ByteWriter& w, const tagCTTSUMSECTION& s) {
    for (char16_t c : s.name) w.U16(c);
    w.I32(s.code);
    w.I32(s.summaryIndex);
    w.I32(s.positionCount);
    w.I32(s.reserved76);
    w.I32(s.firstSpeedRow);
    w.I32(s.registrable);
    for (int32_t v : s.reserved88) w.I32(v);
}

// Header {magic, count > 0}; the count, or -1 for a bad header.
int32_t ReadHeader(platform::ByteReader& r, uint32_t magic) {
    const uint32_t m = r.U32();
    const int32_t count = r.I32();
    // A zero count is refused as well, so a file written from an empty watched list reads back as
    // a bad header.
    if (!r.Ok() || m != magic || count <= 0) return -1;
    return count;
}

// A code whose last three digits are not all zero is a section: 305012 is one, 305000 and 300000
// are not.
bool IsSectionCode(int32_t code) { return code % 1000 != 0; }

// Code units compared one by one up to the NUL.
int CompareNames(const char16_t* a, const char16_t* b, size_t n) {
    // The first differing unit decides by code-unit value; equal units up to a shared NUL give 0.
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

std::string ToNative(const std::u16string& windowsName) {
    return platform::NativePath(platform::Utf16ToUtf8(windowsName));
}

}  // namespace

void CttsumSectionToBytes(const tagCTTSUMSECTION& section, uint8_t out[kCttsumSectionBytes]) {
    platform::ByteWriter w;
    WriteSection(w, section);
    // Copies exactly kCttsumSectionBytes from the writer's buffer, the size WriteSection's field
    // order produces.
    std::memcpy(out, w.Data().data(), kCttsumSectionBytes);
}

tagCTTSUMSECTION CttsumSectionFromBytes(const uint8_t bytes[kCttsumSectionBytes]) {
    platform::ByteReader r(bytes, kCttsumSectionBytes);
    tagCTTSUMSECTION s;
    ReadSection(r, s);
    // Forces a terminator so CttsumName and CompareNames stay inside the 32-unit field.
    s.name[31] = 0;
    return s;
}

std::u16string CttsumName(const char16_t* field, size_t capacity) {
    size_t n = 0;
    while (n < capacity && field[n] != 0) ++n;
    return std::u16string(field, n);
}

namespace {

bool IsDamagedStretch(int32_t first, int32_t count) {
    // Damaged when count lies outside 0..kCttsumPositionMax, or first is so large that first +
    // count could pass INT32_MAX, which keeps first + i in GetSpeedRows from overflowing. A
    // negative first is not damaged here; GetSpeedRow turns such indexes into empty rows.
    return count < 0 || count > kCttsumPositionMax || first > INT32_MAX - kCttsumPositionMax;
}

}  // namespace

bool IsDamagedCttsumSection(const tagCTTSUMSECTION& section) {
    return IsDamagedStretch(section.firstSpeedRow, section.positionCount);
}

bool ParseCttsumSections(const uint8_t* data, size_t size, std::vector<tagCTTSUMSECTION>& out) {
    out.clear();
    platform::ByteReader r(data, size);
    const int32_t count = ReadHeader(r, kCttsumSectionMagic);
    if (count < 0) return false;
    // A count the bytes cannot hold is a short record: refuse before growing.
    if (static_cast<uint64_t>(count) * kCttsumSectionBytes > r.Remaining()) return false;
    out.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        tagCTTSUMSECTION s;
        ReadSection(r, s);
        s.name[31] = 0;
        // A damaged record is skipped without failing the file.
        if (!IsDamagedCttsumSection(s)) out.push_back(s);
    }
    // A read past the end empties the list, so a false return never comes with partial records.
    if (!r.Ok()) out.clear();
    return r.Ok();
}

bool ParseCttsumSpeedRows(const uint8_t* data, size_t size, std::vector<tagCTTSUMSPEED>& out) {
    out.clear();
    platform::ByteReader r(data, size);
    const int32_t count = ReadHeader(r, kCttsumSpeedMagic);
    if (count < 0) return false;
    if (static_cast<uint64_t>(count) * kCttsumSpeedBytes > r.Remaining()) return false;
    out.resize(static_cast<size_t>(count));
    for (tagCTTSUMSPEED& row : out) {
        row.code = r.I32();
        r.Utf16(row.fromName, 16);
        r.Utf16(row.toName, 16);
        // Forced terminators keep each 16-unit name bounded.
        row.fromName[15] = 0;
        row.toName[15] = 0;
    }
    if (!r.Ok()) out.clear();
    return r.Ok();
}

bool ParseCttsumLinks(const uint8_t* data, size_t size, std::vector<tagCTTSUMLINK>& out) {
    out.clear();
    platform::ByteReader r(data, size);
    // Records are read until one with region -1; that terminator is not kept and bytes after it
    // are ignored.
    while (r.Has(kCttsumLinkBytes)) {
        tagCTTSUMLINK link;
        link.region = r.I32();
        link.summaryIndex = r.I32();
        link.position = r.I32();
        if (link.region == -1) return true;
        out.push_back(link);
    }
    // The end of the file (or a piece of a record) before the terminator.
    out.clear();
    return false;
}

std::vector<uint8_t> BuildCttsumSectionFile(const std::vector<tagCTTSUMSECTION>& sections) {
    platform::ByteWriter w;
    w.U32(kCttsumSectionMagic);
    // An empty list writes count 0, which ReadHeader refuses on reading back.
    w.I32(static_cast<int32_t>(sections.size()));
    for (const tagCTTSUMSECTION& s : sections) WriteSection(w, s);
    return std::move(w.Data());
}

int ReadLinkFile(std::vector<tagCTTSUMLINK>& list, const std::string& nativePath) {
    list.clear();
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(nativePath, bytes)) return 0;
    return ParseCttsumLinks(bytes.data(), bytes.size(), list) ? 1 : 0;
}

std::string TrafficBroadcasterFolder(TrafficBroadcaster broadcaster, const char* fileName) {
    std::u16string name = DataRootFolder();
    // Any broadcaster other than kMBC maps to the YTN folder.
    name += broadcaster == TrafficBroadcaster::kMBC ? u"\\TPEG\\MBC\\" : u"\\TPEG\\YTN\\";
    name += platform::Utf8ToUtf16(fileName);
    return ToNative(name);
}

CttsumLinkPaths CttsumPathsFor(TrafficBroadcaster broadcaster) {
    CttsumLinkPaths paths;
    paths.catalogue = TrafficBroadcasterFolder(broadcaster, "CTTSUM.LNK");
    paths.speed = TrafficBroadcasterFolder(broadcaster, "SPEED.DAT");
    char16_t config[platform::kMaxPath] = {};
    std::u16string folder;
    // The configured path is used only when the setting call returns 0 and gives a non-empty
    // string; otherwise the data root's User folder.
    if (GetSystemSettingString(SYS_CONFIGPATH, config, static_cast<int>(platform::kMaxPath)) == 0 && config[0]) {
        folder = config;
    } else {
        folder = DataRootFolder() + u"\\User";
    }
    folder += broadcaster == TrafficBroadcaster::kMBC ? u"\\NAVI\\RegCttsumMBC.LNK" : u"\\NAVI\\RegCttsumYTN.LNK";
    paths.watched = ToNative(folder);
    return paths;
}

CTTSUMLinkFile::CTTSUMLinkFile(const CttsumLinkPaths& paths) : m_paths(paths) {
    // Registered before loading, so IsLive holds for the object's whole lifetime.
    LiveObjects().insert(this);
    std::vector<uint8_t> bytes;
    bool catalogue = platform::ReadWholeFile(m_paths.catalogue, bytes) &&
                     ParseCttsumSections(bytes.data(), bytes.size(), m_catalogue);
    bool speed = platform::ReadWholeFile(m_paths.speed, bytes) &&
                 ParseCttsumSpeedRows(bytes.data(), bytes.size(), m_speedRows);
    // Both files must parse; the watched list alone never makes the object ready.
    m_ready = catalogue && speed ? 1 : 0;
    // A missing or damaged watched file is an empty list.
    if (platform::ReadWholeFile(m_paths.watched, bytes)) ParseCttsumSections(bytes.data(), bytes.size(), m_watched);
    if (!m_ready) DebugTrace(2, "CTTSUMLinkFile: catalogue %d, speed rows %d\n", catalogue ? 1 : 0, speed ? 1 : 0);
}

CTTSUMLinkFile::~CTTSUMLinkFile() { LiveObjects().erase(this); }

bool CTTSUMLinkFile::IsLive(const CTTSUMLinkFile* object) {
    // A null pointer is never live.
    return object && LiveObjects().count(object) != 0;
}

int CTTSUMLinkFile::Query(int kind, int32_t code, const std::u16string& text) {
    // When not ready, returns 0 and leaves m_results untouched.
    if (!m_ready) return 0;
    switch (kind) {
    case kCttsumQueryByCode:
        // Three levels: code 0 lists the nonzero multiples of 100000 (e.g. 300000); such a code
        // lists entries with the same leading digits ending in 000 but not 00000 (e.g. 305000);
        // that code lists the sections 305001-305999 present in the catalogue.
        if (code == 0) {
            m_results.clear();
            for (const auto& s : m_catalogue)
                if (s.code % 100000 == 0 && s.code != 0) m_results.push_back(s);
        } else if (code % 100000 == 0) {
            m_results.clear();
            for (const auto& s : m_catalogue)
                if (s.code / 100000 == code / 100000 && s.code % 100000 != 0 && s.code % 1000 == 0)
                    m_results.push_back(s);
        } else if (code % 1000 == 0) {
            m_results.clear();
            for (const auto& s : m_catalogue)
                if (s.code / 1000 == code / 1000 && IsSectionCode(s.code)) m_results.push_back(s);
        }
        // A section code leaves the last result as it is.
        break;
    case kCttsumQueryWatched:
        m_results.clear();
        // Any other code leaves the results empty.
        if (code == kCttsumWatchedFileOrder) {
            m_results = m_watched;
        } else if (code == kCttsumWatchedNameOrder) {
            for (const auto& s : m_watched) {
                // Inserts before the first greater name, so equal names keep their file order.
                auto at = std::find_if(m_results.begin(), m_results.end(), [&](const tagCTTSUMSECTION& r) {
                    return CompareNames(r.name, s.name, 32) > 0;
                });
                m_results.insert(at, s);
            }
        }
        break;
    case kCttsumQueryByName:
        m_results.clear();
        for (const auto& s : m_catalogue) {
            if (!IsSectionCode(s.code)) continue;
            // Substring match on the name; empty text matches every section, since
            // std::u16string::find of an empty string returns 0.
            if (CttsumName(s.name, 32).find(text) != std::u16string::npos) m_results.push_back(s);
        }
        break;
    default:
        // An unknown kind returns 0 but keeps the previous results.
        return 0;
    }
    return static_cast<int>(m_results.size());
}

tagCTTSUMSECTION CTTSUMLinkFile::GetResultRecord(int index) const {
    // Not ready or out of range gives a default-constructed record.
    if (!m_ready || index < 0 || index >= static_cast<int>(m_results.size())) return {};
    return m_results[static_cast<size_t>(index)];
}

tagCTTSUMSECTION CTTSUMLinkFile::FindByCode(int32_t code) const {
    if (!m_ready) return {};
    // First match in catalogue order; duplicates later on are never returned.
    for (const auto& s : m_catalogue)
        if (s.code == code) return s;
    return {};
}

tagCTTSUMSECTION CTTSUMLinkFile::FindBySummary(int32_t summaryIndex) const {
    if (!m_ready) return {};
    for (const auto& s : m_catalogue)
        if (s.summaryIndex == summaryIndex) return s;
    return {};
}

tagCTTSUMSPEED CTTSUMLinkFile::GetSpeedRow(int index) const {
    if (!m_ready || index < 0 || index >= static_cast<int>(m_speedRows.size())) return {};
    return m_speedRows[static_cast<size_t>(index)];
}

std::vector<tagCTTSUMSPEED> CTTSUMLinkFile::GetSpeedRows(int32_t first, int32_t count) const {
    std::vector<tagCTTSUMSPEED> rows;
    // A damaged request gives no rows; indexes past the table still add default rows, so count
    // rows come back.
    if (IsDamagedStretch(first, count)) return rows;
    for (int32_t i = 0; i < count; ++i) rows.push_back(GetSpeedRow(first + i));
    return rows;
}

bool CTTSUMLinkFile::WriteWatched() {
    // The parent folder is cut at the last '/' and created before the file is replaced.
    const std::string folder = m_paths.watched.substr(0, m_paths.watched.find_last_of('/'));
    if (!folder.empty()) platform::MakeDirectories(folder);
    std::string error;
    if (platform::AtomicReplaceFile(m_paths.watched, BuildCttsumSectionFile(m_watched), &error)) return true;
    DebugTrace(1, "CTTSUMLinkFile: watched sections not written: %s\n", error.c_str());
    return false;
}

int32_t CTTSUMLinkFile::AddWatched(const tagCTTSUMSECTION& section) {
    // Checks run in this order: full, duplicate, then readiness, so a full or duplicate answer can
    // come from an object that is not ready. The list is full only when it holds more than
    // kWatchedMoreThan entries, so it can reach kWatchedMoreThan + 1.
    if (m_watched.size() > kWatchedMoreThan) return kWatchedFull;
    for (const auto& s : m_watched)
        if (s.code == section.code) return kWatchedDuplicate;
    if (!m_ready) return kWatchedAddFailed;
    // Memory changes first because BuildCttsumSectionFile writes from m_watched.
    m_watched.push_back(section);
    if (WriteWatched()) return kWatchedDone;
    // The file keeps the old list; so does memory.
    m_watched.pop_back();
    return kWatchedAddFailed;
}

int32_t CTTSUMLinkFile::RemoveWatched(int32_t code) {
    if (!m_ready) return kWatchedNotReady;
    for (size_t i = 0; i < m_watched.size(); ++i) {
        if (m_watched[i].code != code) continue;
        // Kept so a failed write can put it back at the same index, restoring the file's order.
        const tagCTTSUMSECTION removed = m_watched[i];
        m_watched.erase(m_watched.begin() + static_cast<std::ptrdiff_t>(i));
        if (WriteWatched()) return kWatchedDone;
        m_watched.insert(m_watched.begin() + static_cast<std::ptrdiff_t>(i), removed);
        return kWatchedRemoveFailed;
    }
    // A code not in the list gives the same answer as a failed write.
    return kWatchedRemoveFailed;
}
