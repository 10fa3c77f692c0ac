#pragma once
// The traffic screens' link files: the section catalogue ("CTTSUM.LNK"),
// the speed rows ("SPEED.DAT"), the driver's watched sections
// ("RegCttsumYTN.LNK" / "RegCttsumMBC.LNK") and the overlay links of the
// united congestion map ("CTTSUMUnited.LNK"). The traffic engine keeps
// congestion per summary index only; these files give the names, the
// region levels and which summary positions and speed rows belong to a
// named road section.
//
// Layouts, all little-endian, texts UTF-16LE with a NUL inside the field:
//   catalogue / watched  u32 magic "10.1" (0x312E3031), i32 count > 0,
//                        count x 104-byte sections
//   speed rows           u32 magic "00.1" (0x312E3030), i32 count > 0,
//                        count x 68-byte rows
//   united links         12-byte records {region, summary, position} up to
//                        one whose region is -1 (no header)
// A section code is group x 100000 + area x 1000 + item: a group has
// code % 100000 == 0, an area code % 1000 == 0, a section any other code.
//
// A CTTSUMLinkFile loads all three list files at construction and is never
// reloaded; the watched file is rewritten whole (atomic replace) after each
// change. Every list hands out copies. Main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct tagCTTSUMSECTION {
    char16_t name[32] = {};       // at most 31 characters and a NUL
    int32_t code = 0;             // group x 100000 + area x 1000 + item
    int32_t summaryIndex = 0;     // the engine's congestion-summary index
    int32_t positionCount = 0;    // positions of that summary in the section
    int32_t reserved76 = 0;       // carried unchanged
    int32_t firstSpeedRow = 0;    // the section's first row in "SPEED.DAT"
    int32_t registrable = 0;      // > 0: may become a watched section
    int32_t reserved88[4] = {};   // carried unchanged
};
static_assert(sizeof(tagCTTSUMSECTION) == 104);

struct tagCTTSUMSPEED {
    int32_t code = 0;             // code % 1000: 1-based position in the summary
    char16_t fromName[16] = {};
    char16_t toName[16] = {};
};
static_assert(sizeof(tagCTTSUMSPEED) == 68);

struct tagCTTSUMLINK {
    int32_t region = 0;           // 1..7 of the united map; -1 ends the file
    int32_t summaryIndex = 0;
    int32_t position = 0;         // 1-based within that summary
};
static_assert(sizeof(tagCTTSUMLINK) == 12);

inline constexpr uint32_t kCttsumSectionMagic = 0x312E3031;  // "10.1"
inline constexpr uint32_t kCttsumSpeedMagic = 0x312E3030;    // "00.1"
inline constexpr size_t kCttsumSectionBytes = 104;
inline constexpr size_t kCttsumSpeedBytes = 68;
inline constexpr size_t kCttsumLinkBytes = 12;
// A congestion summary holds at most 256 positions.
inline constexpr int32_t kCttsumPositionMax = 256;

// Results of the watched-section operations.
inline constexpr int32_t kWatchedDone = 1;
inline constexpr int32_t kWatchedNotReady = static_cast<int32_t>(0x80000001u);      // RemoveWatched
inline constexpr int32_t kWatchedAddFailed = static_cast<int32_t>(0x80000002u);     // AddWatched
inline constexpr int32_t kWatchedDuplicate = static_cast<int32_t>(0x80000003u);     // AddWatched
inline constexpr int32_t kWatchedFull = static_cast<int32_t>(0x80000004u);          // AddWatched
inline constexpr int32_t kWatchedRemoveFailed = static_cast<int32_t>(0x80000005u);  // RemoveWatched
// A 101st section is still taken; a 102nd is refused.
inline constexpr size_t kWatchedMoreThan = 100;

// Query kinds and the orders of kind 2.
inline constexpr int kCttsumQueryByCode = 1;
inline constexpr int kCttsumQueryWatched = 2;
inline constexpr int kCttsumQueryByName = 3;
inline constexpr int kCttsumWatchedFileOrder = 16;
inline constexpr int kCttsumWatchedNameOrder = 32;

// Section record <-> its 104 file bytes (also the hand-over bytes).
void CttsumSectionToBytes(const tagCTTSUMSECTION& section, uint8_t out[kCttsumSectionBytes]);
tagCTTSUMSECTION CttsumSectionFromBytes(const uint8_t bytes[kCttsumSectionBytes]);
std::u16string CttsumName(const char16_t* field, size_t capacity);

