/*
 * Builds and shows the route comparison popup. Fill gathers one route summary per column from the
 * route screen links. BuildCompareCells turns those summaries into texts, radio ids, the chosen
 * column and per-row styles, and Fill writes them into the popup's controls. There are two
 * layouts. When all of bits 0x700 are planned, three alternative routes of the first planned kind
 * are shown. Otherwise four columns are shown, one per kind bit 1, 2, 4, 8.
 * RegisterRouteComparePanel installs one static panel, which Find then returns.
 */
#include "screens/route/route_compare.h"

#include <algorithm>
#include <memory>

#include "foundation/debug_trace.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "uikit/ctrl_button.h"
#include "uikit/nv_text.h"

namespace {

constexpr uint32_t kAlternatives = 0x700;

// All three of 0x100, 0x200 and 0x400 must be set; any two alone give the four-column layout.
bool AlternativesLayout(uint32_t planned) { return (planned & kAlternatives) == kAlternatives; }

// The first kind bit (1, 2, 4, 8) of the planned set, 1 when none.
uint32_t FirstKind(uint32_t planned) {
    for (uint32_t k : {1u, 2u, 4u, 8u})
        if (planned & k) return k;
    return 1;
}

// The index of a single set bit, and -1 for zero or several bits. For example, 8 gives 3 and 6
// gives -1.
int BitPosition(uint32_t value) {
    for (int i = 0; i < 32; ++i)
        if (value == (1u << i)) return i;
    return -1;
}

// The column of the best (smallest) value; -1 when no column has one. The
// first column wins a tie.
int BestColumn(const int32_t values[4], int columns) {
    int best = -1;
    for (int c = 0; c < columns; ++c) {
        if (values[c] < 0) continue;
        if (best < 0 || values[c] < values[best]) best = c;
    }
    return best;
}

RouteComparePanel* g_panel = nullptr;

// The roads' margin on each side of their column.
constexpr int32_t kRoadsInset = 8;

// A road name as one line of the column: one too long for it ends in "…"
// where the wrap would have carried its end onto a line of its own. It is
// measured in the text's default face, which is larger than the cell's.
std::u16string FitRoadName(const NvRect& inside, std::u16string name) {
    NvTextML probe(inside);
    probe.SetText(name.c_str());
    if (probe.LineCount() <= 1) return name;
    while (name.size() > 1) {
        name.pop_back();
        const std::u16string cut = name + u"\u2026";
        probe.SetText(cut.c_str());
        if (probe.LineCount() <= 1) return cut;
    }
    return name;
}

// The main roads one a line, in the cell style's colour, inside the
// column's frame. The text is set first: setting it takes the default
// style (near-black), which would stand unreadable on the dark popup.
void ShowRoads(int32_t id, const std::u16string& roads) {
    NvControl* c = BoardHelper::Control(id);
    if (!c) return;
    NvRect inside = c->m_rect;
    inside.x += kRoadsInset;
    inside.width -= 2 * kRoadsInset;
    std::u16string lines;
    // Splits on newlines. An empty string adds no lines, a missing newline ends the last piece at
    // the string's end, and a trailing newline adds an empty last line.
    for (size_t at = 0; at <= roads.size() && !roads.empty();) {
        const size_t end = std::min(roads.find(u'\n', at), roads.size());
        if (!lines.empty()) lines += u"\n";
        lines += FitRoadName(inside, roads.substr(at, end - at));
        at = end + 1;
    }
    auto text = std::make_unique<NvTextML>(inside);
    text->SetText(lines.c_str());
    text->SetStyle(0, 0, 0xE8, 0xEE, 0xF4, 18, 0, 4);
    text->SetLineHeight(22);
    c->SetTextML(std::move(text));
    c->SetUpdateFlag(true);
}

}  // namespace

// Kilometres are truncated, not rounded. For example, 1999 shows "1 km", 450 shows "0.4 km",
// anything under 100 shows "0.1 km", and a negative value (no route) shows nothing.
std::u16string FormatCompareDistance(int32_t metres) {
    if (metres < 0) return u"";
    if (metres >= 1000) return FormatWide("%d km", metres / 1000);
    if (metres >= 100) return FormatWide("0.%d km", metres / 100);
    return u"0.1 km";
}

