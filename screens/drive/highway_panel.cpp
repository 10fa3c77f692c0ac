/*
 * Builds the highway guidance panel of the drive screens from the current DriveGuideView. It shows
 * a next-facility block (turn icon, rounded distance, label and exit), a scrollable list of up to
 * three rows of points on the current road picked by a flag filter, and a progress bar with
 * labelled markers along the road. Update runs on each draw: when the panel mode has bits outside
 * 0x300 it hides the panel and resets the marker road; otherwise it calls NextFacility, Rows and
 * Markers in that order. The row list and the marker layout are cached and rebuilt only when the
 * current point, the filter, the road or the point table changes. OnControlEvent changes the
 * scroll offset and filter that the next Rows call reads.
 */
#include "screens/drive/highway_panel.h"

#include <algorithm>

#include "settings/ui_setting.h"
#include "shell/route_course_helpers.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"

// Road id whose markers were last laid out. It is static, so every panel instance shares it; -1
// makes the next Markers call rebuild unless a point's road id is itself -1.
int32_t HighwayPanelPart::s_markerRoad = -1;

namespace {

// Control ids of the three visible rows, indexed by row. Each kRowServices entry is the first of
// six consecutive service controls, used as +0 to +5.
constexpr int32_t kRowContainer[3] = {173, 160, 147};
constexpr int32_t kRowPicture[3] = {174, 161, 148};
constexpr int32_t kRowIcon[3] = {175, 162, 149};
constexpr int32_t kRowName[3] = {176, 163, 150};
constexpr int32_t kRowDistance[3] = {177, 164, 151};
constexpr int32_t kRowServices[3] = {178, 165, 152};
constexpr int32_t kRestAreaPicture = 2858;
constexpr int32_t kRowSpeedPicture[3] = {184, 171, 158};
constexpr int32_t kRowSpeedText[3] = {185, 172, 159};
constexpr int32_t kRowDay[3] = {2805, 2814, 2838};
constexpr int32_t kRowNight[3] = {2807, 2816, 2840};

// Filter 1 keeps bits 0x2, 0x4 or 0x10, filter 2 keeps 0x8 or 0x10, and any other value keeps any
// of the low five bits. Flags 0x10 pass all three filters; flags 0x1 pass only filter 0.
bool MatchesFilter(uint32_t flags, int32_t filter) {
    switch (filter) {
    case 1: return (flags & (0x2 | 0x4 | 0x10)) != 0;
    case 2: return (flags & (0x8 | 0x10)) != 0;
    default: return (flags & 0x1F) != 0;
    }
}

// Text of table 2; a null pointer from the board gives an empty string.
std::u16string Text2(int id) {
    const char16_t* t = BoardHelper::GetText(2, id);
    return t ? std::u16string(t) : std::u16string();
}

// The last point of the road the current point is on (the list end at most).
int32_t LastOfRoad(const DriveGuideView& v, int32_t from) {
    // With no point at 'from' this returns from - 1, so callers' loops from 'from' to the result
    // run zero times. Example: points 5 to 8 share a road id and point 9 differs, so from 5 gives
    // 8.
    const DriveGuidePointRow* c = v.Point(from);
    if (!c) return from - 1;
    int32_t last = from;
    while (last + 1 < v.PointCount() && v.Point(last + 1)->roadId == c->roadId) ++last;
    return last;
}

}  // namespace

