/*
 * Builds the binary blocks of the map layers and writes the layer files for the demo district and
 * for the synthetic city. Each record builder packs a fixed-size header, with its offset fields
 * left zero, plus a run of target bytes. GroupedBlockBuilder files records by group type and
 * style; Build or BuildFlatBlock then lays them out and patches each offset field with the
 * absolute position of its target. Shapes in map units are first cut per tile into tile-local
 * points by TileArea, TileLine or TilePoint. WriteDemoLayers and WriteSyntheticLayers gather
 * blocks per level and tile, and MapContainerWriter writes one file per layer.
 */
#include "tools/writers/layer_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "tools/writers/demo_labels.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/demo_style.h"
#include "tools/writers/map_container_writer.h"
#include "tools/writers/search_db_writer.h"
#include "tools/writers/synthetic_city.h"

namespace writers {

// ---- Blocks ------------------------------------------------------------------------------

namespace {

// Only these group types carry items in a POI block; Add still creates the group entry for the
// other types, so they appear with zero items.
bool PoiHasItems(uint8_t type) { return type == 9 || (type >= 13 && type <= 18) || type == 25; }

// Offset field positions by record size (the layouts' tables).
int OffsetAtOf(bool poi, size_t recordBytes) {
    // The record's byte size alone picks its offset fields, so two record kinds of equal size must
    // keep those fields at the same bytes. In a POI block only the 20-byte PoiRecord has a target,
    // its name at 16. Elsewhere the points' offset is at 10 for 14 bytes (lines) and 20 bytes
    // (areas, tile polygons), at 15 for 30 (BuildingRecord), at 23 for 38 (MapBuildingRecord) and
    // at 18 for 28 (MapPolygonRecord, CrossingRecord).
    if (poi) return recordBytes == 20 ? 16 : -1;
    switch (recordBytes) {
        case 14: case 20: return 10;
        case 30: return 15;
        case 38: return 23;
        case 28: return 18;
        default: return -1;
    }
}
int OptionalAtOf(bool poi, size_t recordBytes) {
    // This second offset points at a polygon's ring table. A 20-byte area has the field at 16 as
    // well, but Build skips it when the record has no optional target, so it stays zero.
    if (poi) return -1;
    switch (recordBytes) {
        case 20: return 16;
        case 30: return 21;
        case 38: return 29;
        case 28: return 24;
        default: return -1;
    }
}

void Patch32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    // Writes little-endian over four bytes that already exist; at + 4 must not exceed d.size().
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void GroupedBlockBuilder::Add(uint8_t groupType, uint16_t styleIndex, LayerRecord record) {
    // Groups are found by a linear search and kept in the order their type first arrived, which is
    // the order Build writes them in.
    auto g = std::find_if(m_groups.begin(), m_groups.end(), [&](const Group& x) { return x.type == groupType; });
    if (g == m_groups.end()) {
        m_groups.push_back(Group{groupType, {}});
        g = m_groups.end() - 1;
    }
    if (m_poi && !PoiHasItems(groupType)) return;
    // A POI block keeps one item per group, keyed 0; other blocks keep one item per style index,
    // in the order each first arrived.
    const uint16_t key = m_poi ? 0 : styleIndex;
    auto item = std::find_if(g->items.begin(), g->items.end(), [&](const Item& x) { return x.styleIndex == key; });
    if (item == g->items.end()) {
        g->items.push_back(Item{key, {}});
        item = g->items.end() - 1;
    }
    item->records.push_back(std::move(record));
}

// Every offset written into the block counts from its first byte. Example with two groups: the
// header takes 5 bytes and the group table 8, so the 7-byte entry of group 0 sits at 13 and that
// of group 1 at 20. The item table of group 0 then starts at 27.
std::vector<uint8_t> GroupedBlockBuilder::Build() const {
    // header | group table | groups | item tables | items | record arrays | targets
    std::vector<uint8_t> d(5 + 4 * m_groups.size(), 0);
    // The group count takes one byte; bytes 1 to 4 point to the group table, which starts right
    // after this 5-byte header.
    d[0] = static_cast<uint8_t>(m_groups.size());
    Patch32(d, 1, 5);
    std::vector<size_t> groupAt;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        groupAt.push_back(d.size());
        Patch32(d, 5 + 4 * g, static_cast<uint32_t>(d.size()));
        // Each group entry is reserved here as 7 zero bytes and filled in the next loop, once the
        // position of its item table is known.
        d.resize(d.size() + 7, 0);
    }
    const uint32_t itemBytes = m_poi ? 6 : 8;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const Group& group = m_groups[g];
        const size_t at = groupAt[g];
        // A group entry holds the 16-bit item count, then the group type, then at +3 the offset of
        // its item table.
        d[at] = static_cast<uint8_t>(group.items.size());
        d[at + 1] = static_cast<uint8_t>(group.items.size() >> 8);
        d[at + 2] = group.type;
        // For each group the bytes follow in this order: its item table, then for each item its
        // header, its record array and the targets of its records. A group's data is therefore
        // contiguous.
        const size_t table = d.size();
        Patch32(d, at + 3, static_cast<uint32_t>(table));
        d.resize(d.size() + 4 * group.items.size(), 0);
        for (size_t i = 0; i < group.items.size(); ++i) {
            const Item& item = group.items[i];
            const size_t itemAt = d.size();
            Patch32(d, table + 4 * i, static_cast<uint32_t>(itemAt));
            // An item header holds the 16-bit record count, then, outside POI blocks, the style
            // index. The offset of the records follows at +2 in the 6-byte POI header and at +4 in
            // the 8-byte one.
            d.resize(d.size() + itemBytes, 0);
            d[itemAt] = static_cast<uint8_t>(item.records.size());
            d[itemAt + 1] = static_cast<uint8_t>(item.records.size() >> 8);
            if (!m_poi) {
                d[itemAt + 2] = static_cast<uint8_t>(item.styleIndex);
                d[itemAt + 3] = static_cast<uint8_t>(item.styleIndex >> 8);
            }
            const size_t recordsAt = d.size();
            Patch32(d, itemAt + (m_poi ? 2 : 4), static_cast<uint32_t>(recordsAt));
            // All records of the item are copied first so that the array stays contiguous; their
            // targets follow behind it.
            for (const LayerRecord& r : item.records) d.insert(d.end(), r.bytes.begin(), r.bytes.end());
            size_t recordAt = recordsAt;
            // recordAt walks the copied records while each target is appended at the end, and the
            // target's position goes into its record's offset field.
            for (const LayerRecord& r : item.records) {
                const int offsetAt = OffsetAtOf(m_poi, r.bytes.size());
                const int optionalAt = OptionalAtOf(m_poi, r.bytes.size());
                if (offsetAt >= 0) {
                    Patch32(d, recordAt + offsetAt, static_cast<uint32_t>(d.size()));
                    d.insert(d.end(), r.target.begin(), r.target.end());
                }
                // The optional target goes right after the main one; an empty one leaves its field
                // zero.
                if (optionalAt >= 0 && !r.optionalTarget.empty()) {
                    Patch32(d, recordAt + optionalAt, static_cast<uint32_t>(d.size()));
                    d.insert(d.end(), r.optionalTarget.begin(), r.optionalTarget.end());
                }
                recordAt += r.bytes.size();
            }
        }
    }
    return d;
}

// A flat block has no groups: a 16-bit count, the offset 6 of the records, the records back to
// back, then their targets. offsetAt is the same for every record in the block; -1 writes no
// targets.
std::vector<uint8_t> BuildFlatBlock(const std::vector<LayerRecord>& entries, int offsetAt) {
    std::vector<uint8_t> d(6, 0);
    d[0] = static_cast<uint8_t>(entries.size());
    d[1] = static_cast<uint8_t>(entries.size() >> 8);
    Patch32(d, 2, 6);
    for (const LayerRecord& e : entries) d.insert(d.end(), e.bytes.begin(), e.bytes.end());
    size_t at = 6;
    for (const LayerRecord& e : entries) {
        if (offsetAt >= 0) {
            Patch32(d, at + offsetAt, static_cast<uint32_t>(d.size()));
            d.insert(d.end(), e.target.begin(), e.target.end());
        }
        at += e.bytes.size();
    }
    return d;
}

