/*
 * Keeps at most 200 user safety points in memory and reads and writes them through the base
 * class's config file. Records sit in m_items in stored order. Two index lists name stored
 * positions: m_filtered holds the points whose name matches the search text, and m_byTile is
 * sorted by tile column, then row. Callers pass a list position and a mode, and MapPosition turns
 * that into a stored index. Load checks the header, reads each entry, relinks it when the file's
 * road-network text differs from the map's, and fills in a missing tile; Save first settles the
 * network text, then writes the entries renumbered from 0.
 */
#include "settings/user_safe_dest.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "foundation/debug_trace.h"
#include "mapdb/link_id.h"
#include "mapdb/mgr_map.h"
#include "mapdb/version_check.h"
#include "settings/name_field.h"

namespace {

constexpr char kEntryPrefix[] = "SafeDest";

userdata::KeyText EntryKey(int entry, const char* field) { return userdata::EntryKey(kEntryPrefix, entry, field); }

// The entry number of a "SafeDestNNN.field" key (keys are matched without
// regard to case, as the settings file does; a key names a field after the
// dot); -1 for other keys.
int EntryNumberOf(std::u16string_view key) {
    // With the 8-character prefix, a key of 12 characters or fewer gives -1 before any parsing;
    // for example "SafeDest0.ab" has 12 characters.
    if (key.size() <= std::string_view(kEntryPrefix).size() + 4) return -1;
    return userdata::EntryNumberOfKey(key, kEntryPrefix, true);
}

// Written by SetDefaultUserSafeDestMap (release) and read by DefaultUserSafeDestMap (acquire), so
// a map set on one thread is seen whole on another.
std::atomic<UserSafeDestMap*> g_defaultMap{nullptr};

// The map-data manager. Its version record is read from the data root it
// was opened with, so before Open it cannot tell the network version.
class MgrMapSafeDestMap final : public UserSafeDestMap {
public:
    // Answers 0 when there is no manager, the manager is not open, or GetVersionInfo does not
    // return 1; otherwise it gives the road entry's file-date text.
    int GetNetworkVersion(NvString& out) override {
        CMgrMap* map = CMgrMap::Instance();
        if (!map || !map->IsOpen()) return 0;
        MneVersionRecord record;
        if (map->GetVersionInfo(record) != 1) return 0;
        out = NvString(MneVersionFieldText(record.fileDate[kMneVersionRoad]));
        return 1;
    }
    // Answers 0 when there is no manager or no link is found; both directed ids come from the same
    // foot record.
    int FindNearestLink(const MapPoint& point, int maxDistanceM, int32_t& linkId, int32_t& reverseLinkId) override {
        CMgrMap* map = CMgrMap::Instance();
        MneLinkFoot foot;
        if (!map || !map->FindNearestLink(point, maxDistanceM, &foot, 0)) return 0;
        linkId = static_cast<int32_t>(foot.linkId);
        reverseLinkId = static_cast<int32_t>(foot.reverseLinkId);
        return 1;
    }
};

}  // namespace

// Compares every field, nIndex included, and the whole szName array, so units after the terminator
// count too.
bool operator==(const _tagUISTRUCT_USERSAFEDEST& a, const _tagUISTRUCT_USERSAFEDEST& b) {
    return a.nIndex == b.nIndex && a.nDir == b.nDir && a.nLimit == b.nLimit && a.TileIDx == b.TileIDx &&
           a.TileIDy == b.TileIDy && a.LinkID == b.LinkID && a.tTime == b.tTime &&
           a.PosInfo.wcPosition == b.PosInfo.wcPosition &&
           std::equal(std::begin(a.PosInfo.szName), std::end(a.PosInfo.szName), std::begin(b.PosInfo.szName));
}

// A map set through SetDefaultUserSafeDestMap wins. Otherwise a function-local adapter is handed
// out, but only while the manager singleton exists; without one the result is null.
UserSafeDestMap* DefaultUserSafeDestMap() {
    if (UserSafeDestMap* set = g_defaultMap.load(std::memory_order_acquire)) return set;
    if (!CMgrMap::Instance()) return nullptr;
    static MgrMapSafeDestMap manager;
    return &manager;
}

void SetDefaultUserSafeDestMap(UserSafeDestMap* map) { g_defaultMap.store(map, std::memory_order_release); }

CMgrConfigUIDataUserSafeDest::CMgrConfigUIDataUserSafeDest(UserSafeDestMap* map)
    : m_map(map), m_mapMissing(map == nullptr) {
    // A null file makes Load use the store's own path. A failed load leaves the store empty rather
    // than half-read.
    if (!Load(nullptr)) EmptyStore();
}

