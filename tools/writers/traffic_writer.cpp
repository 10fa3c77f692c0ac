/*
 * Serialises the traffic engine's inputs into byte buffers and writes them as files under a root
 * folder. The inputs are the link, image-index and station tables, and the stored congestion,
 * summary, incident, news and fuel-price transfers. Each Build function fills a
 * platform::ByteWriter in a fixed field order and returns its bytes. The basic and extended
 * message forms share Header, and texts pass through ToCp949 one UTF-16 unit at a time.
 * WriteTrafficFile places each buffer under root/map with an atomic replace. WriteDemoTraffic
 * builds the demo's data vectors once and feeds the same vectors to the binary transfers and to
 * the receiver scripts, so both describe one picture.
 */
#include "tools/writers/traffic_writer.h"

#include "tools/writers/cttsum_link_writer.h"

#include <algorithm>
#include <iterator>

#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "tools/writers/cttsum_link_writer.h"
#include "tools/writers/demo_drives.h"
#include "tools/writers/demo_map.h"

namespace writers {
namespace {

// The basic header is 8 bytes and the extended one 12, with the count as the middle word. The
// basic form keeps only the low 16 bits of count, so 70000 is written as 4464.
void Header(platform::ByteWriter& w, uint32_t count, bool extended) {
    if (extended) {
        w.U32(0);
        w.U32(count);
        w.U32(0);
    } else {
        w.U16(static_cast<uint16_t>(count));
        w.Zeros(6);
    }
}

// An extended item is 9 bytes: speed, u32 link, 2 spare, level and the long flag. It grows by 8 to
// 17 bytes when longItem is set, and the flag byte written just before marks which size follows.
void ExtendedItem(platform::ByteWriter& w, const CttItem& item) {
    w.U8(item.speed);
    w.U32(item.linkId);
    w.Zeros(2);
    w.U8(item.level);
    w.U8(item.longItem ? 1 : 0);
    if (item.longItem) {
        w.U8(item.speed2);
        w.Zeros(2);
        w.U8(item.level2);
        w.Zeros(4);
    }
}

// Shared body of RTM and RTM extended. The basic item begins with the type code. The extended item
// drops the type code and puts the u16 extra between the link and the longitude. Length prefixes
// hold only the low 8 or 16 bits of the real sizes, while the text bytes are always written in
// full.
std::vector<uint8_t> BuildIncidents(const std::vector<IncidentItem>& items, std::optional<uint32_t> forcedCount,
                                    bool extended) {
    platform::ByteWriter w;
    // forcedCount lets a fixture claim a count that differs from the number of items that follow.
    Header(w, forcedCount.value_or(static_cast<uint32_t>(items.size())), extended);
    for (const IncidentItem& item : items) {
        // Converted before the length fields are written, so D counts CP949 bytes rather than
        // UTF-8 bytes.
        const std::string detail = ToCp949(item.detailUtf8);
        if (!extended) w.U8(item.typeCode);
        // The type text is written unconverted; its length byte counts its raw bytes.
        w.U8(static_cast<uint8_t>(item.typeText.size()));
        w.U16(static_cast<uint16_t>(detail.size()));
        w.Bytes(item.typeText.data(), item.typeText.size());
        w.Bytes(detail.data(), detail.size());
        w.U32(item.linkId);
        if (extended) w.U16(item.extra);
        w.U32(item.lon);
        w.U32(item.lat);
    }
    return w.Data();
}

// rawText takes precedence when it is not empty, so a fixture can send bytes no UTF-8 input would
// convert to. Otherwise the UTF-8 text is converted to CP949.
std::string ItemText(const NewsItem& item) { return item.rawText.empty() ? ToCp949(item.textUtf8) : item.rawText; }

}  // namespace

// Converts one UTF-16 unit at a time. A character CP949 lacks therefore costs only its own '?' and
// leaves its neighbours intact, unlike a whole-string conversion.
std::string ToCp949(const std::string& utf8) {
    std::string out;
    for (char16_t c : platform::Utf8ToUtf16(utf8)) {
        std::string one;
        out += platform::Utf16ToCp949(std::u16string_view(&c, 1), one) ? one : std::string("?");
    }
    return out;
}

// All ids are written first and then all flags, not id-and-flag pairs. forcedCount changes only
// the leading u32, never the number of rows that follow.
std::vector<uint8_t> BuildLinkTable(const std::vector<TrafficLinkRow>& links, std::optional<uint32_t> forcedCount) {
    platform::ByteWriter w;
    w.U32(forcedCount.value_or(static_cast<uint32_t>(links.size())));
    for (const TrafficLinkRow& l : links) w.U32(l.linkId);
    for (const TrafficLinkRow& l : links) w.U8(l.flag);
    return w.Data();
}

// No count is written: the file is just the u32 values in the given order.
std::vector<uint8_t> BuildImageIndex(const std::vector<uint32_t>& firstSlots) {
    platform::ByteWriter w;
    for (uint32_t slot : firstSlots) w.U32(slot);
    return w.Data();
}

// Sorts a copy by id for the id list. It then orders the records by CP949 name with stable_sort,
// so stations with equal names keep their id order. Each record stores its station's index in the
// id list and the file offset of its name.
std::vector<uint8_t> BuildStationTable(const std::vector<TrafficStation>& stations) {
    std::vector<TrafficStation> byId = stations;
    std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.stationId < b.stationId; });
    struct Named {
        std::string name;
        uint16_t position;
        const TrafficStation* station;
    };
    std::vector<Named> byName;
    for (size_t i = 0; i < byId.size(); ++i) {
        // position is the station's index in byId, cut to 16 bits; it ties a name-ordered record
        // back to its slot in the id list.
        byName.push_back({ToCp949(byId[i].nameUtf8), static_cast<uint16_t>(i), &byId[i]});
    }
    std::stable_sort(byName.begin(), byName.end(), [](const Named& a, const Named& b) { return a.name < b.name; });

    const uint32_t m = static_cast<uint32_t>(stations.size());
    platform::ByteWriter w;
    w.U32(m);
    w.Zeros(19);
    for (const TrafficStation& s : byId) w.U16(s.stationId);
    // Names begin after the u32 count, 19 header bytes, m u16 ids and m 23-byte records. For 4
    // stations that is 4 + 19 + 8 + 92 = 123.
    uint32_t nameAt = 4 + 19 + 2 * m + 23 * m;
    for (const Named& n : byName) {
        const TrafficStation& s = *n.station;
        // Each record is 23 bytes: u16 position, u32 name offset, three bytes (name length, kind
        // bits, brand), two i32 coordinates, u16 area code and u32 phone.
        w.U16(n.position);
        w.U32(nameAt);
        w.U8(static_cast<uint8_t>(n.name.size()));
        w.U8(s.kindBits);
        w.U8(s.brand);
        w.I32(s.where.x);
        w.I32(s.where.y);
        w.U16(s.areaCode);
        w.U32(s.phone);
        // Advances by each CP949 name length in the same name order used below, so every offset
        // points at its own name.
        nameAt += static_cast<uint32_t>(n.name.size());
    }
    // Names go back to back with no terminator; the length byte in each record marks where one
    // ends.
    for (const Named& n : byName) w.Bytes(n.name.data(), n.name.size());
    return w.Data();
}

