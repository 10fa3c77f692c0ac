/*
 * Draws the drive status strip: the GPS or GPX lamp, the volume lamp, the clock, a rotating info
 * line and two configurable quick buttons. On chapters 31, 33 and 96 the small strip shows only
 * the lamps and the clock. Quick-menu actions go through the QuickMenuHooks set by
 * SetQuickMenuHooks, and each hook may be empty. Activate picks the ids and, on chapter 16, fills
 * the quick buttons from the UI settings. Update hides the strip on chapter 95 or in guide panel
 * mode 32. Otherwise it draws the lamps and clock, advances the info mode every kInfoLineModeMs
 * and dims unavailable quick buttons.
 */
#include "screens/drive/status_bar.h"

#include <algorithm>

#include "foundation/nv_string.h"
#include "foundation/system_settings.h"
#include "settings/course_current.h"
#include "settings/module_gps.h"
#include "settings/ui_setting.h"
#include "shell/companion_link.h"
#include "shell/drive_service.h"
#include "shell/hw_control.h"
#include "shell/shell_services.h"
#include "shell/system_bridge.h"
#include "shell/ui_format.h"
#include "uikit/image_resource.h"

namespace {

// Empty by default; every hook is tested before it is called.
QuickMenuHooks g_quick;

constexpr int kSysSndBri = 11;
// System setting index; the volume lamp is shown only while it is nonzero.
constexpr int kSysPower = 13;

int SystemInt(int index) {
    int value = 0;
    // value starts at 0, so the result is 0 unless GetSystemSettingInt writes it.
    GetSystemSettingInt(index, &value);
    return value;
}

bool IsSmallStrip(int32_t chapter) { return chapter == 31 || chapter == 33 || chapter == 96; }

void Post(int32_t chapter, int event) { CompanionLink::Instance().ResizeAndPostEvent(chapter, event); }

// Menus count as blocked only when the hook exists and answers true.
bool MenuBlocked() { return g_quick.menuBlocked && g_quick.menuBlocked(); }

// The quick-menu button: the quick-function menu unless the menus are
// blocked (answer 0 then).
int QuickMenuButton(int32_t chapter) {
    if (MenuBlocked()) return 0;
    if (g_quick.openQuickMenu) g_quick.openQuickMenu(chapter);
    return 1;
}

void VolumeButton(int32_t chapter) {
    if (g_quick.openVolume) g_quick.openVolume(chapter);
}

std::u16string CourseName(int slot) {
    CMgrConfigUIInfoCourseCurrent* course = SceneHandler::CurrentCourse();
    if (!course) return {};
    NvString name;
    course->GetPointName(name, slot);
    // The name is built from the data and length; null data gives an empty string.
    return name.GetData() ? std::u16string(name.GetData(), static_cast<size_t>(name.GetLength())) : std::u16string();
}

}  // namespace

void SetQuickMenuHooks(QuickMenuHooks hooks) { g_quick = std::move(hooks); }

StatusBarIds StatusBarIdsFor(int32_t chapter) {
    if (chapter == 31) return {54, 55, 56, 57, 58, 59, 60, 61};
    if (chapter == 33 || chapter == 96) return {57, 58, 59, 60, 61, 62, 63, 64};
    return {235, 236, 260, 261, 262, 263, 264, 265};
}

void DriveStatusBar::Activate(int32_t chapterId) {
    m_chapter = chapterId;
    m_ids = StatusBarIdsFor(chapterId);
    m_infoMode = 0;
    m_infoTick = 0;
    // -1 matches no date or time, so the first Update draws the clock.
    std::fill(std::begin(m_shown), std::end(m_shown), -1);
    m_quickCount = 0;
    if (IsSmallStrip(chapterId)) return;
    // The quick buttons belong to chapter 16's strip.
    if (chapterId != 16) {
        // Other full-strip chapters hide both quick buttons.
        for (int i = 0; i < 2; ++i) m_helper.ShowControl(258 + i, 0);
        return;
    }
    const UISettingRecord* r = UISetting() ? &UISetting()->Record() : nullptr;
    for (int i = 0; i < 2; ++i) {
        const int32_t command = r ? r->eArrMenuIDSubToolBar[i] : 0;
        int32_t image0 = 0, image1 = 0;
        int needs = 0;
        // Buttons are packed: a slot with command 0, or one describe rejects, is skipped. Example:
        // slots {0, 12010} put 12010 on button 258 and hide 259.
        if (command != 0 && g_quick.describe && g_quick.describe(command, &image0, &image1, &needs)) {
            m_quickIds[m_quickCount] = command;
            m_helper.ShowControl(258 + m_quickCount, 1);
            m_helper.SetControlStateImages(258 + m_quickCount, image0, image1);
            ++m_quickCount;
        }
    }
    for (int i = m_quickCount; i < 2; ++i) m_helper.ShowControl(258 + i, 0);
}

