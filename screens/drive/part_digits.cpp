/*
 * Shared drawing helpers for drive-screen parts: a lazily loaded image, a distance split into
 * digit pieces and drawn right-aligned from digit strips, and the text and label for a target's
 * time. SplitDistance decides which pieces exist and flag, and both DistancePiecesWidth and
 * DrawDistanceDigits use that one result, so the measured width always matches what DrawDigitGroup
 * draws.
 */
#include "screens/drive/part_digits.h"

#include <algorithm>

#include "shell/drive_service.h"
#include "shell/route_course_helpers.h"
#include "shell/ui_format.h"
#include "uikit/image_resource.h"

NvImageData* PartImage::Get() {
    // A failed load leaves m_image null, so the next Get tries again.
    if (!m_image) m_image = BoardHelper::LoadImage(m_id);
    return m_image;
}

void PartImage::Release() {
    if (m_image) BoardHelper::ReleaseImage(m_image);
    m_image = nullptr;
}

// Negative input counts as 0. Traced: 57 gives -,5,7; 5 gives -,-,5; 1234 gives -,1 then point and
// small 2 (1.2 km); 250000 gives 2,5,0; kilometres above 999 stay at 999.
DistancePieces SplitDistance(int32_t d) {
    DistancePieces p;
    d = std::max(d, 0);
    if (d < 1000) {
        const int h = d / 100, t = d / 10 % 10;
        if (d >= 100) p.d1 = h;
        if (d >= 100 || t != 0) p.d2 = t;
        p.d3 = d % 10;
    } else if (d < 100000) {
        const int km = d / 1000;
        if (d >= 10000) p.d1 = km / 10;
        p.d2 = km % 10;
        p.d3 = d / 100 % 10;
        p.flag = 1;
    } else {
        const int km = std::min(d / 1000, 999);
        p.d1 = km / 100;
        p.d2 = km / 10 % 10;
        p.d3 = km % 10;
    }
    return p;
}

int32_t DistancePiecesWidth(const DistancePieces& p, const DistanceDigitImages& images) {
    if (!images.digits) return 0;
    const int32_t cell = images.digits->width / 10;
    int32_t w = (p.d1 >= 0 ? cell : 0) + (p.d2 >= 0 ? cell : 0);
    if (p.flag == 1) {
        if (images.point) w += images.point->width;
        // With the point a fourth piece is drawn from the small strip, so it counts a tenth of
        // that strip instead of a large cell.
        if (images.small && p.d3 >= 0) w += images.small->width / 10;
    } else if (p.d3 >= 0) {
        w += cell;
    }
    return w;
}

int DrawDistanceDigits(BoardHelper& helper, int32_t id, const DistanceDigitImages& images, int32_t distanceM) {
    if (!images.digits) return 0;
    int32_t width = 0, height = 0;
    if (!helper.GetControlSize(id, &width, &height)) return 0;
    const DistancePieces p = SplitDistance(distanceM);
    helper.FillControlImage(id, kColorKey565);
    helper.SetControlImageFlags(id, kImageDrawColorKey);
    // Clamped at 0 so pieces wider than the control start at its left edge.
    const int32_t x = std::max(0, width - DistancePiecesWidth(p, images));
    return helper.DrawDigitGroup(id, images.digits, images.small, images.point, x, p.d1, p.d2, p.d3, p.flag);
}

TargetTimeText TargetTime(int32_t remainS, int32_t remainM, int32_t destInfoMode) {
    TargetTimeText out;
    int32_t t = remainS < 0 ? EstimateTimeFromDistance(remainM) : remainS;
    t = std::max(t, 0);
    if (destInfoMode == 1) {
        out.time = FormatClockHHMM(t);
        out.labelId = 18;
    } else {
        const platform::LocalDateTime now = ProgramLocalTime();
        // In 64 bits: a damaged remaining time must not overflow.
        const int64_t arrival = int64_t{now.hour} * 3600 + now.minute * 60 + now.second + t;
        // The hour wraps at 24: now 23:30:00 plus 3600 s gives 88200, shown as "00:30".
        out.time = FormatWide("%02d:%02d", static_cast<int>(arrival / 3600 % 24), static_cast<int>(arrival / 60 % 60));
        out.labelId = 17;
    }
    return out;
}

const char16_t* DistanceUnitText(int32_t distanceM) { return distanceM < 1000 ? u"m" : u"km"; }
