/*
 * Prepares each frame's view. It packs and unpacks the 48-byte draw request and translates scale
 * steps, scale levels, style levels and map levels through fixed tables. It lists the tiles the
 * screen footprint covers, with the on-screen part of each, and orders them by rotation. It also
 * settles the per-screen theme, the bird's-eye pitch and the look-ahead heading. OrderTiles must
 * run after BuildVisibleRange, because its indexes assume the row-major layout that
 * BuildVisibleRange gives tiles; the theme, pitch and look-ahead steps keep their state in
 * caller-owned structs passed in every frame.
 */
#include "render/frame_setup.h"

#include <algorithm>
#include <cmath>

#include "platform/byte_cursor.h"
#include "render/coord_system.h"

// ---- Request bytes ---------------------------------------------------------------------

void EncodeDrawRequest(const MneDrawRequest& r, uint8_t out[kMneDrawRequestBytes]) {
    // Fields go out in declaration order, 12 single bytes + 7 × 2 + 2 reserved + 4 × 4 + 4 = 48
    // bytes, exactly what the copy at the end puts into out.
    platform::ByteWriter w;
    for (uint8_t b : {r.centreMode, r.viewMode, r.screenIndex, r.birdView, r.northUp, r.poiPass, r.trafficPass,
                      r.styleMode, r.panorama, r.themeKind, r.themeVariant, r.themeExtra})
        w.U8(b);
    w.U16(r.scaleStep);
    w.U16(r.viewWidth);
    w.U16(r.viewHeight);
    for (uint16_t v : {r.fitLeft, r.fitTop, r.fitRight, r.fitBottom}) w.U16(v);
    w.Bytes(r.reserved, sizeof r.reserved);
    w.I32(r.centre.x);
    w.I32(r.centre.y);
    w.I32(r.carPosition.x);
    w.I32(r.carPosition.y);
    w.U32(r.centreShift);
    std::copy(w.Data().begin(), w.Data().end(), out);
}

MneDrawRequest DecodeDrawRequest(const uint8_t in[kMneDrawRequestBytes]) {
    // Reads in exactly the order EncodeDrawRequest writes, so the two must change together; a
    // field moved in only one shifts every later field.
    platform::ByteReader rd(in, kMneDrawRequestBytes);
    MneDrawRequest r;
    for (uint8_t* b : {&r.centreMode, &r.viewMode, &r.screenIndex, &r.birdView, &r.northUp, &r.poiPass,
                       &r.trafficPass, &r.styleMode, &r.panorama, &r.themeKind, &r.themeVariant, &r.themeExtra})
        *b = rd.U8();
    r.scaleStep = rd.U16();
    r.viewWidth = rd.U16();
    r.viewHeight = rd.U16();
    for (uint16_t* v : {&r.fitLeft, &r.fitTop, &r.fitRight, &r.fitBottom}) *v = rd.U16();
    rd.Bytes(r.reserved, sizeof r.reserved);
    r.centre.x = rd.I32();
    r.centre.y = rd.I32();
    r.carPosition.x = rd.I32();
    r.carPosition.y = rd.I32();
    r.centreShift = rd.U32();
    return r;
}

// ---- Scale tables ------------------------------------------------------------------------

namespace {
// Step n is index n - 1: step 11 reads kLevelOfStep[10] = 13. Scale levels 10, 11, 12 and 14 have
// no step of their own.
constexpr int kLevelOfStep[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 15, 16, 17};
constexpr int kStyleLevelOf[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11, 11, 12, 12, 13, 14, 14};
constexpr int kMapLevelOf[18] = {5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1};
}  // namespace

// Steps outside 1..14, including the request's 0, give level 0.
int ScaleLevelFromStep(int step) { return step >= 1 && step <= 14 ? kLevelOfStep[step - 1] : 0; }

// Inverse lookup by linear search: levels 10-12 become level 8 (step 9) and 14 becomes 15 (step
// 12) first; any other level not in the table, such as 18 or -1, gives step 1.
int StepFromScaleLevel(int level) {
    if (level == 14) level = 15;
    if (level >= 10 && level <= 12) level = 8;
    for (int i = 0; i < 14; ++i)
        if (kLevelOfStep[i] == level) return i + 1;
    return 1;
}

// Levels outside 0..17 give 0 here, not an edge value.
int StyleLevelOfScaleLevel(int level) { return level >= 0 && level < 18 ? kStyleLevelOf[level] : 0; }

