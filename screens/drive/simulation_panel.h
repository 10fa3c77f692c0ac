#pragma once
// The route simulation panel over the drive screens under their second ids
// (95 full map, 96 eco): the position comes from the positioning module's
// route simulator instead of the receiver, and the panel shows the
// simulation's progress, the clock, the area name and the volume state and
// turns its buttons into simulator commands. Main thread.
#include <cstdint>
#include <string>

#include "foundation/coords.h"
#include "screens/drive/part_digits.h"
#include "screens/drive/scene_handler.h"

// Simulated guidance voice prompt queued when a simulation starts.
inline constexpr int32_t kSimulationStartSentence = 484;

// What the panel drives and reads: the guidance service, the positioning
// module's simulator and the volume unit; tests put their own in its place
// (null: the program's again).
class SimulationLinks {
public:
    virtual ~SimulationLinks() = default;
    // The guidance service: 1 started, -1 already running, -2 no route.
    virtual int StartSimulatedGuidance();
    virtual void EndSimulatedGuidance();
    // 1 when the simulator took the route.
    virtual int StartRouteSimulation(int speedKmh);
    virtual void Resume();
    virtual void StepAndPause();
    virtual void RequestRestartPaused();
    virtual void RequestSkipBack();
    virtual void RequestSkipForward();
    virtual void StepAtSpeed(int speedKmh);
    virtual void RequestJump(int32_t distanceM, int32_t totalM);
    virtual void RewindRouteSimulator();
    virtual int32_t RouteLengthM();
    virtual int32_t RemainingM();
    virtual bool Muted();
    virtual bool ClockShown();
    virtual MapPoint Position();
    virtual std::u16string AreaName(const MapPoint& point);
    virtual void QueueSentence(int32_t sentence);
};
void SetSimulationLinks(SimulationLinks* links);
SimulationLinks& GetSimulationLinks();

class SimulationPanelPart : public SceneHandler {
public:
    struct Ids {
        int32_t panel, end, play, pause, stop, back, forward, faster, slower, progress, area, volume, hours, minutes;
    };
    static Ids IdsFor(int32_t chapterId);

    SimulationPanelPart() : SceneHandler("SimulationPanelPart") {}
    void Activate(int32_t chapterId) override;
    void OnDeactivate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;

    // Starts the simulated guidance and the simulator; 1 when both took it
    // (play hidden, pause shown, the start prompt queued), else 0.
    int StartSimulation();
    // The progress bar's position (0..100) of a route length and the
    // distance still to drive.
    static int32_t ProgressOf(int32_t lengthM, int32_t remainM);

private:
    bool Serves(int32_t chapterId) const { return chapterId == 95 || chapterId == 96; }
    void ShowPlaying(bool playing);

    int32_t m_chapter = 0;
    Ids m_ids{};
    PartImage m_clockDigits{2395};
    int32_t m_shownTime[2] = {-1, -1};
    std::u16string m_area;
};

// The panel of the part table; StartSimulation for the drive screens.
void InstallSimulationPanel();
int StartRouteSimulationPanel();
