/*
 * Connects the route simulation panel's controls to the simulator through a replaceable
 * SimulationLinks object. GetSimulationLinks returns the injected links when one is set, or else a
 * static default that forwards to the positioning module, the guidance service and the hardware
 * control. SimulationPanelPart serves only chapters 95 and 96. Activate picks that chapter's
 * control ids and clears the cached clock and area. Each Update redraws the progress gauge and the
 * volume images, but redraws the clock and area text only when they change. OnControlEvent turns
 * button ids into link calls. StartSimulation starts guidance before the simulator, and
 * OnDeactivate ends both and releases the digit strip.
 */
#include "screens/drive/simulation_panel.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "foundation/system_settings.h"
#include "positioning/gps_module.h"
#include "screens/drive/drive_base.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/guide_module_access.h"
#include "screens/drive/status_bar.h"
#include "settings/module_gps.h"
#include "shell/chapter_manager.h"
#include "shell/companion_link.h"
#include "shell/drive_service.h"
#include "shell/hw_control.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/image_resource.h"

namespace {

// System setting index read by ClockShown, where the value 1 means the clock is shown;
// status_bar.cpp reads the same index.
constexpr int kSysSndBri = 11;
// Injected links, owned by whoever set them; null means GetSimulationLinks falls back to its
// static default.
SimulationLinks* g_links = nullptr;

// May return null, so every forwarding method below checks the pointer before calling.
CModuleGPS* Gps() { return CModuleGPS::Instance(); }

// Looks the part up by the same name its constructor gives SceneHandler; null when the panel is
// not installed.
SimulationPanelPart* ThePanel() { return FindInstalledPart<SimulationPanelPart>("SimulationPanelPart"); }

}  // namespace

// ---- the program's links ------------------------------------------------------------

int SimulationLinks::StartSimulatedGuidance() { return ::StartSimulatedGuidance(); }
void SimulationLinks::EndSimulatedGuidance() { ::EndSimulatedGuidance(); }
// Answers 0 only when there is no positioning module and 1 otherwise, whatever the module then
// does with the route.
int SimulationLinks::StartRouteSimulation(int speedKmh) {
    CModuleGPS* gps = Gps();
    if (!gps) return 0;
    gps->StartRouteSimulation(speedKmh);
    return 1;
}
void SimulationLinks::Resume() {
    if (CModuleGPS* gps = Gps()) gps->Resume();
}
void SimulationLinks::StepAndPause() {
    if (CModuleGPS* gps = Gps()) gps->StepAndPause();
}
void SimulationLinks::RequestRestartPaused() {
    if (CModuleGPS* gps = Gps()) gps->RequestRestartPaused();
}
void SimulationLinks::RequestSkipBack() {
    if (CModuleGPS* gps = Gps()) gps->RequestSkipBack();
}
void SimulationLinks::RequestSkipForward() {
    if (CModuleGPS* gps = Gps()) gps->RequestSkipForward();
}
void SimulationLinks::StepAtSpeed(int speedKmh) {
    if (CModuleGPS* gps = Gps()) gps->StepAtSpeed(speedKmh);
}
void SimulationLinks::RequestJump(int32_t distanceM, int32_t totalM) {
    if (CModuleGPS* gps = Gps()) gps->RequestJump(distanceM, totalM);
}
void SimulationLinks::RewindRouteSimulator() {
    if (CModuleGPS* gps = Gps()) gps->RewindRouteSimulator();
}
// Route length and remaining distance come straight from the current drive guide view; ProgressOf
// clamps them before use.
int32_t SimulationLinks::RouteLengthM() { return CurrentDriveGuideView().routeLengthM; }
int32_t SimulationLinks::RemainingM() { return CurrentDriveGuideView().remainM; }
bool SimulationLinks::Muted() {
    int muted = 0;
    CMgrHWControl::Instance().GetMute(&muted);
    return muted != 0;
}
bool SimulationLinks::ClockShown() {
    int value = 0;
    GetSystemSettingInt(kSysSndBri, &value);
    return value == 1;
}
// Gives a default MapPoint when there is no GPS config instance, so AreaName still gets called
// with some point.
MapPoint SimulationLinks::Position() {
    CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
    return gps ? gps->GetMatchedPosition() : MapPoint{};
}
std::u16string SimulationLinks::AreaName(const MapPoint& point) {
    std::u16string name;
    GetAreaNameOfPoint(point, name);
    return name;
}
void SimulationLinks::QueueSentence(int32_t sentence) { GetDriveRouteLinks().PushVoiceId(sentence); }

