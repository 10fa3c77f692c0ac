/*
 * Draws the guidance parts of the drive screens: the turn panel with the next one or two turns,
 * the destination or waypoint block and a road line; the lane strip of the next lane points; and
 * the lane list. Each Update reads CurrentDriveGuideView and ActiveGuidePanelMode, and Activate
 * must run first because it reads control ids and laid-out rects. The two lane parts draw into the
 * same controls and coordinate through LaneDrawState.
 */
#include "screens/drive/guide_parts.h"

#include <algorithm>
#include <cstring>

#include "foundation/nv_string.h"
#include "settings/course_current.h"
#include "settings/ui_setting.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "uikit/image_resource.h"

// Which lane part last drew the shared lane controls: 0 neither, 1 LaneGuidePart, 2 LaneListPart.
// Every lane Activate resets it to 0, so the next update draws again.
int32_t LaneDrawState = 0;

namespace {

// Chapters 31, 33 and 96 use the compact board ids, the target block and clickable target
// controls.
bool IsHalfOrEco(int32_t chapter) { return chapter == 31 || chapter == 33 || chapter == 96; }

UISettingRecord* UiRecord() {
    CMgrConfigUISetting* ui = SceneHandler::UISetting();
    return ui ? &ui->Record() : nullptr;
}

std::u16string CoursePointName(int slot) {
    CMgrConfigUIInfoCourseCurrent* course = SceneHandler::CurrentCourse();
    if (!course) return {};
    NvString name;
    course->GetPointName(name, slot);
    // Empty when there is no current course or the stored name has no data.
    return name.GetData() ? std::u16string(name.GetData(), static_cast<size_t>(name.GetLength())) : std::u16string();
}

}  // namespace

// ---- turn panel ---------------------------------------------------------------------

TurnPanelIds TurnPanelIdsFor(int32_t chapter) {
    if (IsHalfOrEco(chapter))
        return {2, 3, 4, 5, 6, 7, 8, 9, 10, {11, 12, 13}, {22, 23, 24, 25, 26}};
    // With target ids of zero, Update never turns the target block on on these chapters, because
    // it tests target[0].
    return {103, 104, 105, 106, 107, 108, 109, 110, 111, {112, 113, 114}, {0, 0, 0, 0, 0}};
}

void TurnPanelPart::Activate(int32_t chapterId) {
    m_chapter = chapterId;
    m_ids = TurnPanelIdsFor(chapterId);
    m_showTarget = 0;
    m_targetBlink = 1;
    m_targetTick = 0;
    // The laid-out road line rect is kept because RoadLine narrows the control for signs and must
    // restore it on every update.
    m_roadLineRectRead = m_helper.GetControlRect(m_ids.roadLine, &m_roadLineRect, 0);
    // The signs start where the screen's board lays out the first one.
    m_signOriginRead = m_helper.GetControlRect(m_ids.signs[0], &m_signOrigin, 0);
}

void TurnPanelPart::OnDeactivate(int32_t) { ReleaseImages(); }

bool TurnPanelPart::LoadImages() {
    // All five digit images must load; otherwise Update returns and leaves the panel as it was
    // last shown.
    return m_digits.Get() && m_small.Get() && m_point.Get() && m_digits2.Get() && m_point2.Get();
}

void TurnPanelPart::ReleaseImages() {
    m_digits.Release();
    m_small.Release();
    m_point.Release();
    m_digits2.Release();
    m_point2.Release();
}

