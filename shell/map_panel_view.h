#pragma once
// The draw module draws a view into the top-left corner of its picture; a
// map panel shows that corner. A panel about one place marks the place at
// its centre, where the view is centred.
#include <cstdint>

class DibImage565;
class NvCtrlMapPanel;

// The mark of the place a map panel is about, centred on (x, y) of the
// picture: a red dot in a white ring with a dark rim, which stands out on
// every map colour. Parts outside the picture are left out.
void DrawPlaceMark(DibImage565& picture, int32_t x, int32_t y);
inline constexpr uint16_t kPlaceMarkCentre = 0xD104;  // #D02020
inline constexpr int32_t kPlaceMarkRadius = 9;

// Puts the panel-sized top-left corner of drawn on the panel, with the
// place's mark at its centre when markPlace. False, the panel left as it
// was, when drawn is smaller than the panel or the panel takes no picture.
bool ShowDrawnView(NvCtrlMapPanel& panel, const DibImage565& drawn, bool markPlace);
