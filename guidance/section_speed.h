#pragma once
// Section speed control and the map's safety cameras on the guided route,
// as the guidance step drives them. The camera and section decisions are
// not here yet: the service keeps the 136-byte section-camera record empty
// and passes no camera to the voice service.
#include <cstdint>

#include "settings/guide_state.h"

struct SvcSectionCameraRecord {
    uint8_t bytes[136] = {};
};
static_assert(sizeof(SvcSectionCameraRecord) == 136);

class CMgrAndoService {
public:
    int Init() { return 1; }
    void Release() {}
    // Fills the camera fields of the state; 1 when a camera was passed
    // (record then filled), else 0.
    int Update(tagSVCGUIDESTATE& /*state*/, SvcSectionCameraRecord* /*record*/) { return 0; }
};