// In the alternatives layout, the option is the first kind bit plus 0x100 shifted by the column:
// planned 0x702, column 1 gives 0x202. Otherwise column c gives 1<<c. Columns out of range give 0.
int32_t CompareColumnOption(uint32_t planned, int column) {
    if (AlternativesLayout(planned)) {
        if (column < 0 || column > 2) return 0;
        return static_cast<int32_t>(FirstKind(planned) | (0x100u << column));
    }
    if (column < 0 || column > 3) return 0;
    return static_cast<int32_t>(1u << column);
}

CompareCells BuildCompareCells(uint32_t planned, int32_t chosen, const RouteScreenSummary routes[4], int32_t carType) {
    CompareCells cells;
    cells.alternatives = AlternativesLayout(planned);
    cells.columns = cells.alternatives ? 3 : 4;
    const uint32_t c = static_cast<uint32_t>(chosen);
    if (cells.alternatives) {
        const int kind = BitPosition(FirstKind(planned));
        // Each kind owns three radio ids from 81. For example, kind bit 2 (position 1) uses
        // 84..86; the four-column layout uses 77..80.
        cells.radioFirst = 81 + kind * 3;
        cells.chosenColumn = BitPosition((c >> 8) & 0x7);
    } else {
        cells.radioFirst = 77;
        cells.chosenColumn = BitPosition(c & 0xF);
    }
    // A chosen option with no bit, several bits, or a column past the last gives -1. Then no radio
    // is checked and no frame is shown.
    if (cells.chosenColumn >= cells.columns) cells.chosenColumn = -1;
    if (cells.chosenColumn >= 0) cells.radioChecked = cells.radioFirst + cells.chosenColumn;
    // Car types outside 1..6 are clamped, giving toll index 0..5.
    const int toll = std::clamp(carType, 1, 6) - 1;
    int32_t values[3][4];
    for (int col = 0; col < 4; ++col) {
        cells.option[col] = col < cells.columns ? CompareColumnOption(planned, col) : 0;
        const RouteScreenSummary& r = routes[col];
        // A column past the count, or one whose length is negative, has -1 in every row. It gets
        // empty texts and can never be best.
        const bool present = col < cells.columns && r.lengthM >= 0;
        values[0][col] = present ? r.lengthM : -1;
        values[1][col] = present ? r.timeS : -1;
        values[2][col] = present ? r.toll[toll] : -1;
        cells.distance[col] = FormatCompareDistance(values[0][col]);
        cells.time[col] = values[1][col] >= 0 ? FormatDurationHHMM(values[1][col]) : u"";
        cells.toll[col] = values[2][col] >= 0 ? FormatWide("%d", values[2][col]) + u"원" : u"";
        if (present) {
            std::u16string roads;
            for (const std::u16string& name : r.mainRoads) {
                if (name.empty()) continue;
                if (!roads.empty()) roads += u"\n";
                roads += name.substr(0, 64);
            }
            cells.roads[col] = roads;
        }
    }
    for (int row = 0; row < 3; ++row) {
        const int best = BestColumn(values[row], cells.columns);
        for (int col = 0; col < 4; ++col) {
            int style = kCompareStyleBase;
            if (col == cells.chosenColumn) style += 1;
            // Styles add up: chosen +1, best +3, so the chosen best column gets base+4.
            if (col == best) style += 3;
            cells.style[row][col] = style;
        }
    }
    return cells;
}

// ---- the panel ----------------------------------------------------------------------------

RouteComparePanel* RouteComparePanel::Find() { return g_panel; }

// Opening an already open popup does nothing, so it is not refilled.
void RouteComparePanel::Open() {
    BoardHelper& h = m_helper;
    if (h.IsPopupOpen(kComparePopup)) return;
    h.OpenPopup(kComparePopup, 1, 0, 1);
    Fill();
}