void DriveStatusBar::OnDeactivate(int32_t) { m_clockDigits.Release(); }

void DriveStatusBar::Update(const SceneDrawRecord& record) {
    const int32_t chapter = record.chapterId;
    // Skips all drawing after hiding the main strip controls, which also makes OnControlEvent
    // ignore the full strip's taps.
    if (chapter == 95 || (chapter == 16 && ActiveGuidePanelMode() == 32)) {
        for (int32_t id : {235, 236, 237, 257}) m_helper.ShowControl(id, 0);
        return;
    }
    if (!IsSmallStrip(chapter))
        for (int32_t id : {235, 236, 237, 257}) m_helper.ShowControl(id, 1);
    m_chapter = chapter;
    const DriveGuideView& v = CurrentDriveGuideView();
    Lamps(v);
    Clock();
    if (IsSmallStrip(chapter)) return;
    const uint32_t now = CurrentTickCount();
    // m_infoTick 0 means the timer has not started, so the first Update sets it. NextInfoMode also
    // resets the tick, so a tap restarts the period.
    if (m_infoTick != 0 && now - m_infoTick > kInfoLineModeMs) NextInfoMode();
    if (m_infoTick == 0) m_infoTick = now;
    InfoLine(v);
    QuickButtons(v);
}

void DriveStatusBar::Lamps(const DriveGuideView& v) {
    int gpxState = 0;
    // The comma operator runs GetConditionValue only when SYS_GPX is nonzero and still yields
    // true. GPX shows only when condition 6 reads 1 or 2.
    const bool gpx = SystemInt(SYS_GPX) != 0 && (GetConditionValue(6, &gpxState), true) && (gpxState == 1 || gpxState == 2);
    m_helper.ShowControl(m_ids.gpx, gpx ? 1 : 0);
    m_helper.ShowControl(m_ids.gps, gpx ? 0 : 1);
    if (!gpx) {
        // The satellite count is capped at 5, and 0 is used without a valid fix, so the image is
        // one of 2087..2092.
        const int32_t n = v.fixStatus == 'A' ? std::min(v.fixSatellites, 5) : 0;
        m_helper.SetControlImage(m_ids.gps, 2087 + n);
    }
    int level = 0, muted = 0;
    CMgrHWControl& hw = CMgrHWControl::Instance();
    if (SystemInt(kSysPower) != 0 && hw.GetVolume(&level) == 1) {
        hw.GetMute(&muted);
        m_helper.ShowControl(m_ids.volume, 1);
        // Muted shows one image; otherwise the level, clamped to 0..5, picks one of six images.
        m_helper.SetControlImage(m_ids.volume, muted ? 2378 : 2379 + std::clamp(level, 0, 5));
    } else {
        m_helper.ShowControl(m_ids.volume, 0);
    }
}