// ---- Records -----------------------------------------------------------------------------

namespace {

// Local boxes are written y before x, as minY, minX, maxY, maxX; an empty point list leaves the
// INT16 extremes in place.
void Box(platform::ByteWriter& w, const std::vector<LocalPoint>& pts) {
    int16_t minX = INT16_MAX, minY = INT16_MAX, maxX = INT16_MIN, maxY = INT16_MIN;
    for (const LocalPoint& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    w.I16(minY), w.I16(minX), w.I16(maxY), w.I16(maxX);
}

std::vector<uint8_t> Points(const std::vector<LocalPoint>& pts) {
    platform::ByteWriter w;
    // Each point takes 4 bytes, y then x, in the same order as the box.
    for (const LocalPoint& p : pts) w.I16(p.y), w.I16(p.x);
    return w.Data();
}

// Point count and packing 0; counts from 0x3FFF up are stored whole.
uint16_t CountWord(size_t n) { return static_cast<uint16_t>(std::min<size_t>(n, 0xFFFF)); }

// The bytes are copied as they are, with no terminator; the callers store the length beside the
// record.
std::vector<uint8_t> Name(const std::string& cp949) { return std::vector<uint8_t>(cp949.begin(), cp949.end()); }

}  // namespace

// 20 bytes: box, point count, a zero points offset at 10, then six zero bytes that bring the
// record to the size OffsetAtOf maps to 10.
LayerRecord AreaRecord(const std::vector<LocalPoint>& ring) {
    platform::ByteWriter w;
    Box(w, ring);
    w.U16(CountWord(ring.size()));
    w.U32(0);
    w.Zeros(6);
    return {w.Data(), Points(ring), {}};
}

// 14 bytes; the block builder patches the points' offset at 10.
LayerRecord LineRecord(const std::vector<LocalPoint>& line) {
    platform::ByteWriter w;
    Box(w, line);
    w.U16(CountWord(line.size()));
    w.U32(0);
    return {w.Data(), Points(line), {}};
}

// 30 bytes. Both the byte and the float come from height, the float at three times it: height 9
// gives 27.0. The footprint's offset goes at 15; the field at 21 stays zero because no optional
// target is given.
LayerRecord BuildingRecord(const std::vector<LocalPoint>& ring, uint8_t height, uint8_t floors, uint32_t info) {
    platform::ByteWriter w;
    w.U8(height);
    w.F32(static_cast<float>(height) * 3.0f);
    Box(w, ring);
    w.U16(CountWord(ring.size()));
    w.U32(0);       // 15: the footprint
    w.Zeros(2);
    w.U32(0);       // 21: optional
    w.U8(floors);   // 25
    w.U32(info);    // 26
    return {w.Data(), Points(ring), {}};
}

// rings lists pairs of (first point, point count) into points; their 4-byte entries form the
// optional target, patched at 16.
LayerRecord PolygonRecord(const std::vector<LocalPoint>& points, const std::vector<std::pair<uint16_t, uint16_t>>& rings) {
    platform::ByteWriter w;
    Box(w, points);
    w.U16(CountWord(points.size()));
    w.U32(0);
    w.U16(static_cast<uint16_t>(rings.size()));
    w.U32(0);   // 16: the ring table
    platform::ByteWriter table;
    for (const auto& [first, count] : rings) table.U16(first), table.U16(count);
    return {w.Data(), Points(points), table.Data()};
}

namespace {

// Boxes in map units are written x before y, unlike the tile-local Box.
void MapBox(platform::ByteWriter& w, const std::vector<MapPoint>& pts) {
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const MapPoint& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    w.I32(minX), w.I32(minY), w.I32(maxX), w.I32(maxY);
}

std::vector<uint8_t> MapPoints(const std::vector<MapPoint>& pts) {
    platform::ByteWriter w;
    for (const MapPoint& p : pts) w.I32(p.x), w.I32(p.y);
    return w.Data();
}

}  // namespace

// 28 bytes with 32-bit coordinates: the points' offset at 18, the ring table's at 24. The point
// count is cast without the clamp of CountWord.
LayerRecord MapPolygonRecord(const std::vector<MapPoint>& points, const std::vector<std::pair<uint16_t, uint16_t>>& rings) {
    platform::ByteWriter w;
    MapBox(w, points);
    w.U16(static_cast<uint16_t>(points.size()));
    w.U32(0);   // 18: the points
    w.U16(static_cast<uint16_t>(rings.size()));
    w.U32(0);   // 24: the ring table
    platform::ByteWriter table;
    for (const auto& [first, count] : rings) table.U16(first), table.U16(count);
    return {w.Data(), MapPoints(points), table.Data()};
}

// Also 28 bytes, so it shares the offset positions of MapPolygonRecord: the four corners at 18,
// while the optional field at 24 stays zero.
LayerRecord CrossingRecord(const MapPoint corners[4]) {
    const std::vector<MapPoint> quad(corners, corners + 4);
    platform::ByteWriter w;
    MapBox(w, quad);
    w.U16(5);   // the shape kind of a crossing
    w.U32(0);   // 18: the corners
    w.Zeros(2);
    w.U32(0);   // 24: optional
    return {w.Data(), MapPoints(quad), {}};
}

// The points are still 8-byte map units, but at 14 bytes the record is read like LineRecord, with
// the points' offset at 10.
LayerRecord MapLineRecord(const std::vector<MapPoint>& line) {
    // The box is tested in tile-local units: it covers the whole tile.
    platform::ByteWriter w;
    w.I16(0), w.I16(0), w.I16(2048), w.I16(2048);
    w.U16(static_cast<uint16_t>(line.size()));
    w.U32(0);
    return {w.Data(), MapPoints(line), {}};
}

// 38 bytes, the map-unit counterpart of BuildingRecord: footprint at 23, the optional field at 29
// left zero, floors at 33 and info at 34.
LayerRecord MapBuildingRecord(const std::vector<MapPoint>& ring, uint8_t height, uint8_t floors, uint32_t info) {
    platform::ByteWriter w;
    w.U8(height);
    w.F32(static_cast<float>(height) * 3.0f);
    MapBox(w, ring);
    w.U16(static_cast<uint16_t>(ring.size()));
    w.U32(0);       // 23: the footprint
    w.Zeros(2);
    w.U32(0);       // 29: optional
    w.U8(floors);   // 33
    w.U32(info);    // 34
    return {w.Data(), MapPoints(ring), {}};
}

// 20 bytes: the point, word, class and display step, the bytes 1, 0, 0, the name's length at 14
// and at 16 the offset where a POI block puts the name.
LayerRecord PoiRecord(LocalPoint at, uint32_t word, uint16_t poiClass, uint8_t displayStep,
                      const std::string& nameCp949) {
    platform::ByteWriter w;
    w.I16(at.y), w.I16(at.x);
    w.U32(word);
    w.U16(poiClass);
    w.U8(displayStep), w.U8(1), w.U8(0);
    w.U8(0);
    w.U16(static_cast<uint16_t>(nameCp949.size()));
    w.U32(0);
    return {w.Data(), Name(nameCp949), {}};
}

// 16 bytes with no offset field: OffsetAtOf has no entry for this size in a POI block, so nothing
// follows the record.
LayerRecord LotNumberRecord(LocalPoint at, uint16_t poiClass, int16_t main, int16_t sub, uint8_t displayStep) {
    platform::ByteWriter w;
    w.I16(at.y), w.I16(at.x);
    w.Zeros(4);
    w.U16(poiClass);
    w.U8(displayStep), w.U8(1);
    w.I16(main), w.I16(sub);
    return {w.Data(), {}, {}};
}

// 20 bytes; the theme layer is a flat block written with offsetAt 16, which is where the name
// goes.
LayerRecord ThemeRecord(LocalPoint at, uint32_t id, uint16_t categoryFlags, uint16_t symbolClass,
                        const std::string& nameCp949) {
    platform::ByteWriter w;
    w.I16(at.y), w.I16(at.x);
    w.U32(id);
    w.U16(categoryFlags);
    w.U16(symbolClass);
    w.Zeros(2);
    w.U16(static_cast<uint16_t>(nameCp949.size()));
    w.U32(0);
    return {w.Data(), Name(nameCp949), {}};
}

// 20 bytes: a LineRecord followed by the link id and the road kind; the traffic layer's offsetAt
// of 10 places the points.
LayerRecord TrafficLinkRecord(const std::vector<LocalPoint>& line, uint32_t linkId, uint16_t roadKind) {
    platform::ByteWriter w;
    Box(w, line);
    w.U16(CountWord(line.size()));
    w.U32(0);
    w.U32(linkId);
    w.U16(roadKind);
    return {w.Data(), Points(line), {}};
}

// 7 bytes with no target; the road attribute layer is written with offsetAt -1.
LayerRecord RoadAttrRecord(LocalPoint at, uint8_t kind, uint16_t directionDeg) {
    platform::ByteWriter w;
    w.I16(at.y), w.I16(at.x);
    w.U8(kind);
    w.U16(directionDeg);
    return {w.Data(), {}, {}};
}

// ---- Tiling ------------------------------------------------------------------------------

namespace {

struct DPoint {
    double x, y;
};

// Rounds onto the tile-local grid and clamps to 0..2048, so points clipped onto an edge land
// exactly on 0 or 2048 and rounding cannot push them outside.
LocalPoint ToLocal(const DPoint& p, double originX, double originY, double step) {
    auto c = [](double v) { return static_cast<int16_t>(std::clamp(std::lround(v), 0L, 2048L)); };
    return {c((p.x - originX) / step), c((p.y - originY) / step)};
}

// Sutherland-Hodgman against one axis-aligned edge.
std::vector<DPoint> ClipEdge(const std::vector<DPoint>& in, int axis, double bound, bool keepAbove) {
    // Keeps each vertex on the kept side (a point on the bound counts as inside) and adds the
    // crossing point for each edge that changes side; the last edge wraps back to the first
    // vertex. bv equals av only when both ends lie on the same side, so the division never divides
    // by zero.
    std::vector<DPoint> out;
    auto inside = [&](const DPoint& p) {
        const double v = axis == 0 ? p.x : p.y;
        return keepAbove ? v >= bound : v <= bound;
    };
    for (size_t i = 0; i < in.size(); ++i) {
        const DPoint& a = in[i];
        const DPoint& b = in[(i + 1) % in.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out.push_back(a);
        if (ia != ib) {
            const double av = axis == 0 ? a.x : a.y, bv = axis == 0 ? b.x : b.y;
            const double t = (bound - av) / (bv - av);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

// The points' bounds divided by the level's tile side, with both ends inclusive.
void TileRange(int level, const std::vector<MapPoint>& pts, int* c0, int* c1, int* r0, int* r1) {
    const int32_t side = GetLevelTileSide(level);
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const MapPoint& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    *c0 = minX / side, *c1 = maxX / side, *r0 = minY / side, *r1 = maxY / side;
}

}  // namespace

std::vector<TilePiece> TileArea(int level, const std::vector<MapPoint>& ring) {
    std::vector<TilePiece> pieces;
    // Fewer than three points make no area.
    if (ring.size() < 3) return pieces;
    const double side = GetLevelTileSide(level), step = GetLevelLocalStep(level);
    int c0, c1, r0, r1;
    TileRange(level, ring, &c0, &c1, &r0, &r1);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const double ox = c * side, oy = r * side;
            std::vector<DPoint> poly;
            for (const MapPoint& p : ring) poly.push_back({double(p.x), double(p.y)});
            // Each tile clips a fresh copy of the ring against its four edges. An empty result
            // stops the chain and fewer than three points leave the tile out, so tiles in the
            // bounding range that the ring misses add nothing.
            poly = ClipEdge(poly, 0, ox, true);
            if (!poly.empty()) poly = ClipEdge(poly, 0, ox + side, false);
            if (!poly.empty()) poly = ClipEdge(poly, 1, oy, true);
            if (!poly.empty()) poly = ClipEdge(poly, 1, oy + side, false);
            if (poly.size() < 3) continue;
            TilePiece piece{c, r, {}};
            for (const DPoint& p : poly) piece.points.push_back(ToLocal(p, ox, oy, step));
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

std::vector<TilePiece> TileLine(int level, const std::vector<MapPoint>& line) {
    std::vector<TilePiece> pieces;
    if (line.size() < 2) return pieces;
    const double side = GetLevelTileSide(level), step = GetLevelLocalStep(level);
    int c0, c1, r0, r1;
    TileRange(level, line, &c0, &c1, &r0, &r1);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const double ox = c * side, oy = r * side;
            TilePiece run{c, r, {}};
            // A run is kept only with two points or more; flushing empties it either way.
            auto flush = [&] {
                if (run.points.size() >= 2) pieces.push_back(run);
                run.points.clear();
            };
            for (size_t i = 0; i + 1 < line.size(); ++i) {
                // Liang-Barsky of one segment against the tile.
                const double x0 = line[i].x, y0 = line[i].y, dx = line[i + 1].x - x0, dy = line[i + 1].y - y0;
                double t0 = 0.0, t1 = 1.0;
                bool visible = true;
                // p and q hold the four edge tests: left, right, bottom, top. A segment parallel
                // to an edge (p is 0) and outside it is dropped. Otherwise entering edges raise t0
                // and leaving edges lower t1 until the two cross.
                const double p[4] = {-dx, dx, -dy, dy};
                const double q[4] = {x0 - ox, ox + side - x0, y0 - oy, oy + side - y0};
                for (int k = 0; k < 4 && visible; ++k) {
                    if (p[k] == 0.0) {
                        if (q[k] < 0) visible = false;
                    } else {
                        const double t = q[k] / p[k];
                        if (p[k] < 0) t0 = std::max(t0, t);
                        else t1 = std::min(t1, t);
                        if (t0 > t1) visible = false;
                    }
                }
                if (!visible) {
                    flush();
                    continue;
                }
                const LocalPoint a = ToLocal({x0 + t0 * dx, y0 + t0 * dy}, ox, oy, step);
                const LocalPoint b = ToLocal({x0 + t1 * dx, y0 + t1 * dy}, ox, oy, step);
                // A segment that starts where the run ends, compared after rounding, extends the
                // run. Otherwise the run is flushed and a new one begins at the entry point.
                if (run.points.empty() || run.points.back().x != a.x || run.points.back().y != a.y) {
                    flush();
                    run.points.push_back(a);
                }
                run.points.push_back(b);
                // When the segment leaves the tile before its end, the run closes; the next
                // visible segment starts a new piece, so a line crossing a tile edge gives one
                // piece in each tile.
                if (t1 < 1.0) flush();
            }
            flush();
        }
    }
    return pieces;
}

// Returns false, with out left untouched, when the frame cannot place the point; otherwise out
// holds that single local point.
bool TilePoint(int level, MapPoint point, TilePiece* out) {
    const CMgrCoordBase frame(level);
    int column = 0, row = 0;
    TileLocalPoint local;
    if (!frame.MapToTileLocal(point, column, row, local)) return false;
    out->column = column;
    out->row = row;
    out->points = {LocalPoint{local.x, local.y}};
    return true;
}

// ---- The demo district -----------------------------------------------------------------

namespace {

// Every map level the display steps read (steps 1 and 2 read level 5).
constexpr int kDemoLevels[] = {1, 2, 3, 4, 5};

// Converts degrees to map units, rounded to the nearest unit.
MapPoint Deg(double lon, double lat) {
    return {static_cast<int32_t>(std::lround(lon * kMapUnitsPerDegree)),
            static_cast<int32_t>(std::lround(lat * kMapUnitsPerDegree))};
}

// Four corners, counter-clockwise from (lon0, lat0) with east and north increasing; the ring is
// not closed.
std::vector<MapPoint> Rect(double lon0, double lat0, double lon1, double lat1) {
    return {Deg(lon0, lat0), Deg(lon1, lat0), Deg(lon1, lat1), Deg(lon0, lat1)};
}

std::string Cp949(const char* utf8) {
    std::string out;
    // Converts UTF-8 to UTF-16 and then to CP949, the encoding the name records carry.
    platform::Utf16ToCp949(platform::Utf8ToUtf16(utf8), out);
    return out;
}

using Blocks = std::map<std::pair<int, int>, GroupedBlockBuilder>;

// The builder is made on a tile's first use, with this poi flag; later calls return it unchanged
// whatever flag they pass.
GroupedBlockBuilder& BlockOf(Blocks& blocks, int column, int row, bool poi) {
    return blocks.try_emplace({column, row}, poi).first->second;
}

// Blocks go to the writer in map order: levels ascending, then tiles by column and row.
bool WriteLayer(const std::string& root, const char* name, const std::map<int, Blocks>& levels, std::string* error) {
    MapContainerWriter w(false);
    for (const auto& [level, blocks] : levels)
        for (const auto& [tile, builder] : blocks) w.AddBlock(level, tile.first, tile.second, builder.Build());
    return w.WriteFile(platform::ResolveUnder(root, name), error);
}

bool WriteFlatLayer(const std::string& root, const char* name,
                    const std::map<int, std::map<std::pair<int, int>, std::vector<LayerRecord>>>& levels,
                    int offsetAt, std::string* error) {
    MapContainerWriter w(false);
    for (const auto& [level, tiles] : levels)
        for (const auto& [tile, entries] : tiles) w.AddBlock(level, tile.first, tile.second, BuildFlatBlock(entries, offsetAt));
    return w.WriteFile(platform::ResolveUnder(root, name), error);
}

// The district: grid origin 127.0E 37.5N, five streets by five avenues
// 0.01 x 0.008 degrees apart (demo_map.cpp).
constexpr double kLon0 = 127.0, kLat0 = 37.5, kStepLon = 0.01, kStepLat = 0.008;

struct DemoPoi {
    double lon, lat;
    uint16_t poiClass;
    const char* name;
};
// Each entry is placed on every demo level; only the subway class goes into group 15.
const DemoPoi kPois[] = {
    {127.0035, 37.5035, demostyle::kPoiFuel, "한빛주유소"},
    {127.0135, 37.5045, demostyle::kPoiParking, "새솔공영주차장"},
    {127.0215, 37.5125, demostyle::kPoiRestaurant, "누리식당"},
    {127.0245, 37.5135, demostyle::kPoiCafe, "바람카페"},
    {127.0315, 37.5205, demostyle::kPoiHospital, "가람병원"},
    {127.0335, 37.5195, demostyle::kPoiPharmacy, "가람약국"},
    {127.0115, 37.5205, demostyle::kPoiBank, "마루은행"},
    {127.0065, 37.5275, demostyle::kPoiConvenience, "별빛편의점"},
    {127.0355, 37.5045, demostyle::kPoiSchool, "은하초등학교"},
    {127.0195, 37.5295, demostyle::kPoiPolice, "누리파출소"},
    {127.0200, 37.5160, demostyle::kPoiSubway, "누리역"},
    {127.0300, 37.5080, demostyle::kPoiBusStop, "들꽃정류장"},
    {127.0085, 37.5125, demostyle::kPoiHotel, "솔내호텔"},
    {127.0150, 37.5135, demostyle::kPoiAttraction, "바람공원"},
};

// Lower class numbers are bigger roads: 0 and 1 are expressways, 2 and 3 major roads, 4 and 5
// streets, and the rest small streets.
uint16_t LineClassOf(uint8_t roadClass) {
    if (roadClass <= 1) return demostyle::kLineExpressway;
    if (roadClass <= 3) return demostyle::kLineMajorRoad;
    if (roadClass <= 5) return demostyle::kLineStreet;
    return demostyle::kLineSmallStreet;
}
// The casing drawn under a road's fill.
uint16_t CasingClassOf(uint8_t roadClass) {
    if (roadClass <= 1) return demostyle::kLineExpresswayCasing;
    if (roadClass <= 3) return demostyle::kLineMajorCasing;
    if (roadClass <= 5) return demostyle::kLineStreetCasing;
    return demostyle::kLineSmallStreetCasing;
}

// Adds a record in map units to every tile of a level its points meet.
void AddToTiles(std::map<int, Blocks>& layer, int level, const std::vector<MapPoint>& points, uint8_t groupType,
                uint16_t cls, const LayerRecord& record) {
    // The whole unclipped record goes into every tile of the points' bounding range, so a long
    // shape repeats in each of those tiles. This suits records in map units, which need no
    // tile-local cutting.
    const int32_t side = GetLevelTileSide(level);
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const MapPoint& p : points) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    for (int32_t r = minY / side; r <= maxY / side; ++r)
        for (int32_t c = minX / side; c <= maxX / side; ++c) BlockOf(layer[level], c, r, false).Add(groupType, cls, record);
}

// A quad of four map points as a closed ring of five points local to the
// tile of its first corner (corners past the tile's edge keep going on its
// local grid).
bool ClosedQuad(int level, const MapPoint corners[4], TilePiece* out) {
    // Fails when the first corner cannot be placed.
    TilePiece first;
    if (!TilePoint(level, corners[0], &first)) return false;
    const double side = GetLevelTileSide(level), step = GetLevelLocalStep(level);
    out->column = first.column, out->row = first.row;
    out->points.clear();
    // Five points with the first repeated, measured from the first corner's tile. They are not
    // clamped, so a corner in a neighbouring tile gets a value above 2048 or below 0.
    for (int i = 0; i <= 4; ++i) {
        const MapPoint& p = corners[i % 4];
        out->points.push_back({static_cast<int16_t>(std::lround((p.x - first.column * side) / step)),
                               static_cast<int16_t>(std::lround((p.y - first.row * side) / step))});
    }
    return true;
}

// A band of the given half width (degrees) along a centre line, as one
// closed ring: down one side and back up the other.
std::vector<MapPoint> Ribbon(const std::vector<MapPoint>& centre, double halfWidthDeg) {
    // Each normal comes from the neighbours on both sides, or from one side at the ends; a step of
    // zero length gets (0, 1). The left edge is the centre plus the normal, so for a centre line
    // heading east the normal is (0, 1) and left is north. Left followed by right in reverse
    // closes the band.
    const double offset = halfWidthDeg * kMapUnitsPerDegree;
    std::vector<MapPoint> left, right;
    for (size_t i = 0; i < centre.size(); ++i) {
        const MapPoint& a = centre[i == 0 ? 0 : i - 1];
        const MapPoint& b = centre[i + 1 < centre.size() ? i + 1 : i];
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        const double nx = length > 0 ? -dy / length : 0, ny = length > 0 ? dx / length : 1;
        left.push_back({static_cast<int32_t>(centre[i].x + nx * offset), static_cast<int32_t>(centre[i].y + ny * offset)});
        right.push_back({static_cast<int32_t>(centre[i].x - nx * offset), static_cast<int32_t>(centre[i].y - ny * offset)});
    }
    left.insert(left.end(), right.rbegin(), right.rend());
    return left;
}

}  // namespace

// Fills nine layers, each a map from level to tile to block: six grouped (Base, Building,
// Tributary, Elev, POI, JibunPOI) and three flat (Theme, RoadAttr, TpegLink).
bool WriteDemoLayers(const std::string& root, std::string* error) {
    std::map<int, Blocks> base, building, tributary, elev, poi, jibun;
    std::map<int, std::map<std::pair<int, int>, std::vector<LayerRecord>>> theme, roadAttr, traffic;

    // Areas: blocks between the streets (a park and a school among them),
    // the river north of the district, its banks, a hill to the north-east.
    struct Area {
        std::vector<MapPoint> ring;
        uint16_t cls;
        std::map<int, Blocks>* layer;
        uint8_t groupType;
    };
    std::vector<Area> areas;
    // Sixteen blocks between the five streets and avenues, inset 0.0009 degrees of longitude and
    // 0.0007 of latitude from each grid line; block (1,1) is the park and (3,0) the school.
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const double lon0 = kLon0 + i * kStepLon + 0.0009, lon1 = kLon0 + (i + 1) * kStepLon - 0.0009;
            const double lat0 = kLat0 + j * kStepLat + 0.0007, lat1 = kLat0 + (j + 1) * kStepLat - 0.0007;
            uint16_t cls = demostyle::kAreaBlock;
            if (i == 1 && j == 1) cls = demostyle::kAreaPark;
            if (i == 3 && j == 0) cls = demostyle::kAreaSchool;
            areas.push_back({Rect(lon0, lat0, lon1, lat1), cls, &base, 1});
        }
    }
    std::vector<MapPoint> river;
    // The ring runs east along the south bank at 37.5345 and back west along the north bank at
    // 37.5372. Each bank has 13 points and wobbles 0.0006 degrees with sin(k).
    for (int k = 0; k <= 12; ++k) river.push_back(Deg(126.99 + k * 0.005, 37.5345 + 0.0006 * std::sin(k)));
    for (int k = 12; k >= 0; --k) river.push_back(Deg(126.99 + k * 0.005, 37.5372 + 0.0006 * std::sin(k)));
    areas.push_back({river, demostyle::kAreaWater, &base, 1});
    areas.push_back({Rect(126.99, 37.5335, 127.05, 37.5382), demostyle::kAreaRiverBank, &tributary, 1});
    // The hill's two elevation areas go into Elev as group type 10, the higher one lying inside
    // the lower.
    areas.push_back({Rect(127.028, 37.539, 127.05, 37.548), demostyle::kAreaElevationLow, &elev, 10});
    areas.push_back({Rect(127.034, 37.541, 127.046, 37.546), demostyle::kAreaElevationMid, &elev, 10});