void CMgrConfigUIDataUserSafeDest::ResetItem(_tagUISTRUCT_USERSAFEDEST* record) {
    if (record) *record = _tagUISTRUCT_USERSAFEDEST{};
}

// Only the column and row are kept; the tile-local offset is thrown away. The outputs are left
// untouched when the position falls outside the tile frame.
int CMgrConfigUIDataUserSafeDest::TileOfPosition(const MapPoint& position, int32_t& tileX, int32_t& tileY) {
    const CMgrCoordBase frame(kTileLevel);
    int column = 0;
    int row = 0;
    TileLocalPoint local;
    if (!frame.MapToTileLocal(position, column, row, local)) return 0;
    tileX = column;
    tileY = row;
    return 1;
}

// Keeps the search text, sort mode and running counter; Load resets the counter on its own.
void CMgrConfigUIDataUserSafeDest::EmptyStore() {
    m_items.RemoveAll();
    m_filtered.clear();
    m_byTile.clear();
}

// ---- file

bool CMgrConfigUIDataUserSafeDest::Relink(_tagUISTRUCT_USERSAFEDEST& record) {
    int32_t linkId = 0;
    int32_t reverseId = 0;
    // When no link lies within kRelinkDistanceM, the function returns false and LinkID keeps its
    // old value.
    if (!m_map->FindNearestLink(record.PosInfo.wcPosition, kRelinkDistanceM, linkId, reverseId)) return false;
    // The id travelled in the point's own direction; a one-way link has no
    // reverse id (0), which must never replace a real one.
    const uint32_t wantReverse = static_cast<uint32_t>(record.LinkID) & kMneLinkReverseBit;
    // Only a candidate whose bit 27 matches the old id's is chosen, and if both match, reverseId
    // wins because it comes last. Example: an old id with bit 27 clear, linkId 0x100 and reverseId
    // 0x08000100 gives 0x100. For a one-way link (reverseId 0) whose linkId lacks a bit 27 the old
    // id has, chosen stays 0 and the old id is kept.
    int32_t chosen = 0;
    for (const int32_t candidate : {linkId, reverseId}) {
        if (candidate != 0 && (static_cast<uint32_t>(candidate) & kMneLinkReverseBit) == wantReverse) chosen = candidate;
    }
    if (chosen != 0) record.LinkID = chosen;
    // Checked against this network, even when the id stayed the same.
    return true;
}

