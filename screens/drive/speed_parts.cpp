/*
 * Draws the speed overlays of the drive chapters. SpeedDigitsPart composes up to three digits from
 * an image strip: the fix speed on chapters 16, 31 and 33, and MapScaleStep's current value on 95
 * and 96. When leading digits are dropped, it shifts the remaining digits left to keep them
 * centred. CameraPanelPart shows either a section-control gauge or a camera picture with its
 * distance. OverSpeedWarningPart centres a blinking warning that stays up for kOverSpeedHoldMs
 * after the last alert. Activate saves per-chapter control ids and laid-out rects that Update
 * offsets from, and OnDeactivate releases strips that Get loads again.
 */
#include "screens/drive/speed_parts.h"

#include <algorithm>

#include "settings/ui_setting.h"
#include "shell/companion_link.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"
#include "uikit/image_resource.h"

namespace {

// RGB565 white clears each digit control before a digit is drawn on it.
constexpr uint16_t kWhite565 = 0xFFFF;

// Chapters with the small layout; the camera panel keeps its place on these.
bool IsHalfOrEco(int32_t chapter) { return chapter == 31 || chapter == 33 || chapter == 96; }

// Null when there is no UI setting manager; callers then take their default branches.
const UISettingRecord* UiRecord() {
    CMgrConfigUISetting* ui = SceneHandler::UISetting();
    return ui ? &ui->Record() : nullptr;
}

// The digits of a number up to 999 with hundreds and tens left out when
// they lead with zeros; -1 marks a digit left out.
void ThreeDigits(int32_t n, int d[3]) {
    // Examples: 7 gives {-1,-1,7}, 45 gives {-1,4,5}, and 105 gives {1,0,5}, since the tens are
    // kept whenever hundreds are present. n must lie in 0..999.
    d[0] = n >= 100 ? n / 100 : -1;
    d[1] = n >= 100 || n / 10 % 10 != 0 ? n / 10 % 10 : -1;
    d[2] = n % 10;
}

}  // namespace

// A plain field copy, with the nonzero flags turned into bools.
SpeedMarkNotice SpeedMarkNoticeOf(const DriveSafetyView& s) {
    SpeedMarkNotice mark;
    mark.camera = s.cameraValid != 0;
    mark.cameraType = s.camera.kind;
    mark.cameraLimitKmh = s.camera.speedLimitKmh;
    mark.cameraDistanceM = s.cameraDistanceM;
    mark.section = s.sectionActive != 0;
    mark.sectionLimitKmh = s.sectionLimitKmh;
    mark.sectionTravelledM = s.sectionTravelledM;
    mark.sectionLengthM = s.sectionLengthM;
    mark.sectionTimeS = s.sectionElapsedS;
    return mark;
}

int32_t SectionGaugePos(int32_t travelledM, int32_t lengthM) {
    if (lengthM <= 0) return 0;
    // Example: 750 of 1000 m gives 750*8/1000 = 6. A negative travelled distance gives 0, and
    // anything past the length is capped at 8. The 64-bit product avoids overflow.
    const int64_t pos = int64_t{std::max(0, travelledM)} * kSectionGaugeSteps / lengthM;
    return static_cast<int32_t>(std::min<int64_t>(kSectionGaugeSteps, pos));
}

// ---- current speed ---------------------------------------------------------------------

void SpeedDigitsPart::Activate(int32_t chapterId) {
    m_chapter = chapterId;
    // Four consecutive ids (panel, then three digits) start at 49, 52 or 137 depending on the
    // chapter.
    const int32_t first = chapterId == 31 ? 49 : chapterId == 33 || chapterId == 96 ? 52 : 137;
    for (int i = 0; i < 4; ++i) {
        m_ids[i] = first + i;
        // These rects are saved once here; Update positions the digits relative to them and not to
        // the rects it has already moved.
        m_helper.GetControlRect(m_ids[i], &m_laidOut[i], 0);
    }
}

void SpeedDigitsPart::OnDeactivate(int32_t) { m_strip.Release(); }

