#pragma once
// What several drive-screen parts draw alike: an image loaded on first use
// and released with its part, the distance in digit pictures (metres up
// to 999, kilometres with one decimal up to 99.9, whole kilometres beyond)
// and the arrival or remaining time of a target.
#include <cstdint>
#include <string>

#include "shell/board_helper.h"

// One image resource held by a part; loaded on first use.
class PartImage {
public:
    explicit PartImage(int32_t resourceId) : m_id(resourceId) {}
    ~PartImage() { Release(); }
    PartImage(const PartImage&) = delete;
    PartImage& operator=(const PartImage&) = delete;

    NvImageData* Get();
    void Release();
    bool Loaded() const { return m_image != nullptr; }

private:
    int32_t m_id;
    NvImageData* m_image = nullptr;
};

struct DistanceDigitImages {
    NvImageData* digits = nullptr;  // ten cells
    NvImageData* small = nullptr;   // ten cells, the hundreds of metres
    NvImageData* point = nullptr;
};

// The pieces of a distance: up to two large digits, then either the point
// and a small digit (flag 1) or a third large digit (flag 0); -1 leaves a
// piece out.
struct DistancePieces {
    int d1 = -1, d2 = -1, d3 = -1;
    int flag = 0;
};
DistancePieces SplitDistance(int32_t distanceM);
// Width of the pieces with these images (one digit = a tenth of a strip).
int32_t DistancePiecesWidth(const DistancePieces& pieces, const DistanceDigitImages& images);
// Clears the control (colour key) and draws the distance right-aligned.
int DrawDistanceDigits(BoardHelper& helper, int32_t id, const DistanceDigitImages& images, int32_t distanceM);

// The time shown for a target: with eDestInfoMode 1 the remaining time as
// "HH:MM" (label entry 18), else the arrival clock time (entry 17).
// A negative remaining time is estimated from the distance.
struct TargetTimeText {
    std::u16string time;
    int32_t labelId = 17;
};
TargetTimeText TargetTime(int32_t remainS, int32_t remainM, int32_t destInfoMode);

// "m" below 1000 m, else "km".
const char16_t* DistanceUnitText(int32_t distanceM);