void TurnPanelPart::Update(const SceneDrawRecord&) {
    const DriveGuideView& v = CurrentDriveGuideView();
    const int32_t mode = ActiveGuidePanelMode();
    // Hidden when not guiding, or when the mode has only bits 0x100 and 0x200. For example, mode
    // 0x300 hides the panel and 0x302 shows it.
    if (!v.guiding || (mode & ~0x300) == 0) {
        m_helper.ShowControl(m_ids.panel, 0);
        return;
    }
    if (!LoadImages()) return;
    m_helper.ShowControl(m_ids.panel, 1);
    const bool hasTarget = m_ids.target[0] != 0;
    // The target block takes the second turn's place unless there are exactly two turns and the
    // second is nearer than kSecondTurnNearM. SecondTurn and TargetBlock read this flag, so it
    // must be set before they run.
    m_showTarget = hasTarget && !(v.turnCount == 2 && v.turns[1].distanceM < kSecondTurnNearM) ? 1 : 0;
    FirstTurn(v);
    TargetBlock(v);
    SecondTurn(v);
    RoadLine(v, mode);
}

void TurnPanelPart::FirstTurn(const DriveGuideView& v) {
    if (v.turnCount < 1) {
        for (int32_t id : {m_ids.icon, m_ids.digits, m_ids.unit}) m_helper.ShowControl(id, 0);
        return;
    }
    const int code = TurnTypeToTbtCode(v.turns[0].type);
    // A negative turn code means there is no icon for that turn type, so the icon control is
    // hidden.
    m_helper.ShowControl(m_ids.icon, code >= 0 ? 1 : 0);
    if (code >= 0) m_helper.SetControlImage(m_ids.icon, kTurnIconBase + code);
    // The distance is clamped at zero before rounding, and the rounded value picks the unit: below
    // 1000 shows metres, otherwise km.
    const int32_t d = RoundUpToTen(std::max(0, v.turns[0].distanceM));
    DrawDistanceDigits(m_helper, m_ids.digits, {m_digits.Get(), m_small.Get(), m_point.Get()}, d);
    m_helper.ShowControl(m_ids.digits, 1);
    m_helper.ShowControl(m_ids.unit, 1);
    m_helper.SetControlImage(m_ids.unit, d < 1000 ? kUnitMImage : kUnitKmImage);
}

void TurnPanelPart::SecondTurn(const DriveGuideView& v) {
    if (v.turnCount < 2 || m_showTarget) {
        for (int32_t id : {m_ids.icon2, m_ids.digits2, m_ids.unit2}) m_helper.ShowControl(id, 0);
        return;
    }
    const int code = TurnTypeToTbtCode(v.turns[1].type);
    m_helper.ShowControl(m_ids.icon2, code >= 0 ? 1 : 0);
    if (code >= 0) m_helper.SetControlImage(m_ids.icon2, kSecondTurnIconBase + code);
    const int32_t d = RoundUpToTen(std::max(0, v.turns[1].distanceM));
    // The second turn has a single digit image, used for both the large and the small digits.
    DrawDistanceDigits(m_helper, m_ids.digits2, {m_digits2.Get(), m_digits2.Get(), m_point2.Get()}, d);
    m_helper.ShowControl(m_ids.digits2, 1);
    m_helper.ShowControl(m_ids.unit2, 1);
    m_helper.SetControlImage(m_ids.unit2, d < 1000 ? kSecondUnitMImage : kSecondUnitKmImage);
}