// The end point is the first point on the current road with flag 0x2 and type 103, or flag 0x1 and
// type 26 or 30. The exit is the road's last point with 0x2 or 0x4, and the toll is searched only
// when no exit exists. The junction is the first point with 0x4 and a turn code, searched to the
// end of the whole list rather than the road. The exit wins when it comes before the junction;
// otherwise the junction is used, then the toll. An earlier end point overrides the choice.
// Example: current 3, exit 7, junction 5 gives 5, and an end at 4 makes it 4.
HighwayFacility FindNextFacility(const DriveGuideView& v) {
    HighwayFacility f;
    const int32_t c = v.currentPoint;
    // Without a current point the facility is returned default-constructed.
    if (!v.Point(c)) return f;
    const int32_t last = LastOfRoad(v, c);
    int32_t end = -1, exit = -1, toll = -1, junction = -1;
    for (int32_t i = c; i <= last && end < 0; ++i) {
        const DriveGuidePointRow& p = *v.Point(i);
        if (((p.flags & 0x2) && p.type == 103) || ((p.flags & 0x1) && (p.type == 26 || p.type == 30))) end = i;
    }
    for (int32_t i = last; i >= c && exit < 0; --i)
        if (v.Point(i)->flags & (0x2 | 0x4)) exit = i;
    if (exit < 0)
        for (int32_t i = last; i >= c && toll < 0; --i)
            if (v.Point(i)->flags & 0x10) toll = i;
    for (int32_t i = c; i < v.PointCount() && junction < 0; ++i) {
        const DriveGuidePointRow& p = *v.Point(i);
        if ((p.flags & 0x4) && TurnTypeToTbtCode(p.type) >= 0) junction = i;
    }
    int32_t shown = -1;
    if (exit >= 0 && (junction < 0 || exit < junction)) shown = exit;
    else if (junction >= 0) shown = junction;
    else shown = toll;
    if (end >= 0 && (shown < 0 || end < shown)) shown = end;
    f.shown = shown;
    f.exit = exit;
    return f;
}

// Starts at the current point itself and stops at the first point of another road or at
// kHighwayRowMax indices. Points failing the filter are skipped but do not end the scan.
std::vector<int32_t> HighwayRows(const DriveGuideView& v, int32_t filter) {
    std::vector<int32_t> rows;
    const DriveGuidePointRow* c = v.Point(v.currentPoint);
    if (!c) return rows;
    for (int32_t i = v.currentPoint; i < v.PointCount() && static_cast<int>(rows.size()) < kHighwayRowMax; ++i) {
        const DriveGuidePointRow& p = *v.Point(i);
        if (p.roadId != c->roadId) break;
        if (MatchesFilter(p.flags, filter)) rows.push_back(i);
    }
    return rows;
}

// Only points with flag 0x8 get pictures, and each is 2842 plus a slot. Codes 100 to 500 in
// hundreds take slots 0 to 4, codes 600 to 604 take slots 5 to 9 and count as fuel, and codes 700
// to 705 take slots 10 to 15. Other codes are skipped, and at most six pictures are kept. Example:
// codes {200, 701} give 2843 and 2853, and with no fuel code the rest-area picture is appended as
// a third.
std::vector<int32_t> ServicePictures(const DriveGuidePointRow& point) {
    std::vector<int32_t> out;
    if (!(point.flags & 0x8)) return out;
    bool fuel = false;
    const int n = std::clamp(point.serviceCount, 0, kDriveServiceCodeMax);
    for (int i = 0; i < n; ++i) {
        const int32_t code = point.serviceCodes[i];
        int32_t k = -1;
        if (code >= 100 && code <= 500 && code % 100 == 0) k = code / 100 - 1;
        else if (code >= 600 && code <= 604) k = 5 + code - 600, fuel = true;
        else if (code >= 700 && code <= 705) k = 10 + code - 700;
        if (k >= 0 && out.size() < 6) out.push_back(2842 + k);
    }
    if (!fuel && out.size() < 4) out.push_back(kRestAreaPicture);
    return out;
}

// Makes the next Markers call rebuild its layout.
void HighwayPanelPart::ResetRoadMarkers() { s_markerRoad = -1; }

// m_listIndex of -1 forces the first Rows call to rebuild. The name rects are kept for the icon
// indent in Row. The sixth service control's place and whether it could be read are kept, so Row
// can move it and restore it.
void HighwayPanelPart::Activate(int32_t chapterId) {
    m_chapter = chapterId;
    m_digits.Get();
    m_small.Get();
    m_point.Get();
    m_filter = 0;
    m_listIndex = -1;
    m_listFilter = 0;
    m_rows.clear();
    m_listTable.reset();
    m_scrollOffset = 0;
    m_scrollTick = 0;
    for (int r = 0; r < 3; ++r) {
        m_helper.GetControlRect(kRowName[r], &m_rowRects[r], 0);
        m_sixthPlaceRead[r] = m_helper.GetControlRect(kRowServices[r] + 5, &m_sixthPlace[r], 1);
    }
    s_markerRoad = -1;
    m_markerTable.reset();
    m_markers.clear();
    m_shownMarkers.clear();
    m_roadLength = 0;
    m_barPercent = 0;
}