void SpeedDigitsPart::Update(const SceneDrawRecord&) {
    const DriveGuideView& v = CurrentDriveGuideView();
    int32_t speed = 0;
    // On these chapters, the panel is hidden and the strip released when the fix status is not 'A'
    // or when eNaviMode is 2.
    if (m_chapter == 16 || m_chapter == 31 || m_chapter == 33) {
        const UISettingRecord* r = UiRecord();
        if (v.fixStatus != 'A' || (r && r->eNaviMode == 2)) {
            m_strip.Release();
            m_helper.ShowControl(m_ids[0], 0);
            return;
        }
        speed = v.fixSpeedKmh;
    } else if (m_chapter == 95 || m_chapter == 96) {
        // Chapters other than 16, 31, 33, 95 and 96 leave the controls untouched.
        speed = MapScaleStep().Current();
    } else {
        return;
    }
    // Speeds outside 0..999 do not fit three digits, so the panel is hidden.
    if (speed < 0 || speed > 999) {
        m_helper.ShowControl(m_ids[0], 0);
        return;
    }
    NvImageData* strip = m_strip.Get();
    if (!strip) {
        m_helper.ShowControl(m_ids[0], 0);
        return;
    }
    if (m_chapter == 16 || m_chapter == 95) {
        const int32_t mode = ActiveGuidePanelMode();
        const UISettingRecord* r = UiRecord();
        // When mode has no bits outside 0x3de (0 included), the panel moves to control 142.
        // Otherwise mode 32, missing settings or a screen mode other than 1 restore the saved
        // rect. In all other cases the panel moves to control 141.
        if ((mode & ~0x3de) == 0) m_helper.MoveControlToControl(m_ids[0], 142, 0);
        else if (mode == 32 || !r || r->eMapScreenMode != 1) m_helper.SetControlRect(m_ids[0], m_laidOut[0], 0);
        else m_helper.MoveControlToControl(m_ids[0], 141, 0);
    }
    int d[3];
    ThreeDigits(speed, d);
    // Example: speed 45 gives left 1. With a strip 200 wide, one digit of the ten is 20 wide and
    // half is 10, so every digit shifts 10 left.
    const int32_t left = (d[0] < 0 ? 1 : 0) + (d[1] < 0 ? 1 : 0);
    const int32_t half = strip->width / 10 / 2;
    BoardSection panel;
    m_helper.GetControlRect(m_ids[0], &panel, 0);
    for (int i = 0; i < 3; ++i) {
        const int32_t id = m_ids[i + 1];
        // Each digit keeps its laid-out place in the panel, moved half a
        // digit left for every leading digit left out.
        BoardSection r = m_laidOut[i + 1];
        // dx and dy are how far the panel now sits from its saved place, after
        // MoveControlToControl may have moved it.
        const int32_t dx = panel.left - m_laidOut[0].left - left * half;
        const int32_t dy = panel.top - m_laidOut[0].top;
        r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
        m_helper.SetControlRect(id, r, 0);
        m_helper.FillControlImage(id, kWhite565);
        // A dropped digit keeps only the white fill, so it shows blank.
        if (d[i] >= 0) m_helper.DrawDigit(id, strip, d[i]);
    }
    m_helper.ShowControl(m_ids[0], 1);
}

int SpeedDigitsPart::OnControlEvent(const SceneEventRecord& e) {
    // A tap on any of the four controls posts event 136 and answers 5.
    for (int32_t id : m_ids)
        if (e.layoutId == id) {
            CompanionLink::Instance().ResizeAndPostEvent(e.chapterId, 136);
            return 5;
        }
    return 0;
}

// ---- camera and section panel -------------------------------------------------------------

void CameraPanelPart::Activate(int32_t chapterId) {
    m_chapter = chapterId;
    // Six consecutive ids start at 42, 45 or 123.
    const int32_t first = chapterId == 31 ? 42 : chapterId == 33 || chapterId == 96 ? 45 : 123;
    for (int i = 0; i < 6; ++i) m_ids[i] = first + i;
    m_helper.GetControlRect(m_ids[0], &m_laidOut, 0);
}

void CameraPanelPart::Update(const SceneDrawRecord&) {
    const DriveSafetyView& s = CurrentDriveGuideView().safety;
    const int32_t panel = m_ids[0], distance = m_ids[1], picture = m_ids[2], gauge = m_ids[3], label = m_ids[4],
                  speed = m_ids[5];
    SafetyGuideInfo info;
    info.sectionRunning = s.sectionActive;
    info.sectionLimitKmh = s.sectionLimitKmh;
    info.sectionTravelledM = s.sectionTravelledM;
    info.sectionLengthM = s.sectionLengthM;
    int32_t image = 0;
    // A running section takes precedence over a camera, but only when the gauge image lookup
    // answers 1.
    if (s.sectionActive && GetSectionSpeedGaugeImageId(info, &image) == 1) {
        for (int32_t id : {panel, picture, distance, gauge, label, speed}) m_helper.ShowControl(id, 1);
        m_helper.SetControlImage(picture, image);
        m_helper.SetControlText(distance, u"");
        m_helper.SetControlText(speed, FormatWide("%d", s.sectionAverageKmh).c_str());
        m_helper.SetSlidebarPos(gauge, SectionGaugePos(s.sectionTravelledM, s.sectionLengthM));
    } else if (s.cameraValid && (image = GetSafetyPointImageId(s.camera)) != 0) {
        m_helper.ShowControl(panel, 1);
        m_helper.ShowControl(picture, 1);
        m_helper.SetControlImage(picture, image);
        for (int32_t id : {gauge, label, speed}) m_helper.ShowControl(id, 0);
        // A negative distance hides the distance text but keeps the picture.
        if (s.cameraDistanceM >= 0) {
            m_helper.SetControlText(distance, FormatDistanceMOrKm(s.cameraDistanceM).c_str());
            m_helper.ShowControl(distance, 1);
        } else {
            m_helper.ShowControl(distance, 0);
        }
        m_helper.ShowControl(panel, 1);
        m_helper.ShowControl(picture, 1);
    } else {
        m_helper.ShowControl(panel, 0);
    }
    // The same placement rule as the speed digits, with controls 130 and 129; it applies even
    // while the panel is hidden.
    if (!IsHalfOrEco(m_chapter)) {
        const int32_t mode = ActiveGuidePanelMode();
        const UISettingRecord* r = UiRecord();
        if ((mode & ~0x3de) == 0) m_helper.MoveControlToControl(panel, 130, 0);
        else if (mode != 32 && r && r->eMapScreenMode == 1) m_helper.MoveControlToControl(panel, 129, 0);
        else m_helper.SetControlRect(panel, m_laidOut, 0);
    }
}