void TurnPanelPart::TargetBlock(const DriveGuideView& v) {
    if (!m_showTarget) {
        for (int32_t id : m_ids.target)
            if (id) m_helper.ShowControl(id, 0);
        return;
    }
    const uint32_t now = CurrentTickCount();
    const int32_t viaIndex = v.NextViaIndex(CourseViaCount());
    const bool goalNext = v.routeProgress == kRouteProgressGoal || viaIndex < 0;
    // The first update starts on the destination. After that, every kTargetBlinkMs it alternates
    // between destination and waypoint; the unsigned subtraction stays correct when the tick count
    // wraps.
    if (m_targetTick == 0) {
        m_targetTick = now;
        m_targetBlink = 1;
    } else if (now - m_targetTick >= kTargetBlinkMs) {
        m_targetTick = now;
        m_targetBlink = m_targetBlink ? 0 : 1;
    }
    // The destination as next route point never blinks to a waypoint.
    if (goalNext) m_targetBlink = 1;
    const bool dest = m_targetBlink == 1;
    for (int32_t id : m_ids.target) m_helper.ShowControl(id, 1);
    // viaIndex is negative only when goalNext is true, which forces dest, so the waypoint image is
    // never chosen with a negative index.
    m_helper.SetControlImage(m_ids.target[0], dest ? kTargetDestImage : kTargetViaImageBase + viaIndex);
    // Distance is clamped at zero but time is passed on unchanged.
    const int32_t remainM = std::max(0, dest ? v.remainM : v.nextPointRemainM);
    const int32_t remainS = dest ? v.remainS : v.nextPointRemainS;
    m_helper.SetControlText(m_ids.target[1], FormatDistanceNumber(remainM).c_str());
    m_helper.SetControlText(m_ids.target[2], DistanceUnitText(remainM));
    const UISettingRecord* r = UiRecord();
    // Without UI settings, destination info mode 1 is used.
    const TargetTimeText time = TargetTime(remainS, remainM, r ? r->eDestInfoMode : 1);
    m_helper.SetControlText(m_ids.target[3], time.time.c_str());
    m_helper.SetControlTextRes(m_ids.target[4], 2, time.labelId);
}

void TurnPanelPart::RoadLine(const DriveGuideView& v, int32_t mode) {
    for (int32_t id : m_ids.signs) m_helper.ShowControl(id, 0);
    if (m_roadLineRectRead) m_helper.SetControlRect(m_ids.roadLine, m_roadLineRect, 0);
    const int32_t type = v.turnCount > 0 ? v.turns[0].type : 0;
    std::u16string line;
    // Toll gate types 94 and 95: a positive price shows the number followed by text 219, a zero
    // price shows text 290, and a negative price falls through to the other cases.
    if ((type == 94 || type == 95) && v.tollPrice >= 0) {
        if (v.tollPrice > 0)
            line = FormatWide("%d ", v.tollPrice) + std::u16string(BoardHelper::GetText(2, 219) ? BoardHelper::GetText(2, 219) : u"");
        else
            line = BoardHelper::GetText(2, 290) ? BoardHelper::GetText(2, 290) : u"";
        m_helper.SetControlText(m_ids.roadLine, line.c_str());
        return;
    }
    // Only when the mode has no bits other than 0x2 and 0x4 and the junction id lies in the 26
    // millions; for example, 26001234 / 1000000 is 26.
    if ((mode & ~0x6) == 0 && v.junctionId / 1000000 == 26 && !v.junctionPictureName.empty()) {
        m_helper.SetControlText(m_ids.roadLine, v.junctionPictureName.c_str());
        return;
    }
    // Turn types 302 to 317 map to course slots 0 to 15, and 318 to 320 map to the goal slot.
    if (type >= 302 && type <= 317) {
        line = CoursePointName(type - 302);
    } else if (type >= 318 && type <= 320) {
        line = CoursePointName(kCourseSlotGoal);
    } else if (!v.directionName1.empty()) {
        line = v.directionName1;
        if (!v.directionName2.empty()) line += u", " + v.directionName2;
        const char16_t* dir = BoardHelper::GetText(2, 20);
        line += u" ";
        if (dir) line += dir;
    } else if (!v.roadSign.name.empty()) {
        line = v.roadSign.name;
    } else {
        // Road sign kind 0 uses text 213, 1 uses 211, 2 uses 214, and any other kind uses 212.
        const int32_t id = v.roadSign.kind == 0 ? 213 : v.roadSign.kind == 1 ? 211 : v.roadSign.kind == 2 ? 214 : 212;
        if (const char16_t* t = BoardHelper::GetText(2, id)) line = t;
    }
    m_helper.SetControlText(m_ids.roadLine, line.c_str());
    // Signs need a valid road sign and both rects read; without them the road line keeps the full
    // rect restored earlier in this method.
    if (!IsRoadSignValid(v.roadSign) || !m_roadLineRectRead || !m_signOriginRead) return;
    const int32_t width = GetRoadSignImageWidth();
    int32_t x = m_signOrigin.left;
    // At most three signs are drawn, even where five sign controls exist.
    const int n = std::min(v.roadSign.count, 3);
    for (int i = 0; i < n; ++i) {
        const int32_t id = m_ids.signs[i];
        m_helper.ShowControl(id, 1);  // a hidden control takes no image
        m_helper.SetControlImage(id, GetRoadSignImageId(v.roadSign.kind));
        m_helper.SetControlTextStyle(id, GetRoadSignTextStyle(v.roadSign.kind));
        m_helper.SetControlText(id, FormatWide("%d", v.roadSign.numbers[i]).c_str());
        m_helper.SetControlPos(id, x, m_signOrigin.top, 0);
        x += width;
    }
    BoardSection indented = m_roadLineRect;
    // The text starts after the last sign but never past the line's right edge.
    indented.left = std::min(x, m_roadLineRect.right);
    m_helper.SetControlRect(m_ids.roadLine, indented, 0);
}