// Releases the three digit images that Activate acquired.
void HighwayPanelPart::OnDeactivate(int32_t) {
    m_digits.Release();
    m_small.Release();
    m_point.Release();
}

void HighwayPanelPart::Update(const SceneDrawRecord&) {
    const DriveGuideView& v = CurrentDriveGuideView();
    const int32_t mode = ActiveGuidePanelMode();
    CGuidePanelMode* panel = ActiveGuidePanel();
    // Any mode bit outside 0x300 means the highway panel is not shown. The panel, bar and marker
    // controls are hidden, and the marker road is reset so that a return rebuilds the markers.
    if ((mode & ~0x300) != 0) {
        for (int32_t id : {225, 143, 233, 221}) m_helper.ShowControl(id, 0);
        for (int k = 0; k < kHighwayMarkerMax; ++k) {
            m_helper.ShowControl(191 + k, 0);
            m_helper.ShowControl(206 + k, 0);
        }
        s_markerRoad = -1;
        // Control 233 appears only when the panel was closed by its flag and neither hide flag
        // applies; highwayHideB counts only in chapter 16. It is placed on control 234 in map
        // screen mode 1 and otherwise on itself.
        if (panel && panel->WasClosedByFlag() && !v.highwayHideA && !(v.highwayHideB && m_chapter == 16)) {
            const UISettingRecord* r = UISetting() ? &UISetting()->Record() : nullptr;
            m_helper.MoveControlToControl(233, r && r->eMapScreenMode == 1 ? 234 : 233, 0);
            m_helper.ShowControl(233, 1);
        }
        return;
    }
    // With no points the controls keep their previous state.
    if (v.PointCount() == 0) return;
    m_helper.ShowControl(225, 1);
    for (int32_t id : {226, 227, 228}) m_helper.ShowControl(id, 1);
    // Example: a height of 480 gives y 0, while 600 or more gives 54.
    m_helper.SetControlPos(143, 0, std::min(NvToolkit().screen.height - 480, 54), 0);
    m_helper.ShowControl(143, 1);
    m_helper.ShowControl(233, 0);
    m_helper.SetControlImage(143, GetDayNightState() == 1 ? 3235 : 3236);
    NextFacility(v);
    Rows(v);
    Markers(v);
}

void HighwayPanelPart::NextFacility(const DriveGuideView& v) {
    const HighwayFacility f = FindNextFacility(v);
    const DriveGuidePointRow* p = v.Point(f.shown);
    // With no facility to show, the whole block 225 is hidden and the exit controls are left as
    // they were.
    if (!p) {
        m_helper.ShowControl(225, 0);
        return;
    }
    const int code = TurnTypeToTbtCode(p->type);
    // Turn types without a turn code fall back to image 2661.
    m_helper.SetControlImage(226, code >= 0 ? 2648 + code : 2661);
    const int32_t d = RoundUpToTen(std::max(0, v.PointDistanceM(f.shown)));
    DrawDistanceDigits(m_helper, 227, {m_digits.Get(), m_small.Get(), m_point.Get()}, d);
    // These are the same ids as kUnitMImage and kUnitKmImage: below 1000 m the metre unit is used.
    m_helper.SetControlImage(228, d < 1000 ? 2712 : 2711);
    std::u16string label = p->name;
    // For points with flag 0x4 and a direction name, the label becomes "name(direction text)",
    // where the text is entry 20 of table 2.
    if ((p->flags & 0x4) && !p->directionName.empty())
        label = p->name + u"(" + p->directionName + u" " + Text2(20) + u")";
    m_helper.SetControlText(231, label.c_str());
    // The exit line is a fixed prefix plus the exit name. It and its distance are shown only when
    // the search found an exit point.
    if (const DriveGuidePointRow* e = v.Point(f.exit)) {
        m_helper.SetControlText(229, (u"(출구)" + e->exitName).c_str());
        m_helper.SetControlText(230, FormatDistanceWithUnit(std::max(0, v.PointDistanceM(f.exit))).c_str());
        m_helper.ShowControl(229, 1);
        m_helper.ShowControl(230, 1);
    } else {
        m_helper.ShowControl(229, 0);
        m_helper.ShowControl(230, 0);
    }
}

