#pragma once
// The driver's own safety points (cameras or caution points registered by
// hand) as the safety-camera warning sees them: the nearest point just
// ahead of the car in its direction of travel. One instance for the run;
// main thread only.
#include <cstdint>

#include "foundation/coords.h"
#include "settings/user_safe_dest.h"

// Bearing from a to b in whole degrees, 0 north, clockwise, 0..359
// (rounded half up).
int32_t MapBearingDeg(const MapPoint& a, const MapPoint& b);
// The smaller angle between two headings is below limitDeg.
bool HeadingsAgree(int32_t a, int32_t b, int32_t limitDeg);

class CMgrUserCameraService {
public:
    static constexpr int32_t kAheadM = 2000;  // a point must lie closer than this
    static constexpr int32_t kAngleDeg = 21;  // headings agree within less than this
    static constexpr int kGrid = 5;           // tiles around the car's, each way -2..+2

    enum Result : int {
        kNone = 0,
        kSame = 1,
        kNew = 2,
        kNoPoints = 6,
        kUnavailable = 255,
        kReadFailed = -1,
    };

    // The store; null: the process-wide one.
    void SetStore(CMgrConfigUIDataUserSafeDest* store) { m_store = store; }
    // Fills the 5 x 5 tables around tile (tileX, tileY): -1 without a store,
    // 6 when it holds no points, 0 otherwise.
    int LoadTiles(int32_t tileX, int32_t tileY);
    // The nearest point ahead (see Result); out gets nIndex -1 and
    // distance -1 when none is found.
    int FindAhead(_tagUISTRUCT_USERSAFEDEST* out, int32_t* distanceM, const MapPoint& car, int32_t headingDeg);

private:
    CMgrConfigUIDataUserSafeDest* Store() const;

    CMgrConfigUIDataUserSafeDest* m_store = nullptr;
    int32_t m_first[kGrid * kGrid] = {};
    int32_t m_count[kGrid * kGrid] = {};
    bool m_tilesLoaded = false;
    _tagUISTRUCT_USERSAFEDEST m_last{};
    bool m_haveLast = false;
};
