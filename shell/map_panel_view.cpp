#include "shell/map_panel_view.h"

#include <cstring>

#include "render/dib_image.h"
#include "uikit/ctrl_panel.h"

void DrawPlaceMark(DibImage565& picture, int32_t x, int32_t y) {
    constexpr int32_t r = kPlaceMarkRadius;
    for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx) {
            const int32_t d2 = dx * dx + dy * dy;
            if (d2 > r * r) continue;
            const int32_t px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= picture.Width() || py >= picture.Height()) continue;
            // Rim, ring, dot from the outside in.
            const uint16_t colour = d2 > (r - 1) * (r - 1) ? 0x2104 : d2 > (r - 3) * (r - 3) ? 0xFFFF : kPlaceMarkCentre;
            picture.SetPixel(px, py, colour);
        }
}

bool ShowDrawnView(NvCtrlMapPanel& panel, const DibImage565& drawn, bool markPlace) {
    const int32_t w = panel.m_rect.width, h = panel.m_rect.height;
    if (w <= 0 || h <= 0 || drawn.Width() < w || drawn.Height() < h) return false;
    DibImage565 corner(w, h);
    if (corner.Empty()) return false;
    // Both are bottom-up: screen row y is memory row height - 1 - y, so the
    // corner's rows are the last h rows of the drawn picture's memory.
    const int32_t skip = drawn.Height() - h;
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(corner.Bits() + static_cast<size_t>(row) * corner.Stride(),
                    drawn.Bits() + static_cast<size_t>(row + skip) * drawn.Stride(), static_cast<size_t>(w) * 2);
    if (markPlace) DrawPlaceMark(corner, w / 2, h / 2);
    return panel.SetBitmap(true, &corner, w, h);
}