void HighwayPanelPart::Rows(const DriveGuideView& v) {
    // A re-route replaces the point table: rows built on the old one point
    // past the new one even when the current index stayed the same.
    if (v.currentPoint != m_listIndex || m_filter != m_listFilter || v.table != m_listTable) {
        m_rows = HighwayRows(v, m_filter);
        m_listIndex = v.currentPoint;
        m_listFilter = m_filter;
        m_listTable = v.table;
        m_scrollOffset = 0;
    } else if (m_scrollOffset != 0 && CurrentTickCount() - m_scrollTick >= kHighwayScrollBackMs) {
        m_scrollOffset = 0;
    }
    const int32_t count = static_cast<int32_t>(m_rows.size());
    // The clamp keeps at least one row visible; an empty list gives offset 0.
    m_scrollOffset = std::clamp(m_scrollOffset, 0, std::max(0, count - 1));
    const bool day = GetDayNightState() != 0;
    for (int r = 0; r < 3; ++r) {
        // Example: with 5 rows and offset 3, rows 0 and 1 are shown and row 2 is hidden.
        const bool shown = count - m_scrollOffset > r;
        m_helper.ShowControl(kRowContainer[r], shown ? 1 : 0);
        if (!shown) continue;
        m_helper.SetControlImage(kRowPicture[r], day ? kRowDay[r] : kRowNight[r]);
        Row(v, r, r + m_scrollOffset);
    }
    // Control 146 scrolls up and is dimmed at the top. Control 145 scrolls down and is dimmed when
    // only one row remains from the offset.
    m_helper.SetControlDim(146, count == 0 || m_scrollOffset == 0 ? 1 : 0);
    m_helper.SetControlDim(145, count == 0 || count - m_scrollOffset <= 1 ? 1 : 0);
    // The filter's label is text 106 + filter from table 2.
    m_helper.SetControlTextRes(187, 2, 106 + m_filter);
}

void HighwayPanelPart::Row(const DriveGuideView& v, int r, int32_t index) {
    // Rows calls this only for r < count - offset, so the index is always inside m_rows.
    const int32_t point = m_rows[static_cast<size_t>(index)];
    const DriveGuidePointRow* row = v.Point(point);
    if (!row) {
        m_helper.ShowControl(kRowContainer[r], 0);
        return;
    }
    const DriveGuidePointRow& p = *row;
    const int code = TurnTypeToTbtCode(p.type);
    m_helper.ShowControl(kRowIcon[r], code >= 0 ? 1 : 0);
    int32_t indent = 0;
    if (code >= 0) {
        m_helper.SetControlImage(kRowIcon[r], 3026 + code);
        BoardSection icon;
        m_helper.GetControlRect(kRowIcon[r], &icon, 0);
        // The name text is indented from the name rect's left edge to the icon's right edge; a
        // negative width is clamped to 0 below.
        indent = icon.right - m_rowRects[r].left;
    }
    m_helper.SetControlTextLineAttr(kRowName[r], static_cast<int16_t>(std::max(0, indent)), 0);
    m_helper.SetControlText(kRowName[r], p.name.c_str());
    m_helper.SetControlText(kRowDistance[r], FormatDistanceWithUnit(std::max(0, v.PointDistanceM(point))).c_str());
    // Services: the pictures in the first controls, the rest hidden. The
    // rest-area picture that follows fewer than four services is the sixth
    // control's, moved behind the last picture (into the next one's place).
    std::vector<int32_t> pictures = ServicePictures(p);
    const bool restArea = !pictures.empty() && pictures.back() == kRestAreaPicture;
    if (restArea) pictures.pop_back();
    const int n = static_cast<int>(pictures.size());
    for (int k = 0; k < 5; ++k) {
        const int32_t id = kRowServices[r] + k;
        m_helper.ShowControl(id, k < n ? 1 : 0);
        if (k < n) m_helper.SetControlImage(id, pictures[static_cast<size_t>(k)]);
    }
    const int32_t sixth = kRowServices[r] + 5;
    BoardSection place = m_sixthPlace[r];
    if (restArea) {
        BoardSection next;
        // The sixth control moves to the slot after the last picture and keeps its size. Example:
        // place 300..340 and next.left 180 give 180..220.
        m_helper.GetControlRect(kRowServices[r] + n, &next, 1);
        place.right += next.left - place.left;
        place.bottom += next.top - place.top;
        place.left = next.left;
        place.top = next.top;
    }
    // The place is written only when Activate could read the sixth control's rect.
    if (m_sixthPlaceRead[r]) m_helper.SetControlRect(sixth, place, 1);
    // The sixth control shows the rest area, or the sixth picture when ServicePictures returned
    // six.
    m_helper.ShowControl(sixth, restArea || n == 6 ? 1 : 0);
    if (restArea || n == 6) m_helper.SetControlImage(sixth, restArea ? kRestAreaPicture : pictures[5]);
    // The stretch before the row: from the previous row's point, or, for
    // the first row, from the point before it (also when that point lies
    // behind the car: the row's own section is the one before it).
    const int32_t from = index > 0 ? m_rows[static_cast<size_t>(index - 1)] : point - 1;
    DriveSectionSpeed speed;
    if (from != point && v.SectionSpeed(from, point, &speed)) {
        m_helper.ShowControl(kRowSpeedPicture[r], 1);
        m_helper.ShowControl(kRowSpeedText[r], 1);
        // The speed picture is 2828 plus the section's speed class.
        m_helper.SetControlImage(kRowSpeedPicture[r], 2828 + speed.speedClass);
        m_helper.SetControlText(kRowSpeedText[r], FormatWide("%d", speed.speedKmh).c_str());
    } else {
        m_helper.ShowControl(kRowSpeedPicture[r], 0);
        m_helper.ShowControl(kRowSpeedText[r], 0);
    }
}

