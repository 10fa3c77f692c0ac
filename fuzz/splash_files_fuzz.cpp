// The splash picture and sound as the start reads them from the data root:
// whatever the bytes, the BMP reader and the wave reader each refuse them
// or give a picture whose every pixel, and a clip whose every sample, can
// be read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/sound_out.h"
#include "shell/splash_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    DibImage565 picture;
    std::string error;
    if (DecodeBmp565(data, size, picture, &error)) {
        for (int32_t y = 0; y < picture.Height(); ++y)
            for (int32_t x = 0; x < picture.Width(); ++x) sum += picture.Pixel(x, y);
    }
    WaveClip clip;
    if (ParseWave(data, size, clip, &error)) {
        for (uint8_t b : clip.samples) sum += b;
        sum += clip.LengthMs();
    }
    if (sum == 0xFFFFFFFF) return 0;   // keeps the reads from being optimised away
    return 0;
}