// Basic congestion item of 8 bytes: u32 link, speed, level, 2 spare. longItem and the second speed
// and level are not written here.
std::vector<uint8_t> BuildCtt(const std::vector<CttItem>& items) {
    platform::ByteWriter w;
    Header(w, static_cast<uint32_t>(items.size()), false);
    for (const CttItem& item : items) {
        w.U32(item.linkId);
        w.U8(item.speed);
        w.U8(item.level);
        w.Zeros(2);
    }
    return w.Data();
}

std::vector<uint8_t> BuildCttExt(const std::vector<CttItem>& items) {
    platform::ByteWriter w;
    Header(w, static_cast<uint32_t>(items.size()), true);
    for (const CttItem& item : items) ExtendedItem(w, item);
    return w.Data();
}

// Uses the same 8-byte shape as CTT, but level and speed form one u16 with level in the high byte.
// Level 2 with speed 30 gives 0x021E, written little-endian as 1E 02. The bytes on disk are
// therefore speed then level, as in BuildCtt.
std::vector<uint8_t> BuildCttSum(const std::vector<CttItem>& items) {
    platform::ByteWriter w;
    Header(w, static_cast<uint32_t>(items.size()), false);
    for (const CttItem& item : items) {
        w.U32(item.linkId);
        w.U16(static_cast<uint16_t>(item.level << 8 | item.speed));
        w.Zeros(2);
    }
    return w.Data();
}

// The extended summary is byte for byte the extended congestion layout.
std::vector<uint8_t> BuildCttSumExt(const std::vector<CttItem>& items) { return BuildCttExt(items); }

