#pragma once
// A drawing module whose frames come at once: a green 800 x 480 picture
// numbered by the requests so far.
#include "screens/drive/map_painter.h"

namespace drivetest {

class InstantDraw : public DrawModuleSeam {
public:
    int GetDrawStatus() override { return 1; }
    int RequestDraw(const MneDrawRequest&) override { return ++frame, 1; }
    int CopyFrame(DibImage565* out, MneFrameRecord* record) override {
        if (frame == 0) return 0;
        if (out) out->Create(800, 480), out->Fill(0x07E0);
        if (record) *record = MneFrameRecord{}, record->frameNumber = frame;
        return 1;
    }
    int CalcAutoZoom(int, uint32_t, int*, uint32_t*) override { return 0; }
    uint32_t frame = 0;
};

}  // namespace drivetest
