/*
 * Keeps recently visited places, each with visit counters by day kind (row 0 or 1) and hour, a
 * counter for visits made while the clock is unset, a last-visit time and a position. Records are
 * loaded from and saved to the file under "I" entry keys. AddItem merges a visit into the stored
 * same place, moves it to the end and drops the oldest records when full. BuildResult derives
 * count items holding scores under the current filter type, plus two lists of count-item indices:
 * m_result in stored order and m_ranked by score. Because count items hold stored indices, every
 * removal goes through RemoveStored, which renumbers them.
 */
#include "settings/repeat_dest.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <vector>

#include "foundation/coords.h"
#include "foundation/critical_section.h"
#include "foundation/nv_time.h"
#include "settings/name_field.h"
#include "settings/ui_setting.h"

namespace {

// Atomic, so the source can be set and read from different threads without a data race on the
// pointer.
std::atomic<RepeatFilterTypeSource> g_filterTypeSource{nullptr};

// A set source wins. Otherwise the UI setting's filter type is read under its lock, and kFilterAll
// is used when there is no setting instance.
int CurrentFilterType() {
    if (RepeatFilterTypeSource source = g_filterTypeSource.load()) return source();
    int type = CMgrConfigUIDataRepeatDest::kFilterAll;
    if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) {
        MgrLock hold(*ui->GetLock());
        type = ui->Record().eRepeatCountFilterType;
    }
    return type;
}

userdata::KeyText EntryKey(int entry, const char* field) { return userdata::EntryKey("I", entry, field); }

int EntryOfKey(std::u16string_view key) { return userdata::EntryNumberOfKey(key, "I", true); }

// The visit counters' keys of one place ("I003.nVCWH0108": row 1, hour 8),
// built in one buffer: each key replaces the last one's four digits.
class CounterKeys {
public:
    // m_base is the length of the entry's "nVCWH" key; At cuts back to it and appends the row and
    // hour as two digits each, so row 1, hour 8 appends "0108". The returned pointer is valid only
    // until the next At call.
    explicit CounterKeys(int entry) : m_key(EntryKey(entry, "nVCWH").View()), m_base(m_key.size()) {}
    const char16_t* At(int row, int hour) {
        m_key.resize(m_base);
        for (const int n : {row, hour}) {
            m_key.push_back(static_cast<char16_t>(u'0' + n / 10));
            m_key.push_back(static_cast<char16_t>(u'0' + n % 10));
        }
        return m_key.c_str();
    }

private:
    std::u16string m_key;
    size_t m_base;
};
// Each count is at most 100, so every row and hour index is at most 99 and fits two digits.
static_assert(kRepeatRows <= 100 && kRepeatHours <= 100, "two digits each");

std::u16string_view PlaceName(const _tagUISTRUCT_REPEATDEST& r) {
    return NameFieldView(r.PosInfo.szName, kCourseNameUnits);
}

bool SamePlace(const _tagUISTRUCT_REPEATDEST& a, const _tagUISTRUCT_REPEATDEST& b) {
    return userdata::SamePlace(a.PosInfo, b.PosInfo, CMgrConfigUIDataRepeatDest::kSamePlaceUnits);
}

// What the visit rules need of the current local time.
struct Now {
    int64_t seconds = 0;
    int year = 0, month = 0, day = 0, hour = 0;
    bool weekend = false;
    // Read once per operation, so every rule within one call sees the same moment.
    bool clockSet = false;  // 2007 or later

    static Now Read() {
        const NvTime time;
        Now now;
        now.seconds = time.GetTime();
        int minute = 0, second = 0;
        SecondsToDateTime(time.GetSeconds(), &now.year, &now.month, &now.day, &now.hour, &minute, &second);
        const int weekday = time.GetDayOfWeek();
        now.weekend = weekday == 0 || weekday == 6;
        now.clockSet = now.year >= 2007;
        return now;
    }
};

// Times up to this one are sequence numbers of an unset clock.
int64_t UnsetClockLimit() { return static_cast<int64_t>(DateTimeToSeconds(2007, 1, 1, 0, 0, 0)); }

// True when the seconds fall on the same calendar day as now.
bool OnDate(int64_t seconds, const Now& now) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    SecondsToDateTime(static_cast<double>(seconds), &year, &month, &day, &hour, &minute, &second);
    return year == now.year && month == now.month && day == now.day;
}

