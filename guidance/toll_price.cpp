/*
 * Keeps the list of toll gates passed so far in a small binary file under the config folder, and
 * prices a route by looking up each gate pair in per-gate fare tables read from the gate map file.
 * Open or OpenAt binds the reader and the file and loads the list. AddPassed, ClearPassed and
 * PriceRoute change the list under m_lock and save it after each change. PriceRoute puts passed
 * gates ahead of the route so that a pair can begin at a gate already driven through, and it
 * writes prices back only into the caller's route gates.
 */
#include "guidance/toll_price.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "mapdb/small_readers.h"
#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/global_data.h"

TollPassedRecord DecodeTollFile(const uint8_t* data, size_t size) {
    // A null or short buffer reads as zeros past its end, and bytes beyond kTollFileBytes are
    // ignored, so any input decodes to a list of 0 to kTollPassedMax entries.
    uint8_t image[kTollFileBytes] = {};
    if (data && size) std::memcpy(image, data, std::min(size, kTollFileBytes));
    platform::ByteReader r(image, sizeof image);
    TollPassedRecord rec;
    rec.count = std::clamp(r.I32(), 0, kTollPassedMax);
    for (int32_t& v : rec.passValue) v = r.I32();
    for (int32_t& v : rec.gateId) v = r.I32();
    // Entries past the count are not part of the list.
    for (int i = rec.count; i < kTollPassedMax; ++i) rec.passValue[i] = rec.gateId[i] = 0;
    return rec;
}

// Written in the order DecodeTollFile reads: the count, then every passValue slot, then every
// gateId slot, whatever the count.
std::vector<uint8_t> EncodeTollFile(const TollPassedRecord& record) {
    platform::ByteWriter w;
    w.I32(record.count);
    for (int32_t v : record.passValue) w.I32(v);
    for (int32_t v : record.gateId) w.I32(v);
    return w.Data();
}

TollFareEntry DecodeTollFareEntry(const uint8_t* bytes20) {
    platform::ByteReader r(bytes20, kMneTollGateRecordSize);
    r.Skip(2);
    TollFareEntry e;
    e.otherGate = r.U16();
    e.kind = r.U16();
    e.continueFrom = r.U16();
    for (uint16_t& p : e.price) p = r.U16();
    return e;
}

// This is a binary search on otherGate, so the table must be sorted on it in ascending order. A
// count of 0 or less finds nothing, and out may be null when only presence matters.
bool FindGateEntry(const uint8_t* table, int count, int otherGate, TollFareEntry* out) {
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const TollFareEntry e = DecodeTollFareEntry(table + static_cast<size_t>(mid) * kMneTollGateRecordSize);
        if (e.otherGate == otherGate) {
            if (out) *out = e;
            return true;
        }
        if (e.otherGate < otherGate) lo = mid + 1;
        else hi = mid - 1;
    }
    return false;
}

int CMneCalTollPrice::Open(const char16_t* fileName, CMneTollGateMapFile* reader) {
    if (!reader) return 0;
    std::u16string path(CMgrConfigGlobalData::Instance().m_configFolder);
    if (path.empty() || !fileName || !*fileName) return -1;
    path += fileName;
    std::string native;
    if (!platform::NativePath(platform::Utf16ToUtf8(path), native)) return -1;
    return OpenAt(native, reader);
}

int CMneCalTollPrice::OpenAt(const std::string& nativePath, CMneTollGateMapFile* reader) {
    if (!reader) return 0;
    MgrLock hold(m_lock);
    m_reader = reader;
    m_path = nativePath;
    // The list is emptied before the file is looked at, so a failed open leaves an empty list, not
    // the previous one.
    m_record = TollPassedRecord{};
    if (nativePath.empty()) return -1;
    // -1: the file can be neither created nor opened (a missing folder, a
    // folder in its place); the in-memory list still works for the run.
    std::vector<uint8_t> bytes;
    if (!platform::FileExists(nativePath)) {
        // A missing file is created holding an empty list; if that write fails, control falls
        // through to the failure path.
        if (SaveLocked()) return 1;  // created empty
    } else if (!platform::IsDirectory(nativePath) && platform::ReadWholeFile(nativePath, bytes)) {
        m_record = DecodeTollFile(bytes.data(), bytes.size());
        return 1;
    }
    DebugTrace(1, "[SVC] Toll.dat cannot be opened\n");
    m_path.clear();
    return -1;
}

void CMneCalTollPrice::Close() {
    MgrLock hold(m_lock);
    m_path.clear();
}

// The caller holds m_lock. Returns 0 when there is no path or the replace fails.
int CMneCalTollPrice::SaveLocked() {
    if (m_path.empty()) return 0;
    return platform::AtomicReplaceFile(m_path, EncodeTollFile(m_record)) ? 1 : 0;
}

int CMneCalTollPrice::Save() {
    MgrLock hold(m_lock);
    return SaveLocked();
}

TollPassedRecord CMneCalTollPrice::Passed() const {
    MgrLock hold(m_lock);
    return m_record;
}

void CMneCalTollPrice::SetContinuation(bool on) {
    MgrLock hold(m_lock);
    m_continuation = on;
}

int CMneCalTollPrice::AddPassed(int32_t gateId, int32_t passValue) {
    MgrLock hold(m_lock);
    TollPassedRecord& r = m_record;
    // The same gate reported twice in a row is kept once, and the call returns 0.
    if (r.count > 0 && r.gateId[r.count - 1] == gateId) return 0;
    // A full list keeps only its last two entries, moved to the front: slots kTollPassedMax-2 and
    // kTollPassedMax-1 become 0 and 1, so the new gate lands in slot 2.
    if (r.count >= kTollPassedMax) {
        const int keep = 2;
        for (int i = 0; i < keep; ++i) {
            r.passValue[i] = r.passValue[kTollPassedMax - keep + i];
            r.gateId[i] = r.gateId[kTollPassedMax - keep + i];
        }
        for (int i = keep; i < kTollPassedMax; ++i) r.passValue[i] = r.gateId[i] = 0;
        r.count = keep;
    }
    r.passValue[r.count] = passValue;
    r.gateId[r.count] = gateId;
    ++r.count;
    SaveLocked();
    return 1;
}