// Unlike the style lookup, out-of-range levels clamp to the table edges: -3 reads index 0, 30
// reads index 17.
int MapLevelOfScaleLevel(int level) { return kMapLevelOf[std::clamp(level, 0, 17)]; }

// ---- Visible tiles ---------------------------------------------------------------------

namespace {

constexpr int32_t kSide = kTileLocalSteps;

// Rounds toward negative infinity for positive b, so negative positions land in the tile to their
// left or above: FloorDiv(-1, 2048) is -1 where -1 / 2048 truncates to 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Half the int32 range, so the difference of two clamped coordinates, as ClipQuadToTile takes
// between quad corners, cannot overflow 32 bits.
int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

// Inside or on the edge of the quadrilateral (crossing count, with points on
// an edge counted inside).
bool InsideQuad(const std::array<ScreenPoint, 4>& q, int64_t x, int64_t y) {
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        const int64_t xi = q[i].x, yi = q[i].y, xj = q[j].x, yj = q[j].y;
        // On the segment?
        const int64_t cross = (xj - xi) * (y - yi) - (yj - yi) * (x - xi);
        // A zero cross product inside the edge's bounding box puts the point on the edge; it is
        // reported inside at once, before the crossing count can miscount it.
        if (cross == 0 && std::min(xi, xj) <= x && x <= std::max(xi, xj) && std::min(yi, yj) <= y &&
            y <= std::max(yi, yj))
            return true;
        // Only edges straddling the line through y count; the strict test (yi > y) counts a shared
        // vertex once, not twice.
        if ((yi > y) != (yj > y)) {
            // x of the crossing compared without division.
            const int64_t lhs = (x - xi) * (yj - yi);
            const int64_t rhs = (xj - xi) * (y - yi);
            // The crossing is right of x when (x - xi) < (xj - xi)(y - yi)/(yj - yi); both sides
            // are multiplied by (yj - yi), so the comparison flips when that is negative.
            if ((yj - yi) > 0 ? lhs < rhs : lhs > rhs) inside = !inside;
        }
    }
    return inside;
}

}  // namespace

bool ClipQuadToTile(const std::array<ScreenPoint, 4>& q, int16_t out[4]) {
    static constexpr int32_t kCorners[4][2] = {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}};
    int cornersInside = 0;
    bool cornerIn[4] = {};
    for (int i = 0; i < 4; ++i) {
        cornerIn[i] = InsideQuad(q, kCorners[i][0], kCorners[i][1]);
        cornersInside += cornerIn[i] ? 1 : 0;
    }
    // Three or more square corners inside the quad count as full cover, returning the whole tile
    // without computing intersections.
    if (cornersInside >= 3) {
        out[0] = 0, out[1] = 0, out[2] = kSide, out[3] = kSide;
        return true;
    }
    // Otherwise the result is the bounding box of quad corners inside the square, quad-edge
    // crossings with the square's edge lines, and square corners inside the quad.
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    bool any = false;
    auto take = [&](int64_t x, int64_t y) {
        any = true;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    };
    for (const ScreenPoint& p : q)
        if (p.x >= 0 && p.x <= kSide && p.y >= 0 && p.y <= kSide) take(p.x, p.y);
    for (int i = 0; i < 4; ++i) {
        const ScreenPoint& a = q[i];
        const ScreenPoint& b = q[(i + 1) % 4];
        for (int32_t edge : {0, kSide}) {
            // A vertical edge of the square at x = edge.
            if (a.x != b.x && std::min(a.x, b.x) <= edge && edge <= std::max(a.x, b.x)) {
                // Integer interpolation along edge a-b; the division truncates toward zero, so a
                // crossing may be one unit short.
                const int64_t y = a.y + (static_cast<int64_t>(edge) - a.x) * (b.y - a.y) / (b.x - a.x);
                if (y >= 0 && y <= kSide) take(edge, y);
            }
            // A horizontal edge at y = edge.
            if (a.y != b.y && std::min(a.y, b.y) <= edge && edge <= std::max(a.y, b.y)) {
                const int64_t x = a.x + (static_cast<int64_t>(edge) - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x >= 0 && x <= kSide) take(x, edge);
            }
        }
    }
    // No quad corner in the square and no crossing inside it means no overlap; out is left as it
    // was, so a zeroed rect stays zero.
    if (!any) return false;
    for (int i = 0; i < 4; ++i)
        if (cornerIn[i]) take(kCorners[i][0], kCorners[i][1]);
    // Output is y, x, height, width: points spanning x 100..900 and y 0..300 give 0, 100, 300,
    // 800.
    out[0] = static_cast<int16_t>(minY);
    out[1] = static_cast<int16_t>(minX);
    out[2] = static_cast<int16_t>(maxY - minY);
    out[3] = static_cast<int16_t>(maxX - minX);
    return true;
}

