#pragma once
// The car position mark over the map picture of every map screen: an image
// of the chosen car-mark style (an eight-frame animation in navigation
// mode 2), or the drawn arrow, green with a valid fix and red without (in
// navigation mode 1 with style 1, or while the draw settings' arrow flag is
// 1). A mark that would cross an edge of its area is not drawn at all.
//
// The second part of the family only hides board control 41.
#include <cstdint>

#include "screens/drive/scene_handler.h"

class DibImage565;
class NvImageData;

// Image ids of the marks.
inline constexpr int32_t kCarMarkImageBase = 2381;       // + 2 x style (mode 1)
inline constexpr int32_t kCarMarkSecondBase = 2382;      // + 2 x style (mode 1)
inline constexpr int32_t kCarMarkAnimBase = 3115;        // + frame (mode 2)
inline constexpr int32_t kCarMarkAnimSecondBase = 3123;  // + frame (mode 2)
inline constexpr uint32_t kCarMarkFrameMs = 1000;

// The arrow's five points around the car position (y down) before turning.
struct ArrowPoints {
    int32_t x[5];
    int32_t y[5];
};
// The points turned clockwise on the screen by headingDeg about (cx, cy);
// second selects the table of a bird's-eye view.
ArrowPoints CarArrowPoints(int32_t cx, int32_t cy, int32_t headingDeg, bool second);

// Drawing of the arrow into a 16-bit picture, clipped to the area
// (left, top, right, bottom exclusive). false (nothing drawn) when a point
// lies outside the area.
bool DrawCarArrow(DibImage565& target, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cx,
                  int32_t cy, int32_t headingDeg, bool second, bool fixValid);

// A picture centred on (cx, cy), its colour-key (0xF81F) pixels and fully
// transparent alpha left out; false (nothing drawn) when it would cross an
// edge of the area.
bool DrawCentredImage(DibImage565& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t cx, int32_t cy, const NvImageData& image);

class CarMarkSceneHandler : public SceneHandler {
public:
    CarMarkSceneHandler() : SceneHandler("CarMarkSceneHandler") {}

    void Activate(int32_t chapterId) override;
    void OnDeactivate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;

    // What the last Update drew: 0 nothing, 1 the arrow, 2 an image.
    int LastDrawn() const { return m_lastDrawn; }
    int32_t AnimationFrame() const { return m_frame; }

    // The fix validity of the full-map screen (the GPS status 'A'); tests
    // set their own.
    static void SetFixValiditySource(bool (*source)());

private:
    void LoadImages();
    void FreeImages();

    int32_t m_style = 1;
    int32_t m_naviMode = 1;
    NvImageData* m_primary = nullptr;
    NvImageData* m_secondary = nullptr;
    int32_t m_primaryWidth = 0, m_primaryHeight = 0;
    int32_t m_secondaryWidth = 0, m_secondaryHeight = 0;
    int32_t m_frame = 0;
    uint32_t m_lastAnimTick = 0;
    int m_lastDrawn = 0;
};

class HideControl41SceneHandler : public SceneHandler {
public:
    HideControl41SceneHandler() : SceneHandler("HideControl41SceneHandler") {}
    void Update(const SceneDrawRecord&) override { m_helper.ShowControl(41, 0); }
};