    // Roads smallest first, so that at a junction the bigger road's fill
    // lies over the smaller one's (every casing lies under every fill).
    std::vector<const DemoLink*> roads;
    for (const DemoLink& link : DemoLinks()) roads.push_back(&link);
    // Stable, so links of the same class keep the order DemoLinks gives them.
    std::stable_sort(roads.begin(), roads.end(),
                     [](const DemoLink* a, const DemoLink* b) { return a->roadClass > b->roadClass; });

    for (int level : kDemoLevels) {
        for (const Area& a : areas)
            for (TilePiece& p : TileArea(level, a.ring))
                BlockOf((*a.layer)[level], p.column, p.row, false).Add(a.groupType, a.cls, AreaRecord(p.points));
        for (const DemoLink* road : roads) {
            const DemoLink& link = *road;
            for (TilePiece& p : TileLine(level, link.shape)) {
                // Casings first (type 2), fills over them (type 4; the
                // expressway type 8, over the other roads), the tunnel's
                // dashes last (type 12).
                GroupedBlockBuilder& b = BlockOf(base[level], p.column, p.row, false);
                b.Add(2, CasingClassOf(link.roadClass), LineRecord(p.points));
                b.Add(link.roadClass <= 1 ? 8 : 4, LineClassOf(link.roadClass), LineRecord(p.points));
                if (link.structureKind == 2) b.Add(12, demostyle::kLineTunnel, LineRecord(p.points));
                // The traffic layer gets the same piece with the link's number. The road kind is 1
                // for classes up to 1, 2 for classes up to 3 and 4 for the rest.
                traffic[level][{p.column, p.row}].push_back(
                    TrafficLinkRecord(p.points, link.number, static_cast<uint16_t>(link.roadClass <= 1 ? 1 : link.roadClass <= 3 ? 2 : 4)));
            }
        }
        for (const DemoPoi& q : kPois) {
            TilePiece p;
            // A POI whose point the level's frame cannot place is skipped at that level.
            if (!TilePoint(level, Deg(q.lon, q.lat), &p)) continue;
            const uint8_t groupType = q.poiClass == demostyle::kPoiSubway ? 15 : 13;
            // One record per display step the level is drawn at.
            for (int step : DisplayStepsOfMapLevel(level))
                BlockOf(poi[level], p.column, p.row, true)
                    .Add(groupType, 0, PoiRecord(p.points[0], 0, q.poiClass, static_cast<uint8_t>(step), Cp949(q.name)));
        }
    }