int CMgrConfigUIDataUserSafeDest::Load(const char16_t* file) {
    // A null file gives the store's own path.
    const NvString path = FilePathFor(file, NV_FILE_REG_SAFE_DEST);
    NvString currentVersion;
    const bool haveMap = m_map && m_map->GetNetworkVersion(currentVersion);
    // The text is cut to 16 characters, the same length Save writes, so it can be compared with
    // the file's text.
    if (haveMap) currentVersion = currentVersion.Left(kNetworkVersionChars);

    // When the file cannot be opened, the function returns before EmptyStore, so the points
    // already held stay.
    if (!OpenFile(path, file == nullptr)) return 0;
    EmptyStore();
    m_nextNumber = 0;
    m_relinkPending = false;
    int count = 0;
    int toVisit = 0;
    NvString fileVersion;
    const char* const noHeader = "no nVersion, nNetworkVersion or nItemCount";
    const bool haveNetwork = m_configFile.GetString(u"nNetworkVersion", fileVersion, 1) != 0;
    // nItemCount must lie within 0..kMaxItems. The helper also fills count and toVisit, which
    // bounds the entries visited below.
    const char* rejected = CheckCountedFile(
        {u"nItemCount", kMaxItems, EntryNumberOf, noHeader, "nItemCount outside 0..200"}, &count, &toVisit);
    if (!haveNetwork) rejected = noHeader;

    if (rejected) {
        EmptyStore();
        return RefuseFile(path, rejected);
    }

    // Relinking happens only when the map reported a version and the texts differ; with no map the
    // stored links are used as read.
    const bool relink = haveMap && !(fileVersion == currentVersion);
    bool relinked = false;
    for (const int entry : EntriesWithKeys(EntryNumberOf, toVisit)) {
        _tagUISTRUCT_USERSAFEDEST record;
        // The missing-key total is taken before this entry's reads, so EntryDamaged judges only
        // the keys this entry lacks.
        const int missingBefore = m_configFile.MissingKeyCount();
        int present = 0;
        int time = 0;
        present += m_configFile.GetInt(EntryKey(entry, "nDir").c_str(), &record.nDir, 1);
        present += m_configFile.GetInt(EntryKey(entry, "nLimit").c_str(), &record.nLimit, 1);
        present += m_configFile.GetInt(EntryKey(entry, "TileIDx").c_str(), &record.TileIDx, 1);
        present += m_configFile.GetInt(EntryKey(entry, "TileIDy").c_str(), &record.TileIDy, 1);
        present += m_configFile.GetInt(EntryKey(entry, "LinkID").c_str(), &record.LinkID, 1);
        present += m_configFile.GetInt(EntryKey(entry, "tTime").c_str(), &time, 1);
        present += m_configFile.GetInt(EntryKey(entry, "PosInfo.wcPosition.x").c_str(),
                                       &record.PosInfo.wcPosition.x, 1);
        present += m_configFile.GetInt(EntryKey(entry, "PosInfo.wcPosition.y").c_str(),
                                       &record.PosInfo.wcPosition.y, 1);
        present += userdata::ReadText(m_configFile, EntryKey(entry, "PosInfo.szName"), record.PosInfo.szName,
                                      kCourseNameUnits);
        // A point the file holds no key of is not made up.
        if (present == 0 || EntryDamaged(missingBefore)) continue;
        // The file keeps the low 32 bits of the time.
        record.tTime = static_cast<uint32_t>(time);
        // relinked is set only when a link was found near the point, even if its id stayed the
        // same.
        if (relink && Relink(record)) relinked = true;
        // A zero column or row is worked out again from the position. When that fails, the zeros
        // stay.
        if (record.TileIDx == 0 || record.TileIDy == 0) {
            TileOfPosition(record.PosInfo.wcPosition, record.TileIDx, record.TileIDy);
        }
        // nIndex is never read from the file; it counts 0, 1, 2 ... over the entries that were
        // accepted.
        record.nIndex = m_nextNumber++;
        // With rebuild 0, list 10 is only appended to here; it is sorted once by RebuildLists(0)
        // below.
        AddItem(record, 0);
    }

    // Without a map version, the file's own text is kept so that a later Save can still compare
    // against it.
    m_networkVersion = haveMap ? currentVersion : fileVersion;
    // A map that could not tell its version yet (not open) is asked again
    // before the file is written with its version.
    m_relinkPending = !haveMap && m_map != nullptr;
    // Refill 0 keeps the lists AddItem built (list 1 already filtered) and only sorts list 10.
    RebuildLists(0);
    if (relinked) DebugTrace(2, "[CFG] %s: links checked on the new road network\n", path.ToUtf8().c_str());
    // A map that cannot tell its version yet refuses the save; the file
    // then stays as it is.
    return FinishLoad(relinked);
}

int CMgrConfigUIDataUserSafeDest::Save(const char16_t* file) {
    if (m_map) {
        NvString current;
        // The function returns before StartSave, so the file is not touched.
        if (!m_map->GetNetworkVersion(current)) return 0;
        current = current.Left(kNetworkVersionChars);
        // The file must not name a network the links were never checked
        // against.
        if (m_relinkPending && !(current == m_networkVersion)) {
            for (int i = 0; i < m_items.GetCount(); ++i) Relink(*m_items.GetAt(i));
        }
        m_relinkPending = false;
        m_networkVersion = current;
    }
    // Each write is combined with &=, so all keys are still written but one failure makes the
    // result 0.
    int ok = StartSave(file, NV_FILE_REG_SAFE_DEST);
    const std::u16string networkVersion = NameForFile(m_networkVersion.View());
    ok &= m_configFile.SetValue(u"nNetworkVersion", networkVersion.c_str(), kNvConfigTypeString);
    ok &= m_configFile.SetInt(u"nItemCount", m_items.GetCount());
    // Entries are numbered by stored position, 0 to count-1, whatever numbers they had in the
    // file.
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const _tagUISTRUCT_USERSAFEDEST* r = m_items.GetAt(i);
        ok &= m_configFile.SetInt(EntryKey(i, "nDir").c_str(), r->nDir);
        ok &= m_configFile.SetInt(EntryKey(i, "nLimit").c_str(), r->nLimit);
        ok &= m_configFile.SetInt(EntryKey(i, "TileIDx").c_str(), r->TileIDx);
        ok &= m_configFile.SetInt(EntryKey(i, "TileIDy").c_str(), r->TileIDy);
        ok &= m_configFile.SetInt(EntryKey(i, "LinkID").c_str(), r->LinkID);
        // Only the low 32 bits are written. Example: tTime 4294967301 (2^32+5) is written as 5 and
        // loads back as 5; values from 2^31 up are written as negative ints, and Load's uint32_t
        // cast turns them back into the same positive value.
        ok &= m_configFile.SetInt(EntryKey(i, "tTime").c_str(), static_cast<int>(static_cast<uint32_t>(r->tTime)));
        ok &= m_configFile.SetInt(EntryKey(i, "PosInfo.wcPosition.x").c_str(), r->PosInfo.wcPosition.x);
        ok &= m_configFile.SetInt(EntryKey(i, "PosInfo.wcPosition.y").c_str(), r->PosInfo.wcPosition.y);
        ok &= userdata::WriteText(m_configFile, EntryKey(i, "PosInfo.szName"), r->PosInfo.szName, kCourseNameUnits);
    }
    return FinishSave(ok);
}