void HighwayPanelPart::Markers(const DriveGuideView& v) {
    const DriveGuidePointRow* c = v.Point(v.currentPoint);
    if (!c) return;
    // The layout is rebuilt when the car enters another road or a re-route replaces the point
    // table.
    if (c->roadId != s_markerRoad || v.table != m_markerTable) {
        s_markerRoad = c->roadId;
        m_markerTable = v.table;
        for (int k = 0; k < kHighwayMarkerMax; ++k) {
            m_helper.ShowControl(191 + k, 0);
            m_helper.ShowControl(206 + k, 0);
        }
        m_markers.clear();
        m_shownMarkers.clear();
        // Markers are collected from the start of the whole list, not from the current point:
        // every point of this road with flag 0x2, 0x4, 0x8 or 0x10, up to kHighwayRowMax of them.
        for (int32_t i = 0; i < v.PointCount() && m_markers.size() < kHighwayRowMax; ++i) {
            const DriveGuidePointRow& p = *v.Point(i);
            if (p.roadId == c->roadId && (p.flags & (0x2 | 0x4 | 0x8 | 0x10))) m_markers.push_back(i);
        }
        // The distance to the first marker at rebuild time becomes the road length, the
        // denominator of later progress.
        m_roadLength = m_markers.empty() ? 0 : v.PointDistanceM(m_markers.front());
        int32_t firstJunction = -1, lastExit = -1;
        for (int32_t i : m_markers) {
            const uint32_t f = v.Point(i)->flags;
            if ((f & 0x2) && firstJunction < 0) firstJunction = i;
            if (f & (0x2 | 0x4)) lastExit = i;
        }
        std::u16string lastName;
        for (int32_t i : m_markers) {
            const DriveGuidePointRow& p = *v.Point(i);
            // Labels go to the first 0x2 marker, the last 0x2-or-0x4 marker, and 0x4 turn points
            // whose name differs from the previous labelled one.
            const bool named = (p.flags & 0x4) && TurnTypeToTbtCode(p.type) >= 0 && p.name != lastName;
            if (i != firstJunction && i != lastExit && !named) continue;
            // Once kHighwayMarkerMax labels exist, only the last exit is still added, and it
            // replaces the final one.
            if (static_cast<int>(m_shownMarkers.size()) >= kHighwayMarkerMax) {
                if (i != lastExit) continue;
                m_shownMarkers.back() = i;  // the road's last exit keeps its label
            } else {
                m_shownMarkers.push_back(i);
            }
            lastName = p.name;
        }
        BoardSection bar;
        m_helper.GetControlRect(223, &bar, 0);
        const int n = static_cast<int>(m_shownMarkers.size());
        int32_t lastRight = INT32_MIN;
        for (int k = 0; k < n; ++k) {
            // Ticks are spread evenly across the bar: with 3 markers on a bar from 100 to 300, x
            // is 100, 200 and 300. A single marker sits at the bar's right end.
            const int32_t x = bar.left + (n > 1 ? (bar.right - bar.left) * k / (n - 1) : bar.right - bar.left);
            int32_t w = 0, h = 0;
            m_helper.GetControlSize(191 + k, &w, &h);
            const int32_t labelX = x - w / 2;
            m_helper.SetControlPos(206 + k, x, bar.top, 0);
            m_helper.ShowControl(206 + k, 1);
            // A label over the previous one is left out, unless it is the
            // road's last exit: that one takes the previous one's place.
            const bool last = m_shownMarkers[static_cast<size_t>(k)] == lastExit;
            if (labelX < lastRight && !last) continue;
            // The previous label is hidden, but lastRight still comes from the label it covered.
            if (labelX < lastRight && k > 0) m_helper.ShowControl(191 + k - 1, 0);
            m_helper.SetControlText(191 + k, v.Point(m_shownMarkers[static_cast<size_t>(k)])->name.c_str());
            m_helper.SetControlPos(191 + k, labelX, bar.top - h, 0);
            m_helper.ShowControl(191 + k, 1);
            lastRight = labelX + w;
        }
    }
    // The bar: the share of the road already driven.
    const int n = static_cast<int>(m_markers.size());
    // In 64 bits: distances near the 32-bit limit overflow "* 100".
    int64_t percent = 0;
    // Example: a road length of 2000 m with 500 m left to the only marker gives 75.
    if (n == 1) {
        percent = m_roadLength > 0 ? 100 - int64_t{v.PointDistanceM(m_markers[0])} * 100 / m_roadLength : 0;
    } else if (n > 1) {
        // j is the first marker at or after the current point, capped at the last marker. Its
        // stretch runs from marker j-1 by measureM, or is the whole road length for j = 0.
        int j = 0;
        while (j < n && m_markers[static_cast<size_t>(j)] < v.currentPoint) ++j;
        j = std::min(j, n - 1);
        const int32_t lengthM = j > 0 ? v.Point(m_markers[static_cast<size_t>(j)])->measureM -
                                            v.Point(m_markers[static_cast<size_t>(j - 1)])->measureM
                                      : m_roadLength;
        const int32_t distance = v.PointDistanceM(m_markers[static_cast<size_t>(j)]);
        // A non-zero road id counts n-1 stretches with index j-1. Example: n 4, j 2, length 1000,
        // 400 m left gives 33 + 20 = 53. For j = 0 the index -1 makes the result negative, and the
        // clamp below brings it to 0.
        const int nn = c->roadId ? n - 1 : n;
        const int k = c->roadId ? j - 1 : j;
        // A stretch of no length shows no progress within it.
        if (nn > 0)
            percent = int64_t{k} * 100 / nn + (lengthM > 0 ? (int64_t{lengthM} - distance) * 100 / lengthM / nn : 0);
    }
    m_barPercent = static_cast<int32_t>(std::clamp<int64_t>(percent, 0, 100));
    m_helper.ShowControl(221, 1);
    m_helper.SetGaugePos(221, m_barPercent);
}

