/*
 * Shared helpers of the search screens: fitting and building texts for keywords, rows and details,
 * a debounce for remote-control selection, the map preview panel's draw, and handing a chosen
 * place to the map, the course or the recent-keyword store. SearchMapPreview::RunMode is a small
 * state machine advanced by repeated calls, one state per call, from request through wait to copy.
 * Row symbols come from a replaceable source held in a function-local static, falling back to the
 * draw module.
 */
#include "screens/search/search_parts.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "render/module_draw.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "settings/module_draw.h"
#include "settings/module_gps.h"
#include "shell/board_helper.h"
#include "shell/map_panel_view.h"
#include "shell/route_point_helpers.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_panel.h"
#include "uikit/image_resource.h"

namespace {

// True for the first half of a UTF-16 surrogate pair.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Reads a fixed-size buffer as text up to its first zero or its full capacity, so a buffer filled
// to the end without a terminator is still bounded.
std::u16string_view Terminated(const char16_t* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return {text, n};
}

}  // namespace

std::u16string FitText(std::u16string_view text, int maxChars) {
    // A negative limit acts as zero and gives an empty string. Example: a 5-unit text whose third
    // unit is a high surrogate, cut at 3, comes back as 2 units.
    if (maxChars < 0) maxChars = 0;
    size_t n = std::min(text.size(), static_cast<size_t>(maxChars));
    // A cut between the two halves of a pair would leave half a character.
    if (n > 0 && n < text.size() && IsHighSurrogate(text[n - 1])) --n;
    return std::u16string(text.substr(0, n));
}

void SetRequestKeyword(SearchRequest& request, std::u16string_view text) {
    const std::u16string fitted = FitText(text, kSearchKeywordMax);
    // The whole buffer is zeroed before the copy, so a shorter keyword leaves no tail of an
    // earlier, longer one.
    std::fill(std::begin(request.szKeyword), std::end(request.szKeyword), u'\0');
    std::copy(fitted.begin(), fitted.end(), request.szKeyword);
}

std::u16string_view RequestKeyword(const SearchRequest& request) {
    return Terminated(request.szKeyword, kSchKeywordChars);
}

// Example: parent "Park" and sub "East" give "Park(East)"; the joined text is cut as a whole, so
// an over-long pair loses its closing bracket first.
std::u16string JoinPlaceNames(std::u16string_view parent, std::u16string_view sub) {
    std::u16string joined(parent);
    joined += u'(';
    joined += sub;
    joined += u')';
    return FitText(joined, kSearchKeywordMax);
}

std::u16string CoursePointNameOfSubPlace(std::u16string_view parent, std::u16string_view name) {
    // A name holding an opening bracket with at least one unit after it is taken as already joined
    // and only fitted; "Gate(" has nothing after the bracket and is joined to the parent.
    const size_t open = name.find(u'(');
    if (open != std::u16string_view::npos && name.size() - open >= 2) return FitText(name, kSearchKeywordMax);
    return JoinPlaceNames(parent, name);
}

// Returns the whole text when there is no '>' or it is the last unit. Example: "A>B>C" gives "C".
std::u16string_view TextAfterLastArrow(std::u16string_view text) {
    const size_t arrow = text.rfind(u'>');
    if (arrow == std::u16string_view::npos || arrow + 1 >= text.size()) return text;
    return text.substr(arrow + 1);
}

std::u16string ArrowsToBlanks(std::u16string_view text) {
    std::u16string out(text);
    std::replace(out.begin(), out.end(), u'>', u' ');
    return out;
}

// Example: "A>B>C" becomes "C ( A B )"; with no arrow, or one at the very end, the address comes
// back unchanged.
std::u16string DongLiRowText(std::u16string_view address) {
    const size_t arrow = address.rfind(u'>');
    if (arrow == std::u16string_view::npos || arrow + 1 >= address.size()) return std::u16string(address);
    std::u16string out(address.substr(arrow + 1));
    out += u" ( ";
    out += ArrowsToBlanks(address.substr(0, arrow));
    out += u" )";
    return out;
}

// An empty building gives no text at all, and floor 0 adds no floor part. Example: "Tower" with
// floor 3 gives "(Tower 3F)", with floor -2 gives "(Tower B2)".
std::u16string BuildingFloorText(std::u16string_view building, int8_t floor) {
    if (building.empty()) return {};
    std::u16string out = u"(" + std::u16string(building);
    if (floor > 0) out += FormatWide(" %dF", floor);
    else if (floor < 0) out += FormatWide(" B%d", -floor);
    out += u")";
    return out;
}

