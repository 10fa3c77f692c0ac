/*
 * Implements the helpers the course and route list screens share. Controls are looked up on the
 * current chapter board. The questions and notes all go through one message-box script with a
 * 5-second time-out. The course length is a sum of straight segments. The map preview steps a draw
 * request through request, wait and copy, one state per call, so the caller drives it from its
 * update and keeps calling while it answers kBusy.
 */
#include "screens/route/route_edit_parts.h"

#include <algorithm>

#include "render/module_draw.h"
#include "settings/global_data.h"
#include "settings/module_gps.h"
#include "shell/map_panel_view.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_panel.h"
#include "uikit/message_box.h"

namespace {

constexpr int32_t kMessageBoxScript = 779;
constexpr uint16_t kMessageTimeoutMs = 5000;

}  // namespace

NvControl* RouteControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

// Only a result of 1 (the first, "예" button) counts as yes; every other result, including the
// second button, gives false.
bool RouteAskYes(const char16_t* text, const char16_t* noText) {
    return NvShowMessageBox(kMessageBoxScript, text, 2, u"예", noText, nullptr, kMessageTimeoutMs, 0) == 1;
}

void RouteTell(const char16_t* text) {
    NvShowMessageBox(kMessageBoxScript, text, 1, u"확인", nullptr, nullptr, kMessageTimeoutMs, 0);
}

void RouteDim(int32_t id, bool dim) {
    NvControl* c = RouteControl(id);
    // The disable call is skipped when the control already has the asked state, and also when the
    // id has no control.
    if (c && c->IsDimmed() != dim) NvSetControlDisable(c, dim, true);
}

void RouteSetText(int32_t id, const std::u16string& text) {
    if (NvControl* c = RouteControl(id)) c->SetText(text.c_str(), false, true);
}

int64_t CourseStraightLengthM(const CMgrConfigUIInfoCourse& course, const MapPoint& here) {
    _tagUISTRUCT_COURSEPOS start;
    // A course without a start measures its first segment from `here`.
    MapPoint from = course.GetStartPoint(&start) ? start.PosInfo.wcPosition : here;
    int64_t sum = 0;
    for (int slot = 0; slot < kCourseSlots; ++slot) {
        _tagUISTRUCT_COURSEPOS p;
        // An empty slot does not move `from`, so the next valid point is measured from the last
        // valid one. With valid slots 0 and 2, the sum is start→0 plus 0→2.
        if (!course.GetPoint(slot, &p)) continue;
        // The cast truncates each segment on its own: 1.7 m and 2.6 m add up to 3, not 4.
        sum += static_cast<int64_t>(GetDistanceUTM(from, p.PosInfo.wcPosition));
        from = p.PosInfo.wcPosition;
    }
    return sum;
}

MapPoint RouteCurrentPosition() { return CMgrConfigModuleGPS::Instance()->GetMatchedPosition(); }

int RoutePanelPreview::Run(int32_t panelId, const View& view, int32_t* drawnLevel) {
    // Nothing happens until Refresh has set kRequest.
    if (m_state == kIdle) return kBusy;
    CModuleDraw* draw = CModuleDraw::Instance();
    auto* panel = RouteControlAs<NvCtrlMapPanel>(panelId);
    const int status = draw && draw->IsInitialized() ? draw->GetDrawStatus() : -1;
    // A missing or uninitialised draw module, or a missing panel, ends the preview at once as
    // idle.
    if (status == -1 || !panel) {
        m_state = kIdle;
        return kNoMap;
    }
    switch (m_state) {
        case kRequest: {
            if (status != 1) return kBusy;  // asked again on the next update
            MneDrawRequest request;
            request.viewMode = view.mode;
            request.northUp = 1;
            request.centreMode = 1;
            request.poiPass = 1;
            // Out-of-range levels are clamped: 20 asks for 14, and -3 asks for 0, which lets the
            // module fit the view.
            request.scaleStep = static_cast<uint16_t>(std::clamp(view.level, 0, 14));
            request.viewWidth = static_cast<uint16_t>(panel->m_rect.width);
            request.viewHeight = static_cast<uint16_t>(panel->m_rect.height);
            request.centre = view.centre;
            request.carPosition = RouteCurrentPosition();
            // If the request is refused, the state stays kRequest and the request is sent again on
            // the next call.
            if (draw->RequestDraw(request) == 1) m_state = kWait;
            return kBusy;
        }
        case kWait:
            // The frame counts as drawn once the module reports status 1 again.
            if (status == 1) m_state = kCopy;
            return kBusy;
        case kCopy:
        default: {
            // The state goes idle before the copy, so a failed copy also needs a new Refresh.
            m_state = kIdle;
            MneFrameRecord record;
            if (draw->CopyPicture(&m_picture, &record) != 1) return kNoMap;
            // A view of one point marks it; the route and course views draw their own marks.
            if (!ShowDrawnView(*panel, m_picture, view.mode == kViewPoint)) return kNoMap;
            // *drawnLevel is left untouched unless the module reports a level in 1..14.
            if (drawnLevel && record.scaleStep >= 1 && record.scaleStep <= 14) *drawnLevel = record.scaleStep;
            return kShown;
        }
    }
}

void SetRoutePreviewSlot(int32_t slot, int32_t first, int32_t last) {
    CMgrConfigGlobalData::RoutePreviewState& state = CMgrConfigGlobalData::Instance().m_routePreview;
    state.routeSlot = slot;
    state.counters[0] = first;
    state.counters[1] = last;
}
