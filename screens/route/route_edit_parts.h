#pragma once
// What the course and route list screens share: controls by layout id, the
// yes/no questions and notes, the course's straight-line length, and the
// map preview on a map panel for a point, the whole course, a route or a
// stretch of a route, which may let the draw module fit the view and then
// takes the level it chose. Main thread only.
#include <cstdint>
#include <string>

#include "foundation/coords.h"
#include "render/dib_image.h"
#include "settings/course_current.h"
#include "shell/chapter_base.h"
#include "uikit/board_manager.h"

class NvCtrlList;
class NvCtrlListScroll;

// The control of the current board with a layout id, as the kind asked
// for; null when it is absent or of another kind.
template <class T>
T* RouteControlAs(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    NvControl* c = host ? host->GetControl(id) : nullptr;
    return c && c->IsKindOf(&T::kClass) ? static_cast<T*>(c) : nullptr;
}
NvControl* RouteControl(int32_t id);

// A two-button question ("예", no answer text given); true for the first.
bool RouteAskYes(const char16_t* text, const char16_t* noText = u"아니오");
// A one-button note ("확인").
void RouteTell(const char16_t* text);

// Dims or undims a control when its state differs.
void RouteDim(int32_t id, bool dim);
void RouteSetText(int32_t id, const std::u16string& text);

// The course's length as the route screens show it: the straight (UTM)
// distances from the start (or, without one, from `here`) through every
// valid point, each truncated to whole metres.
int64_t CourseStraightLengthM(const CMgrConfigUIInfoCourse& course, const MapPoint& here);

// The current (matched) position.
MapPoint RouteCurrentPosition();

// The map picture on a map panel: state 1 asks the draw module for a frame
// (again on each step while it is busy), 2 waits for it, 3 copies it into
// the panel; 0 idle. A draw module that is not running gives "no map" at
// once; nothing waits for a frame that cannot come.
class RoutePanelPreview {
public:
    enum State : int32_t { kIdle = 0, kRequest = 1, kWait = 2, kCopy = 3 };
    enum Step : int32_t { kBusy = 0, kShown = 1, kNoMap = 2 };
    // Draw-module view modes used here.
    static constexpr uint8_t kViewPoint = 0;
    static constexpr uint8_t kViewSlotRoute = 3;
    static constexpr uint8_t kViewGuidedRoute = 4;
    static constexpr uint8_t kViewRouteSections = 6;
    static constexpr uint8_t kViewCourse = 9;

    struct View {
        uint8_t mode = kViewPoint;
        MapPoint centre;    // kViewPoint
        int32_t level = 13; // 1..14; 0 lets the module fit the view
    };

    void Refresh() { m_state = kRequest; }
    void Stop() { m_state = kIdle; }
    int32_t GetState() const { return m_state; }
    // One step on the panel (layout id). On kShown, *drawnLevel (when not
    // null) gets the level the module drew at.
    int Run(int32_t panelId, const View& view, int32_t* drawnLevel);

private:
    int32_t m_state = kIdle;
    DibImage565 m_picture;
};

// The route-preview words the draw module reads for view modes 6 and 7:
// the route slot (-1 the guided route) and a first and last section.
void SetRoutePreviewSlot(int32_t slot, int32_t first, int32_t last);