    // The other geometry classes of the Base layer, one or two of each, at
    // every level: a railway south of the district (dashed, type 4), the
    // district boundary (type 19), the river's centre line in map units
    // (type 27), polygon classes (types 3, 28, 29, 30) with their rings,
    // an outlined block (type 5), a car park (type 6), flats drawn
    // translucent (type 22), crosswalk stripes (types 23 and 24) and a
    // pond with an island in the park (type 26).
    const std::vector<MapPoint> railway = {Deg(126.99, 37.4972), Deg(127.02, 37.4968), Deg(127.05, 37.4972)};
    const std::vector<MapPoint> boundary = {Deg(126.9955, 37.497), Deg(126.9955, 37.533)};
    std::vector<MapPoint> riverLine;
    // The centre line lies midway between the banks, (37.5345 + 37.5372) / 2 = 37.53585, with the
    // same wobble.
    for (int k = 0; k <= 12; ++k) riverLine.push_back(Deg(126.99 + k * 0.005, 37.53585 + 0.0006 * std::sin(k)));
    struct Polygon {
        std::vector<MapPoint> ring;
        uint8_t groupType;
        uint16_t cls;
    };
    const Polygon polygons[] = {
        {Rect(127.0018, 37.5095, 127.0082, 37.5145), 3, demostyle::kAreaParking},
        {Rect(127.0318, 37.5016, 127.0382, 37.5064), 28, demostyle::kAreaSchool},
        {Rect(127.0122, 37.5092, 127.0148, 37.5112), 29, demostyle::kAreaPark},
        {Rect(127.0318, 37.5255, 127.0382, 37.5305), 30, demostyle::kAreaCemetery},
        {Rect(127.0218, 37.5255, 127.0282, 37.5305), 5, demostyle::kAreaOutlinedBlock},
        {Rect(127.0218, 37.5016, 127.0262, 37.5044), 6, demostyle::kAreaParking},
        {Rect(127.0012, 37.5176, 127.0088, 37.5224), 22, demostyle::kAreaApartment},
    };
    std::vector<MapPoint> pond = {Deg(127.0158, 37.5118), Deg(127.0178, 37.5112), Deg(127.0186, 37.5128),
                                  Deg(127.0172, 37.5142), Deg(127.0156, 37.5136), Deg(127.0158, 37.5118)};
    const std::vector<MapPoint> island = {Deg(127.0167, 37.5124), Deg(127.0174, 37.5125), Deg(127.0171, 37.5131),
                                          Deg(127.0167, 37.5124)};
    // The pond's own ring has six points with the first repeated; the island is appended after it,
    // so the ring table reads {0, 6} then {6, 4}.
    const uint16_t outerCount = static_cast<uint16_t>(pond.size());
    pond.insert(pond.end(), island.begin(), island.end());
    const LayerRecord pondRecord =
        MapPolygonRecord(pond, {{0, outerCount}, {outerCount, static_cast<uint16_t>(island.size())}});
    for (int level : kDemoLevels) {
        for (TilePiece& p : TileLine(level, railway))
            BlockOf(base[level], p.column, p.row, false).Add(4, demostyle::kLineRailway, LineRecord(p.points));
        for (TilePiece& p : TileLine(level, boundary))
            BlockOf(base[level], p.column, p.row, false).Add(19, demostyle::kLineBoundary, LineRecord(p.points));
        // Added unclipped through AddToTiles to each tile of its range, as are the pond and the
        // crossing below.
        AddToTiles(base, level, riverLine, 27, demostyle::kLineRiver, MapLineRecord(riverLine));
        for (const Polygon& g : polygons) {
            for (TilePiece& p : TileArea(level, g.ring)) {
                const uint16_t n = static_cast<uint16_t>(p.points.size());
                // Types 3 and 28 to 30 take a PolygonRecord with one ring over all the piece's
                // points; types 5, 6 and 22 take a plain AreaRecord.
                LayerRecord record = g.groupType == 3 || g.groupType >= 28 ? PolygonRecord(p.points, {{0, n}})
                                                                           : AreaRecord(p.points);
                BlockOf(base[level], p.column, p.row, false).Add(g.groupType, g.cls, std::move(record));
            }
        }
        AddToTiles(base, level, pond, 26, demostyle::kAreaWater, pondRecord);
        // Crosswalks at the main road's crossing with the third avenue, the
        // size of real ones (about 4 m deep, as wide as the road) and right
        // beside the junction: the stripes across the avenue's two
        // approaches (type 23) and one crossing over the main road east of
        // it (type 24).
        const double cx = kLon0 + 2 * kStepLon, cy = kLat0 + 2 * kStepLat;
        constexpr double kHalfWidth = 0.00004, kNear = 0.00005, kFar = 0.00009;   // about 3.5, 5.5 and 10 m
        // cx, cy is the grid point of avenue 2 and street 2. The two stripes run from kNear to
        // kFar north and south of it, 0.00004 degrees deep and 2 × kHalfWidth wide.
        const MapPoint walks[2][4] = {
            {Deg(cx - kHalfWidth, cy + kNear), Deg(cx + kHalfWidth, cy + kNear), Deg(cx + kHalfWidth, cy + kFar),
             Deg(cx - kHalfWidth, cy + kFar)},
            {Deg(cx - kHalfWidth, cy - kFar), Deg(cx + kHalfWidth, cy - kFar), Deg(cx + kHalfWidth, cy - kNear),
             Deg(cx - kHalfWidth, cy - kNear)},
        };
        for (const auto& walk : walks) {
            TilePiece p;
            // A stripe goes only into the tile of its first corner; one whose corner cannot be
            // placed is left out.
            if (ClosedQuad(level, walk, &p))
                BlockOf(base[level], p.column, p.row, false).Add(23, demostyle::kAreaCrosswalk, AreaRecord(p.points));
        }
        // 0.00004 degrees wide, from cx + 0.00006 to cx + 0.0001 east of the junction, and 0.00012
        // across the main road.
        const MapPoint crossing[4] = {Deg(cx + 0.00006, cy - 0.00006), Deg(cx + 0.0001, cy - 0.00006),
                                      Deg(cx + 0.0001, cy + 0.00006), Deg(cx + 0.00006, cy + 0.00006)};
        AddToTiles(base, level, std::vector<MapPoint>(crossing, crossing + 4), 24, demostyle::kAreaCrosswalk,
                   CrossingRecord(crossing));
    }