int TurnPanelPart::OnControlEvent(const SceneEventRecord& e) {
    // A zero repeat id must not match events that carry layout id 0.
    if (e.layoutId == m_ids.repeat && e.layoutId != 0) {
        RequestGuideRepeatFromParts();
        return 1;
    }
    if (IsHalfOrEco(m_chapter)) {
        for (int32_t id : m_ids.target)
            if (id && e.layoutId == id) {
                if (UISettingRecord* r = UiRecord()) {
                    // A tap on any target control switches the destination info mode between 1 and
                    // 2, with any other value becoming 1, and the setting is saved at once.
                    r->eDestInfoMode = r->eDestInfoMode == 1 ? 2 : 1;
                    if (CMgrConfigUISetting* ui = UISetting()) ui->SaveMapSetting();
                }
                return 1;
            }
    }
    return 0;
}

// ---- lanes --------------------------------------------------------------------------

int32_t LaneWordsOf(const DriveLanePoint& point, uint32_t* out, int32_t max) {
    int32_t n = 0;
    // Copies at most the smallest of count, kDriveLaneWordMax and max words, and stops at the
    // first zero word.
    for (int32_t i = 0; i < std::min(point.count, kDriveLaneWordMax) && n < max; ++i) {
        if (point.words[i] == 0) break;
        out[n++] = point.words[i];
    }
    return n;
}

void LaneHandlerBase::Activate(int32_t chapterId) {
    LaneDrawState = 0;
    // Only chapters 16 and 95 can draw the strip over a junction picture.
    m_overJunctions = chapterId == 16 || chapterId == 95;
    // Control ids: chapter 31 uses 38 to 41, chapters 33 and 96 use 41 to 44, and all others use
    // 119 to 122.
    const int32_t first = chapterId == 31 ? 38 : chapterId == 33 || chapterId == 96 ? 41 : 119;
    for (int i = 0; i < 4; ++i) m_ids[i] = first + i;
    // The laid-out background mode is restored whenever the strip is not over a junction.
    m_laidOutBackground = m_helper.GetControlBackgroundMode(m_ids[0]);
}

void LaneHandlerBase::DrawOverWhatLiesUnder(int32_t mode) {
    // The strip's see-through part restores the map under it; over a
    // junction picture (the view, a pattern or the whole-screen pattern)
    // it shows that picture instead.
    const bool junction = m_overJunctions && (mode & (0x40 | 0x80 | 0x3E)) != 0;
    m_helper.SetControlBackgroundMode(m_ids[0], junction ? 2 : m_laidOutBackground);
}

void LaneGuidePart::Activate(int32_t chapterId) {
    LaneHandlerBase::Activate(chapterId);
    m_chapter = chapterId;
    m_drawCount = 0;
    m_lastCount = -1;
    m_lastMode = -1;
    // The laid-out position is read so the picture can come back after being moved to the third
    // control.
    m_ownPlaceRead = m_helper.GetControlRect(m_ids[0], &m_ownPlace, 0);
}

