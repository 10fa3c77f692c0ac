#pragma once
// What the list screens with a keyword box, a keyboard and a map panel
// share (the fuel-price and theme searches, the safety points, the driver's
// place lists and folders, the course save): the board's controls by
// layout id, the keyword box with the result count beside the typed text
// and its recent keywords, the keyboard that gives way to the map panel
// while a row is previewed (reduced to its special key) and comes back
// over it, and the panel's texts once a preview has its picture.
// Main thread only.
#include <cstdint>

#include "screens/search/search_parts.h"
#include "shell/chapter_base.h"
#include "uikit/board_manager.h"
#include "uikit/text_input.h"

// The keyboard state while the map panel stands in its place.
inline constexpr int32_t kListKeyboardHidden = 255;

// The control of the current board with a layout id; as the kind asked for,
// null when it is absent or of another kind.
NvControl* ListBoardControl(int32_t id);
template <class T>
T* ListBoardControlAs(int32_t id) {
    return dynamic_cast<T*>(ListBoardControl(id));
}

// The recent keywords stored under the dialog key as the keyword box's
// items.
void ListRecentKeywords(int32_t keywordBoxId, const char16_t* dialogKey);
// The typed text in the keyword box with its caret at the end, the count
// ("[%d]") as its sub text.
void ShowKeywordAndCount(int32_t keywordBoxId, NvTextInput& typed, int32_t count);

// The keyboard over the map panel in a layout (the screen stops its
// preview).
void ShowListKeyboard(int32_t keyboardId, int32_t panelId, int32_t layout);
// The map panel in the keyboard's place, the keyboard reduced to its
// special key.
void ShowListMapPanel(int32_t keyboardId, int32_t panelId);
// A preview step that has its picture (or none to be had): the level text
// and the note for a missing map on the panel. The panel, null without one.
NvControl* LabelListPreview(int32_t panelId, bool noMap, int32_t level);
