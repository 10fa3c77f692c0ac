/*
 * Encodes the records of several small navigation files (lanes, turn-by-turn, toll gates, service
 * areas, names) into byte vectors. Lane and turn records go through BuildGrouped, which sorts them
 * by link number, writes them after an 80000-byte group index, then fills each used group's slot
 * with its record count and first record number. NameFileBuilder appends name records and returns
 * each one's byte offset as its id. The toll-gate and service-area builders likewise reserve a
 * fixed table at the front and fill it in once the records are laid out.
 */
#include "tools/writers/small_readers_writer.h"

#include <algorithm>

#include "platform/byte_cursor.h"
#include "platform/codepage.h"

namespace writers {
namespace {

// Writes the low 16 bits through U16, then bits 16..23 as one byte; any bits above 23 are dropped.
void U24(platform::ByteWriter& w, uint32_t v) {
    w.U16(static_cast<uint16_t>(v & 0xFFFF));
    w.U8(static_cast<uint8_t>(v >> 16));
}

std::string Cp949(const std::string& utf8) {
    std::string out;
    platform::Utf16ToCp949(platform::Utf8ToUtf16(utf8), out);
    return out;
}

// Group index {u8 count, 24-bit first record} at 4 x group, records from 80000.
// The count is one byte and the first record 24 bits: a group of more than
// 255 records, a record number beyond 24 bits or a link number beyond the
// index cannot be written, and the file is refused (empty) with the reason
// rather than written with a count that wrapped.
template <class Record, class Key, class Encode>
std::vector<uint8_t> BuildGrouped(std::vector<Record> records, Key key, Encode encode, const char* what,
                                  std::string* error) {
    // stable_sort keeps records that share a link in the order given. Because group = key / 100
    // rises with the key, each group's records end up consecutive.
    std::stable_sort(records.begin(), records.end(), [&](const Record& a, const Record& b) { return key(a) < key(b); });
    const auto fail = [&](const std::string& why) {
        if (error) *error = std::string(what) + ": " + why;
        return std::vector<uint8_t>();
    };
    platform::ByteWriter w;
    w.Zeros(80000);
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> groups;  // group -> (count, first)
    uint32_t number = 0;
    for (const auto& r : records) {
        // For example, link 12345 falls in group 123, whose slot starts at byte 492. Links from
        // 2,000,000 up would reach group 20000 or more, past the 80000-byte index.
        const uint32_t group = key(r) / 100;
        if (group >= 80000 / 4) return fail("link " + std::to_string(key(r)) + " is beyond the group index");
        if (number > 0xFFFFFF) return fail("more records than a 24-bit record number can reach");
        // The first record number is stored only when a group is first seen; with sorted input,
        // count and first then describe one contiguous run of records.
        auto [it, fresh] = groups.try_emplace(group, 0, number);
        if (++it->second.first > kGroupMaxRecords)
            return fail("the group of links " + std::to_string(group * 100) + " to " + std::to_string(group * 100 + 99) +
                        " has more than " + std::to_string(kGroupMaxRecords) + " records");
        const auto bytes = encode(r);
        w.Bytes(bytes.data(), bytes.size());
        ++number;
    }
    // The count fits one byte because of the limit checked above. The first record is written low
    // byte first, so 70000 (0x011170) becomes 70 11 01.
    for (const auto& [group, cf] : groups) {
        w.Data()[4 * group] = static_cast<uint8_t>(cf.first);
        w.Data()[4 * group + 1] = static_cast<uint8_t>(cf.second & 0xFF);
        w.Data()[4 * group + 2] = static_cast<uint8_t>((cf.second >> 8) & 0xFF);
        w.Data()[4 * group + 3] = static_cast<uint8_t>(cf.second >> 16);
    }
    return w.Data();
}

}  // namespace

std::vector<uint8_t> EncodeLaneRecord(const LaneRecord& r) {
    platform::ByteWriter w;
    U24(w, r.linkNumber);
    w.U8(r.direction);
    w.U8(r.value4);
    w.Bytes(r.lanes.data(), r.lanes.size());
    w.U16(r.value33);
    return w.Data();
}

std::vector<uint8_t> BuildLaneFile(std::vector<LaneRecord> records, std::string* error) {
    return BuildGrouped(std::move(records), [](const LaneRecord& r) { return r.linkNumber; }, EncodeLaneRecord,
                        "Lane.ndb", error);
}

std::vector<uint8_t> EncodeTurnRecord(const TurnRecord& r) {
    platform::ByteWriter w;
    w.U8(r.direction);
    U24(w, r.fromLink);
    U24(w, r.toLink);
    w.U8(static_cast<uint8_t>(r.type));
    for (const std::string* s : {&r.digits8, &r.digit1, &r.digits3}) w.Bytes(s->data(), s->size());
    return w.Data();
}

std::vector<uint8_t> BuildTbtFile(std::vector<TurnRecord> records, std::string* error) {
    return BuildGrouped(std::move(records), [](const TurnRecord& r) { return r.fromLink; }, EncodeTurnRecord,
                        "TBT.ndb", error);
}

NameFileBuilder::NameFileBuilder() {
    // Offset 0 is kept free so that no name has id 0.
    m_bytes.assign(4, 0);
}

// Each record is the length byte, the 24-bit value, value4, then the CP949 text. The id is the
// record's offset: the first Add returns 4, and a 6-byte name makes the next id 4 + 5 + 6 = 15.
uint32_t NameFileBuilder::Add(const std::string& utf8, uint32_t value24, uint8_t value4) {
    const std::string text = Cp949(utf8);
    const uint32_t id = static_cast<uint32_t>(m_bytes.size());
    platform::ByteWriter w;
    w.U8(static_cast<uint8_t>(text.size()));
    U24(w, value24);
    w.U8(value4);
    w.Bytes(text.data(), text.size());
    m_bytes.insert(m_bytes.end(), w.Data().begin(), w.Data().end());
    return id;
}

// Uses the same 5-byte header as Add, but the length byte is taken as given, four zero bytes fill
// the value fields, and the text is copied without conversion.
uint32_t NameFileBuilder::AddRaw(uint8_t lengthByte, const std::vector<uint8_t>& text) {
    const uint32_t id = static_cast<uint32_t>(m_bytes.size());
    m_bytes.push_back(lengthByte);
    m_bytes.insert(m_bytes.end(), 4, 0);
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return id;
}

// Eight header bytes (a zero, otherGate, kind, continueFrom), then the prices as 16-bit values;
// bytes of the 20 that are not written stay zero.
std::array<uint8_t, 20> EncodeTollFare(const TollFare& fare) {
    platform::ByteWriter w;
    w.U16(0);
    w.U16(fare.otherGate);
    w.U16(fare.kind);
    w.U16(fare.continueFrom);
    for (uint16_t p : fare.prices) w.U16(p);
    std::array<uint8_t, 20> out{};
    std::copy(w.Data().begin(), w.Data().end(), out.begin());
    return out;
}

// An 8000-byte table of 8-byte slots; gate g uses the slot at 8 * (g - 1), so gate 3 uses byte 16.
// The slot holds the file offset of the gate's first record, then its record count, low byte
// first. Records follow in ascending gate order.
std::vector<uint8_t> BuildTollGateFile(const std::map<int, std::vector<std::array<uint8_t, 20>>>& gates) {
    platform::ByteWriter w;
    w.Zeros(8000);
    for (const auto& [gate, records] : gates) {
        w.PatchU32(8 * (gate - 1), static_cast<uint32_t>(w.Size()));
        w.Data()[8 * (gate - 1) + 4] = static_cast<uint8_t>(records.size() & 0xFF);
        w.Data()[8 * (gate - 1) + 5] = static_cast<uint8_t>(records.size() >> 8);
        for (const auto& r : records) w.Bytes(r.data(), r.size());
    }
    return w.Data();
}

// A 16-bit area count comes first, so the first area's offset is 2. Each area is its name length,
// CP949 name, value count and values, zero-padded to at least 50 bytes.
ServiceAreaFiles BuildServiceAreaFiles(const std::vector<ServiceArea>& areas, const std::map<uint32_t, int>& linkToArea) {
    platform::ByteWriter sa;
    sa.U16(static_cast<uint16_t>(areas.size()));
    std::vector<uint32_t> offsets;
    for (const auto& area : areas) {
        offsets.push_back(static_cast<uint32_t>(sa.Size()));
        const std::string name = Cp949(area.nameUtf8);
        platform::ByteWriter rec;
        rec.U8(static_cast<uint8_t>(name.size()));
        rec.Bytes(name.data(), name.size());
        rec.U8(static_cast<uint8_t>(area.values.size()));
        for (uint16_t v : area.values) rec.U16(v);
        rec.Zeros(rec.Size() < 50 ? 50 - rec.Size() : 0);
        sa.Bytes(rec.Data().data(), rec.Size());
    }
    platform::ByteWriter idx;
    idx.Zeros(45000);
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> groups;
    uint32_t n = 0;
    // linkToArea is a std::map, so entries ascend by link and each group's 6-byte entries are
    // consecutive. A group's 5-byte slot in the 45000-byte table holds a 16-bit count and a 24-bit
    // first entry number. offsets.at throws std::out_of_range for an area index past the list.
    for (const auto& [link, area] : linkToArea) {
        auto [it, fresh] = groups.try_emplace(link / 100, 0, n);
        ++it->second.first;
        U24(idx, link);
        U24(idx, offsets.at(area));
        ++n;
    }
    for (const auto& [group, cf] : groups) {
        auto& d = idx.Data();
        d[5 * group] = static_cast<uint8_t>(cf.first & 0xFF);
        d[5 * group + 1] = static_cast<uint8_t>(cf.first >> 8);
        d[5 * group + 2] = static_cast<uint8_t>(cf.second & 0xFF);
        d[5 * group + 3] = static_cast<uint8_t>((cf.second >> 8) & 0xFF);
        d[5 * group + 4] = static_cast<uint8_t>(cf.second >> 16);
    }
    return {sa.Data(), idx.Data()};
}

}  // namespace writers