void BuildVisibleRange(CMneCoordSystem& coords, int32_t width, int32_t height, int birdView, VisibleRange& range) {
    // Cleared first, so each early return leaves zero tiles and zero spans.
    range.tiles.clear();
    range.order.clear();
    range.firstColumn = range.firstRow = range.columns = range.rows = 0;
    const int64_t side = coords.GetTileSide();
    const int64_t step = coords.GetLocalStep();
    const int level = coords.GetLevel();
    if (side <= 0 || step <= 0 || width <= 0 || height <= 0) return;

    // The screen's footprint. In the bird's-eye view it is the trapezoid
    // of flat positions the tilted picture shows (three view heights
    // beyond the top, a quarter width wider on each side), so its corners
    // are converted as flat positions.
    std::array<ScreenPoint, 4> screen;
    if (birdView) {
        screen = {ScreenPoint{-width / 4, -3 * height}, ScreenPoint{width + width / 4, -3 * height},
                  ScreenPoint{width, height}, ScreenPoint{0, height}};
    } else {
        screen = {ScreenPoint{0, 0}, ScreenPoint{width, 0}, ScreenPoint{width, height}, ScreenPoint{0, height}};
    }
    std::array<MapPoint, 4> map;
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    // Corners convert as flat positions (last argument 0), so the bird's-eye trapezoid maps
    // without tilt; their bounding box sets the tile span.
    for (int i = 0; i < 4; ++i) {
        coords.ScreenToMap(screen[i], map[i], 0);
        minX = std::min<int64_t>(minX, map[i].x), maxX = std::max<int64_t>(maxX, map[i].x);
        minY = std::min<int64_t>(minY, map[i].y), maxY = std::max<int64_t>(maxY, map[i].y);
    }
    int64_t firstCol = FloorDiv(minX, side), lastCol = FloorDiv(maxX, side);
    int64_t firstRow = FloorDiv(minY, side), lastRow = FloorDiv(maxY, side);
    // The cap: at most 16 x 16 tiles, those nearest the centre's tile.
    constexpr int64_t kMaxSpan = 16;
    static_assert(kMaxSpan * kMaxSpan == kMaxVisibleTiles);
    const MapPoint centre = coords.GetCentre();
    // Cuts a span over 16 to 16 indexes, putting the centre's tile at offset 7 where possible:
    // span 0..19 with centre 12 gives first = clamp(5, 0, 4) = 4, so 4..19; centre 3 gives 0..15.
    auto cut = [&](int64_t& first, int64_t& last, int64_t centreIndex) {
        if (last - first + 1 <= kMaxSpan) return;
        first = std::clamp(centreIndex - kMaxSpan / 2 + 1, first, last - kMaxSpan + 1);
        last = first + kMaxSpan - 1;
    };
    cut(firstCol, lastCol, FloorDiv(centre.x, side));
    cut(firstRow, lastRow, FloorDiv(centre.y, side));

    range.firstColumn = static_cast<int32_t>(firstCol);
    range.firstRow = static_cast<int32_t>(firstRow);
    range.columns = static_cast<int32_t>(lastCol - firstCol + 1);
    range.rows = static_cast<int32_t>(lastRow - firstRow + 1);
    // Filled row by row, columns left to right: tile (col, row) sits at (row - firstRow) * columns
    // + (col - firstColumn).
    range.tiles.reserve(static_cast<size_t>(range.columns) * range.rows);
    const int tilesPerSide = coords.GetTileCount();
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        for (int64_t col = firstCol; col <= lastCol; ++col) {
            VisibleTile tile;
            tile.level = level;
            tile.column = static_cast<int32_t>(col);
            tile.row = static_cast<int32_t>(row);
            // Tiles outside the level's grid stay listed, keeping the row-major layout, but keep
            // zero rects.
            if (col >= 0 && row >= 0 && col < tilesPerSide && row < tilesPerSide) {
                // SetTile must precede the origin reads below, which return the origin of the tile
                // just set.
                coords.SetTile(tile.column, tile.row);
                std::array<ScreenPoint, 4> local;
                for (int i = 0; i < 4; ++i) {
                    // Shifts each map corner to the tile origin and floors into local steps, so
                    // points left of the origin go negative instead of rounding to 0.
                    local[i].x = Saturate32(FloorDiv(map[i].x - coords.GetTileOriginX(), step));
                    local[i].y = Saturate32(FloorDiv(map[i].y - coords.GetTileOriginY(), step));
                }
                // Only the first rectangle is filled; the return value is ignored, so no overlap
                // leaves it zero.
                ClipQuadToTile(local, tile.rect[0]);
            }
            range.tiles.push_back(tile);
        }
    }
}