void LaneGuidePart::Update(const SceneDrawRecord&) {
    const DriveGuideView& v = CurrentDriveGuideView();
    if (v.lanePointCount <= 0) {
        m_helper.ShowControl(m_ids[0], 0);
        m_helper.ShowControl(m_ids[1], 0);
        return;
    }
    const int32_t mode = ActiveGuidePanelMode();
    const bool junctionMode = (mode & (0x38 | 0x6)) != 0;
    if (m_chapter == 16 || m_chapter == 95) {
        const bool motorway = v.matchRoadClass == 1 || (v.matchRoadClass == 0 && v.highwayPanel);
        const bool emptyOnly = v.lanePointCount == 1 && v.lanePoints[0].words[0] == 0;
        // Hidden on a motorway outside junction modes, or in a junction mode when the only lane
        // point is empty. Setting the state to 0 lets the lane list use the controls.
        if ((motorway && !junctionMode) || (junctionMode && emptyOnly)) {
            m_helper.ShowControl(m_ids[0], 0);
            m_helper.ShowControl(m_ids[1], 0);
            LaneDrawState = 0;
            return;
        }
    }
    m_helper.ShowControl(m_ids[0], 1);
    m_helper.ShowControl(m_ids[1], 1);
    m_helper.SetSubControlFlag(m_ids[0], 1);
    m_helper.SetSubControlFlag(m_ids[1], 1);
    DrawOverWhatLiesUnder(mode);
    // Without guidance the picture waits at the third control's place.
    if (!v.guiding) m_helper.MoveControlToControl(m_ids[0], m_ids[2], 0);
    else if (m_ownPlaceRead) m_helper.SetControlPos(m_ids[0], m_ownPlace.left, m_ownPlace.top, 0);
    const int32_t count = std::min(v.lanePointCount, 2);
    // Redrawing is skipped only when this part drew last and the count, the mode and every
    // compared lane point are unchanged.
    bool same = LaneDrawState == 1 && count == m_lastCount && mode == m_lastMode;
    for (int i = 0; same && i < count; ++i)
        same = v.lanePoints[i].count == m_last[i].count &&
               std::memcmp(v.lanePoints[i].words, m_last[i].words, sizeof m_last[i].words) == 0;
    if (same) return;
    Draw(v, mode);
    m_lastCount = count;
    // Unused slots are stored zeroed, so comparing them later sees no stale lanes.
    for (int i = 0; i < 2; ++i) m_last[i] = i < count ? v.lanePoints[i] : DriveLanePoint{};
    m_lastMode = mode;
    LaneDrawState = 1;
}

namespace {

// The lane strip's pictures: a lane's cell (its width is the cell width),
// the cell of a lane to follow, the road's left and right ends, the line
// between two lanes, the space between the strips of two lane points, and
// the end where lanes were left out.
enum LaneStripImage { kLaneCell, kLaneFollowCell, kLaneLeftEnd, kLaneRightEnd, kLaneLine, kLaneStripGap, kLaneCutEnd };
constexpr int32_t kLaneStripFirstImage = 2628;
constexpr int32_t kLaneStripImages = 7;
constexpr int32_t kLaneStripMax = 9;

// A non-zero upper 16 bits marks a lane to follow.
bool FollowsArrow(uint32_t code) { return (code >> 16) != 0; }

// The lanes of a point that have a picture, in order.
int32_t PicturedLanes(const DriveLanePoint& point, uint32_t* out) {
    uint32_t words[kDriveLaneWordMax];
    const int32_t k = LaneWordsOf(point, words, kDriveLaneWordMax);
    int32_t n = 0;
    for (int32_t j = 0; j < k; ++j)
        if (BoardHelper::IsLaneImageAvailable(words[j])) out[n++] = words[j];
    return n;
}

// Where `room` of n lanes start so that the lanes to follow stay in view:
// the first room lanes, unless a lane to follow lies beyond them.
int32_t KeptLanesFrom(const uint32_t* lanes, int32_t n, int32_t room) {
    if (n <= room) return 0;
    int32_t last = -1;
    for (int32_t i = 0; i < n; ++i)
        if (FollowsArrow(lanes[i])) last = i;
    // Example: with n = 6, room = 4 and the last lane to follow at index 5, 5 - 4 + 1 = 2, so
    // lanes 2 to 5 are shown. With no lane to follow, last is -1 and the clamp gives 0.
    return std::clamp(last - room + 1, 0, n - room);
}

}  // namespace