void DriveStatusBar::Clock() {
    int muted = 0;
    CMgrHWControl::Instance().GetMute(&muted);
    m_helper.ShowControl(m_ids.hour, 1);
    m_helper.ShowControl(m_ids.minute, 1);
    m_helper.SetSubControlFlag(m_ids.hour, 1);
    m_helper.SetSubControlFlag(m_ids.minute, 1);
    if (SystemInt(kSysSndBri) == 1) {
        if (muted) m_helper.SetControlStateImages(m_ids.mute, 2218, 2219);
        else m_helper.SetControlStateImages(m_ids.mute, 2220, 2223);
    } else {
        // Outside setting value 1, the mute control shows the same image in both states and the
        // digits are re-centred on it.
        m_helper.SetControlStateImages(m_ids.mute, 2221, 2221);
        // The digits sit in the middle of the button's height.
        BoardSection button, digit;
        m_helper.GetControlRect(m_ids.mute, &button, 0);
        for (int32_t id : {m_ids.hour, m_ids.minute}) {
            m_helper.GetControlRect(id, &digit, 0);
            const int32_t h = digit.bottom - digit.top;
            // Example: a button from 10 to 50 and a digit 20 high give y = 10 + (40-20)/2 = 20.
            m_helper.SetControlPos(id, digit.left, button.top + (button.bottom - button.top - h) / 2, 0);
        }
    }
    const platform::LocalDateTime now = ProgramLocalTime();
    const int32_t t[5] = {now.year, now.month, now.day, now.hour, now.minute};
    // The cache includes the date, so a date change also redraws. A missing strip leaves the cache
    // stale so that the next frame retries.
    if (std::equal(t, t + 5, m_shown)) return;
    NvImageData* strip = m_clockDigits.Get();
    if (!strip) return;
    m_helper.DrawTwoDigits(m_ids.hour, strip, TwelveHour(now.hour));
    m_helper.DrawTwoDigits(m_ids.minute, strip, now.minute);
    // The digit strip's ground is the colour key: the strip shows through.
    m_helper.SetControlImageFlags(m_ids.hour, kImageDrawColorKey);
    m_helper.SetControlImageFlags(m_ids.minute, kImageDrawColorKey);
    std::copy(t, t + 5, m_shown);
}

void DriveStatusBar::NextInfoMode() {
    // The modes cycle 0, 1, 2, 3, 0.
    m_infoMode = (m_infoMode + 1) % 4;
    m_infoTick = CurrentTickCount();
}

void DriveStatusBar::InfoLine(const DriveGuideView& v) {
    // The road-sign images and the flag are hidden first; only the active mode shows its own
    // again.
    for (int32_t id = 239; id <= 242; ++id) m_helper.ShowControl(id, 0);
    std::u16string text;
    int32_t indent = 4;
    // Mode 1 falls through to mode 2 in the same frame when the sign is invalid. Otherwise the
    // text comes from the sign's name or its kind text, and up to three numbered images are laid
    // out left to right.
    if (m_infoMode == 1) {
        if (!IsRoadSignValid(v.roadSign)) {
            m_infoMode = 2;
        } else {
            text = v.roadSign.name;
            if (text.empty())
                if (const char16_t* t = BoardHelper::GetText(2, GetRoadSignKindTextId(v.roadSign.kind))) text = t;
            const int32_t width = GetRoadSignImageWidth();
            int32_t x = 0;
            BoardSection line;
            m_helper.GetControlRect(238, &line, 0);
            for (int i = 0; i < std::min(v.roadSign.count, 3); ++i) {
                const int32_t id = 239 + i;
                m_helper.ShowControl(id, 1);
                m_helper.SetControlImage(id, GetRoadSignImageId(v.roadSign.kind));
                m_helper.SetControlTextStyle(id, GetRoadSignTextStyle(v.roadSign.kind));
                m_helper.SetControlText(id, FormatWide("%d", v.roadSign.numbers[i]).c_str());
                m_helper.SetControlPos(id, line.left + x, line.top, 0);
                x += width;
            }
            // Example: image width 40 and two numbers give x 80 and indent 84.
            indent = x + 4;
        }
    }
    // Without a route there is nothing left to drive: the line shows where
    // the car is (mode 0) rather than stand empty until its next turn.
    if (m_infoMode == 2 && !v.guiding) m_infoMode = 0;
    if (m_infoMode == 2) {
        // 359940 s is 99 h 59 min, the most HH:MM can show; outside these bounds the line stays
        // empty.
        if (v.guiding && v.remainM >= 0 && v.remainS >= 0 && v.remainS <= 359940)
            text = FormatDistanceKm(v.remainM) + u" / " + FormatDurationHHMM(v.remainS);
        indent = 4;
    }
    if (m_infoMode == 3 && !v.guiding) m_infoMode = 0;
    if (m_infoMode == 3) {
        // Uses the next via point if there is one, else the final target. The goal uses the goal
        // slot and image 2730, and a via index within the course count uses its own name and
        // image.
        const int32_t code = v.nextViaCode != 0 ? v.nextViaCode : v.finalTargetCode;
        const int32_t via = ViaPointCodeToIndex(code);
        const int32_t viaCount = CourseViaCount();
        int32_t image = 0;
        if (code == kRouteProgressGoal) {
            text = CourseName(kCourseSlotGoal);
            image = 2730;
        } else if (via >= 0 && via < viaCount) {
            text = CourseName(via);
            image = 2732 + via;
        }
        if (image) {
            m_helper.ShowControl(242, 1);
            m_helper.SetControlImage(242, image);
            BoardSection flag, line;
            m_helper.GetControlRect(242, &flag, 0);
            m_helper.GetControlRect(237, &line, 0);
            // Starts the text past the flag's right edge, measured from control 237's left.
            indent = flag.right - line.left + 4;
        }
    }
    // Mode 0 shows the area name of the matched position, or of a default point without a GPS
    // config instance.
    if (m_infoMode == 0) {
        GetAreaNameOfPoint(CMgrConfigModuleGPS::Instance() ? CMgrConfigModuleGPS::Instance()->GetMatchedPosition()
                                                           : MapPoint{},
                           text);
        indent = 4;
    }
    m_helper.SetControlTextLineAttr(238, static_cast<int16_t>(indent), 0);
    m_helper.SetControlText(238, text.c_str());
}

