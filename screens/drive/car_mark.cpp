/*
 * Draws the car position mark into the map control's picture on the map screens. On each frame,
 * Update picks the view, the drawing area and the fix state, then draws either a rasterised arrow
 * or a loaded car-mark image centred on the car. The arrow rasteriser fills polygons, draws lines
 * and draws ring outlines, and each pixel is clipped to both the area and the picture. Images are
 * loaded by style or animation frame, released on deactivation, and reloaded at each animation
 * step. A mark is drawn whole or not at all.
 */
#include "screens/drive/car_mark.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "positioning/gps_module.h"
#include "render/dib_image.h"
#include "screens/drive/map_painter.h"
#include "settings/module_draw.h"
#include "settings/module_gps.h"
#include "settings/ui_setting.h"
#include "uikit/image_resource.h"

namespace {

// In images without an alpha plane, pixels of this value are skipped.
constexpr uint16_t kColourKey = 0xF81F;

// Keeps the top 5, 6 and 5 bits of the three channels. For example, (255, 127, 128) packs 31<<11,
// 31<<5 and 16.
uint16_t Rgb565(int r, int g, int b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The arrow's two point tables: normal and bird's-eye.
constexpr int32_t kArrow[2][5][2] = {
    {{0, -22}, {-19, 14}, {0, 7}, {19, 14}, {0, 0}},
    {{0, -18}, {-21, 10}, {0, 4}, {21, 10}, {0, -2}},
};
// Ellipse boxes (left, right, top, bottom offsets) of the two rings.
constexpr int32_t kRing[2][2][4] = {
    {{-24, 24, -23, 25}, {-26, 26, -25, 27}},
    {{-26, 25, -20, 22}, {-28, 27, -22, 24}},
};

struct Area {
    int32_t left, top, right, bottom;   // right and bottom exclusive
    bool Holds(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Clips to both the area and the picture bounds, so the rasterisers can pass any coordinates.
void Plot(DibImage565& t, const Area& a, int32_t x, int32_t y, uint16_t c) {
    if (a.Holds(x, y) && x >= 0 && y >= 0 && x < t.Width() && y < t.Height()) t.SetPixel(x, y, c);
}

// Even-odd fill of a polygon at pixel centres.
void FillPolygon(DibImage565& t, const Area& a, const int32_t* xs, const int32_t* ys, int n, uint16_t c) {
    // The vertical extent of the polygon sets which scanlines are tried.
    int32_t top = ys[0], bottom = ys[0];
    for (int i = 1; i < n; ++i) {
        top = std::min(top, ys[i]);
        bottom = std::max(bottom, ys[i]);
    }
    for (int32_t y = top; y <= bottom; ++y) {
        const double cy = y + 0.5;
        double cross[8];
        int count = 0;
        // At most 8 crossings per scanline are collected. The polygons drawn here have 3 or 4
        // vertices.
        for (int i = 0; i < n && count < 8; ++i) {
            const int j = (i + 1) % n;
            const double y0 = ys[i], y1 = ys[j];
            // The half-open test counts a vertex shared by two edges once. A horizontal edge never
            // passes it, so the division never has y1 equal to y0.
            if ((cy >= y0 && cy < y1) || (cy >= y1 && cy < y0))
                cross[count++] = xs[i] + (cy - y0) * (xs[j] - xs[i]) / (y1 - y0);
        }
        std::sort(cross, cross + count);
        // A pixel is filled when its centre x+0.5 lies between a pair of crossings. For example,
        // crossings 2.3 and 5.5 fill x from 2 to 5.
        for (int k = 0; k + 1 < count; k += 2)
            for (int32_t x = static_cast<int32_t>(std::ceil(cross[k] - 0.5));
                 x <= static_cast<int32_t>(std::floor(cross[k + 1] - 0.5)); ++x)
                Plot(t, a, x, y, c);
    }
}

// An integer line walk for any slope. err accumulates the x and y steps, and both endpoints are
// plotted.
void Line(DibImage565& t, const Area& a, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t c) {
    const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    for (;;) {
        Plot(t, a, x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        const int32_t e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

// The outline of the ellipse in the box, a pen two pixels wide inside it.
void Ring(DibImage565& t, const Area& a, int32_t l, int32_t r, int32_t tp, int32_t b, uint16_t c) {
    const double cx = (l + r) / 2.0, cy = (tp + b) / 2.0;
    const double rx = (r - l) / 2.0, ry = (b - tp) / 2.0;
    // A radius of 2 or less would leave the inner ellipse with no positive radius, so nothing is
    // drawn.
    if (rx <= 2 || ry <= 2) return;
    for (int32_t y = tp; y <= b; ++y)
        for (int32_t x = l; x <= r; ++x) {
            const double ox = (x - cx) / rx, oy = (y - cy) / ry;
            const double ix = (x - cx) / (rx - 2), iy = (y - cy) / (ry - 2);
            // Keeps pixels inside the box's ellipse but outside the one with both radii shrunk by
            // 2. For example, box -24..24 gives an outer radius of 24 and an inner radius of 22.
            if (ox * ox + oy * oy <= 1.0 && ix * ix + iy * iy > 1.0) Plot(t, a, x, y, c);
        }
}

// Null means ProgramFixValid decides.
bool (*g_fixValidity)() = nullptr;

// Only GPS status 'A' counts as valid, and a missing GPS module gives false.
bool ProgramFixValid() {
    CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
    if (!gps) return false;
    GpsFixRecord fix;
    gps->GetFix(&fix);
    return fix.status == 'A';
}

}  // namespace

ArrowPoints CarArrowPoints(int32_t cx, int32_t cy, int32_t headingDeg, bool second) {
    ArrowPoints p;
    const int t = second ? 1 : 0;
    // Normalises the heading to 0..359, so -90 becomes 270.
    const int32_t h = ((headingDeg % 360) + 360) % 360;
    // With y down, rotating by (360 - h) this way turns points clockwise by h. For example, at h =
    // 90 the tip (0, -22) maps to (22, 0), to the right of the car.
    const double a = (360 - h) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 5; ++i) {
        const int32_t x = kArrow[t][i][0], y = kArrow[t][i][1];
        // A zero heading skips the trigonometry, so the table points stay exact. Elsewhere the
        // casts truncate toward zero.
        if (h == 0) {
            p.x[i] = cx + x;
            p.y[i] = cy + y;
        } else {
            p.x[i] = cx + static_cast<int32_t>(x * c + y * s);
            p.y[i] = cy + static_cast<int32_t>(-x * s + y * c);
        }
    }
    return p;
}

bool DrawCarArrow(DibImage565& target, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cx,
                  int32_t cy, int32_t headingDeg, bool second, bool fixValid) {
    const Area area{left, top, right, bottom};
    const ArrowPoints p = CarArrowPoints(cx, cy, headingDeg, second);
    // All five points are tested before any pixel is written, so a mark that leaves the area
    // returns false with the picture untouched.
    for (int i = 0; i < 5; ++i)
        if (!area.Holds(p.x[i], p.y[i])) return false;
    const int t = second ? 1 : 0;
    const uint16_t ringColour[2] = {Rgb565(121, 121, 121), Rgb565(211, 211, 211)};
    // The rings are drawn first so the arrow lies over them. Their boxes are offsets from the car
    // position.
    for (int r = 0; r < 2; ++r)
        Ring(target, area, cx + kRing[t][r][0], cx + kRing[t][r][1], cy + kRing[t][r][2], cy + kRing[t][r][3],
             ringColour[r]);
    const uint16_t first = fixValid ? Rgb565(90, 222, 100) : Rgb565(255, 127, 128);
    const uint16_t secondC = fixValid ? Rgb565(3, 134, 12) : Rgb565(230, 14, 17);
    const uint16_t dark = fixValid ? Rgb565(0, 80, 6) : Rgb565(145, 18, 19);
    // Point 4 is the pivot. The two triangles run tip, wing, pivot; the quad runs pivot, left
    // wing, notch, right wing. They are filled in that order, and later fills overwrite shared
    // pixels.
    const int32_t t1x[3] = {p.x[0], p.x[1], p.x[4]}, t1y[3] = {p.y[0], p.y[1], p.y[4]};
    const int32_t t2x[3] = {p.x[0], p.x[3], p.x[4]}, t2y[3] = {p.y[0], p.y[3], p.y[4]};
    const int32_t qx[4] = {p.x[4], p.x[1], p.x[2], p.x[3]}, qy[4] = {p.y[4], p.y[1], p.y[2], p.y[3]};
    FillPolygon(target, area, t1x, t1y, 3, first);
    FillPolygon(target, area, t2x, t2y, 3, secondC);
    FillPolygon(target, area, qx, qy, 4, dark);
    // Outlines the edges 0-1, 1-2, 2-3 and 3-4.
    for (int i = 0; i < 4; ++i) Line(target, area, p.x[i], p.y[i], p.x[i + 1], p.y[i + 1], dark);
    return true;
}

bool DrawCentredImage(DibImage565& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t cx, int32_t cy, const NvImageData& image) {
    const int32_t w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || image.dib.Empty()) return false;
    // Odd sizes round the left and top edges toward the centre; a width of 5 gives x0 = cx - 2.
    const int32_t x0 = cx - w / 2, y0 = cy - h / 2;
    if (x0 < left || y0 < top || x0 + w > right || y0 + h > bottom) return false;
    if (x0 < 0 || y0 < 0 || x0 + w > target.Width() || y0 + h > target.Height()) return false;
    const bool alpha = !image.alpha.empty();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t v = image.dib.Pixel(x, y);
            // An image with an alpha plane skips pixels with zero alpha and ignores the colour
            // key. Without alpha, colour-key pixels are skipped.
            if (alpha ? image.Alpha(x, y) == 0 : v == kColourKey) continue;
            target.SetPixel(x0 + x, y0 + y, v);
        }
    return true;
}

// ---- CarMarkSceneHandler -------------------------------------------------------------

void CarMarkSceneHandler::SetFixValiditySource(bool (*source)()) { g_fixValidity = source; }

void CarMarkSceneHandler::Activate(int32_t) {
    // Without settings, the style and navigation mode keep their defaults of 1.
    if (CMgrConfigUISetting* ui = UISetting()) {
        m_style = ui->Record().eCarMark;
        m_naviMode = ui->Record().eNaviMode;
    }
    LoadImages();
}

void CarMarkSceneHandler::OnDeactivate(int32_t) { FreeImages(); }

void CarMarkSceneHandler::FreeImages() {
    if (m_primary) BoardHelper::ReleaseImage(m_primary);
    if (m_secondary) BoardHelper::ReleaseImage(m_secondary);
    // The pointers are cleared so LoadImages fetches fresh images.
    m_primary = m_secondary = nullptr;
}

void CarMarkSceneHandler::LoadImages() {
    // Navigation mode 1 with style 1 always draws the arrow, so no images are loaded.
    if (m_naviMode == 1 && m_style == 1) return;
    // In mode 1 the id is base + 2 × style. In any other mode it is base + frame, so frame 3 gives
    // 3118 and 3126.
    const int32_t first = m_naviMode == 1 ? kCarMarkImageBase + 2 * m_style : kCarMarkAnimBase + m_frame;
    const int32_t second = m_naviMode == 1 ? kCarMarkSecondBase + 2 * m_style : kCarMarkAnimSecondBase + m_frame;
    // Only empty slots are loaded. The size is recorded only when the load succeeds.
    if (!m_primary && (m_primary = BoardHelper::LoadImage(first))) {
        m_primaryWidth = m_primary->GetWidth();
        m_primaryHeight = m_primary->GetHeight();
    }
    if (!m_secondary && (m_secondary = BoardHelper::LoadImage(second))) {
        m_secondaryWidth = m_secondary->GetWidth();
        m_secondaryHeight = m_secondary->GetHeight();
    }
}

void CarMarkSceneHandler::Update(const SceneDrawRecord& record) {
    // Reset first, so every early return reports that nothing was drawn.
    m_lastDrawn = 0;
    const int32_t id = record.chapterId;
    if (id != 16 && id != 95 && id != 19 && id != 21 && id != 31 && id != 33 && id != 96) return;
    if (!record.painter) return;
    CMgrConfigUISetting* ui = UISetting();
    const int32_t screenMode = ui ? ui->Record().eMapScreenMode : 3;
    const bool fullMap = id == 16 || id == 95;
    // A split full map that has no left view state draws nothing.
    if (fullMap && screenMode == 1 && !record.painter->GetLeftViewState()) return;
    DibImage565* target = m_helper.GetControlBitmap(record.mapLayoutId);
    if (!target) return;
    if (m_naviMode == 2) {
        const uint32_t now = platform::GetTickCount();
        // The unsigned difference stays correct when the tick wraps. Frames run 0 to 7, and both
        // images are reloaded for the new frame.
        if (now - m_lastAnimTick > kCarMarkFrameMs) {
            m_frame = (m_frame + 1) % 8;
            m_lastAnimTick = now;
            FreeImages();
            LoadImages();
        }
    }
    // The view the mark belongs to: in two views the right one, drawn on the
    // right half; else the whole picture.
    const DrawViewState* view = record.painter->GetRightViewState();
    if (!view) view = record.painter->GetLeftViewState();
    if (!view || view->carX < 0 || view->carY < 0) return;
    const int32_t width = target->Width(), height = target->Height();
    int32_t left = 0, right = width;
    // In split screen mode on a full map, only the right half of the picture is used.
    if (fullMap && screenMode == 1) left = width / 2;
    int32_t mapMode = 1;
    // The left view's map mode is read when screen mode is 2, otherwise the right view's. Mode 2
    // selects the bird's-eye tables and images.
    if (ui) mapMode = screenMode == 2 ? ui->Record().eLeftMapMode : ui->Record().eRightMapMode;
    const bool second = mapMode == 2;
    // The fix state is checked only on chapter 16; every other chapter draws the valid-fix
    // colours.
    const bool fixValid = id == 16 ? (g_fixValidity ? g_fixValidity() : ProgramFixValid()) : true;
    CMgrConfigModuleDraw* draw = CMgrConfigModuleDraw::Instance();
    const bool arrowFlag = draw && draw->carArrow.load(std::memory_order_acquire) == 1;
    const bool arrow = m_naviMode == 1 && (m_style == 1 || arrowFlag);
    if (arrow) {
        if (DrawCarArrow(*target, left, 0, right, height, view->carX, view->carY, view->carHeadingDeg, second,
                         fixValid))
            m_lastDrawn = 1;
    } else {
        // The second image is used in bird's-eye mode when it loaded, otherwise the primary one.
        NvImageData* image = second && m_secondary ? m_secondary : m_primary;
        if (image && DrawCentredImage(*target, left, 0, right, height, view->carX, view->carY, *image))
            m_lastDrawn = 2;
    }
    // The control is redrawn only when a mark was actually drawn.
    if (m_lastDrawn) m_helper.RedrawControl(record.mapLayoutId);
}