// Sums hours firstHour to firstHour+hours-1 of one row in 64 bits, then clamps. For example, row 1
// from hour 12 over 12 hours covers nVCWH[kRepeatHours+12] to nVCWH[kRepeatHours+23].
int32_t SumHours(const _tagUISTRUCT_REPEATDEST& r, int row, int firstHour, int hours) {
    int64_t sum = 0;
    for (int h = firstHour; h < firstHour + hours; ++h) sum += r.nVCWH[row * kRepeatHours + h];
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// For example, INT32_MAX plus 1 stays INT32_MAX instead of wrapping.
int32_t AddSaturated(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

}  // namespace

bool operator==(const _tagUISTRUCT_REPEATDEST& a, const _tagUISTRUCT_REPEATDEST& b) {
    return std::equal(std::begin(a.nVCWH), std::end(a.nVCWH), std::begin(b.nVCWH)) && a.nVCETC == b.nVCETC &&
           a.Type == b.Type && a.Region == b.Region && a.Time == b.Time &&
           a.PosInfo.wcPosition.x == b.PosInfo.wcPosition.x && a.PosInfo.wcPosition.y == b.PosInfo.wcPosition.y &&
           std::equal(std::begin(a.PosInfo.szName), std::end(a.PosInfo.szName), std::begin(b.PosInfo.szName));
}

// Passing null makes CurrentFilterType read the UI setting again.
void SetRepeatFilterTypeSource(RepeatFilterTypeSource source) { g_filterTypeSource.store(source); }

CMgrConfigUIDataRepeatDest::CMgrConfigUIDataRepeatDest() {
    if (!Load(nullptr)) EmptyStore();
}

// The search text and sort mode are kept, so a later rebuild filters the same way.
void CMgrConfigUIDataRepeatDest::EmptyStore() {
    m_items.RemoveAll();
    m_countItems.RemoveAll();
    m_ranked.RemoveAll();
    m_result.RemoveAll();
}

// ---- file

int CMgrConfigUIDataRepeatDest::Load(const char16_t* file) {
    const NvString path = FilePathFor(file, NV_FILE_REPEAT_DEST);
    // A file that does not open returns 0 before anything is emptied, so the records in memory
    // stay.
    if (!OpenFile(path, file == nullptr)) return 0;
    EmptyStore();
    int count = 0;
    int toVisit = 0;
    // Any count is read: the newest 50 places stay, as AddItem keeps them.
    const char* rejected =
        CheckCountedFile({u"ItemCount", kMaxItems, EntryOfKey, "no nVersion or ItemCount", nullptr}, &count, &toVisit);
    if (rejected) return RefuseFile(path, rejected);

    const Now now = Now::Read();
    const int64_t unsetClock = UnsetClockLimit();
    for (const int entry : EntriesWithKeys(EntryOfKey, toVisit)) {
        _tagUISTRUCT_REPEATDEST record;
        // The missing-key count from before the entry lets EntryDamaged judge this entry's keys
        // alone.
        const int missingBefore = m_configFile.MissingKeyCount();
        int present = 0;
        CounterKeys counters(entry);
        for (int row = 0; row < kRepeatRows; ++row) {
            for (int hour = 0; hour < kRepeatHours; ++hour) {
                // Counters never used may be left out of a file.
                present += m_configFile.GetInt(counters.At(row, hour), &record.nVCWH[row * kRepeatHours + hour], 0);
            }
        }
        int time = 0;
        present += m_configFile.GetInt(EntryKey(entry, "nVCETC").c_str(), &record.nVCETC, 1);
        present += m_configFile.GetInt(EntryKey(entry, "Type").c_str(), &record.Type, 1);
        present += m_configFile.GetInt(EntryKey(entry, "Region").c_str(), &record.Region, 1);
        present += m_configFile.GetInt(EntryKey(entry, "Time").c_str(), &time, 1);
        present += m_configFile.GetInt(EntryKey(entry, "X").c_str(), &record.PosInfo.wcPosition.x, 1);
        present += m_configFile.GetInt(EntryKey(entry, "Y").c_str(), &record.PosInfo.wcPosition.y, 1);
        present += userdata::ReadText(m_configFile, EntryKey(entry, "Name"), record.PosInfo.szName, kCourseNameUnits);
        // A place the file holds no key of is not made up.
        if (present == 0 || EntryDamaged(missingBefore)) continue;
        // The file holds the low 32 bits only.
        record.Time = static_cast<int64_t>(static_cast<uint32_t>(time));
        // Times at or below the start of 2007 are sequence numbers from an unset clock and never
        // expire.
        const bool sequenceNumber = record.Time <= unsetClock;
        // For example, a Time that lies more than kExpirySeconds before now drops the place.
        if (!sequenceNumber && now.seconds - record.Time > kExpirySeconds) continue;  // not visited for 31 days
        // count 0 appends the record as read, keeping file order and dropping the oldest when
        // full; one rebuild follows after all entries.
        AddItem(record, 0, 0, 0);
    }
    RebuildResult();
    return FinishLoad();
}

int CMgrConfigUIDataRepeatDest::Save(const char16_t* file) {
    int ok = StartSave(file, NV_FILE_REPEAT_DEST);
    // Entries are renumbered 0 to n-1 in stored order, so gaps from the file's numbering disappear
    // on save.
    ok &= m_configFile.SetInt(u"ItemCount", m_items.GetCount());
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const _tagUISTRUCT_REPEATDEST& r = *m_items.GetAt(i);
        CounterKeys counters(i);
        for (int row = 0; row < kRepeatRows; ++row) {
            for (int hour = 0; hour < kRepeatHours; ++hour) {
                ok &= m_configFile.SetInt(counters.At(row, hour), r.nVCWH[row * kRepeatHours + hour]);
            }
        }
        ok &= m_configFile.SetInt(EntryKey(i, "nVCETC").c_str(), r.nVCETC);
        ok &= m_configFile.SetInt(EntryKey(i, "Type").c_str(), r.Type);
        ok &= m_configFile.SetInt(EntryKey(i, "Region").c_str(), r.Region);
        // Only the low 32 bits of Time are written, matching how Load rebuilds it.
        ok &= m_configFile.SetInt(EntryKey(i, "Time").c_str(), static_cast<int>(static_cast<uint32_t>(r.Time)));
        ok &= m_configFile.SetInt(EntryKey(i, "X").c_str(), r.PosInfo.wcPosition.x);
        ok &= m_configFile.SetInt(EntryKey(i, "Y").c_str(), r.PosInfo.wcPosition.y);
        ok &= userdata::WriteText(m_configFile, EntryKey(i, "Name"), r.PosInfo.szName, kCourseNameUnits);
    }
    return FinishSave(ok);
}