// ---- points

bool CMgrConfigUIDataUserSafeDest::MatchesSearch(const _tagUISTRUCT_USERSAFEDEST& record,
                                                 const NvString& key) const {
    // The name is read only up to kCourseNameUnits units and is matched against a key made by
    // MakeChosungKey.
    const NvString name(NameFieldView(record.PosInfo.szName, kCourseNameUnits));
    return name.MatchChosungKey(key) != 0;
}

void CMgrConfigUIDataUserSafeDest::RemoveStored(int stored) {
    // When RemoveAt fails, the lists are left as they were.
    if (!m_items.RemoveAt(stored)) return;
    for (std::vector<int>* list : {&m_filtered, &m_byTile}) userdata::DropStoredPosition(*list, stored);
}

int CMgrConfigUIDataUserSafeDest::AddItem(const _tagUISTRUCT_USERSAFEDEST& record, int rebuild) {
    _tagUISTRUCT_USERSAFEDEST copy = record;
    // The last unit is forced to a terminator, so a name that fills the array is cut by one unit.
    copy.PosInfo.szName[kCourseNameUnits - 1] = u'\0';
    while (m_items.GetCount() >= kMaxItems) RemoveStored(0);
    // A failed Add returns 0, after the oldest points may already have been dropped.
    if (m_items.Add(copy) < 0) return 0;
    // Example: with 200 stored, index 0 is removed first, the remaining points shift down by one,
    // and the new point is stored at 199.
    const int stored = m_items.GetCount() - 1;
    if (MatchesSearch(copy, m_searchText.MakeChosungKey())) m_filtered.push_back(stored);
    m_byTile.push_back(stored);
    // Without the rebuild, list 10 holds the new point unsorted at its end until OrderByTile runs.
    if (rebuild == 1) OrderByTile();
    return 1;
}

int CMgrConfigUIDataUserSafeDest::SetItem(int position, const _tagUISTRUCT_USERSAFEDEST& record, int mode,
                                          int rebuild) {
    const int stored = MapPosition(position, mode);
    // Any position that maps to no point appends the record instead, which may drop the oldest
    // point.
    if (stored < 0) return AddItem(record, rebuild);
    _tagUISTRUCT_USERSAFEDEST* target = m_items.GetAt(stored);
    *target = record;
    target->PosInfo.szName[kCourseNameUnits - 1] = u'\0';
    if (rebuild == 1) OrderByTile();
    return 1;
}

int CMgrConfigUIDataUserSafeDest::DeleteItem(int position, int mode, int rebuild) {
    const int stored = MapPosition(position, mode);
    if (stored < 0) return 0;
    RemoveStored(stored);
    // With rebuild 0, the lists still hold renumbered positions but keep their old order.
    if (rebuild == 1) RebuildLists(1);
    return 1;
}

int CMgrConfigUIDataUserSafeDest::GetCount(int mode) const {
    return mode == kModeFiltered ? static_cast<int>(m_filtered.size()) : m_items.GetCount();
}

int CMgrConfigUIDataUserSafeDest::MapPosition(int position, int mode) {
    mode = FollowSortMode(m_sortMode, mode);
    // The position must lie below the total point count even in mode 1, before the list length is
    // checked.
    if (position < 0 || position >= m_items.GetCount()) return -1;
    const std::vector<int>* list = mode == kModeFiltered ? &m_filtered : mode == kModeByTile ? &m_byTile : nullptr;
    if (!list) return position;
    if (position >= static_cast<int>(list->size())) return -1;
    const int stored = (*list)[static_cast<size_t>(position)];
    // A stored index at or beyond the point count gives -1 instead of a record.
    return (stored >= 0 && stored < m_items.GetCount()) ? stored : -1;
}