// Returns 1 for the controls handled here and 0 for any other control.
int HighwayPanelPart::OnControlEvent(const SceneEventRecord& e) {
    CGuidePanelMode* panel = ActiveGuidePanel();
    switch (e.layoutId) {
    case 145:
        // The tick is refreshed even when the offset cannot grow, which restarts the scroll-back
        // timer.
        if (m_scrollOffset + 1 < static_cast<int32_t>(m_rows.size())) ++m_scrollOffset;
        m_scrollTick = CurrentTickCount();
        return 1;
    case 146:
        // Clamped at the first row.
        m_scrollOffset = std::max(0, m_scrollOffset - 1);
        m_scrollTick = CurrentTickCount();
        return 1;
    case 186:
        // Control 186 sets the panel's dismissed flag, and control 233 clears it again.
        if (panel) panel->SetHighwayDismissed(1);
        return 1;
    case 233:
        if (panel) panel->SetHighwayDismissed(0);
        return 1;
    case 187:
        m_scrollOffset = 0;
        // The filter cycles 0, 1, 2. Because m_filter now differs from m_listFilter, the next Rows
        // call rebuilds the list.
        m_filter = (m_filter + 1) % 3;
        return 1;
    case 232:
        RequestGuideRepeatFromParts();
        return 1;
    // Control 143 is consumed here without any action.
    case 143:
        return 1;
    default:
        return 0;
    }
}