// ---- places

int CMgrConfigUIDataRepeatDest::RemoveAll() {
    // Returns BuildResult's 1 with every list empty.
    EmptyStore();
    return RebuildResult();
}

bool CMgrConfigUIDataRepeatDest::RemoveStored(int stored) {
    // A failed removal leaves the count items untouched.
    if (!m_items.RemoveAt(stored)) return false;
    // The lists name count items; those keep pointing at the right places.
    for (int i = 0; i < m_countItems.GetCount(); ++i) {
        _tagUISTRUCT_REPEATDEST_COUNTITEM& item = *m_countItems.GetAt(i);
        // For example, removing stored 2 turns nIndex 2 into -1 and nIndex 5 into 4; MapPosition
        // then maps -1 to no record.
        if (item.nIndex == stored) {
            item.nIndex = -1;
        } else if (item.nIndex > stored) {
            --item.nIndex;
        }
    }
    return true;
}

int CMgrConfigUIDataRepeatDest::AddItem(const _tagUISTRUCT_REPEATDEST& record, int count, int64_t offsetSeconds,
                                        int rebuild) {
    // count 0 stores the record as given, keeping its counters and Time; only the name is
    // terminated.
    if (count == 0) {
        while (m_items.GetCount() >= kMaxItems) RemoveStored(0);
        _tagUISTRUCT_REPEATDEST copy = record;
        copy.PosInfo.szName[kCourseNameUnits - 1] = u'\0';
        if (m_items.Add(copy) < 0) return 0;
        if (rebuild == 1) RebuildResult();
        return 1;
    }

    const Now now = Now::Read();
    _tagUISTRUCT_REPEATDEST visit;
    visit.Type = record.Type;
    visit.Region = record.Region;
    visit.PosInfo = record.PosInfo;
    visit.PosInfo.szName[kCourseNameUnits - 1] = u'\0';

    bool visitedToday = false;
    // Only the first same place counts: its counters carry over, and it is removed so the merged
    // visit goes to the end.
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const _tagUISTRUCT_REPEATDEST& earlier = *m_items.GetAt(i);
        if (!SamePlace(earlier, visit)) continue;
        // visitedToday is only true when the clock is set and the earlier visit was on today's
        // date.
        visitedToday = now.clockSet && OnDate(earlier.Time, now);
        std::copy(std::begin(earlier.nVCWH), std::end(earlier.nVCWH), std::begin(visit.nVCWH));
        visit.nVCETC = earlier.nVCETC;
        if (!RemoveStored(i)) return 0;
        break;
    }
    while (m_items.GetCount() >= kMaxItems) RemoveStored(0);

    // With an unset clock, Time becomes one above every stored Time it meets. With stored Times 5
    // and 9 and a lower start, it ends at 10 in either order.
    if (!now.clockSet) {
        for (int i = 0; i < m_items.GetCount(); ++i) {
            const int64_t t = m_items.GetAt(i)->Time;
            if (t >= visit.Time) visit.Time = t < INT64_MAX ? t + 1 : t;
        }
        visit.nVCETC = AddSaturated(visit.nVCETC, 1);
    } else {
        // Only the first visit of a day raises an hour counter; at 14:00 on a weekend that is
        // nVCWH[kRepeatHours+14].
        if (!visitedToday) {
            int32_t& counter = visit.nVCWH[(now.weekend ? 1 : 0) * kRepeatHours + now.hour];
            counter = AddSaturated(counter, 1);
        }
        // now is after 2007, so only a large positive offset could wrap.
        visit.Time = offsetSeconds > INT64_MAX - now.seconds ? INT64_MAX : now.seconds + offsetSeconds;
    }
    if (m_items.Add(visit) < 0) return 0;
    if (rebuild == 1) RebuildResult();
    return 1;
}