void OrderTiles(int angleDeg, VisibleRange& range) {
    range.order.clear();
    range.order.reserve(range.tiles.size());
    const int32_t C = range.columns, R = range.rows;
    auto add = [&](int32_t c, int32_t r) { range.order.push_back(r * C + c); };
    // Integer division: 0..89 and -89..-1 take the default, 90..179 case 1, 360 and above the
    // default again. For C = R = 2 the default visits 3, 1, 2, 0.
    switch (angleDeg / 90) {
        case 1:
            for (int32_t r = 0; r < R; ++r)
                for (int32_t c = C - 1; c >= 0; --c) add(c, r);
            break;
        case 2:
            for (int32_t c = 0; c < C; ++c)
                for (int32_t r = 0; r < R; ++r) add(c, r);
            break;
        case 3:
            for (int32_t r = R - 1; r >= 0; --r)
                for (int32_t c = 0; c < C; ++c) add(c, r);
            break;
        default:
            for (int32_t c = C - 1; c >= 0; --c)
                for (int32_t r = R - 1; r >= 0; --r) add(c, r);
            break;
    }
}

// ---- Theme -------------------------------------------------------------------------------

int SettleScreenTheme(const MneDrawRequest& request, ScreenTheme& cache, FrameGreySwitches& grey) {
    // match is judged against the cache as the previous call left it: k 2 with cache.kind 2
    // returns 0, and an all-zero request always matches.
    const uint8_t k = request.themeKind, v = request.themeVariant, e = request.themeExtra;
    const bool match = (k != 0 && k == cache.kind) || (k == 0 && v != 0 && v == cache.variant) ||
                       (k == 0 && v == 0 && (e == 0 || e == cache.extra));
    // All-zero requests or any byte above 3 reset the cache to kind 1; otherwise the bytes are
    // stored as given.
    if ((k == 0 && v == 0 && e == 0) || k > 3 || v > 3 || e > 3) {
        cache = ScreenTheme{1, 0, 0};
    } else {
        cache = ScreenTheme{k, v, e};
    }
    // Applied in order: a non-zero variant forces kind 4, then extra 1, 2 or 3 sets variant 0, 1
    // or 3 and kind 1 or 4. Example: k 0, v 0, e 2 ends as kind 4, variant 1.
    if (cache.variant != 0) cache.kind = 4;
    if (cache.extra == 1) cache.variant = 0;
    if (cache.extra == 2) cache.variant = 1;
    if (cache.extra == 3) cache.variant = 3;
    if (cache.extra >= 1 && cache.extra <= 3) {
        cache.kind = cache.extra == 1 ? 1 : 4;
        // Switches 5, 13, 14 and 15 off, the other eleven on; without an extra of 1..3 grey is
        // untouched.
        for (int n = 1; n <= 15; ++n) grey.on[n - 1] = (n == 5 || n >= 13) ? 0 : 1;
    }
    return match ? 0 : 1;
}

// Kinds 2 and 3, and kind 4 with variant 1, 2 or 3, get fixed mask pairs; every other theme gets 0
// and 0. Either pointer may be null.
void PoiThemeMasks(const ScreenTheme& theme, uint32_t* first, uint32_t* second) {
    uint32_t a = 0, b = 0;
    if (theme.kind == 2) {
        a = 0x40, b = 0xBE;
    } else if (theme.kind == 3) {
        a = 0x20, b = 0xDE;
    } else if (theme.kind == 4 && theme.variant == 1) {
        a = 0x10, b = 0xEE;
    } else if (theme.kind == 4 && (theme.variant == 2 || theme.variant == 3)) {
        a = 0x50, b = 0xAE;
    }
    if (first) *first = a;
    if (second) *second = b;
}

