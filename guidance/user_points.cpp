/*
 * Announces the user's own points and regional slogans as the car moves. StoreSource wraps a
 * settings store as two callbacks, one giving the item count and one giving an item's voice kind
 * and position. On each call, the point services' Check reads every item and keeps those within
 * kCandidateM in a list whose capacity grows by one step per check. It carries the served marks
 * over from the previous check by position and announces the nearest unserved point within
 * kAnnounceM. The slogan service maps an area code to a slogan id and limits how often that id is
 * repeated.
 */
#include "guidance/user_points.h"

#include <algorithm>
#include <iterator>

#include "foundation/debug_trace.h"
#include "settings/my_theme.h"
#include "settings/reg_dest.h"

namespace {

template <class Store, class Record>
SvcPointSource StoreSource() {
    SvcPointSource s;
    s.count = [] {
        Store* store = Store::Instance();
        return store ? store->GetItemCount() : 0;
    };
    s.read = [](int index, int32_t* kind, MapPoint* position) {
        Store* store = Store::Instance();
        Record r;
        // Any failed read returns 0, and Check skips that index.
        if (!store || store->GetItem(index, &r, Store::kFolderAll, Store::kModeStored) != 1) return 0;
        *kind = r.nVoice;
        *position = r.PosInfo.wcPosition;
        return 1;
    };
    return s;
}

}  // namespace

SvcPointSource MyThemePointSource() { return StoreSource<CMgrConfigUIDataMyTheme, _tagUISTRUCT_MYTHEME>(); }
SvcPointSource RegDestPointSource() { return StoreSource<CMgrConfigUIDataRegDest, _tagUISTRUCT_REGDEST>(); }

// ---------------------------------------------------------- point services

int CMgrUserPointServiceBase::Init(SvcPointSource source) {
    // A source without both callbacks is refused, and the earlier state stays as it was.
    if (!source.count || !source.read) return 0;
    m_source = std::move(source);
    m_capacity = m_step;
    m_current.clear();
    m_previous.clear();
    m_current.reserve(static_cast<size_t>(m_capacity));
    m_previous.reserve(static_cast<size_t>(m_capacity));
    m_storeCount = 0;
    return 1;
}

void CMgrUserPointServiceBase::Release() {
    m_current = {};
    m_previous = {};
    m_capacity = 0;
    m_storeCount = 0;
}

int CMgrUserPointServiceBase::Check(int32_t x, int32_t y, int32_t* sentenceId) {
    // Before Init, or after Release, the capacity is 0, so nothing is checked.
    if (!m_source.count || m_capacity <= 0) return 0;
    const int count = m_source.count();
    m_storeCount = count;
    if (count <= 0) return 0;
    // The list grows by one step per check while the store holds more; the
    // points beyond it wait for later checks and are never written past it.
    if (count > m_capacity) m_capacity += m_step;

    const MapPoint car{x, y};
    m_current.clear();
    for (int i = 0; i < count; ++i) {
        int32_t kind = 0;
        MapPoint p{};
        if (m_source.read(i, &kind, &p) != 1) continue;
        const uint32_t d = GetApproxDistance(car, p);
        // A point at distance 0, exactly at the car, is skipped along with the far ones.
        if (d == 0 || d > static_cast<uint32_t>(kCandidateM)) continue;
        // Items are read in store order, not by distance, so a nearer point past the capacity is
        // not seen on this check.
        if (static_cast<int>(m_current.size()) >= m_capacity) break;
        SvcPointCandidate c;
        c.m_nThemeDataIdx = i;
        c.m_nAlramIndex = kind;
        c.nDistance = static_cast<int32_t>(d);
        c.wpt = p;
        // Marks are matched by exact coordinates, not by store index, so a point keeps its mark
        // when its index changes.
        for (const SvcPointCandidate& old : m_previous) {
            if (old.wpt.x == p.x && old.wpt.y == p.y) {
                c.bServiceDone = old.bServiceDone;
                break;
            }
        }
        m_current.push_back(c);
    }
    if (m_current.empty()) {
        // With no candidates the marks are dropped, so a point that leaves the candidate range and
        // comes back is announced again.
        m_previous.clear();
        return 0;
    }
    // Unserved points come first, nearest first; the stable sort keeps store order among equal
    // distances.
    std::stable_sort(m_current.begin(), m_current.end(), [](const SvcPointCandidate& a, const SvcPointCandidate& b) {
        if (a.bServiceDone != b.bServiceDone) return a.bServiceDone < b.bServiceDone;
        return a.nDistance < b.nDistance;
    });
    for (SvcPointCandidate& c : m_current) {
        if (m_traceEntries)
            DebugTrace(3, "m_nThemeDataIdx:%d, bServiceDone:%d, nDistance:%d, m_nAlramIndex:%d, wpt(%d,%d)\n",
                       c.m_nThemeDataIdx, c.bServiceDone, c.nDistance, c.m_nAlramIndex, c.wpt.x, c.wpt.y);
        if (c.bServiceDone) break;  // served entries come last
        if (c.nDistance > kAnnounceM) break;  // sorted by distance: the rest lie farther
        // The mark is set before the list is copied into m_previous, so the next check carries it
        // over.
        c.bServiceDone = 1;
        if (sentenceId) *sentenceId = SentenceOfKind(c.m_nAlramIndex);
        m_previous = m_current;
        return 1;
    }
    // Nothing announced: the served marks carry over all the same, so a point
    // once told is not told again while it stays within 1000 m.
    m_previous = m_current;
    return 0;
}

int32_t CMgrUserThemeService::SentenceOf(int32_t kind) {
    static constexpr int32_t kIds[] = {121, 120, 18, 17, 19};
    // Kinds 1..5 map to fixed sentence ids (kind 3 gives 18); any other kind gives 0, which means
    // no sentence.
    return kind >= 1 && kind <= 5 ? kIds[kind - 1] : 0;
}

