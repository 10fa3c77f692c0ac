#pragma once
// Speeds over the drive screens: the current speed in three digits (the
// fix's speed, or the simulation step on the simulation screens), the
// safety-camera and section-control panel with its gauge, and the centred
// over-speed warning with the camera, its distance and the own speed.
#include <cstdint>

#include "screens/drive/drive_guide_view.h"
#include "screens/drive/part_digits.h"
#include "screens/drive/scene_handler.h"
#include "shell/companion_link.h"

inline constexpr int32_t kSpeedDigitStrip = 3147;
inline constexpr int32_t kWarnDistanceStrip = 3471;
inline constexpr int32_t kWarnSpeedStrip = 3472;
inline constexpr uint32_t kOverSpeedHoldMs = 3000;
inline constexpr int32_t kSectionGaugeSteps = 8;

class SpeedDigitsPart : public SceneHandler {
public:
    SpeedDigitsPart() : SceneHandler("SpeedDigitsPart") {}
    void Activate(int32_t chapterId) override;
    void OnDeactivate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;

private:
    int32_t m_chapter = 16;
    int32_t m_ids[4] = {137, 138, 139, 140};
    BoardSection m_laidOut[4];
    PartImage m_strip{kSpeedDigitStrip};
};

class CameraPanelPart : public SceneHandler {
public:
    CameraPanelPart() : SceneHandler("CameraPanelPart") {}
    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;

private:
    int32_t m_chapter = 16;
    // Panel, distance text, picture, gauge, speed label, speed text.
    int32_t m_ids[6] = {123, 124, 125, 126, 127, 128};
    BoardSection m_laidOut;
};

class OverSpeedWarningPart : public SceneHandler {
public:
    OverSpeedWarningPart() : SceneHandler("OverSpeedWarningPart") {}
    void Activate(int32_t chapterId) override;
    void OnDeactivate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;

    int32_t Visible() const { return m_visible; }
    int32_t Blink() const { return m_blink; }

private:
    void Hide();
    int32_t m_visible = 0;
    int32_t m_blink = 0;
    uint32_t m_alertTick = 0;
    PartImage m_distance{kWarnDistanceStrip};
    PartImage m_speed{kWarnSpeedStrip};
};

// The safety block as the companion link's notices and helpers read it.
SpeedMarkNotice SpeedMarkNoticeOf(const DriveSafetyView& s);

// The section gauge position 0..8 (0 for a section of no length).
int32_t SectionGaugePos(int32_t travelledM, int32_t lengthM);