// ---- Pitch ---------------------------------------------------------------------------------

void StepBirdViewPitch(BirdPitchState& s, int viewMode, int viewAngleSetting, bool guidanceActive,
                       int32_t distanceToPoint) {
    // Modes 5 and 8 fix the pitch and leave raised and returning untouched, so a rise resumes when
    // the mode changes back.
    if (viewMode == 5) {
        s.pitch = 80.0;
        return;
    }
    if (viewMode == 8) {
        s.pitch = 50.0;
        return;
    }
    const bool known = viewAngleSetting >= 1 && viewAngleSetting <= 3;
    const double target = viewAngleSetting == 1 ? -20.0 : viewAngleSetting == 3 ? 20.0 : 0.0;
    // Guidance within 300 starts the rise; at 300 or more raised stays as it is, so a rise holds
    // until guidance stops, which turns it into returning.
    if (guidanceActive) {
        if (distanceToPoint < 300) {
            s.raised = true;
            s.returning = false;
        }
    } else if (s.raised) {
        s.raised = false;
        s.returning = true;
    }
    if (s.raised) {
        // Climbs 5 degrees a frame, capped at 20: four frames from 0.
        s.pitch = std::min(s.pitch + 5.0, 20.0);
        return;
    }
    if (s.returning) {
        // Lowers 5 degrees a frame toward the target, 20 to -20 in eight frames; it never raises,
        // so a pitch at or below the goal ends returning at once, and an unknown setting makes the
        // goal the current pitch.
        const double goal = known ? target : s.pitch;
        if (s.pitch > goal) s.pitch = std::max(s.pitch - 5.0, goal);
        if (s.pitch <= goal) s.returning = false;
        return;
    }
    if (known) s.pitch = target;
}

// ---- Look-ahead ----------------------------------------------------------------------------

bool LookAheadHeading(const LookAheadPath& path, LookAheadState& state, int32_t height, int* heading,
                      int32_t* verticalOffset, MapPoint* centre) {
    if (path.points == nullptr || path.pointCount < 2 || path.sections == nullptr || path.sectionCount <= 0)
        return false;
    // Sections are clamped into range; a change of section discards the stored state.
    const int32_t current = std::clamp(path.currentSection, 0, path.sectionCount - 1);
    if (state.section != current) state = LookAheadState{};
    // Seeds the anchor from the section's last point index; with currentSection 0 this repeats
    // every call.
    if (state.section < 0 || path.currentSection == 0) {
        state.section = current;
        state.point = path.sections[current][1];
    }
    if (state.point < 1 || state.point >= path.pointCount) return false;
    const int32_t end = state.point;
    int32_t start = end - 1;
    uint64_t sum = 0;
    // Sums segment lengths backward from the anchor until they pass 129; start is the point before
    // i, or two before when the segment after i takes the total past 150. Otherwise start stays
    // just before the anchor.
    for (int32_t i = end; i >= 1; --i) {
        sum += GetApproxDistance(path.points[i], path.points[i - 1]);
        if (sum > 129) {
            const uint32_t after = i + 1 < path.pointCount ? GetApproxDistance(path.points[i + 1], path.points[i]) : 0;
            start = (sum + after > 150 && i - 2 >= 0) ? i - 2 : i - 1;
            break;
        }
    }
    const MapPoint a = path.points[start], b = path.points[end];
    // 360 minus the direction, reduced to 0..359: 90 gives 270, 0 and 360 give 0.
    const int direction = GetAngleUTM(a.x, a.y, b.x, b.y, 1);
    *heading = (360 - direction % 360) % 360;
    // Offset falls linearly from half the height at 100 to a quarter at 300: height 480, distance
    // 200 gives 240 + (120 - 240) * 100 / 200 = 180.
    const int32_t d = path.distanceToPoint;
    if (d < 100) {
        *verticalOffset = height / 2;
    } else if (d > 300) {
        *verticalOffset = height / 4;
    } else {
        *verticalOffset = height / 2 + (height / 4 - height / 2) * (d - 100) / 200;
    }
    *centre = b;
    return true;
}