int RouteComparePanel::IsOpen() { return m_helper.IsPopupOpen(kComparePopup) ? 1 : 0; }

void RouteComparePanel::Close() {
    if (m_helper.IsPopupOpen(kComparePopup)) m_helper.ClosePopup(kComparePopup);
}

void RouteComparePanel::Fill() {
    BoardHelper& h = m_helper;
    RouteScreenLinks& links = GetRouteScreenLinks();
    const uint32_t planned = g_uPlannedRouteOptions;
    RouteScreenSummary routes[4];
    const bool alternatives = (planned & kAlternatives) == kAlternatives;
    for (int c = 0; c < (alternatives ? 3 : 4); ++c) {
        const int32_t option = CompareColumnOption(planned, c);
        // In the four-column layout, a kind that was not planned keeps its default-constructed
        // summary.
        if (!alternatives && !(planned & static_cast<uint32_t>(option))) continue;
        const int slot = FindRouteOptionSlot(option);
        if (slot < 0 || links.SlotSummary(slot, &routes[c]) != 1) routes[c] = RouteScreenSummary{};
    }
    const int32_t carType = CMgrConfigUISetting::Instance()->Record().eCarType;
    const CompareCells cells = BuildCompareCells(planned, g_nSelectedRouteOption, routes, carType);

    const int32_t radioCount = cells.alternatives ? 3 : 4;
    // Ids 77..92 cover both radio sets (77..80 and 81..92). All are hidden first, so only the
    // current layout's radios show.
    for (int32_t id = 77; id <= 92; ++id) h.ShowControl(id, 0);
    for (int32_t i = 0; i < radioCount; ++i) {
        const int32_t id = cells.radioFirst + i;
        h.ShowControl(id, 1);
        // In the alternatives layout, every column shares the same kind bit, so all radios get the
        // same image.
        h.SetControlAltImages(id, 2350 + BitPosition(static_cast<uint32_t>(cells.option[i]) & 0xF), 0);
        if (auto* radio = dynamic_cast<NvCtrlRadioButton*>(BoardHelper::Control(id)))
            radio->SetCheck(id == cells.radioChecked, false);
    }
    h.ShowControl(kCompareShownControl, 1);
    if (cells.chosenColumn >= 0) {
        h.ShowControl(kCompareFrame, 1);
        h.MoveControlToControl(kCompareFrame, kCompareColumnBase + cells.chosenColumn, 0);
    } else {
        h.ShowControl(kCompareFrame, 0);
    }
    for (int c = 0; c < 4; ++c) {
        const bool used = c < cells.columns;
        for (int32_t row : {kCompareDistanceRow, kCompareTimeRow, kCompareTollRow, kCompareRoadsRow})
            h.ShowControl(row + c, used ? 1 : 0);
        h.ShowControl(kCompareColumnBase + c, used ? 1 : 0);
        h.SetControlText(kCompareDistanceRow + c, cells.distance[c].c_str());
        h.SetControlText(kCompareTimeRow + c, cells.time[c].c_str());
        h.SetControlText(kCompareTollRow + c, cells.toll[c].c_str());
        ShowRoads(kCompareRoadsRow + c, cells.roads[c]);
        h.SetControlTextStyle(kCompareDistanceRow + c, cells.style[0][c]);
        h.SetControlTextStyle(kCompareTimeRow + c, cells.style[1][c]);
        h.SetControlTextStyle(kCompareTollRow + c, cells.style[2][c]);
    }
    h.RedrawBoard(true);
    DebugTrace(2, "[ROUTE] comparison: %d columns, chosen column %d\n", cells.columns, cells.chosenColumn);
}

// If ReplaceSceneHandler fails, g_panel stays null and a later call tries again with the same
// static panel.
void RegisterRouteComparePanel() {
    static RouteComparePanel panel;
    if (g_panel) return;
    if (ReplaceSceneHandler(&panel)) g_panel = &panel;
    else DebugTrace(1, "[ROUTE] the comparison panel has no place among the screen parts\n");
}