// Stored mode maps a position directly, modes 2 and 3 map nothing, and any other mode goes through
// a count-item list.
int CMgrConfigUIDataRepeatDest::MapPosition(int position, int mode) const {
    if (position < 0) return -1;
    if (mode == kModeStored) return position < m_items.GetCount() ? position : -1;
    if (mode == 2 || mode == 3) return -1;
    const _tagUISTRUCT_REPEATDEST_COUNTITEM* item = GetCountItem(position, mode);
    if (!item || item->nIndex < 0 || item->nIndex >= m_items.GetCount()) return -1;
    return item->nIndex;
}

const _tagUISTRUCT_REPEATDEST_COUNTITEM* CMgrConfigUIDataRepeatDest::GetCountItem(int position, int mode) const {
    // kModeRanked reads m_ranked; any other mode reads m_result.
    const NvArray<int>& list = mode == kModeRanked ? m_ranked : m_result;
    const int* index = list.GetAt(position);
    return index ? m_countItems.GetAt(*index) : nullptr;
}

int CMgrConfigUIDataRepeatDest::GetStoredIndex(int position, int mode) {
    // The mode passes through FollowSortMode with m_sortMode before mapping.
    return MapPosition(position, FollowSortMode(m_sortMode, mode));
}

int CMgrConfigUIDataRepeatDest::GetItem(int position, _tagUISTRUCT_REPEATDEST* buffer, int mode) {
    return CopyItemAt(m_items, m_sortMode, position, buffer, mode,
                      [this](int p, int m) { return GetStoredIndex(p, m); });
}

int CMgrConfigUIDataRepeatDest::DeleteItem(int position, int mode, int rebuild) {
    // kModeCurrent is replaced by m_sortMode directly here, without FollowSortMode.
    const int stored = MapPosition(position, mode == kModeCurrent ? m_sortMode : mode);
    if (stored < 0) return 0;
    // Without rebuild 1, the lists still hold the count items that RemoveStored renumbered.
    RemoveStored(stored);
    if (rebuild == 1) RebuildResult();
    return 1;
}

int CMgrConfigUIDataRepeatDest::GetCount(int mode) const {
    // m_ranked always has the same length as m_result.
    return mode == kModeResult ? m_result.GetCount() : m_items.GetCount();
}

// ---- result