std::vector<uint8_t> BuildRtm(const std::vector<IncidentItem>& items, std::optional<uint32_t> forcedCount) {
    return BuildIncidents(items, forcedCount, false);
}

std::vector<uint8_t> BuildRtmExt(const std::vector<IncidentItem>& items, std::optional<uint32_t> forcedCount) {
    return BuildIncidents(items, forcedCount, true);
}

// Basic news item: kind, title length byte, u16 text length, title, then text, with no terminator.
std::vector<uint8_t> BuildNws(const std::vector<NewsItem>& items, std::optional<uint32_t> forcedCount) {
    platform::ByteWriter w;
    Header(w, forcedCount.value_or(static_cast<uint32_t>(items.size())), false);
    for (const NewsItem& item : items) {
        const std::string title = ToCp949(item.titleUtf8);
        const std::string text = ItemText(item);
        w.U8(item.kindCode);
        w.U8(static_cast<uint8_t>(title.size()));
        w.U16(static_cast<uint16_t>(text.size()));
        w.Bytes(title.data(), title.size());
        w.Bytes(text.data(), text.size());
    }
    return w.Data();
}

// Each group begins with a, b, the item count (cut to one byte) and the tail flag. Then come a * 3
// + 1 and b * 4 zero bytes occupying the group's A and B blocks.
std::vector<uint8_t> BuildNwsExt(const std::vector<NewsGroup>& groups) {
    platform::ByteWriter w;
    Header(w, static_cast<uint32_t>(groups.size()), true);
    for (const NewsGroup& g : groups) {
        w.U8(g.a);
        w.U8(g.b);
        w.U8(static_cast<uint8_t>(g.items.size()));
        w.U8(g.tail ? 1 : 0);
        w.Zeros(static_cast<size_t>(g.a) * 3 + 1);
        w.Zeros(static_cast<size_t>(g.b) * 4);
        for (const NewsItem& item : g.items) {
            const std::string title = ToCp949(item.titleUtf8);
            const std::string text = ItemText(item);
            // Compared after conversion; "Scroll" is plain ASCII, so its CP949 bytes are the same.
            const bool scroll = title == "Scroll";
            // Not "Scroll": the kind byte counts in L.
            const size_t length = scroll || text.empty() ? text.size() : text.size() + 1;
            // The item's leading spare byte.
            w.U8(0);
            w.U8(static_cast<uint8_t>(title.size()));
            w.U16(static_cast<uint16_t>(length));
            w.U8(static_cast<uint8_t>(item.pBlocks.size()));
            w.U8(static_cast<uint8_t>(item.qBlocks.size()));
            w.Bytes(title.data(), title.size());
            // Written only when L counted it, so L stays equal to the bytes after the title. An
            // empty non-Scroll text gets L 0 and neither a kind byte nor text.
            if (!scroll && length > 0) w.U8(item.kindCode);
            w.Bytes(text.data(), text.size());
            // Each P block is a zero byte, its u32 length, its bytes and a closing zero byte.
            for (const std::string& p : item.pBlocks) {
                w.U8(0);
                w.U32(static_cast<uint32_t>(p.size()));
                w.Bytes(p.data(), p.size());
                w.U8(0);
            }
            for (const std::string& q : item.qBlocks) {
                // The block is cut into thirds rounded down, and the third length takes the
                // remainder: 10 bytes give 3, 3 and 4. Each length is written as one byte.
                const size_t first = q.size() / 3, second = q.size() / 3;
                w.U8(static_cast<uint8_t>(first));
                w.U8(static_cast<uint8_t>(second));
                w.U8(static_cast<uint8_t>(q.size() - first - second));
                w.Bytes(q.data(), q.size());
            }
        }
        // Present only when the group's flag byte above was 1: a zero byte, a length byte and the
        // bytes.
        if (g.tail) {
            w.U8(0);
            w.U8(static_cast<uint8_t>(g.tail->size()));
            w.Bytes(g.tail->data(), g.tail->size());
        }
    }
    return w.Data();
}