    // The region around the district, for the far scales (levels 2 to 5):
    // the bay south of the coast, the river on west and down to it, and
    // the towns the roads lead to as built-up land, each with its name.
    std::vector<MapPoint> bay;
    // The coast runs from 126.40 to 127.84 in 25 points, 0.06 degrees apart. Past k = 12 it drops
    // 0.003 a step, reaching 0.036 at k = 24. The two corners at 37.20 close the bay to the south.
    for (int k = 0; k <= 24; ++k) {
        const double lon = 126.40 + k * 0.06;
        bay.push_back(Deg(lon, 37.466 + 0.004 * std::sin(k * 0.9) - (k > 12 ? 0.003 * (k - 12) : 0)));
    }
    bay.push_back(Deg(127.84, 37.20));
    bay.push_back(Deg(126.40, 37.20));
    // The ribbon starts at the western end of the district river's centre line, (126.99,
    // 37.53585), where sin 0 adds nothing, so the two waters meet. Its half width is 0.00135
    // degrees.
    const std::vector<MapPoint> riverOn = Ribbon({Deg(126.99, 37.53585), Deg(126.96, 37.5372), Deg(126.93, 37.533),
                                                  Deg(126.905, 37.518), Deg(126.88, 37.496), Deg(126.855, 37.476),
                                                  Deg(126.845, 37.462)},
                                                 0.00135);
    for (int level = 2; level <= 5; ++level) {
        for (TilePiece& p : TileArea(level, bay))
            BlockOf(base[level], p.column, p.row, false).Add(1, demostyle::kAreaWater, AreaRecord(p.points));
        for (TilePiece& p : TileArea(level, riverOn))
            BlockOf(base[level], p.column, p.row, false).Add(1, demostyle::kAreaWater, AreaRecord(p.points));
        // Every town gets a name POI; only towns with a positive radius also get a built-up area.
        for (const DemoTown& town : kDemoTowns) {
            if (town.radiusDeg > 0) {
                std::vector<MapPoint> ring;
                for (int k = 0; k < 16; ++k) {
                    // Sixteen points 22.5 degrees apart, the radius varying by up to 12 percent
                    // with sin(3k) and the ring stretched 1.25 times in longitude.
                    const double a = k * M_PI / 8, r = town.radiusDeg * (1.0 + 0.12 * std::sin(3.0 * k));
                    ring.push_back(Deg(town.lon + r * std::cos(a) * 1.25, town.lat + r * std::sin(a)));
                }
                for (TilePiece& p : TileArea(level, ring))
                    BlockOf(base[level], p.column, p.row, false).Add(1, demostyle::kAreaTown, AreaRecord(p.points));
            }
            TilePiece p;
            if (!TilePoint(level, Deg(town.lon, town.lat), &p)) continue;
            for (int step : DisplayStepsOfMapLevel(level))
                BlockOf(poi[level], p.column, p.row, true)
                    .Add(13, 0, PoiRecord(p.points[0], 0, demostyle::kPoiPlaceName, static_cast<uint8_t>(step),
                                          Cp949(town.name)));
        }
    }