// ---- over-speed warning -------------------------------------------------------------------

void OverSpeedWarningPart::Activate(int32_t) {
    // Resets only the blink state; the warning controls are left as they are.
    m_visible = 0;
    m_blink = 0;
    m_alertTick = 0;
}

void OverSpeedWarningPart::OnDeactivate(int32_t) {
    m_distance.Release();
    m_speed.Release();
}

void OverSpeedWarningPart::Hide() {
    m_visible = 0;
    m_helper.ShowControl(425, 0);
}

void OverSpeedWarningPart::Update(const SceneDrawRecord&) {
    const UISettingRecord* r = UiRecord();
    if (!r || !r->bOverSpeedSign) return;
    const DriveGuideView& v = CurrentDriveGuideView();
    const DriveSafetyView& s = v.safety;
    const uint32_t now = CurrentTickCount();
    // On the first alert frame the warning shows phase 0, and it toggles on each frame after that.
    // Once the alert stops, it keeps toggling until kOverSpeedHoldMs has passed since m_alertTick.
    // Example: an alert at tick 10000 is held through 12999 and hidden at 13000. Unsigned
    // subtraction survives tick wraparound.
    if (s.overSpeedAlert) {
        if (!m_visible) {
            m_visible = 1;
            m_blink = 0;
        } else {
            m_blink = m_blink ? 0 : 1;
        }
    } else if (m_visible && now - m_alertTick < kOverSpeedHoldMs) {
        m_blink = m_blink ? 0 : 1;
    } else {
        Hide();
        return;
    }
    NvImageData* distanceStrip = m_distance.Get();
    NvImageData* speedStrip = m_speed.Get();
    // The camera's over-speed picture, lit in blink phase 1.
    const SpeedMarkNotice mark = SpeedMarkNoticeOf(s);
    const int32_t picture = CompanionLink::GetOverSpeedImageId(mark, v.fixSpeedKmh, m_blink);
    const int32_t cameraM = CompanionLink::GetCameraDistance(mark);
    // A rounded distance of 1000 or more cannot be drawn in three digits and hides the warning.
    const int32_t distance = cameraM >= 0 ? RoundUpToTen(cameraM) : -1;
    if (!distanceStrip || !speedStrip || picture == 0 || distance < 0 || distance >= 1000 || v.fixStatus != 'A') {
        Hide();
        return;
    }
    int d[3];
    // Each digit control is filled with the colour key and drawn with the key flag, so its ground
    // stays transparent.
    m_helper.FillControlImage(427, kColorKey565);
    m_helper.SetControlImageFlags(427, kImageDrawColorKey);
    ThreeDigits(distance, d);
    m_helper.DrawThreeDigits(427, distanceStrip, 0, d[0], d[1], d[2]);
    m_helper.FillControlImage(428, kColorKey565);
    m_helper.SetControlImageFlags(428, kImageDrawColorKey);
    // The own speed is clamped to 0..999 so ThreeDigits always gets a valid value.
    ThreeDigits(std::clamp(v.fixSpeedKmh, 0, 999), d);
    m_helper.DrawThreeDigits(428, speedStrip, 0, d[0], d[1], d[2]);
    m_helper.ShowControl(426, 1);
    m_helper.SetControlImage(426, picture);
    int32_t w = 0, h = 0;
    m_helper.GetControlSize(425, &w, &h);
    const NvToolkitState& tk = NvToolkit();
    // Centres the warning: on an 800x480 screen, a 300x200 control goes to (250,140).
    m_helper.SetControlPos(425, (tk.screen.width - w) / 2, (tk.screen.height - h) / 2, 0);
    m_helper.ShowControl(427, 1);
    m_helper.ShowControl(428, 1);
    m_helper.ShowControl(425, 1);
    // Refreshed only at the end of a fully drawn alert frame; alert frames that hide early do not
    // restart the hold.
    if (s.overSpeedAlert) m_alertTick = now;
}