void LaneGuidePart::Draw(const DriveGuideView& v, int32_t mode) {
    ++m_drawCount;
    // Both pictures start see-through: only the strip covers the map.
    for (int i = 0; i < 2; ++i) {
        m_helper.FillControlImage(m_ids[i], kColorKey565);
        m_helper.SetControlImageFlags(m_ids[i], kImageDrawColorKey);
    }
    const int32_t points = std::min(v.lanePointCount, 2);
    // The lanes of the last lane point that has pictures.
    uint32_t lanes[2][kDriveLaneWordMax];
    int32_t count[2] = {};
    int last = -1;
    // The search runs from the farther point back and stops at the first one with pictured lanes.
    for (int i = points - 1; i >= 0 && last < 0; --i)
        if ((count[i] = PicturedLanes(v.lanePoints[i], lanes[i])) > 0) last = i;
    if (last < 0) return;
    // The other point's lanes as a second strip, when both fit the mode.
    const int other = last == 1 ? 0 : 1;
    // A second strip is drawn only with two points, while guiding, and outside junction modes.
    if (points == 2 && v.guiding && (mode & (0x38 | 0x6)) == 0) count[other] = PicturedLanes(v.lanePoints[other], lanes[other]);
    else count[other] = 0;

    NvImageData* images[kLaneStripImages] = {};
    for (int i = 0; i < kLaneStripImages; ++i) images[i] = BoardHelper::LoadImage(kLaneStripFirstImage + i);
    // Without a cell image nothing is drawn, but the loaded images are still released below.
    const int32_t cell = images[kLaneCell] ? images[kLaneCell]->width : 0;
    if (cell > 0) {
        // At most nine lanes in all, the last point's first; each strip
        // keeps its lanes to follow.
        int32_t shown[2] = {};
        shown[last] = std::min(count[last], kLaneStripMax);
        // The last point keeps up to nine lanes and the other gets the rest; for example, 7 and 5
        // lanes show as 7 and 2.
        shown[other] = std::min(count[other], kLaneStripMax - shown[last]);
        const int32_t gap = shown[0] > 0 && shown[1] > 0 && images[kLaneStripGap] ? images[kLaneStripGap]->width : 0;
        int32_t width = 0, height = 0;
        m_helper.GetControlSize(m_ids[0], &width, &height);
        const int32_t stripWidth = (shown[0] + shown[1]) * cell + gap;
        const bool rightHalf = m_helper.GetControlAbsX(m_ids[0]) >= NvToolkit().screen.width / 2;
        // A control on the screen's right half draws its strip right-aligned.
        int32_t x = rightHalf ? std::max(0, width - stripWidth) : 0;
        auto put = [&](LaneStripImage which, int32_t at) {
            if (images[which]) m_helper.DrawImageOnControl(m_ids[0], at, 0, images[which]);
        };
        // The nearer point's strip first.
        for (int i = 0; i < 2; ++i) {
            const int32_t n = shown[i];
            if (n <= 0) continue;
            if (i == 1 && gap > 0) {
                put(kLaneStripGap, x);
                x += gap;
            }
            const int32_t from = KeptLanesFrom(lanes[i], count[i], n);
            for (int32_t k = 0; k < n; ++k)
                put(FollowsArrow(lanes[i][from + k]) ? kLaneFollowCell : kLaneCell, x + k * cell);
            for (int32_t k = 1; k < n; ++k)
                if (images[kLaneLine]) put(kLaneLine, x + k * cell - images[kLaneLine]->width / 2);
            // When lanes were dropped, the cut end replaces the road end on that side.
            put(from > 0 ? kLaneCutEnd : kLaneLeftEnd, x);
            const LaneStripImage right = from + n < count[i] ? kLaneCutEnd : kLaneRightEnd;
            if (images[right]) put(right, x + n * cell - images[right]->width);
            // The lane arrows go into the second control at the same x as their cells.
            m_helper.DrawLaneImages(m_ids[1], x, n, lanes[i] + from, 1, n);
            x += n * cell;
        }
    }
    for (NvImageData* image : images)
        if (image) BoardHelper::ReleaseImage(image);
}

