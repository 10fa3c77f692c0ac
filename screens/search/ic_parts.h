#pragma once
// What the interchange picker and the interchange search share: their
// boards' controls by layout id, the interchange of either kind of row, a
// list row of an interchange (its name, the area and distance, the direction
// icon), the preview of the chosen one on the map panel, the panel's level
// and choose buttons, and the chosen interchange as a course position.
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/coords.h"
#include "screens/search/search_parts.h"
#include "search/ic_search.h"
#include "settings/course_current.h"
#include "shell/chapter_base.h"
#include "uikit/board_manager.h"

class NvCtrlList;

// The direction byte of an interchange that can be entered and left in both
// directions.
inline constexpr uint8_t kICBothDirections = 15;
// The row icons: both directions; else a usable flag of 1.
inline constexpr int32_t kICIconBoth = 1046;
inline constexpr int32_t kICIconUsable = 1047;
// The map panel's choose button ("IC 선택").
inline constexpr int32_t kICPanelChoose = 6;

// The control of the current board with a layout id; as the kind asked for,
// null when it is absent or of another kind.
NvControl* ICControl(int32_t id);
template <class T>
T* ICControlAs(int32_t id) {
    NvControl* c = ICControl(id);
    return c && c->IsKindOf(&T::kClass) ? static_cast<T*>(c) : nullptr;
}

// An interchange as the screens use it, from a row of the motorway list or
// of the name search: the usable flag (non-zero: it can be chosen; 1 also
// marks its row), the name, the position and the direction byte.
struct Interchange {
    uint32_t usable = 0;
    std::u16string_view name;
    MapPoint position;
    uint8_t direction = 0;
};
Interchange InterchangeOf(const ICListRow& row);
Interchange InterchangeOf(const ICRow& row);

// The panel's choose button "IC 선택", its show button hidden.
void LabelInterchangePanel(int32_t panelId);
// A list row: the name, the sub text of the area and its distance, and the
// direction icon at (10, 5).
void SetInterchangeRow(NvCtrlList& list, int row, const Interchange& ic);
// One preview step of the chosen interchange on the map panel: the choose
// button shown only when it is usable; once the picture is in, the name,
// the level text and the keyboard reduced to its special key. True when the
// panel was labelled (the board wants a full redraw).
bool PreviewInterchange(SearchMapPreview& preview, int32_t panelId, int32_t keyboardId, const Interchange& ic,
                        int32_t level);
// A press on the map panel: a level step (kept within the preview levels,
// the preview drawn again) or a choose. True for a choose.
bool InterchangePanelPress(int32_t action, int32_t& level, SearchMapPreview& preview);
// Choosing: the note when nothing is chosen; the warning for an interchange
// that cannot be entered and left both ways (it is still taken).
void TellChooseAnInterchange();
void WarnOfOneWayInterchange(const Interchange& ic);
// The course position of the chosen interchange: position type 2 for the
// destination side, else 1, region check 0, its position and name.
_tagUISTRUCT_COURSEPOS InterchangeCoursePos(const Interchange& ic, bool destinationSide);