// A record whose position count lies outside 0..256, or whose speed rows
// would run past the largest row index, is damaged: readers leave it out
// and the screens show nothing of it.
bool IsDamagedCttsumSection(const tagCTTSUMSECTION& section);

// Parsers of the file bytes (the loaders read the file whole and call
// these). false, with the list empty, for a bad magic, a count not above 0
// or a short record; damaged records are left out, the others kept.
bool ParseCttsumSections(const uint8_t* data, size_t size, std::vector<tagCTTSUMSECTION>& out);
bool ParseCttsumSpeedRows(const uint8_t* data, size_t size, std::vector<tagCTTSUMSPEED>& out);
// true when the terminating record was read (the records before it in
// out); false, with out empty, for a file without one or a short record.
bool ParseCttsumLinks(const uint8_t* data, size_t size, std::vector<tagCTTSUMLINK>& out);
// The watched file's bytes (count 0 for an empty list).
std::vector<uint8_t> BuildCttsumSectionFile(const std::vector<tagCTTSUMSECTION>& sections);

// Reads a "CTTSUMUnited.LNK" (native path): 1 when the terminating record
// was read, else 0 with the list empty.
int ReadLinkFile(std::vector<tagCTTSUMLINK>& list, const std::string& nativePath);

// The three files of one broadcaster, native paths.
struct CttsumLinkPaths {
    std::string catalogue;
    std::string speed;
    std::string watched;
};

// The broadcasters' folders under the data root and their watched files
// under the configuration folder ("CONFIGPATH"; without it the data root's
// "User" folder, so the file never lands at the top of the file system).
enum class TrafficBroadcaster { kYTN, kMBC };
CttsumLinkPaths CttsumPathsFor(TrafficBroadcaster broadcaster);
// "%s\TPEG\YTN" or "%s\TPEG\MBC" under the data root, native.
std::string TrafficBroadcasterFolder(TrafficBroadcaster broadcaster, const char* fileName);

class CTTSUMLinkFile {
public:
    explicit CTTSUMLinkFile(const CttsumLinkPaths& paths);
    virtual ~CTTSUMLinkFile();
    CTTSUMLinkFile(const CTTSUMLinkFile&) = delete;
    CTTSUMLinkFile& operator=(const CTTSUMLinkFile&) = delete;

    int IsReady() const { return m_ready; }

    int Query(int kind, int32_t code, const std::u16string& text = {});
    tagCTTSUMSECTION GetResultRecord(int index) const;
    int GetResultCount() const { return static_cast<int>(m_results.size()); }
    tagCTTSUMSECTION FindByCode(int32_t code) const;
    tagCTTSUMSECTION FindBySummary(int32_t summaryIndex) const;
    tagCTTSUMSPEED GetSpeedRow(int index) const;
    int GetSpeedRowCount() const { return static_cast<int>(m_speedRows.size()); }
    // The rows of count positions from row first (all-zero rows where the
    // file has none); empty for a count outside 0..256 or a first row whose
    // stretch would run past the largest index.
    std::vector<tagCTTSUMSPEED> GetSpeedRows(int32_t first, int32_t count) const;
    int32_t AddWatched(const tagCTTSUMSECTION& section);
    int32_t RemoveWatched(int32_t code);
    int GetWatchedCount() const { return static_cast<int>(m_watched.size()); }

    // Whether an object handed on through the UI info still lives (a screen
    // that received one checks before it reads through it).
    static bool IsLive(const CTTSUMLinkFile* object);

private:
    bool WriteWatched();

    CttsumLinkPaths m_paths;
    int m_ready = 0;
    std::vector<tagCTTSUMSECTION> m_catalogue;
    std::vector<tagCTTSUMSECTION> m_watched;
    std::vector<tagCTTSUMSECTION> m_results;
    std::vector<tagCTTSUMSPEED> m_speedRows;
};

class CTTSUMLinkFileYTN : public CTTSUMLinkFile {
public:
    CTTSUMLinkFileYTN() : CTTSUMLinkFile(CttsumPathsFor(TrafficBroadcaster::kYTN)) {}
};

class CTTSUMLinkFileMBC : public CTTSUMLinkFile {
public:
    CTTSUMLinkFileMBC() : CTTSUMLinkFile(CttsumPathsFor(TrafficBroadcaster::kMBC)) {}
};