void CMgrConfigUIDataRepeatDest::ComputeScores(const _tagUISTRUCT_REPEATDEST& place, int filterType,
                                               int32_t scores[4]) {
    const Now now = Now::Read();
    // An unset clock has no day kind or hour worth splitting, so only the total is used.
    if (!now.clockSet) filterType = kFilterAll;
    const int thisKind = now.weekend ? 1 : 0;
    const int otherKind = 1 - thisKind;
    const int thisHalf = now.hour < 12 ? 0 : 12;
    const int otherHalf = 12 - thisHalf;
    std::fill(scores, scores + 4, 0);
    int computed = 0;
    switch (filterType) {
        case kFilterAll:
            scores[0] = AddSaturated(SumHours(place, 0, 0, 24), SumHours(place, 1, 0, 24));
            computed = 1;
            break;
        case kFilterDayKind:
            scores[0] = SumHours(place, thisKind, 0, 24);
            scores[1] = SumHours(place, otherKind, 0, 24);
            computed = 2;
            break;
        // For example, Saturday at 15:00 gives thisKind 1 and thisHalf 12, so scores[0] sums row
        // 1, hours 12 to 23.
        case kFilterHalfDay:
            scores[0] = SumHours(place, thisKind, thisHalf, 12);
            scores[1] = SumHours(place, thisKind, otherHalf, 12);
            scores[2] = SumHours(place, otherKind, thisHalf, 12);
            scores[3] = SumHours(place, otherKind, otherHalf, 12);
            computed = 4;
            break;
        // An unknown filter type leaves all four scores 0, and nVCETC is not added.
        default:
            break;
    }
    // Visits of an unset clock count in every score.
    for (int i = 0; i < computed; ++i) scores[i] = AddSaturated(scores[i], place.nVCETC);
}

int CMgrConfigUIDataRepeatDest::BuildResult(int filterType, const char16_t* text, int limitM) {
    m_countItems.RemoveAll();
    m_ranked.RemoveAll();
    m_result.RemoveAll();
    const NvString wanted(text ? text : u"");
    const NvString key = wanted.MakeChosungKey();
    // The current position is fetched only when a distance limit is given.
    const MapPoint here = limitM != 0 ? userdata::CurrentPosition() : MapPoint{};
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const _tagUISTRUCT_REPEATDEST& place = *m_items.GetAt(i);
        // With empty text, every place is taken and the distance limit is not applied.
        if (wanted.GetLength() != 0) {
            if (!NvString(PlaceName(place)).MatchChosungKey(key)) continue;
            if (limitM != 0) {
                const double distanceM = GetDistanceUTM(here, place.PosInfo.wcPosition);
                // A distance that does not fit an int is skipped instead of being converted.
                if (distanceM >= 2147483647.0 || static_cast<int>(distanceM) > limitM) continue;
            }
        }
        _tagUISTRUCT_REPEATDEST_COUNTITEM item;
        item.nIndex = i;
        ComputeScores(place, filterType, item.nScore);
        // Only the low 32 bits of Time are kept, so the later-visit test compares those bits.
        item.uTime = static_cast<uint32_t>(place.Time);
        const int at = m_countItems.Add(item);
        if (at < 0) continue;
        // Both lists get the same count-item index, so m_result stays in stored order until
        // m_ranked is sorted.
        m_result.Add(at);
        m_ranked.Add(at);
    }

    // Ranked: the first score that differs decides (higher first); a score
    // equal and not 0 makes the two equal. Then the later visit, then the
    // name.
    std::vector<int> ranked;
    for (int i = 0; i < m_ranked.GetCount(); ++i) ranked.push_back(*m_ranked.GetAt(i));
    // For example, scores (5,0) and (5,3): the first scores are equal and not 0, so the later
    // visit decides. For (0,3) against (0,2), the first scores are both 0, so 3 beats 2.
    // stable_sort keeps stored order for full ties.
    std::stable_sort(ranked.begin(), ranked.end(), [&](int ia, int ib) {
        const _tagUISTRUCT_REPEATDEST_COUNTITEM& a = *m_countItems.GetAt(ia);
        const _tagUISTRUCT_REPEATDEST_COUNTITEM& b = *m_countItems.GetAt(ib);
        for (int k = 0; k < 4; ++k) {
            if (a.nScore[k] != b.nScore[k]) return a.nScore[k] > b.nScore[k];
            if (a.nScore[k] != 0) break;
        }
        if (a.uTime != b.uTime) return a.uTime > b.uTime;
        return CompareNamesNoCase(PlaceName(*m_items.GetAt(a.nIndex)), PlaceName(*m_items.GetAt(b.nIndex))) < 0;
    });
    m_ranked.RemoveAll();
    for (const int v : ranked) m_ranked.Add(v);
    return 1;
}

int CMgrConfigUIDataRepeatDest::SearchByName(const char16_t* text, int limitM) {
    // A null text is stored as empty, and later rebuilds reuse it.
    m_searchText = NvString(text ? text : u"");
    return BuildResult(CurrentFilterType(), m_searchText.GetData(), limitM);
}

int CMgrConfigUIDataRepeatDest::RebuildResult() {
    // Rebuilds use the stored text but never a distance limit.
    return BuildResult(CurrentFilterType(), m_searchText.GetData(), 0);
}