bool DriveStatusBar::QuickDisabled(int32_t command, const DriveGuideView& v) const {
    int32_t image0 = 0, image1 = 0;
    int needs = 0;
    if (g_quick.describe) g_quick.describe(command, &image0, &image1, &needs);
    // A nonzero needs from describe dims the command whenever no route is being guided.
    if (needs && !v.guiding) return true;
    if (command == 60020 && !NextViaPointPassable(v)) return true;
    if (command == 12010 && !(g_quick.placeExists && g_quick.placeExists(1))) return true;
    if (command == 12020 && !(g_quick.placeExists && g_quick.placeExists(2))) return true;
    // Command 21090 is also always dimmed on chapter 31.
    if (command == 21090 && (!(g_quick.tripReportHasContent && g_quick.tripReportHasContent()) || m_chapter == 31))
        return true;
    return false;
}

void DriveStatusBar::QuickButtons(const DriveGuideView& v) {
    for (int i = 0; i < m_quickCount; ++i) m_helper.SetControlDim(258 + i, QuickDisabled(m_quickIds[i], v) ? 1 : 0);
}

int DriveStatusBar::OnControlEvent(const SceneEventRecord& e) {
    const int32_t id = e.layoutId;
    // The small strip resolves ids per chapter; its mute button both opens the volume hook and
    // answers 1.
    if (IsSmallStrip(e.chapterId)) {
        const StatusBarIds ids = StatusBarIdsFor(e.chapterId);
        if (id == ids.menu) {
            Post(e.chapterId, 14);
            return 5;
        }
        if (id == ids.quick) return QuickMenuButton(e.chapterId);
        if (id == ids.mute) VolumeButton(e.chapterId);
        if (id == ids.volume || id == ids.mute) return 1;
        if (id == ids.gps || id == ids.gpx) {
            Post(e.chapterId, 140);
            return 5;
        }
        return 0;
    }
    // Taps on the full strip are ignored while control 257 is hidden, which Update does on chapter
    // 95 and in mode 32.
    if (!m_helper.IsControlShown(257)) return 0;
    switch (id) {
    case 235:
        Post(e.chapterId, 14);
        return 5;
    case 236:
        return QuickMenuButton(e.chapterId);
    // A tap anywhere on the info line advances the mode and restarts its timer.
    case 237: case 238: case 239: case 240: case 241: case 242:
        NextInfoMode();
        return 1;
    case 255: case 256:
        PlayTouchOkSound();
        Post(e.chapterId, 32);
        return 0;
    case 258: case 259: {
        const int i = id - 258;
        // A tap on an empty button, or while menus are blocked, is unhandled.
        if (i >= m_quickCount || MenuBlocked()) return 0;
        const int32_t command = m_quickIds[i];
        if (command == 21090) {
            Post(e.chapterId, 0);
            if (g_quick.openTripReport) g_quick.openTripReport(e.chapterId);
            return 1;
        }
        const int event = g_quick.run ? g_quick.run(command) : 0;
        // Station commands 51010..51040 run their hook but post event 0; the answer is 5 when a
        // nonzero event was posted and 2 otherwise.
        const bool station = command == 51010 || command == 51020 || command == 51030 || command == 51040;
        const int posted = station ? 0 : event;
        Post(e.chapterId, posted);
        return posted != 0 ? 5 : 2;
    }
    case 261: case 262:
        Post(e.chapterId, 140);
        return 5;
    case 263:
        VolumeButton(e.chapterId);
        return 1;
    case 260:
        return 1;
    default:
        return 0;
    }
}
