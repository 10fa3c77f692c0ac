/*
 * Writes the traffic-summary link files and congestion picture packs of the demo root, and gives
 * other code the congestion the simulated receiver sends. Three builders serialise catalogue,
 * speed and united-link rows into bytes. The demo tables of levels, roads and regions feed both
 * the rows and the pictures. Road stretch k carries positions 2k+1 and 2k+2, and every ID below
 * follows that numbering: speed-row codes, summary item keys and picture names.
 * WriteDemoCttsumLinks writes the link files for both broadcasters first and then hands three
 * picture packs to the UI writer.
 */
#include "tools/writers/cttsum_link_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "tools/writers/ui_resource_writer.h"

namespace writers {

namespace {

// Keeps at most units - 1 UTF-16 code units, leaving room for a terminator in the fixed field. A
// 32-unit field therefore holds 31 characters of text.
void PutName(platform::ByteWriter& w, const std::string& utf8, size_t units) {
    std::u16string text = platform::Utf8ToUtf16(utf8);
    if (text.size() > units - 1) text.resize(units - 1);
    w.Utf16(text, units);
}

}  // namespace

// Each section row is 104 bytes. The name takes bytes 0 to 63, then code at 64, summary at 68,
// position count at 72, reserved76 at 76, first speed row at 80, registrable at 84 and the four
// reserved values at 88 to 103.
std::vector<uint8_t> BuildCttsumCatalogue(const std::vector<CttsumSectionRow>& sections,
                                          std::optional<int32_t> forcedCount) {
    platform::ByteWriter w;
    w.U32(0x312E3031);
    // A forced count is written as given, even when it does not match the rows that follow.
    w.I32(forcedCount ? *forcedCount : static_cast<int32_t>(sections.size()));
    for (const CttsumSectionRow& s : sections) {
        PutName(w, s.nameUtf8, 32);
        w.I32(s.code);
        w.I32(s.summaryIndex);
        w.I32(s.positionCount);
        w.I32(s.reserved76);
        w.I32(s.firstSpeedRow);
        w.I32(s.registrable);
        for (int32_t v : s.reserved88) w.I32(v);
    }
    return std::move(w.Data());
}

// Each row is 68 bytes: the i32 code, then the from and to names in 16 UTF-16 units (32 bytes)
// each.
std::vector<uint8_t> BuildCttsumSpeed(const std::vector<CttsumSpeedRow>& rows, std::optional<int32_t> forcedCount) {
    platform::ByteWriter w;
    w.U32(0x312E3030);
    w.I32(forcedCount ? *forcedCount : static_cast<int32_t>(rows.size()));
    for (const CttsumSpeedRow& r : rows) {
        w.I32(r.code);
        PutName(w, r.fromUtf8, 16);
        PutName(w, r.toUtf8, 16);
    }
    return std::move(w.Data());
}

// Each link is three i32 values (12 bytes) with no header. The optional closing record is {-1, 0,
// 0}.
std::vector<uint8_t> BuildCttsumLinks(const std::vector<CttsumLinkRow>& links, bool withEnd) {
    platform::ByteWriter w;
    for (const CttsumLinkRow& l : links) {
        w.I32(l.region);
        w.I32(l.summaryIndex);
        w.I32(l.position);
    }
    if (withEnd) {
        w.I32(-1);
        w.I32(0);
        w.I32(0);
    }
    return std::move(w.Data());
}

// ---- the demo set ---------------------------------------------------------

namespace {

// A road section of the demo: its points in driving order; stretch k joins
// point k and k + 1 and has the summary positions 2k + 1 (forward) and
// 2k + 2 (backward).
struct DemoRoad {
    int broadcaster;  // 0 YTN, 1 MBC
    int32_t code;
    const char* name;
    int32_t summary;
    std::vector<const char*> points;
    int32_t registrable;
};

// Groups and areas (no summary of their own).
struct DemoLevel {
    int broadcaster;
    int32_t code;
    const char* name;
};

// A level's code shares the numbering of the road codes, so sorting by code places it ahead of the
// sections under it.
const std::vector<DemoLevel>& Levels() {
    static const std::vector<DemoLevel> levels = {
        {0, 100000, "서울/수도권"}, {0, 102000, "서울 도시고속도로"}, {0, 104000, "경기 남부"},
        {0, 106000, "경기 북부"},   {0, 300000, "지방 고속도로"},     {0, 303000, "충청권"},
        {0, 304000, "영남권"},      {0, 400000, "주요 고속도로"},     {0, 403000, "호남권"},
        {1, 100000, "서울/수도권"}, {1, 101000, "서울 도심"},         {1, 102000, "경기 남부"},
        {1, 103000, "인천"},        {1, 104000, "경기 북부"},         {1, 200000, "주요 고속도로"},
        {1, 201000, "영동"},        {1, 205000, "서해안"},            {1, 206000, "중부내륙"},
        {1, 300000, "지역별"},      {1, 301000, "충청권"},            {1, 302000, "호남권"},
        {1, 303000, "대구/경북"},   {1, 304000, "경남"},              {1, 305000, "제주"},
        {1, 306000, "부산"},
    };
    return levels;
}

const std::vector<DemoRoad>& Roads() {
    static const std::vector<DemoRoad> roads = {
        {0, 102001, "올림픽대로", 9005, {"행주대교", "가양대교", "성산대교", "한남대교", "잠실대교"}, 1},
        {0, 102002, "강변북로", 9006, {"구리", "청담대교", "한남대교", "마포대교"}, 0},
        {0, 102003, "내부순환로", 9009, {"성산", "홍제", "정릉", "성수"}, 0},
        {0, 106002, "동부간선도로", 9008, {"성수", "군자", "상계"}, 0},
        {0, 104001, "경부고속도로", 9007, {"한남IC", "양재IC", "판교JC", "신갈JC", "오산IC", "안성JC"}, 0},
        {0, 106001, "자유로", 1, {"가양대교", "일산", "파주", "문산"}, 0},
        {0, 303001, "천안논산선", 8001, {"천안", "공주", "논산"}, 0},
        {0, 304001, "남해선", 8002, {"부산", "창원", "진주"}, 0},
        {0, 403001, "호남선", 5001, {"논산", "익산", "전주"}, 0},
        {0, 403002, "광주대구선", 5002, {"광주", "담양", "순창"}, 0},
        {0, 403003, "남해선 서부", 5018, {"순천", "광양", "진월"}, 0},
        {1, 101001, "올림픽대로", 8324, {"행주대교", "가양대교", "성산대교", "한남대교", "잠실대교"}, 1},
        {1, 101002, "강변북로", 401, {"구리", "청담대교", "한남대교", "마포대교"}, 0},
        {1, 102001, "경부고속도로", 8323, {"한남IC", "양재IC", "판교JC", "신갈JC", "오산IC", "안성JC"}, 0},
        {1, 104001, "자유로", 5320, {"가양대교", "일산", "문산"}, 0},
        {1, 201001, "영동고속도로", 5321, {"신갈JC", "여주", "원주", "강릉"}, 0},
        {1, 306001, "부산도시고속도로", 5319, {"구서IC", "원동IC", "문현", "번영로"}, 0},
        {1, 306002, "광안대로", 5322, {"남천", "광안", "민락", "센텀"}, 0},
        {1, 103001, "경인고속도로", 402, {"서인천IC", "부평IC", "부천IC", "신월IC"}, 0},
        {1, 205001, "서해안고속도로", 403, {"금천IC", "매송IC", "서평택JC", "당진JC"}, 0},
        {1, 206001, "중부내륙고속도로", 404, {"여주JC", "충주IC", "문경새재IC", "김천JC"}, 0},
        {1, 301001, "천안논산고속도로", 405, {"천안JC", "정안IC", "공주JC", "논산JC"}, 0},
        {1, 302001, "호남고속도로", 406, {"논산JC", "익산JC", "전주IC", "광산IC"}, 0},
        {1, 303001, "경부고속도로 대구", 407, {"김천JC", "구미IC", "칠곡IC", "북대구IC"}, 0},
        {1, 304001, "남해고속도로", 408, {"냉정JC", "진영IC", "함안IC", "진주JC"}, 0},
        {1, 305001, "평화로", 409, {"제주시", "노형", "동광", "대정"}, 0},
    };
    return roads;
}

// The united map's regions and the summaries each shows, one road a row.
struct DemoRegion {
    int region;
    const char* title;
    std::vector<int32_t> summaries;
};
const std::vector<DemoRegion>& Regions() {
    static const std::vector<DemoRegion> regions = {
        {1, "전국", {9007, 8001, 8002, 5001}}, {2, "서울권", {9005, 9006, 9009, 9008}},
        {3, "수도권", {9007, 1}},              {4, "경기권", {1, 9008}},
        {5, "중부권", {8001, 9007}},           {6, "남부권", {5001, 5002, 5018}},
        {7, "부산권", {8002}},
    };
    return regions;
}

// Returns the first road of that broadcaster with that summary, or nullptr.
const DemoRoad* RoadOf(int broadcaster, int32_t summary) {
    for (const DemoRoad& r : Roads())
        if (r.broadcaster == broadcaster && r.summary == summary) return &r;
    return nullptr;
}

// Congestion of position p of a summary: a fixed, varied pattern.
uint8_t LevelAt(int32_t summary, int p) { return static_cast<uint8_t>(1 + (p * 7 + summary * 3 + p / 3) % 4); }
// Takes the base speed of the level and adds 0 to 6. Summary 9005 at position 1 has level 3, so
// the result is 24 + (9010 % 7) = 25.
uint8_t DemoSpeed(int32_t summary, int p) {
    static const int kBase[5] = {0, 82, 46, 24, 9};
    return static_cast<uint8_t>(kBase[LevelAt(summary, p)] + (summary + p * 5) % 7);
}

// Where the picture panel of the congestion boards lies on the screen.
constexpr int kPanelX = 0, kPanelY = 64, kPanelW = 800, kPanelH = 336;
constexpr int kUnitedY = 56, kUnitedH = 336;

// Points of a road across the panel: x from left to right at height y.
std::vector<std::pair<int, int>> RoadPoints(size_t n, int left, int right, int y) {
    std::vector<std::pair<int, int>> pts;
    for (size_t i = 0; i < n; ++i)
        pts.emplace_back(left + static_cast<int>((right - left) * static_cast<double>(i) / static_cast<double>(n - 1)), y);
    return pts;
}

// Builds name, then "|x,y,label" for each point, for example "|80,150,행주대교|240,150,가양대교". Labels
// are read by the points' index, so labels needs at least as many items as pts.
std::string RoadsArg(const char* name, const std::vector<const char*>& labels,
                     const std::vector<std::pair<int, int>>& pts) {
    std::string out = name;
    for (size_t i = 0; i < pts.size(); ++i)
        out += "|" + std::to_string(pts[i].first) + "," + std::to_string(pts[i].second) + "," + labels[i];
    return out;
}

// The two bars of stretch k (panel-local points a, b): forward above the
// band's middle, backward below.
void StretchRects(std::pair<int, int> a, std::pair<int, int> b, int originY, int rects[2][4]) {
    // Each bar is inset 12 px from both points and is 8 px high. The forward bar covers rows y-9
    // to y-2 and the backward bar rows y+1 to y+8, both moved by originY. From points (80,150) and
    // (240,150) with originY 64, x is 92, w is 136, forward y is 205 and backward y is 215.
    const int x = a.first + 12, w = b.first - a.first - 24;
    rects[0][0] = x;
    rects[0][1] = originY + a.second - 9;
    rects[1][0] = x;
    rects[1][1] = originY + a.second + 1;
    for (int i = 0; i < 2; ++i) {
        rects[i][2] = w;
        rects[i][3] = 8;
    }
}

// Index is the congestion level. Indexes 0 and 5 share the grey used for no data.
const char* kLevelColours[6] = {"#A0A8B0", "#20B040", "#F0C020", "#F07020", "#E02020", "#A0A8B0"};

uiwriter::ImageSpec Image(const std::string& name, const char* generator, int w, int h) {
    uiwriter::ImageSpec s;
    s.name = name;
    s.generator = generator;
    s.width = w;
    s.height = h;
    return s;
}

// Formats one integer id into a name of at most 31 characters.
std::string IdName(const char* format, long long id) {
    char name[32];
    std::snprintf(name, sizeof name, format, id);
    return name;
}

// One overlay bar.
void AddBar(uiwriter::PackSpec& pack, const std::string& name, const int rect[4], const char* colour) {
    uiwriter::ImageSpec s = Image(name, "solid", rect[2], rect[3]);
    s.args["bg"] = colour;
    s.args["x"] = std::to_string(rect[0]);
    s.args["y"] = std::to_string(rect[1]);
    // Images are numbered from 1 by their place in the pack.
    pack.images.emplace_back(static_cast<int>(pack.images.size()) + 1, s);
}

// The section pictures of one broadcaster: base "ID_" summary x 10000, bars
// "ID_" summary x 10000 + p x 10 + suffix for each suffix of levels.
void SectionPack(uiwriter::PackSpec& pack, int broadcaster, const std::vector<int>& suffixes,
                 const std::vector<const char*>& colours) {
    // The base picture comes before its bars. colours[i] goes with suffixes[i], so colours needs
    // at least as many items as suffixes. For summary 9005, the base is "ID_90050000" and position
    // 1 with suffix 2 is "ID_90050012".
    for (const DemoRoad& road : Roads()) {
        if (road.broadcaster != broadcaster) continue;
        const auto pts = RoadPoints(road.points.size(), 80, 720, 150);
        uiwriter::ImageSpec base = Image(IdName("ID_%08lld", road.summary * 10000LL), "roads", kPanelW, kPanelH);
        base.args["roads"] = RoadsArg("", road.points, pts);
        base.args["bg"] = "#E4ECD8";
        base.args["fg"] = "#101820";
        base.args["x"] = std::to_string(kPanelX);
        base.args["y"] = std::to_string(kPanelY);
        pack.images.emplace_back(static_cast<int>(pack.images.size()) + 1, base);
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
            int rects[2][4];
            StretchRects(pts[k], pts[k + 1], kPanelY, rects);
            for (int dir = 0; dir < 2; ++dir) {
                const long long p = static_cast<long long>(2 * k + 1 + dir);
                for (size_t i = 0; i < suffixes.size(); ++i)
                    AddBar(pack, IdName("ID_%08lld", road.summary * 10000LL + p * 10 + suffixes[i]), rects[dir],
                           colours[i]);
            }
        }
    }
}

}  // namespace