namespace {

// Each station item has its own entry-count byte, then 3-byte entries of kind and signed price.
// The header count is used as given: BuildOpi may pass a forced count, while the extended form
// always passes the real size.
std::vector<uint8_t> BuildPrices(const std::vector<PriceItem>& items, uint32_t count, bool extended) {
    platform::ByteWriter w;
    Header(w, count, extended);
    for (const PriceItem& item : items) {
        w.U32(item.stationId);
        w.U32(item.priceTime);
        w.U8(static_cast<uint8_t>(item.prices.size()));
        for (const PriceEntry& p : item.prices) {
            w.U8(p.kind);
            w.I16(p.price);
        }
    }
    return w.Data();
}

}  // namespace

std::vector<uint8_t> BuildOpi(const std::vector<PriceItem>& items, std::optional<uint32_t> forcedCount) {
    return BuildPrices(items, forcedCount.value_or(static_cast<uint32_t>(items.size())), false);
}

std::vector<uint8_t> BuildOpiExt(const std::vector<PriceItem>& items) {
    return BuildPrices(items, static_cast<uint32_t>(items.size()), true);
}

// Resolves root/map, creates it when needed and replaces the file atomically. A failed resolve and
// a failed mkdir give the same message; AtomicReplaceFile sets its own error.
bool WriteTrafficFile(const std::string& root, const std::string& name, const std::vector<uint8_t>& bytes,
                      std::string* error) {
    const std::string folder = platform::ResolveUnder(root, "map");
    if (folder.empty() || !platform::MakeDirectories(folder)) {
        if (error) *error = "cannot create the map folder under " + root;
        return false;
    }
    return platform::AtomicReplaceFile(folder + "/" + name, bytes, error);
}

bool WriteTrafficTables(const std::string& root, const std::vector<TrafficLinkRow>& links,
                        const std::vector<uint32_t>& imageIndex, const std::vector<TrafficStation>& stations,
                        std::string* error) {
    // The three tables are written in order and && stops at the first failure, so files written
    // before it stay on disk.
    return WriteTrafficFile(root, "LinkID.tdb", BuildLinkTable(links), error) &&
           WriteTrafficFile(root, "ImageIDIdx.tdb", BuildImageIndex(imageIndex), error) &&
           WriteTrafficFile(root, "OpiID.tdb", BuildStationTable(stations), error);
}

// Map units become the receiver's 10^-5 degree integers, rounded by adding 0.5 before the cast. A
// point exactly at 127 degrees east becomes 12700000.
std::string IncidentScriptItem(int type, uint32_t linkId, MapPoint at, const std::string& textUtf8) {
    const auto toReceived = [](int32_t units) {
        return static_cast<uint32_t>(static_cast<double>(units) / kMapUnitsPerDegree * 100000.0 + 0.5);
    };
    return std::to_string(type) + " " + std::to_string(linkId) + " " + std::to_string(toReceived(at.x)) + " " +
           std::to_string(toReceived(at.y)) + " " + textUtf8;
}

std::string DemoNewsScriptLine(bool secondBroadcaster) {
    // The long item's paragraphs, each joined to the next the way its
    // broadcaster writes a line break: the first broadcaster opens with
    // carriage return, space, carriage return and breaks with two carriage
    // returns; the second breaks with "<br><br>" and ends with "<br>".
    static const char* const kParagraphs[] = {
        "누리대로 누리4가 부근에서 승용차 세 대가 추돌했습니다.",
        "사고 수습으로 시내 방향 두 개 차로가 통제되고 있으며 뒤따르는 차량들이 길게 늘어서 있습니다.",
        "경찰은 사고 차량을 옮기는 데 한 시간 정도 걸릴 것으로 보고 있습니다.",
        "운전자들은 들꽃길이나 별빛길로 돌아가시기 바랍니다. 별빛길은 현재 소통이 원활합니다.",
        "하늘IC 방향 고속도로 진입로도 혼잡하니 출발 전에 교통정보를 확인하십시오.",
    };
    const char* open = secondBroadcaster ? "" : "\\r \\r";
    // The first broadcaster's breaks are the two characters backslash and r in the script text;
    // the receiver script turns them into carriage returns.
    const char* between = secondBroadcaster ? "<br><br>" : "\\r\\r";
    const char* close = secondBroadcaster ? "<br>" : "\\r";
    std::string text = open;
    // The separator goes only between paragraphs, so the five paragraphs get four separators,
    // framed by the opener and the closer.
    for (size_t i = 0; i < std::size(kParagraphs); ++i) text += (i ? between : "") + std::string(kParagraphs[i]);
    text += close;
    // Kind codes of channel types 0 and 1: 1 breaking, 7 world, 5 sports,
    // 12 weather. \r is a carriage return in the receiver's script.
    return "nws 1 누리대로 추돌사고 속보 | " + text +
           " || 7 해외 공항 교통 안내 | 국제선 청사 앞 도로가 공사로 한 개 차로만 다닐 수 있습니다."
           " || 5 야구 경기 교통 통제 | 경기가 끝나는 밤 열 시부터 경기장 주변 도로가 통제됩니다."
           " || 12 오후 눈 소식 | 오후부터 눈이 내리겠습니다. 감속 운행하십시오.\n";
}