// Passing null restores the default links; the caller keeps ownership of the object it passes.
void SetSimulationLinks(SimulationLinks* links) { g_links = links; }
SimulationLinks& GetSimulationLinks() {
    static SimulationLinks program;
    return g_links ? *g_links : program;
}

// ---- the panel -------------------------------------------------------------------------

SimulationPanelPart::Ids SimulationPanelPart::IdsFor(int32_t chapterId) {
    // Chapter 95 gets the first id block and every other chapter, 96 included, gets the second.
    if (chapterId == 95) return {266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279};
    return {233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246};
}

// Example: length 2000 and remain 500 give done 1500 and progress 75. A negative remain clamps to
// 0 and gives 100, and a remain above the length gives 0. The 64-bit done keeps done*100 from
// overflowing.
int32_t SimulationPanelPart::ProgressOf(int32_t lengthM, int32_t remainM) {
    if (lengthM <= 0) return 0;
    const int64_t done = static_cast<int64_t>(lengthM) - std::clamp(remainM, 0, lengthM);
    return static_cast<int32_t>(done * 100 / lengthM);
}

void SimulationPanelPart::Activate(int32_t chapterId) {
    m_chapter = chapterId;
    m_ids = IdsFor(chapterId);
    // -1 matches no hour or minute, so the next Update always draws the clock; clearing m_area
    // forces the area text to be written again.
    m_shownTime[0] = m_shownTime[1] = -1;
    m_area.clear();
    m_helper.SetGaugePos(m_ids.progress, 0);
}

// Play and pause are never shown together: while playing, play is hidden and pause is shown.
void SimulationPanelPart::ShowPlaying(bool playing) {
    m_helper.ShowControl(m_ids.play, playing ? 0 : 1);
    m_helper.ShowControl(m_ids.pause, playing ? 1 : 0);
}

void SimulationPanelPart::Update(const SceneDrawRecord& record) {
    // Hides the panel using the ids of the drawn chapter rather than m_ids, which belong to the
    // chapter that was activated.
    if (!Serves(record.chapterId)) {
        m_helper.ShowControl(IdsFor(record.chapterId).panel, 0);
        return;
    }
    SimulationLinks& links = GetSimulationLinks();
    m_helper.ShowControl(m_ids.panel, 1);
    m_helper.SetGaugePos(m_ids.progress, ProgressOf(links.RouteLengthM(), links.RemainingM()));
    const bool muted = links.Muted();
    if (links.ClockShown()) {
        // The volume button's image pair depends on both the clock setting and the mute state.
        if (muted) m_helper.SetControlStateImages(m_ids.volume, 2218, 2219);
        else m_helper.SetControlStateImages(m_ids.volume, 2220, 2223);
        m_helper.ShowControl(m_ids.hours, 1);
        m_helper.ShowControl(m_ids.minutes, 1);
        const platform::LocalDateTime now = ProgramLocalTime();
        // The cache is updated only after the strip loads and the digits are drawn, so a failed
        // load is retried on the next frame.
        if (now.hour != m_shownTime[0] || now.minute != m_shownTime[1]) {
            if (NvImageData* strip = m_clockDigits.Get()) {
                // The control shows TwelveHour of the hour, but the cache keeps the raw hour, so
                // the comparison above uses the raw value.
                m_helper.DrawTwoDigits(m_ids.hours, strip, TwelveHour(now.hour));
                m_helper.DrawTwoDigits(m_ids.minutes, strip, now.minute);
                m_helper.SetControlImageFlags(m_ids.hours, kImageDrawColorKey);
                m_helper.SetControlImageFlags(m_ids.minutes, kImageDrawColorKey);
                m_shownTime[0] = now.hour;
                m_shownTime[1] = now.minute;
            }
        }
    } else {
        if (muted) m_helper.SetControlStateImages(m_ids.volume, 2215, 2216);
        else m_helper.SetControlStateImages(m_ids.volume, 2217, 2224);
        m_helper.ShowControl(m_ids.hours, 0);
        m_helper.ShowControl(m_ids.minutes, 0);
    }
    const std::u16string area = links.AreaName(links.Position());
    // The control text is written only on a change, not on every frame.
    if (area != m_area) {
        m_area = area;
        m_helper.SetControlText(m_ids.area, m_area.c_str());
    }
}