const std::vector<DemoSummary>& DemoTrafficSummaries() {
    static const std::vector<DemoSummary> summaries = [] {
        std::vector<DemoSummary> out;
        std::set<int32_t> seen;
        for (const DemoRoad& road : Roads()) {
            // Only the first road with a given summary index adds a summary. Positions alternate
            // forward and backward, so positions[p - 1] is position p.
            if (!seen.insert(road.summary).second) continue;
            DemoSummary s;
            s.index = road.summary;
            for (size_t k = 0; k + 1 < road.points.size(); ++k) {
                for (int dir = 0; dir < 2; ++dir) {
                    const int p = static_cast<int>(2 * k + 1 + dir);
                    DemoSummaryPosition pos;
                    pos.level = LevelAt(road.summary, p);
                    pos.speed = DemoSpeed(road.summary, p);
                    pos.fromUtf8 = road.points[dir == 0 ? k : k + 1];
                    pos.toUtf8 = road.points[dir == 0 ? k + 1 : k];
                    s.positions.push_back(pos);
                }
            }
            out.push_back(s);
        }
        return out;
    }();
    return summaries;
}

// Keys are summary x 1000 + position, for example 9005001 for position 1 of 9005. They match the
// speed-row codes.
std::vector<std::pair<uint32_t, std::pair<uint8_t, uint8_t>>> DemoSummaryItems() {
    std::vector<std::pair<uint32_t, std::pair<uint8_t, uint8_t>>> items;
    for (const DemoSummary& s : DemoTrafficSummaries())
        for (size_t p = 0; p < s.positions.size(); ++p)
            items.push_back({static_cast<uint32_t>(s.index) * 1000 + static_cast<uint32_t>(p + 1),
                             {s.positions[p].speed, s.positions[p].level}});
    return items;
}