std::u16string DetailTextWithFloor(const SearchResult& result, std::u16string_view building, int8_t floor) {
    const std::u16string_view name = Terminated(result.szName, kSchNameChars);
    const std::u16string_view name2 = Terminated(result.szName2, kSchNameChars);
    std::u16string out;
    FormatDistanceAndPhone(result, out);
    // When a non-empty second name differing from the first exists, the floor text is appended
    // directly; otherwise the two-character sequence backslash-n goes before it.
    const bool secondWritten = !name2.empty() && name2 != name;
    const std::u16string floorText = BuildingFloorText(building, floor);
    if (!floorText.empty()) {
        if (!secondWritten) out += u"\\n";
        out += floorText;
    }
    return out;
}

std::u16string CountText(int32_t count) { return FormatWide("[%d]", count); }

std::u16string RowSubText(uint32_t kind, const SearchResult& result) {
    std::u16string out;
    FormatPointNameWithDistance(static_cast<int>(kind), Terminated(result.szName, kSchNameChars),
                                Terminated(result.szAddress, kSchAddressChars),
                                static_cast<int32_t>(std::min<uint32_t>(result.nDistance, INT32_MAX)), out);
    return out;
}

bool RemoconDebounce::Accept(uint32_t tickMs) {
    // The first call is always accepted; later ones only once at least kGapMs have passed since
    // the last accepted call, since rejected calls leave the stored tick alone. The unsigned
    // subtraction keeps the gap right across a wraparound of the tick counter.
    if (m_any && tickMs - m_lastTickMs < kGapMs) return false;
    m_any = true;
    m_lastTickMs = tickMs;
    return true;
}

int SearchMapPreview::Run(int32_t panelId, const MapPoint& centre, const MapPoint& second, int32_t level) {
    return RunMode(panelId, centre, second, level, 0);
}

int SearchMapPreview::RunCourse(int32_t panelId, int32_t level) {
    // No centre of its own: the frame centres the course it fits.
    const MapPoint here = CurrentSearchPosition();
    // Mode 9 with a zero centre and the car position as the second point.
    return RunMode(panelId, MapPoint{}, here, level, 9);
}

int SearchMapPreview::RunMode(int32_t panelId, const MapPoint& centre, const MapPoint& second, int32_t level,
                              uint8_t viewMode) {
    // While idle every call returns kBusy and draws nothing.
    if (m_state == kIdle) return kBusy;
    CModuleDraw* draw = CModuleDraw::Instance();
    NvBoardManager* host = BoardHelper::Host();
    NvControl* control = host ? host->GetControl(panelId) : nullptr;
    auto* panel = control && control->IsKindOf(&NvCtrlMapPanel::kClass) ? static_cast<NvCtrlMapPanel*>(control) : nullptr;
    const int status = draw && draw->IsInitialized() ? draw->GetDrawStatus() : -1;
    // An absent or uninitialised draw module, or a panel id that is not a map panel, ends the run
    // (back to idle) with kNoMap.
    if (status == -1 || !panel) {
        m_state = kIdle;
        return kNoMap;
    }
    switch (m_state) {
        case kRequest: {
            if (status != 1) return kBusy;  // asked again on the next update
            MneDrawRequest request;
            request.northUp = 1;
            request.centreMode = 1;
            request.poiPass = 1;
            request.viewMode = viewMode;
            // A course frame without a level is fitted by the draw module.
            request.scaleStep = viewMode == 9 && level == 0
                                    ? 0
                                    : static_cast<uint16_t>(std::clamp(level, kPreviewLevelMin, kPreviewLevelMax));
            request.viewWidth = static_cast<uint16_t>(panel->m_rect.width);
            request.viewHeight = static_cast<uint16_t>(panel->m_rect.height);
            request.centre = centre;
            request.carPosition = second;
            // If the draw module refuses, the state stays kRequest and the next call tries again.
            if (draw->RequestDraw(request) == 1) m_state = kWait;
            return kBusy;
        }
        case kWait:
            // Each call advances at most one state, so a run needs at least three calls: request,
            // wait, copy.
            if (status == 1) m_state = kCopy;
            return kBusy;
        case kCopy:
        default: {
            // Going idle before the copy means a failed copy or display also ends the run.
            m_state = kIdle;
            MneFrameRecord record;
            if (draw->CopyPicture(&m_picture, &record) != 1) return kNoMap;
            // Keeps the scale step actually drawn, clamped to the preview range.
            m_drawnLevel = std::clamp<int32_t>(record.scaleStep, kPreviewLevelMin, kPreviewLevelMax);
            // A place's picture marks the place; a course frame has its own marks.
            if (!ShowDrawnView(*panel, m_picture, viewMode != 9)) return kNoMap;
            return kShown;
        }
    }
}

void SetSearchPreviewCourse(const _tagUISTRUCT_COURSEINFO& body) {
    if (CMgrConfigModuleDraw* settings = CMgrConfigModuleDraw::Instance()) settings->SetPreviewCourse(body);
}