int SimulationPanelPart::OnControlEvent(const SceneEventRecord& record) {
    // Events from other chapters, or from a hidden panel, are left unhandled (0).
    if (!Serves(record.chapterId) || m_helper.IsControlShown(m_ids.panel) != 1) return 0;
    SimulationLinks& links = GetSimulationLinks();
    const int32_t id = record.layoutId;
    // Up or Down of this step gives the speed in km/h that StepAtSpeed receives.
    MapScaleStep speed;
    if (id == m_ids.end) {
        ChapterManager::PostChapterEvent(148);
    } else if (id == m_ids.play) {
        ShowPlaying(true);
        links.Resume();
    } else if (id == m_ids.pause) {
        ShowPlaying(false);
        links.StepAndPause();
    } else if (id == m_ids.stop) {
        ShowPlaying(false);
        // Stop also shows play again, since the simulator restarts paused.
        links.RequestRestartPaused();
    } else if (id == m_ids.back) {
        links.RequestSkipBack();
    } else if (id == m_ids.forward) {
        links.RequestSkipForward();
    } else if (id == m_ids.faster || id == m_ids.slower) {
        links.StepAtSpeed(id == m_ids.faster ? speed.Up() : speed.Down());
    } else if (id == m_ids.progress) {
        const int32_t length = links.RouteLengthM();
        if (length > 0) {
            // Example: length 12000 and gauge 25 give a jump to 3000 m. The 64-bit product keeps
            // length*position from overflowing.
            const int32_t position = m_helper.GetGaugePos(m_ids.progress);
            links.RequestJump(static_cast<int32_t>(static_cast<int64_t>(length) * position / 100), length);
        }
    } else if (id == m_ids.area) {
        CompanionLink::Instance().ResizeAndPostEvent(record.chapterId, 14);
    } else if (id == m_ids.volume) {
        OpenVolumePopup(record.chapterId);
    } else {
        return 0;
    }
    return 1;
}

int SimulationPanelPart::StartSimulation() {
    SimulationLinks& links = GetSimulationLinks();
    // Guidance must start first. By the header's codes, -1 means already running and -2 means no
    // route; both are refused here.
    const int guidance = links.StartSimulatedGuidance();
    if (guidance <= 0) {
        DebugTrace(1, "[SIM] simulated guidance refused (%d)\n", guidance);
        return 0;
    }
    MapScaleStep speed;
    // The starting speed is MapScaleStep's current value, which is the same value SpeedDigitsPart
    // shows on chapters 95 and 96.
    if (links.StartRouteSimulation(speed.Current()) <= 0) {
        DebugTrace(1, "[SIM] the simulator did not take the route\n");
        // Ends the guidance again so that a refused simulator does not leave guidance running
        // without a simulated position.
        links.EndSimulatedGuidance();
        return 0;
    }
    ShowPlaying(true);
    links.QueueSentence(kSimulationStartSentence);
    DebugTrace(2, "[SIM] simulation started at %d km/h\n", speed.Current());
    return 1;
}

void SimulationPanelPart::OnDeactivate(int32_t chapterId) {
    // Only the served chapters end guidance and rewind the simulator when they are left.
    if (!Serves(chapterId)) return;
    SimulationLinks& links = GetSimulationLinks();
    links.EndSimulatedGuidance();
    links.RewindRouteSimulator();
    m_clockDigits.Release();
}

void InstallSimulationPanel() {
    // The static instance lives for the whole program; ReplaceSceneHandler registers it with the
    // part table.
    static SimulationPanelPart panel;
    ReplaceSceneHandler(&panel);
}

int StartRouteSimulationPanel() {
    SimulationPanelPart* panel = ThePanel();
    return panel ? panel->StartSimulation() : 0;
}