// lowFirstSlots must not be empty, since its last value is extended. Entry i + 1 is entry i plus
// the number of positions of summary index i, or 0 when the demo lacks that index. Starting at the
// last given index, {0, 5} becomes {0, 5, 9, ...} because summary 1 has 4 positions. The result
// runs to highest + 1.
std::vector<uint32_t> DemoImageIndex(const std::vector<uint32_t>& lowFirstSlots) {
    std::map<int32_t, uint32_t> sizes;
    for (const DemoSummary& s : DemoTrafficSummaries()) sizes[s.index] = static_cast<uint32_t>(s.positions.size());
    const int32_t highest = sizes.rbegin()->first;
    std::vector<uint32_t> first = lowFirstSlots;
    // Summaries the low table already holds keep their size.
    const int32_t lowCount = static_cast<int32_t>(lowFirstSlots.size()) - 1;
    for (int32_t index = lowCount; index <= highest; ++index) {
        const auto it = sizes.find(index);
        first.push_back(first.back() + (it == sizes.end() ? 0 : it->second));
    }
    return first;
}

bool WriteDemoCttsumLinks(const std::string& root, std::string* error) {
    for (int broadcaster = 0; broadcaster < 2; ++broadcaster) {
        // The speed rows, and so firstSpeedRow, start again from zero for each broadcaster.
        const char* folder = broadcaster == 0 ? "TPEG\\YTN\\" : "TPEG\\MBC\\";
        std::vector<CttsumSectionRow> catalogue;
        std::vector<CttsumSpeedRow> speed;
        std::map<int32_t, CttsumSectionRow> byCode;
        for (const DemoLevel& l : Levels()) {
            if (l.broadcaster != broadcaster) continue;
            CttsumSectionRow row;
            row.nameUtf8 = l.name;
            row.code = l.code;
            byCode[l.code] = row;
        }
        for (const DemoRoad& road : Roads()) {
            if (road.broadcaster != broadcaster) continue;
            CttsumSectionRow row;
            row.nameUtf8 = road.name;
            row.code = road.code;
            row.summaryIndex = road.summary;
            // A road of n points has 2(n - 1) positions. 올림픽대로, with 5 points, gets 8 positions
            // and speed codes 9005001 to 9005008.
            row.positionCount = static_cast<int32_t>(2 * (road.points.size() - 1));
            row.firstSpeedRow = static_cast<int32_t>(speed.size());
            row.registrable = road.registrable;
            for (size_t k = 0; k + 1 < road.points.size(); ++k) {
                const int32_t p = static_cast<int32_t>(2 * k + 1);
                speed.push_back({road.summary * 1000 + p, road.points[k], road.points[k + 1]});
                speed.push_back({road.summary * 1000 + p + 1, road.points[k + 1], road.points[k]});
            }
            // A road whose code equals a level's code replaces that level's row.
            byCode[road.code] = row;
        }
        // Catalogue order: by code, so a group comes before its areas and an
        // area before its sections.
        for (const auto& [code, row] : byCode) catalogue.push_back(row);
        struct File {
            std::string name;
            std::vector<uint8_t> bytes;
        };
        std::vector<File> files = {{std::string(folder) + "CTTSUM.LNK", BuildCttsumCatalogue(catalogue)},
                                   {std::string(folder) + "SPEED.DAT", BuildCttsumSpeed(speed)}};
        // Only the first broadcaster gets the united-map links. Summaries with no road of that
        // broadcaster are skipped.
        if (broadcaster == 0) {
            std::vector<CttsumLinkRow> links;
            for (const DemoRegion& region : Regions())
                for (int32_t summary : region.summaries)
                    if (const DemoRoad* road = RoadOf(0, summary))
                        for (int32_t p = 1; p <= static_cast<int32_t>(2 * (road->points.size() - 1)); ++p)
                            links.push_back({region.region, summary, p});
            files.push_back({"TPEG\\YTN\\CTTSUMUnited.LNK", BuildCttsumLinks(links)});
        }
        for (const File& f : files) {
            const std::string path = platform::ResolveUnder(root, f.name);
            // The folder is cut at the last '/'. Its result is not checked, so a failure surfaces
            // as an AtomicReplaceFile error. The first failed write returns before the remaining
            // files and all pictures.
            platform::MakeDirectories(path.substr(0, path.find_last_of('/')));
            if (!platform::AtomicReplaceFile(path, f.bytes, error)) return false;
        }
    }

    // The pictures, drawn by the UI writer.
    uiwriter::UiSource source;
    uiwriter::PackSpec ytn{"TPEG\\YTN\\CTTSUM.dat", "TPEG\\YTN\\CTTSUM.idx", {}};
    SectionPack(ytn, 0, {1, 2, 3, 4, 5}, {kLevelColours[1], kLevelColours[2], kLevelColours[3], kLevelColours[4],
                                          kLevelColours[5]});
    uiwriter::ImageSpec legend = Image("ID_99999999", "legend", 520, 36);
    legend.args["items"] = "#20B040:원활|#F0C020:서행|#F07020:지체|#E02020:정체|#A0A8B0:정보없음";
    legend.args["bg"] = "#FFFFFF";
    legend.args["fg"] = "#101820";
    legend.args["x"] = "270";
    // The legend sits 40 px above the panel's bottom, at y 360.
    legend.args["y"] = std::to_string(kPanelY + kPanelH - 40);
    ytn.images.emplace_back(static_cast<int>(ytn.images.size()) + 1, legend);
    uiwriter::PackSpec mbc{"TPEG\\MBC\\CTTSUM.dat", "TPEG\\MBC\\CTTSUM.idx", {}};
    // The second broadcaster's bars: 1 flowing, 2 slow, 3 jammed (level 4
    // too), 4 no data.
    SectionPack(mbc, 1, {1, 2, 3, 4}, {kLevelColours[1], kLevelColours[2], kLevelColours[4], kLevelColours[5]});
    uiwriter::PackSpec united{"TPEG\\YTN\\CTTSUMUnited.dat", "TPEG\\YTN\\CTTSUMUnited.idx", {}};
    for (const DemoRegion& region : Regions()) {
        // Region ids use nine digits. Region 2, summary 9005, position 3 and level 1 give
        // "290050031".
        uiwriter::ImageSpec base = Image(IdName("%09lld", region.region * 100000000LL), "roads", kPanelW, kUnitedH);
        std::string roads;
        for (size_t row = 0; row < region.summaries.size(); ++row) {
            const DemoRoad* road = RoadOf(0, region.summaries[row]);
            if (!road) continue;
            // Each region row is placed 76 px below the previous one, starting at 62. A row whose
            // road is missing is left empty, and the rows after it keep their places.
            const auto pts = RoadPoints(road->points.size(), 230, 740, 62 + static_cast<int>(row) * 76);
            if (!roads.empty()) roads += ";";
            roads += RoadsArg(road->name, road->points, pts);
            for (size_t k = 0; k + 1 < pts.size(); ++k) {
                int rects[2][4];
                StretchRects(pts[k], pts[k + 1], kUnitedY, rects);
                for (int dir = 0; dir < 2; ++dir) {
                    const long long p = static_cast<long long>(2 * k + 1 + dir);
                    for (int level = 1; level <= 4; ++level)
                        AddBar(united,
                               IdName("%09lld", region.region * 100000000LL + road->summary * 10000LL + p * 10 + level),
                               rects[dir], kLevelColours[level]);
                }
            }
        }
        base.args["roads"] = roads;
        base.args["bg"] = "#E4ECD8";
        base.args["fg"] = "#101820";
        base.args["x"] = "0";
        base.args["y"] = std::to_string(kUnitedY);
        // Unlike the section packs, the base is appended after its bars, so it gets a higher
        // number than they do.
        united.images.emplace_back(static_cast<int>(united.images.size()) + 1, base);
    }
    source.packs = {ytn, mbc, united};
    return uiwriter::WriteUiPacks(source, root, error);
}

}  // namespace writers
