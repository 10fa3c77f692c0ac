/*
 * Implements the volume and brightness page and the traffic page as RecordPage subclasses. Each
 * page binds its controls to fields of its record, hides controls the global configuration does
 * not provide, and handles the presses the bindings leave open. The traffic page also keeps the
 * re-route minute buttons in step with the stored minutes whenever it updates or fills its texts.
 */
#include "screens/settings/volume_traffic_pages.h"

#include "settings/global_data.h"
#include "settings/handover.h"
#include "shell/hw_control.h"

namespace {

constexpr int32_t kBoardVolumeBright = 16;
constexpr int32_t kBoardTraffic = 19;
constexpr int32_t kEventItemDrawPage = 97;

// The re-route time buttons and their minutes.
constexpr int32_t kRerouteTimeIds[3] = {34, 35, 36};
constexpr uint8_t kRerouteMinutes[3] = {5, 15, 30};

}  // namespace

// ---- volume and brightness (114) ----------------------------------------------

ChapterVolumeBrightPage::ChapterVolumeBrightPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardVolumeBright, 4, 5, 11, 8, 9, true}, nullptr) {}

void ChapterVolumeBrightPage::DeclareBindings() {
    CMgrConfigUISettingDlgVolBri& r = *m_record;
    // The second tab holds the automatic volume and brightness.
    AddTabPage(46);
    AddTabPage(47);
    // Controls 31-33 and 34-36 store values 1-3 for the two guidance volume fields.
    for (int32_t v = 1; v <= 3; ++v) {
        Radio(30 + v, &r.eAppVolumeMP3AtGuide, v);
        Radio(33 + v, &r.eAppVolumeDMBAtGuide, v);
    }
    OnOff(25, 26, &r.bTouchSoundUse);
    OnOff(42, 43, &r.bAutoVolumeBySpeed);
    OnOff(44, 45, &r.bAutoBrightByTime);
}

void ChapterVolumeBrightPage::HideMissing() {
    const CMgrConfigGlobalData& g = CMgrConfigGlobalData::Instance();
    HideUnless(g.m_soundBrightness, {27, 28, 29, 30, 13, 21, 14, 22});
    HideUnless(g.m_pcm, {31, 32, 33, 34, 35, 36, 15, 23, 16, 24, 18, 19});
    // Control 17 stays visible only while at least one of the two groups above is shown.
    if (g.m_soundBrightness != 1 && g.m_pcm != 1) ShowControl(17, false);
    HideUnless(g.m_autoSoundBrightness, {11});
}

int32_t ChapterVolumeBrightPage::OnPagePress(int32_t controlId, int32_t, int32_t) {
    CMgrHWControl& hw = CMgrHWControl::Instance();
    // These change the device at once and return 1 without touching the record.
    switch (controlId) {
        case 27: hw.VolumeDown(); return 1;
        case 28: hw.VolumeUp(); return 1;
        case 29: hw.BrightDown(); return 1;
        case 30: hw.BrightUp(); return 1;
        default: return 0;
    }
}

// ---- traffic (119) -----------------------------------------------------------

ChapterTrafficSettingPage::ChapterTrafficSettingPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardTraffic, 4, 5, 11, 8, 9, true}, nullptr) {}

void ChapterTrafficSettingPage::DeclareBindings() {
    CMgrConfigUISettingDlgTPEG& r = *m_record;
    // Control 25 raises event 97; OnPagePress hands over the drawing record for that child page.
    AddButtonRule4(25, nullptr, 0, 0, kEventItemDrawPage, 0);
    for (int32_t v = 1; v <= 3; ++v) {
        Radio(25 + v, &r.eTPEGDrawRoadType, v);
        Radio(28 + v, &r.eTPEGDrawCongestion, v);
    }
    OnOff(32, 33, &r.bTPEGAutoReRoute);
    OnOff(42, 43, &r.bViewRTM);
    OnOff(44, 45, &r.bGuidanceRTM);
    // The minutes count only with automatic re-routing: dimmed without it.
    for (int i = 0; i < 3; ++i) {
        // Each button is checked when the stored minutes equal its value (5, 15 or 30), and each
        // depends on bTPEGAutoReRoute.
        AddCheckBinding(kRerouteTimeIds[i], &r.yTPEGAutoReRouteTime, 1, kRerouteMinutes[i], kCheckModeEquals,
                        &r.bTPEGAutoReRoute, 4, 1, 1, 0, 0);
    }
}

void ChapterTrafficSettingPage::MarkRerouteTime() {
    // Exactly the button of the stored minutes; another stored value checks
    // none.
    if (m_record->bTPEGAutoReRoute != 1) return;
    // Example: stored 15 checks button 35 and clears 34 and 36. Only buttons whose state differs
    // are set.
    for (int i = 0; i < 3; ++i) {
        const bool on = m_record->yTPEGAutoReRouteTime == kRerouteMinutes[i];
        if (IsChecked(kRerouteTimeIds[i]) != on) SetChecked(kRerouteTimeIds[i], on, true);
    }
}

// Runs on every update as well as when texts are filled, so the marks follow the record.
int32_t ChapterTrafficSettingPage::OnUpdate() {
    MarkRerouteTime();
    return 0;
}

void ChapterTrafficSettingPage::FillTexts() { MarkRerouteTime(); }

int32_t ChapterTrafficSettingPage::OnPagePress(int32_t controlId, int32_t, int32_t) {
    // Control 25 hands the address of the drawing record to CMgrConfigUIInfo for the child page to
    // take.
    if (controlId == 25) CMgrConfigUIInfo::Instance()->m_pItemDrawRecord = &m_record->tpegDrawScreen;
    return 0;
}