int32_t CMgrUserPoiService::SentenceOf(int32_t kind) {
    static constexpr int32_t kIds[] = {15, 110, 112, 111, 113, 14, 16};
    // Kinds 1..7 map to fixed ids (kind 6 gives 14); others give 0.
    return kind >= 1 && kind <= 7 ? kIds[kind - 1] : 0;
}

// ------------------------------------------------------------- slogans

namespace {

struct DistrictRun {
    int32_t firstKey;
    int32_t lastKey;
    int32_t firstId;
    bool stepping;  // ids count up with the keys; else all keys share firstId
};

// District key (area code / 100) to slogan id.
constexpr DistrictRun kDistricts[] = {
    {1103, 1103, 1325, false}, {1203, 1203, 1326, false}, {1301, 1301, 1327, false}, {1309, 1309, 1327, false},
    {1604, 1604, 1330, false}, {1701, 1701, 1332, false}, {1702, 1704, 1333, false}, {1705, 1712, 1334, true},
    {1713, 1715, 1342, false}, {1716, 1718, 1343, false}, {1719, 1722, 1344, false}, {1723, 1723, 1345, false},
    {1724, 1725, 1346, false}, {1726, 1726, 1347, false}, {1727, 1728, 1348, false}, {1729, 1733, 1349, true},
    {1734, 1736, 1354, false}, {1737, 1744, 1355, true},  {1801, 1801, 1364, false}, {1802, 1802, 1477, false},
    {1803, 1818, 1366, true},  {1901, 1910, 1383, true},  {1911, 1912, 1393, false}, {1913, 1913, 1394, false},
    {2001, 2012, 1396, true},  {2013, 2014, 1408, false}, {2015, 2017, 1409, true},  {2101, 2112, 1413, true},
    {2113, 2113, 1424, false}, {2114, 2114, 1425, false}, {2115, 2115, 1426, false}, {2201, 2222, 1428, true},
    {2301, 2323, 1451, true},  {2324, 2324, 1473, false}, {2401, 2401, 1475, false}, {2402, 2402, 1476, false},
    {2403, 2403, 1365, false}, {2404, 2404, 1478, false}, {2405, 2405, 1479, false}, {2406, 2411, 1481, true},
    {2412, 2412, 1488, false}, {2413, 2417, 1489, false}, {2418, 2422, 1490, true},  {2501, 2501, 1497, false},
    {2502, 2502, 1496, false},
};

// Province keys 10..25 (area code / 10000).
constexpr int32_t kProvinces[] = {1324, 1325, 1326, 1327, 1328, 1329, 1330, 1331,
                                  1363, 1382, 1395, 1412, 1427, 1450, 1474, 1495};

}  // namespace

// Districts are tried first, then provinces. For example, 170812 gives district 1708, which falls
// in the stepping run 1705..1712 and yields 1334 + 3 = 1337. 110000 matches no district, so
// province 11 yields 1325.
int32_t CMgrLocalSloganService::SloganOf(int32_t areaCode) {
    if (areaCode <= 0) return 0;
    const int32_t district = areaCode / 100;
    for (const DistrictRun& r : kDistricts) {
        if (district >= r.firstKey && district <= r.lastKey)
            return r.stepping ? r.firstId + (district - r.firstKey) : r.firstId;
    }
    const int32_t province = areaCode / 10000;
    if (province >= 10 && province <= 25) return kProvinces[province - 10];
    return 0;
}

void CMgrLocalSloganService::Init() {
    std::fill(std::begin(m_history), std::end(m_history), Entry{});
    m_count = 0;
    m_current = 0;
}

int32_t CMgrLocalSloganService::Check(int32_t areaCode, int32_t x, int32_t y, double timeS) {
    const int32_t id = SloganOf(areaCode);
    if (id == 0) return 0;
    if (m_count == 0) {
        // The area the trip starts in is not announced.
        m_history[0] = {id, x, y, timeS};
        m_count = 1;
        m_current = id;
        return 0;
    }
    // Staying in the same area, or crossing between areas that share a slogan id, announces
    // nothing.
    if (id == m_current) return 0;
    m_current = id;
    int found = -1;
    // Each id has at most one entry, because new ids are added only when absent and a found entry
    // is overwritten in place.
    for (int i = 0; i < m_count; ++i)
        if (m_history[i].id == id) found = i;
    if (found < 0) {
        int slot = m_count;
        if (m_count >= kHistory) {
            // A full history evicts the entry with the oldest time.
            slot = 0;
            for (int i = 1; i < m_count; ++i)
                if (m_history[i].timeS < m_history[slot].timeS) slot = i;
        } else {
            ++m_count;
        }
        m_history[slot] = {id, x, y, timeS};
        return id;
    }
    // Announced before: again only after 30 minutes, counted from its own
    // time and from the earliest time recorded after it.
    const double own = m_history[found].timeS;
    // This is the earliest time among entries recorded after this one, for example the first entry
    // into the area driven through since.
    double laterEarliest = -1.0;
    for (int i = 0; i < m_count; ++i) {
        const double t = m_history[i].timeS;
        if (i != found && t > own && (laterEarliest < 0 || t < laterEarliest)) laterEarliest = t;
    }
    if (timeS - own < kRepeatS) return 0;
    // For example, with the id recorded at 0 s and another area first entered at 600 s, the id is
    // announced again only once timeS reaches 600 + kRepeatS.
    if (laterEarliest >= 0 && timeS - laterEarliest < kRepeatS) return 0;
    // The entry is renewed with the current time, so the next wait counts from this announcement.
    m_history[found] = {id, x, y, timeS};
    return id;
}