int CMneCalTollPrice::ClearPassed() {
    MgrLock hold(m_lock);
    if (m_record.count == 0) return 0;
    m_record = TollPassedRecord{};
    SaveLocked();
    return 1;
}

bool CMneCalTollPrice::ReadTable(int gate, std::vector<uint8_t>& out) {
    out.clear();
    if (!m_reader) return false;
    // The reader's own lock is held while its records are copied out, so the copy stays usable
    // after the lock is released. PriceRoute calls this with m_lock already held.
    MgrLock hold(m_reader->Lock());
    int count = 0;
    const MneTollGateRecord* records = m_reader->GetTollGate(gate, &count);
    if (!records || count <= 0) return false;
    out.resize(static_cast<size_t>(count) * kMneTollGateRecordSize);
    for (int i = 0; i < count; ++i)
        std::memcpy(out.data() + static_cast<size_t>(i) * kMneTollGateRecordSize, records[i].bytes,
                    kMneTollGateRecordSize);
    return true;
}

namespace {

void TakePrices(tagTOLLGATE& gate, const TollFareEntry& e) {
    for (int k = 0; k < kTollVehicleClasses; ++k) gate.price[k] = e.price[k];
}

}  // namespace

int CMneCalTollPrice::PriceRoute(int gateCount, tagTOLLGATE* gates) {
    if (gateCount <= 0 || !gates) return 0;
    MgrLock hold(m_lock);
    std::vector<tagTOLLGATE> list;
    auto passedEntries = [&](int n) {
        for (int i = 0; i < n; ++i) {
            tagTOLLGATE g;
            g.gateId = m_record.gateId[i];
            g.kind = kTollGatePassed;
            list.push_back(g);
        }
    };
    const int passed = m_record.count;
    // Passed gates are prepended only when there is history and the route begins at a highway
    // entrance or has a single gate. Otherwise the history is dropped and saved empty, unless
    // continuation is on.
    if (passed == 0 || (gates[0].kind != kTollGateFirstOnHighway && gateCount > 1)) {
        if (!m_continuation && passed > 0) {
            m_record = TollPassedRecord{};
            SaveLocked();
        }
    } else if (gates[0].gateId == m_record.gateId[passed - 1]) {
        if (m_continuation) passedEntries(passed - 1);
    } else {
        passedEntries(passed);
    }
    // Entries before routeStart only supply the start of a pair; only entries from here on are
    // copied back to gates.
    const size_t routeStart = list.size();
    list.insert(list.end(), gates, gates + gateCount);

    const int n = static_cast<int>(list.size());
    int pending = 0;
    std::vector<uint8_t> table;
    for (int i = 0; i < n;) {
        // pending 0 starts a pair at list[i] with that gate's own table. An entry for the gate
        // itself carries a fixed price, and a continue entry switches to the table of
        // continueFrom.
        if (pending == 0) {
            int from = list[static_cast<size_t>(i)].gateId;
            // A table that cannot be read ends pricing with 0. Because gates is written only at
            // the end, the caller's array is left as it was, although the history may already have
            // been cleared.
            if (!ReadTable(from, table)) return 0;
            TollFareEntry own;
            const int count = static_cast<int>(table.size() / kMneTollGateRecordSize);
            if (FindGateEntry(table.data(), count, from, &own) && own.kind != kTollFareNone) {
                TakePrices(list[static_cast<size_t>(i)], own);  // a fixed price at that gate
                if (own.kind == kTollFareContinue && own.continueFrom > 0) {
                    from = own.continueFrom;
                    if (!ReadTable(from, table)) return 0;
                }
            }
            // A first off-highway gate starts no pair, so it is not priced against the gate that
            // follows it.
            if (list[static_cast<size_t>(i)].kind == kTollGateFirstOffHighway) {
                ++i;
                continue;
            }
        } else if (!ReadTable(pending, table)) {
            return 0;
        }
        // The last gate, or a gate followed by a new stretch, has no exit to price.
        if (i + 1 >= n || list[static_cast<size_t>(i + 1)].kind == kTollGateNewStretch) {
            pending = 0;
            ++i;
            continue;
        }
        tagTOLLGATE& next = list[static_cast<size_t>(i + 1)];
        TollFareEntry e;
        const int count = static_cast<int>(table.size() / kMneTollGateRecordSize);
        // Example: for route A, B, C with no history, where B is a plain entry in A's table, B
        // takes its prices and i jumps to C. C then starts a pair of its own only if a gate
        // follows it.
        if (FindGateEntry(table.data(), count, next.gateId, &e)) {
            if (e.kind == kTollFareNone) {
                std::fill(std::begin(next.price), std::end(next.price), kTollNoFare);
            } else {
                TakePrices(next, e);
            }
            if (e.kind == kTollFareContinue && e.continueFrom > 0) {
                pending = e.continueFrom;
                ++i;
            } else {
                pending = 0;
                i += 2;  // the next entry was the exit of this pair
            }
        } else {
            std::fill(std::begin(next.price), std::end(next.price), kTollNoFare);
            pending = 0;
            ++i;
        }
    }
    std::copy(list.begin() + static_cast<long>(routeStart), list.end(), gates);
    return 1;
}