    // Buildings (level 1 only, where levels 16 and 17 draw): in three
    // blocks six rows of houses about 26 x 28 m with one to four floors, and
    // a lot number for every other house.
    uint32_t info = 1;
    // info numbers the houses 1 to 72 (three blocks, two rows, three columns, four houses each),
    // and the towers then take 73 to 75. lotNumber counts the 18 groups of four houses.
    int lotNumber = 1;
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{2, 1}, std::pair{2, 3}}) {
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 3; ++c) {
                const double lon0 = kLon0 + i * kStepLon + 0.0016 + c * 0.0024;
                const double lat0 = kLat0 + j * kStepLat + 0.0014 + r * 0.0026;
                for (int k = 0; k < 4; ++k) {
                    const int row = k / 2, column = k % 2;
                    const double x = lon0 + column * 0.0005, y = lat0 + row * 0.0004;
                    // Floors cycle from 1 to 4 with c + k, and height is three per floor: c = 1
                    // and k = 2 give 4 floors and height 12.
                    const uint8_t floors = static_cast<uint8_t>(1 + (c + k) % 4);
                    for (TilePiece& p : TileArea(1, Rect(x, y, x + 0.0003, y + 0.00025)))
                        BlockOf(building[1], p.column, p.row, false)
                            .Add(7, demostyle::kAreaBuilding,
                                 BuildingRecord(p.points, static_cast<uint8_t>(3 * floors), floors, info));
                    ++info;
                }
                TilePiece lot;
                // Lot numbers in the four label forms: plain, with a sub
                // number, on a mountain, on a mountain with a sub number.
                const auto number = static_cast<int16_t>(100 + lotNumber);
                // A lotNumber % 4 of 2 or 3 sets the mountain flag, and odd numbers get a sub
                // number with the same flag bit. Lot 1 is 101 with sub 2, lot 2 mountain 102, lot
                // 3 mountain 103 with sub 4, and lot 4 plain 104.
                const int16_t mountain = (lotNumber % 4 >= 2) ? 0x4000 : 0;
                const int16_t sub = (lotNumber % 2 == 1) ? static_cast<int16_t>(0x4000 | (lotNumber % 7 + 1)) : 0;
                // One lot record for each of display steps 13 and 14, south-east of the group's
                // first house, in a POI builder under group type 25.
                if (TilePoint(1, Deg(lon0 + 0.0008, lat0 - 0.0003), &lot))
                    for (int step : {13, 14})
                        BlockOf(jibun[1], lot.column, lot.row, true)
                            .Add(25, 0, LotNumberRecord(lot.points[0], demostyle::kPoiLotNumber,
                                                        static_cast<int16_t>(number | mountain), sub,
                                                        static_cast<uint8_t>(step)));
                ++lotNumber;
            }
        }
    }
    // Towers stored in map units (type 21) beside the main road.
    for (int k = 0; k < 3; ++k) {
        // Three skewed quads 0.0008 degrees apart, with heights 30, 36 and 42 and floors 10, 12
        // and 14.
        const double lon0 = kLon0 + 1 * kStepLon + 0.0016 + k * 0.0008, lat0 = kLat0 + 2 * kStepLat + 0.0012;
        const std::vector<MapPoint> ring = {Deg(lon0, lat0), Deg(lon0 + 0.0004, lat0), Deg(lon0 + 0.00045, lat0 + 0.0003),
                                            Deg(lon0 + 0.00005, lat0 + 0.0004)};
        AddToTiles(building, 1, ring, 21, demostyle::kAreaBuilding,
                   MapBuildingRecord(ring, static_cast<uint8_t>(30 + 6 * k), static_cast<uint8_t>(10 + 2 * k), info++));
    }
    // The shopping mall (about 70 x 50 m, five floors) over its place,
    // carrying its building key.
    {
        // 0.0008 degrees across and 0.00045 from south to north around the place, height 15 and
        // five floors; the info field carries kDemoMallBuildingKey instead of a running number.
        const double w = kDemoMallLon - 0.0004, e = kDemoMallLon + 0.0004;
        const double s = kDemoMallLat - 0.0002, n = kDemoMallLat + 0.00025;
        const std::vector<MapPoint> ring = {Deg(w, s), Deg(e, s), Deg(e, n), Deg(w, n)};
        AddToTiles(building, 1, ring, 21, demostyle::kAreaBuilding, MapBuildingRecord(ring, 15, 5, kDemoMallBuildingKey));
    }

    // Theme entries and road attributes at a few crossings.
    const struct {
        double lon, lat;
        uint32_t id;
        const char* name;
    } kThemes[] = {{127.0152, 37.5118, 9001, "바람공원 산책로"}, {127.0242, 37.5148, 9002, "누리 맛집 골목"},
                   {127.0318, 37.5212, 9003, "가람 벚꽃길"}, {127.0052, 37.5262, 9004, "별빛 전망대"}};
    for (int level : kDemoLevels) {
        for (const auto& t : kThemes) {
            TilePiece p;
            if (TilePoint(level, Deg(t.lon, t.lat), &p))
                theme[level][{p.column, p.row}].push_back(ThemeRecord(p.points[0], t.id, 0x1, demostyle::kPoiAttraction, Cp949(t.name)));
        }
        for (const DemoLink& link : DemoLinks()) {
            if (link.roadClass != 3) continue;   // along the main road, eastwards
            TilePiece p;
            // x lies halfway between the shape's ends and y is taken from its first point, so the
            // midpoint stays on the line only for a link running east and west.
            const MapPoint mid{(link.shape.front().x + link.shape.back().x) / 2, link.shape.front().y};
            // Kind 0 goes at the middle of each class-3 link and kind 1 at its first point, both
            // with direction 90.
            if (TilePoint(level, mid, &p)) roadAttr[level][{p.column, p.row}].push_back(RoadAttrRecord(p.points[0], 0, 90));
            if (TilePoint(level, link.shape.front(), &p))
                roadAttr[level][{p.column, p.row}].push_back(RoadAttrRecord(p.points[0], 1, 90));
        }
    }

    // The files are written in this order and the first failure stops the rest, leaving the files
    // before it written; error comes from the writer that failed.
    return WriteLayer(root, "Map\\Base.map", base, error) && WriteLayer(root, "Map\\Building.map", building, error) &&
           WriteLayer(root, "Map\\Tributary.map", tributary, error) && WriteLayer(root, "Map\\Elev.map", elev, error) &&
           WriteLayer(root, "Map\\POI.map", poi, error) && WriteLayer(root, "Map\\JibunPOI.map", jibun, error) &&
           WriteFlatLayer(root, "Map\\Theme.map", theme, 16, error) &&
           WriteFlatLayer(root, "Map\\RoadAttr.map", roadAttr, -1, error) &&
           WriteFlatLayer(root, "Map\\TpegLink.map", traffic, 10, error);
}