// Takes three links from the demo list: the one that starts the main avenue drive, the one at the
// middle, and the one a third of the way in. The third is given position 0, 0.
std::string DemoIncidentsScriptLine() {
    const std::vector<DemoLink>& links = DemoLinks();
    // Falls back to the first link when no link has the number, so a line is always produced.
    auto find = [&](uint32_t number) -> const DemoLink& {
        for (const DemoLink& l : links)
            if (l.number == number) return l;
        return links.front();
    };
    // kDemoReverse is masked off the drive's first entry before the lookup, leaving a plain link
    // number to match against DemoLink::number.
    const DemoLink& onRoute = find(static_cast<uint32_t>(DemoDriveMainAvenue().links.front() & ~kDemoReverse));
    // The same middle link WriteDemoTraffic uses for its stored incident, so the live and stored
    // incidents share a link and a point.
    const DemoLink& offRoute = links[links.size() / 2];
    const DemoLink& noPosition = links[links.size() / 3];
    return "rtm " + IncidentScriptItem(1, onRoute.number, onRoute.shape.back(), "누리대로 추돌사고로 2개 차로 통제 중") +
           " || " + IncidentScriptItem(2, offRoute.number, offRoute.shape.front(), "교차로 부근 도로 공사로 우회 권고") +
           " || " + IncidentScriptItem(4, noPosition.number, {0, 0}, "시청 앞 광장 집회로 주변 도로 혼잡. 대중교통을 이용하십시오.") +
           "\n";
}