int32_t LaneMarkOf(uint32_t code) {
    const uint32_t arrows = (code >> 8) & 0x3F;
    // Arrow bits are bits 8 to 13. For example, code 0x10900 gives arrows 0x09, so 1 | 2 | 8 = 11.
    return ((arrows & 0x08) ? 1 : 0) | ((arrows & 0x07) ? 2 : 0) | ((arrows & 0x30) ? 4 : 0) |
           (FollowsArrow(code) ? 8 : 0);
}

void LaneListPart::Activate(int32_t chapterId) {
    LaneHandlerBase::Activate(chapterId);
    m_drawCount = 0;
    m_lastCount = -1;
}

void LaneListPart::Update(const SceneDrawRecord&) {
    const DriveGuideView& v = CurrentDriveGuideView();
    const int32_t mode = ActiveGuidePanelMode();
    // The list appears only while guiding, with lanes present, and in a mode with bit 0x2 or 0x4.
    const bool shown = v.guiding && v.laneListCount > 0 && (mode & 0x6) != 0;
    if (!shown) {
        // While the lane strip owns the controls, the list leaves them untouched. It hides them,
        // and clears its own state, only when it drew last or neither part did.
        if (LaneDrawState == 1) return;  // the lanes of the next turns own the controls
        if (LaneDrawState == 2) LaneDrawState = 0;
        for (int32_t id : m_ids) m_helper.ShowControl(id, 0);
        return;
    }
    for (int32_t id : m_ids) m_helper.ShowControl(id, 1);
    m_helper.SetSubControlFlag(m_ids[0], 1);
    m_helper.SetSubControlFlag(m_ids[1], 1);
    DrawOverWhatLiesUnder(mode);
    const int32_t count = std::min(v.laneListCount, kDriveLaneListMax);
    // The whole lane list array is compared, not just the first count entries.
    if (LaneDrawState == 2 && count == m_lastCount && std::equal(v.laneList, v.laneList + kDriveLaneListMax, m_last))
        return;
    ++m_drawCount;
    m_helper.FillControlImage(m_ids[0], kColorKey565);
    m_helper.SetControlImageFlags(m_ids[0], kImageDrawColorKey);
    NvImageData* left = BoardHelper::LoadImage(3497);
    NvImageData* middle = BoardHelper::LoadImage(3498);
    NvImageData* right = BoardHelper::LoadImage(3499);
    m_helper.DrawCappedBar(m_ids[0], 0, left, middle, right, std::max(0, count - 2), 6);
    for (NvImageData* i : {left, middle, right})
        if (i) BoardHelper::ReleaseImage(i);
    m_helper.FillControlImage(m_ids[1], kColorKey565);
    m_helper.SetControlImageFlags(m_ids[1], kImageDrawColorKey);
    uint32_t marks[kDriveLaneListMax] = {};
    for (int32_t i = 0; i < count; ++i) marks[i] = static_cast<uint32_t>(LaneMarkOf(v.laneList[i]));
    m_helper.DrawLaneIcons(m_ids[1], 0, 6, marks, count);
    m_lastCount = count;
    std::copy(v.laneList, v.laneList + kDriveLaneListMax, m_last);
    // The list marks itself as the last drawer, so the lane strip redraws once it shows again.
    LaneDrawState = 2;
}