// ---- The synthetic city ---------------------------------------------------------------

namespace {

// Hangul names from a few syllables, seeded.
std::string HangulName(std::mt19937_64& rng, const char* suffix) {
    static const char* const kSyllables[] = {"가", "나", "다", "라", "마", "바", "사", "아", "자", "하",
                                             "솔", "별", "빛", "누", "리", "은", "들", "꽃", "새", "온"};
    std::uniform_int_distribution<int> pick(0, 19);
    // Two of the 20 syllables plus the suffix; each call takes two draws from rng, which shifts
    // every draw after it.
    std::string utf8 = std::string(kSyllables[pick(rng)]) + kSyllables[pick(rng)] + suffix;
    return Cp949(utf8.c_str());
}

}  // namespace

bool WriteSyntheticLayers(const SyntheticCity& city, uint64_t seed, const std::string& root, std::string* error,
                          const std::function<void(const std::string&)>& progress) {
    auto tell = [&](const std::string& line) {
        if (progress) progress(line);
    };
    const int n = city.side;
    // A city with fewer than two nodes a side returns false without setting error.
    if (n < 2) return false;
    // Metres of the grid to map units (the city is small enough for a
    // linear map between its corners).
    const double ux = (city.net.nodes[static_cast<size_t>(n) - 1].x - city.net.nodes[0].x) / city.xm.back();
    const double uy = (city.net.nodes[static_cast<size_t>(n) * (n - 1)].y - city.net.nodes[0].y) / city.ym.back();
    const MapPoint origin = city.net.nodes[0];
    auto at = [&](double xm, double ym) {
        return MapPoint{origin.x + static_cast<int32_t>(std::lround(xm * ux)),
                        origin.y + static_cast<int32_t>(std::lround(ym * uy))};
    };
    auto rect = [&](double x0, double y0, double x1, double y1) {
        return std::vector<MapPoint>{at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
    };
    // The draws depend only on seed, so the same seed gives the same layers.
    std::mt19937_64 rng(seed ^ 0x5EEDu);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    std::map<int, Blocks> base, building, poi;
    std::map<int, std::map<std::pair<int, int>, std::vector<LayerRecord>>> theme, roadAttr, traffic;

    // Roads: every kind at levels 1 and 2, arterials and expressways also
    // at level 3, expressways at level 4.
    for (size_t i = 1; i < city.net.links.size(); ++i) {
        // Links are drawn from index 1 on; that index is also the traffic link id.
        const RoadNetLink& l = city.net.links[i];
        const SyntheticRoad road = city.roads[i];
        const std::vector<MapPoint> line = {city.net.nodes[l.firstNode], city.net.nodes[l.secondNode]};
        const uint16_t cls = road == SyntheticRoad::kLocal      ? demostyle::kLineStreet
                             : road == SyntheticRoad::kArterial ? demostyle::kLineMajorRoad
                                                                : demostyle::kLineExpressway;
        // Local roads reach level 2, arterials level 3 and expressways level 4.
        const int deepest = road == SyntheticRoad::kLocal ? 2 : road == SyntheticRoad::kArterial ? 3 : 4;
        const uint16_t casing = road == SyntheticRoad::kLocal      ? demostyle::kLineStreetCasing
                                : road == SyntheticRoad::kArterial ? demostyle::kLineMajorCasing
                                                                   : demostyle::kLineExpresswayCasing;
        const uint8_t fillType = road == SyntheticRoad::kLocal || road == SyntheticRoad::kArterial ? 4 : 8;
        for (int level = 1; level <= deepest; ++level) {
            for (TilePiece& p : TileLine(level, line)) {
                // Casings under the fills, the expressways over the grid.
                GroupedBlockBuilder& b = BlockOf(base[level], p.column, p.row, false);
                b.Add(2, casing, LineRecord(p.points));
                b.Add(fillType, cls, LineRecord(p.points));
                // Only arterials (kind 2) and expressways (kind 1) reach the traffic layer, and
                // only at levels 1 and 2.
                if (road != SyntheticRoad::kLocal && level <= 2)
                    traffic[level][{p.column, p.row}].push_back(
                        TrafficLinkRecord(p.points, static_cast<uint32_t>(i), road == SyntheticRoad::kArterial ? 2 : 1));
            }
        }
        if (i % 200000 == 0) tell("layers: " + std::to_string(i) + " links");
    }

    // Blocks, parks, buildings and POIs, cell by cell.
    size_t buildings = 0, pois = 0;
    for (int r = 0; r + 1 < n; ++r) {
        for (int c = 0; c + 1 < n; ++c) {
            // Each block is inset 12 m from its grid lines.
            const double x0 = city.xm[c] + 12, x1 = city.xm[c + 1] - 12;
            const double y0 = city.ym[r] + 12, y1 = city.ym[r + 1] - 12;
            // (r * 7 + c * 3) % 37 == 0 picks the parks, cell (0, 0) among them; parks get no
            // houses and no POIs.
            const bool park = (r * 7 + c * 3) % 37 == 0;
            const std::vector<MapPoint> block = rect(x0, y0, x1, y1);
            for (int level = 1; level <= 2; ++level)
                for (TilePiece& p : TileArea(level, block))
                    BlockOf(base[level], p.column, p.row, false)
                        .Add(1, park ? demostyle::kAreaPark : demostyle::kAreaBlock, AreaRecord(p.points));
            if (park) continue;
            // Two rows of houses along the block's long sides.
            const int perRow = std::max(1, static_cast<int>((x1 - x0) / 45));
            // Houses per row come from the block width at one per 45 m, at least one: a block 176
            // m wide takes 3, placed every (176 - 12) / 3 ≈ 54.7 m.
            for (int row = 0; row < 2; ++row) {
                for (int k = 0; k < perRow; ++k) {
                    const double bx = x0 + 6 + k * (x1 - x0 - 12) / perRow;
                    // Row 0 starts 6 m in from the south edge; row 1 starts 36 m below the north
                    // edge, so even a 30 m deep house ends 6 m short of it.
                    const double by = row == 0 ? y0 + 6 : y1 - 36;
                    // Width is 20 to 35 m and depth 20 to 30 m.
                    const double w = 20 + 15 * unit(rng), h = 20 + 10 * unit(rng);
                    // The height is drawn once per tile piece, so a house cut by a tile edge takes
                    // one draw for each piece and its pieces may differ in height.
                    for (TilePiece& p : TileArea(1, rect(bx, by, bx + w, by + h)))
                        BlockOf(building[1], p.column, p.row, false)
                            .Add(7, demostyle::kAreaBuilding,
                                 BuildingRecord(p.points, static_cast<uint8_t>(2 + 30 * unit(rng)), 1,
                                                static_cast<uint32_t>(buildings)));
                    ++buildings;
                }
            }
            // One or two POIs per block.
            const int count = 1 + static_cast<int>(2 * unit(rng));
            // 2 * unit(rng) lies in [0, 2), so count is 1 or 2.
            for (int k = 0; k < count; ++k) {
                const MapPoint where = at(x0 + (x1 - x0) * unit(rng), y0 + (y1 - y0) * unit(rng));
                // Classes cycle with the running POI number; names take the cafe suffix for cafes
                // and the other suffix for every other class.
                const uint16_t cls = static_cast<uint16_t>(pois % demostyle::kPoiClassCount);
                const std::string name = HangulName(rng, cls == demostyle::kPoiCafe ? "카페" : "상회");
                for (int level = 1; level <= 2; ++level) {
                    TilePiece p;
                    if (TilePoint(level, where, &p))
                        for (int step : DisplayStepsOfMapLevel(level))
                            BlockOf(poi[level], p.column, p.row, true)
                                .Add(13, 0, PoiRecord(p.points[0], static_cast<uint32_t>(pois), cls,
                                                      static_cast<uint8_t>(step), name));
                }
                // Every fiftieth POI, starting with the first, is also a theme entry at level 1.
                if (pois % 50 == 0) {
                    TilePiece p;
                    if (TilePoint(1, where, &p))
                        theme[1][{p.column, p.row}].push_back(
                            ThemeRecord(p.points[0], static_cast<uint32_t>(pois), 1, demostyle::kPoiAttraction, name));
                }
                ++pois;
            }
        }
        if (r % 20 == 0) tell("layers: row " + std::to_string(r) + " of " + std::to_string(n - 1));
    }
    // An expressway ring around the centre, at two fifths of the city's
    // size, drawn over the grid (map layers only; the road network keeps
    // its straight expressways).
    {
        // The radius is 0.4 of the shorter side.
        const double cx = city.xm.back() / 2, cy = city.ym.back() / 2;
        const double radius = 0.4 * std::min(city.xm.back(), city.ym.back());
        std::vector<MapPoint> ring;
        // 97 points; the last, at 2π, equals the first, so the ring line closes.
        for (int k = 0; k <= 96; ++k) {
            const double a = 2.0 * 3.14159265358979 * k / 96;
            ring.push_back(at(cx + radius * std::cos(a), cy + radius * std::sin(a)));
        }
        for (int level = 1; level <= 4; ++level) {
            for (TilePiece& p : TileLine(level, ring)) {
                GroupedBlockBuilder& b = BlockOf(base[level], p.column, p.row, false);
                b.Add(2, demostyle::kLineExpresswayCasing, LineRecord(p.points));
                b.Add(8, demostyle::kLineExpressway, LineRecord(p.points));
            }
        }
    }
    // Signals at the arterial crossings.
    for (int r = 0; r < n; r += 10) {
        // Every tenth node in both directions gets a kind 1 attribute with direction 0 at level 1;
        // the node index is r * n + c.
        for (int c = 0; c < n; c += 10) {
            TilePiece p;
            if (TilePoint(1, city.net.nodes[static_cast<size_t>(r) * n + c], &p))
                roadAttr[1][{p.column, p.row}].push_back(RoadAttrRecord(p.points[0], 1, 0));
        }
    }
    // Two rivers across the city, drawn as water over the blocks.
    const double W = city.xm.back(), H = city.ym.back();
    for (int k = 0; k < 2; ++k) {
        std::vector<MapPoint> ring;
        // The rivers lie at 30 and 70 percent of the height, 120 m wide, with banks that wobble
        // 300 m and 41 points each; they are drawn at levels 1 to 3.
        const double yBase = H * (k == 0 ? 0.3 : 0.7);
        for (int s = 0; s <= 40; ++s) ring.push_back(at(W * s / 40, yBase + 300 * std::sin(s * 0.4 + k)));
        for (int s = 40; s >= 0; --s) ring.push_back(at(W * s / 40, yBase + 120 + 300 * std::sin(s * 0.4 + k)));
        for (int level = 1; level <= 3; ++level)
            for (TilePiece& p : TileArea(level, ring))
                BlockOf(base[level], p.column, p.row, false).Add(1, demostyle::kAreaWater, AreaRecord(p.points));
    }
    tell("layers: " + std::to_string(buildings) + " buildings, " + std::to_string(pois) + " POIs");
    // The synthetic city writes six layers and no Tributary, Elev or JibunPOI file.
    return WriteLayer(root, "Map\\Base.map", base, error) && WriteLayer(root, "Map\\Building.map", building, error) &&
           WriteLayer(root, "Map\\POI.map", poi, error) && WriteFlatLayer(root, "Map\\Theme.map", theme, 16, error) &&
           WriteFlatLayer(root, "Map\\RoadAttr.map", roadAttr, -1, error) &&
           WriteFlatLayer(root, "Map\\TpegLink.map", traffic, 10, error);
}

}  // namespace writers