// Builds the demo's rows, stations, congestion, summary, incident, news and price vectors once. It
// writes the eight binary files under root/map, then the two receiver scripts under root/TPEG,
// then the summary-link file. Any failure returns at once, leaving earlier files in place.
bool WriteDemoTraffic(const std::string& root, uint32_t priceTime, std::string* error) {
    const std::vector<DemoLink>& links = DemoLinks();
    std::vector<TrafficLinkRow> rows;
    // Flag 1 for road classes 0 and 1, 0 for every other class.
    for (const DemoLink& l : links) rows.push_back({l.number, static_cast<uint8_t>(l.roadClass <= 1 ? 1 : 0)});
    // Summary pictures 0, 1 and 2 of 10, 6 and 6 positions, then the
    // summaries of the traffic screens' demo sections.
    const std::vector<uint32_t> imageIndex = DemoImageIndex({0, 10, 16, 22});
    // Station positions below are offsets in map units from 127 degrees east, 37.5 degrees north.
    const int32_t baseX = 127 * kMapUnitsPerDegree, baseY = static_cast<int32_t>(37.5 * kMapUnitsPerDegree);
    const std::vector<TrafficStation> stations = {
        {101, "한빛주유소", 1, 1, {baseX + 2000, baseY + 1500}, 2, 1234567},
        {102, "가람주유소", 1, 2, {baseX + 5200, baseY + 800}, 2, 3456789},
        {103, "누리LPG충전소", 2, 5, {baseX + 800, baseY + 4200}, 31, 2345678},
        {104, "다온셀프주유소", 1, 3, {baseX + 6100, baseY + 5100}, 0, 7654321},
    };
    // Congestion: a jam on the first links, slow traffic after them, the
    // rest flowing.
    std::vector<CttItem> ctt;
    for (const DemoLink& l : links) {
        // Links 1 to 3 get level 4 at speed 8, links 4 to 6 level 3 at speed 18, and all others
        // level 1 at speed 45. For example, link 5 gives level 3 and speed 18.
        const uint8_t level = l.number <= 3 ? 4 : l.number <= 6 ? 3 : 1;
        const uint8_t speed = level == 4 ? 8 : level == 3 ? 18 : 45;
        ctt.push_back({l.number, speed, level});
    }
    // Summary key 2001 comes first. Each demo summary value then contributes its first member as
    // speed and its second as level.
    std::vector<CttItem> summary = {{2001, 30, 2}};
    for (const auto& [key, value] : DemoSummaryItems()) summary.push_back({key, value.first, value.second});
    // The middle link, the same one DemoIncidentsScriptLine uses off the route.
    const DemoLink& incidentLink = links[links.size() / 2];
    const MapPoint at = incidentLink.shape.front();
    // The same rounding as IncidentScriptItem, so the stored and scripted positions agree.
    const auto toReceived = [](int32_t units) {
        return static_cast<uint32_t>(static_cast<double>(units) / kMapUnitsPerDegree * 100000.0 + 0.5);
    };
    const std::vector<IncidentItem> rtm = {
        {1, "", "교차로 부근 추돌사고로 2개 차로 통제 중", incidentLink.number, 0, toReceived(at.x), toReceived(at.y)}};
    const std::vector<NewsItem> nws = {
        {7, "출근길 정체 안내", "시내 방향 주요 도로가 혼잡합니다. 대중교통을 이용해 주십시오.", "", {}, {}}};
    std::vector<PriceItem> opi;
    for (const TrafficStation& s : stations) {
        // kindBits bit 2 marks LPG stations, which get one kind-129 entry. The others get kinds 1
        // and 2, with kind 1's price raised by the station id: station 101 gives 1751.
        if (s.kindBits & 2) opi.push_back({s.stationId, priceTime, {{129, 985}}});
        else opi.push_back({s.stationId, priceTime, {{1, static_cast<int16_t>(1650 + s.stationId)}, {2, 1480}}});
    }
    struct File {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Written in this order; a failed write stops before the later files.
    const File files[] = {
        {"LinkID.tdb", BuildLinkTable(rows)},
        {"ImageIDIdx.tdb", BuildImageIndex(imageIndex)},
        {"OpiID.tdb", BuildStationTable(stations)},
        {"EVT_CTT_TRANSFER_0.bin", BuildCtt(ctt)},
        {"EVT_CTTSUM_TRANSFER_0.bin", BuildCttSum(summary)},
        {"EVT_RTM_TRANSFER_0.bin", BuildRtm(rtm)},
        {"EVT_NWS_TRANSFER_0.bin", BuildNws(nws)},
        {"EVT_OPI_TRANSFER_0.bin", BuildOpi(opi)},
    };
    for (const File& f : files) {
        if (!WriteTrafficFile(root, f.name, f.bytes, error)) return false;
    }
    // The simulated receiver's scripts, one per broadcaster: the live
    // version of the same picture, the news in that broadcaster's form.
    const auto receiverScript = [&](bool secondBroadcaster) {
        std::string script =
            "# Simulated traffic receiver for the demo district:\n"
            "#   traffic_receiver_sim --script <root>/TPEG/" +
            std::string(secondBroadcaster ? kDemoReceiverScriptMBC : kDemoReceiverScript) +
            "\n"
            "[setup]\n"
            "status 4 1    # on channel (channel type 0), fuel prices served\n"
            "[start]\n"
            "ctt";
        for (const CttItem& c : ctt) {
            script += " " + std::to_string(c.linkId) + ":" + std::to_string(c.speed) + ":" + std::to_string(c.level);
        }
        script += "\ncttsum";
        for (const CttItem& c : summary) {
            script += " " + std::to_string(c.linkId) + ":" + std::to_string(c.speed) + ":" + std::to_string(c.level);
        }
        script += "\nwait 500\n";
        script += DemoIncidentsScriptLine();
        script += DemoNewsScriptLine(secondBroadcaster);
        script += "opi";
        for (const PriceItem& p : opi) {
            for (const PriceEntry& e : p.prices) {
                script +=
                    " " + std::to_string(p.stationId) + ":" + std::to_string(e.kind) + ":" + std::to_string(e.price);
            }
        }
        return script + "\n";
    };
    // The TPEG folder is made only after every map file was written.
    const std::string folder = platform::ResolveUnder(root, "TPEG");
    if (folder.empty() || !platform::MakeDirectories(folder)) {
        if (error) *error = "cannot create the TPEG folder under " + root;
        return false;
    }
    // The two scripts go first and the summary-link file last; && stops at the first failure.
    return platform::AtomicReplaceFile(folder + "/" + kDemoReceiverScript, receiverScript(false), error) &&
           platform::AtomicReplaceFile(folder + "/" + kDemoReceiverScriptMBC, receiverScript(true), error) &&
           WriteDemoCttsumLinks(root, error);
}

}  // namespace writers