void ClearSearchPreviewCourse() {
    if (CMgrConfigModuleDraw* settings = CMgrConfigModuleDraw::Instance()) settings->ClearPreviewCourse();
}

MapPoint CurrentSearchPosition() { return CMgrConfigModuleGPS::Instance()->GetMatchedPosition(); }

void ShowPlaceOnMap(std::u16string_view name, const MapPoint& position, int32_t level) {
    CMgrConfigUIInfo::MapMoveRequest& request = CMgrConfigUIInfo::Instance()->m_MapMove;
    request.bPointGiven = 1;
    // Cut one unit short of the buffer, which is zeroed first, so the last unit stays a
    // terminator; the map moves only when the posted event is handled.
    const std::u16string fitted = FitText(name, kCourseNameUnits - 1);
    std::fill(std::begin(request.szName), std::end(request.szName), u'\0');
    std::copy(fitted.begin(), fitted.end(), request.szName);
    request.wcPosition = position;
    request.nZoomLevel = level;
    PostChapterEventFromUi(kEventShowPoint);
}

int RouteToPlace(const SearchResult& place, std::u16string_view name, int32_t pointRole) {
    CoursePointChoice choice;
    choice.position = {static_cast<int32_t>(place.pt.x), static_cast<int32_t>(place.pt.y)};
    AdjacentPlace adjacent;
    adjacent.coordinateFlag = place.bDetailKind;
    adjacent.position = choice.position;
    adjacent.name = std::u16string(Terminated(place.szName, kSchNameChars));
    MapPoint found;
    // Only places of detail kind 2 look for adjacent coordinates; if none are found, the place's
    // own position is kept.
    if (place.bDetailKind == 2 && FindAdjacentCoordinates(adjacent, &found) == 1) choice.position = found;
    const std::u16string fitted = FitText(name, kCourseNameUnits - 1);
    std::copy(fitted.begin(), fitted.end(), choice.name);
    // The point role is passed on as the choice's mode, and the result is that of
    // SetSearchResultAsCoursePoint.
    choice.mode = pointRole;
    DebugTrace(2, "[SEARCH] course point (role %d): %s at %d, %d\n", pointRole, platform::Utf16ToUtf8(fitted).c_str(),
               choice.position.x, choice.position.y);
    return SetSearchResultAsCoursePoint(choice);
}

void RememberKeyword(const char16_t* dialog, std::u16string_view keyword) {
    CMgrConfigUIDataDlgInfo* store = CMgrConfigUIDataDlgInfo::Instance();
    const std::u16string text(keyword);
    // An empty keyword is not recorded, but the store is saved either way.
    if (!text.empty()) store->AddRecentText(dialog, text.c_str());
    store->Save(nullptr);
}

// ---- row symbols -----------------------------------------------------------------------

namespace {

SearchSymbolSource& SymbolSource() {
    static SearchSymbolSource source;
    return source;
}

}  // namespace

void SetSearchSymbolSource(SearchSymbolSource source) { SymbolSource() = std::move(source); }

std::unique_ptr<NvImageData> SearchRowSymbol(uint32_t cateCode) {
    // A set source replaces the draw module for every code, including 0.
    if (SymbolSource()) return SymbolSource()(cateCode);
    CModuleDraw* draw = CModuleDraw::Instance();
    MneBitmapDesc desc;
    // Code 0, an unready draw module or a failed lookup gives no symbol (nullptr).
    if (cateCode == 0 || !draw || !draw->IsInitialized() ||
        draw->GetPOISymbolImage(static_cast<int>(cateCode), &desc) != 1)
        return nullptr;
    // Only 16-bit pictures with a positive size and rows at least 2 bytes per pixel wide are
    // copied.
    if (!desc.bits || desc.bitsPixel != 16 || desc.width <= 0 || desc.height <= 0 || desc.widthBytes < 2 * desc.width)
        return nullptr;
    auto image = std::make_unique<NvImageData>();
    if (!image->CreateDib(desc.width, desc.height, false)) return nullptr;
    image->kind = RESOURCE_BMP;
    // Both are bottom-up 16-bit rows; only the padding may differ.
    const auto* from = static_cast<const uint8_t*>(desc.bits);
    // Copied row by row because the source row length (widthBytes) and the image stride may
    // differ. Example: width 10 copies 20 bytes per row, even when a source row is 24 bytes.
    for (int32_t row = 0; row < desc.height; ++row)
        std::memcpy(image->bits + static_cast<size_t>(row) * image->stride,
                    from + static_cast<size_t>(row) * static_cast<size_t>(desc.widthBytes),
                    static_cast<size_t>(desc.width) * 2);
    return image;
}