int CMgrConfigUIDataUserSafeDest::GetStoredIndex(int position, int mode) { return MapPosition(position, mode); }

int CMgrConfigUIDataUserSafeDest::GetItem(int position, _tagUISTRUCT_USERSAFEDEST* buffer, int mode) {
    // The lambda lets the shared copy helper map positions with this store's lists and mode rules.
    return CopyItemAt(m_items, m_sortMode, position, buffer, mode, [this](int p, int m) { return MapPosition(p, m); });
}

// The search text and sort mode are not part of the snapshot, so list 1 comes back as it was
// filtered when the snapshot was taken.
CMgrConfigUIDataUserSafeDest::Snapshot CMgrConfigUIDataUserSafeDest::TakeSnapshot() const {
    Snapshot snapshot;
    for (int i = 0; i < m_items.GetCount(); ++i) snapshot.items.push_back(*m_items.GetAt(i));
    snapshot.filtered = m_filtered;
    snapshot.byTile = m_byTile;
    snapshot.nextNumber = m_nextNumber;
    snapshot.networkVersion = m_networkVersion;
    snapshot.relinkPending = m_relinkPending;
    return snapshot;
}

void CMgrConfigUIDataUserSafeDest::RestoreSnapshot(const Snapshot& snapshot) {
    m_items.RemoveAll();
    // The results of Add are not checked; a failed Add leaves fewer items than the restored lists
    // name.
    for (const _tagUISTRUCT_USERSAFEDEST& item : snapshot.items) m_items.Add(item);
    m_filtered = snapshot.filtered;
    m_byTile = snapshot.byTile;
    m_nextNumber = snapshot.nextNumber;
    m_networkVersion = snapshot.networkVersion;
    m_relinkPending = snapshot.relinkPending;
}

// ---- lists

int CMgrConfigUIDataUserSafeDest::SearchByName(const char16_t* text) {
    // A null text counts as the empty text.
    const NvString wanted(text ? text : u"");
    // When the text is unchanged, list 1 is not refilled, even if RebuildLists(1) has since filled
    // it with every point.
    if (wanted == m_searchText) return 0;
    m_searchText = wanted;
    const NvString key = m_searchText.MakeChosungKey();
    m_filtered.clear();
    for (int i = 0; i < m_items.GetCount(); ++i) {
        if (MatchesSearch(*m_items.GetAt(i), key)) m_filtered.push_back(i);
    }
    return 1;
}

void CMgrConfigUIDataUserSafeDest::OrderByTile() {
    // Entries of points removed without a rebuild are dropped.
    userdata::DropStalePositions(m_byTile, m_items.GetCount());
    // std::sort is not stable, so points of the same tile end up in no fixed order among
    // themselves.
    std::sort(m_byTile.begin(), m_byTile.end(), [this](int a, int b) {
        const _tagUISTRUCT_USERSAFEDEST& pa = *m_items.GetAt(a);
        const _tagUISTRUCT_USERSAFEDEST& pb = *m_items.GetAt(b);
        if (pa.TileIDx != pb.TileIDx) return pa.TileIDx < pb.TileIDx;
        return pa.TileIDy < pb.TileIDy;
    });
}

int CMgrConfigUIDataUserSafeDest::RebuildLists(int refill) {
    if (refill == 1) {
        m_filtered.clear();
        m_byTile.clear();
        for (int i = 0; i < m_items.GetCount(); ++i) {
            m_filtered.push_back(i);
            m_byTile.push_back(i);
        }
    }
    // With refill 0, the lists keep their contents and only list 10 is sorted again.
    OrderByTile();
    return 1;
}

// The lookup is a linear scan. Counting a run relies on list 10 being sorted, as OrderByTile
// leaves it.
int CMgrConfigUIDataUserSafeDest::FindByTile(int tileX, int tileY, int* count) const {
    if (count) *count = 0;
    const auto inTile = [&](int stored) {
        const _tagUISTRUCT_USERSAFEDEST* p = m_items.GetAt(stored);
        // A null record (a stored index GetAt cannot resolve) counts as outside the tile.
        return p && p->TileIDx == tileX && p->TileIDy == tileY;
    };
    for (size_t i = 0; i < m_byTile.size(); ++i) {
        if (!inTile(m_byTile[i])) continue;
        if (count) {
            // Example: if list 10 names tiles (3,4), (3,4), (5,1), then FindByTile(3,4) returns 0
            // with count 2.
            size_t end = i;
            while (end < m_byTile.size() && inTile(m_byTile[end])) ++end;
            *count = static_cast<int>(end - i);
        }
        return static_cast<int>(i);
    }
    return -1;
}
