/*
 * Finds the nearest of the driver's own safety points that lies ahead of the car. FindAhead turns
 * the car's position into a tile and reloads, through LoadTiles, the first store index and the
 * point count of each of the 5 x 5 tiles around it. It then reads every point of those tiles and
 * keeps the closest one under kAheadM whose direction matches the car's heading and which lies in
 * that direction from the car. The last point found is remembered, so finding the same point again
 * reports kSame instead of kNew.
 */
#include "guidance/user_camera.h"

#include <cmath>
#include <cstdlib>

int32_t MapBearingDeg(const MapPoint& a, const MapPoint& b) {
    // East offsets are shrunk by the cosine of the mean latitude so that x and y differences
    // compare as ground distances; atan2(east, north) then gives 0 for north and 90 for a point
    // due east.
    const double latRad = (static_cast<double>(a.y) + b.y) / 2.0 / kMapUnitsPerDegree * M_PI / 180.0;
    const double east = (static_cast<double>(b.x) - a.x) * std::cos(latRad);
    const double north = static_cast<double>(b.y) - a.y;
    if (east == 0.0 && north == 0.0) return 0;
    double deg = std::atan2(east, north) * 180.0 / M_PI;
    if (deg < 0) deg += 360.0;
    // Rounding can reach 360 (359.6 gives 360), which wraps to 0.
    int32_t whole = static_cast<int32_t>(std::floor(deg + 0.5));
    return whole >= 360 ? whole - 360 : whole;
}

bool HeadingsAgree(int32_t a, int32_t b, int32_t limitDeg) {
    // The difference is brought into 0..359 first; a=10, b=350 gives 20, below 21, so they agree,
    // and a=350, b=10 gives 340, above 339, so they agree too.
    const int32_t diff = std::abs(((a - b) % 360 + 360) % 360);
    return diff < limitDeg || diff > 360 - limitDeg;
}

CMgrConfigUIDataUserSafeDest* CMgrUserCameraService::Store() const {
    return m_store ? m_store : CMgrConfigUIDataUserSafeDest::Instance();
}

int CMgrUserCameraService::LoadTiles(int32_t tileX, int32_t tileY) {
    m_tilesLoaded = false;
    CMgrConfigUIDataUserSafeDest* store = Store();
    if (!store) return -1;
    // The tables are cleared before any early return, so a store without points leaves no counts
    // from an earlier load.
    for (int i = 0; i < kGrid * kGrid; ++i) m_first[i] = m_count[i] = 0;
    if (store->GetCount(0) <= 0) return kNoPoints;
    for (int row = 0; row < kGrid; ++row) {
        for (int col = 0; col < kGrid; ++col) {
            int count = 0;
            const int first = store->FindByTile(tileX + col - 2, tileY + row - 2, &count);
            m_first[row * kGrid + col] = first;
            // A negative first index means the tile has no points; its count is forced to 0 so the
            // scan skips it.
            m_count[row * kGrid + col] = first >= 0 ? count : 0;
        }
    }
    m_tilesLoaded = true;
    return 0;
}

int CMgrUserCameraService::FindAhead(_tagUISTRUCT_USERSAFEDEST* out, int32_t* distanceM, const MapPoint& car,
                                     int32_t headingDeg) {
    if (out) {
        *out = _tagUISTRUCT_USERSAFEDEST{};
        out->nIndex = -1;
    }
    if (distanceM) *distanceM = -1;
    CMgrConfigUIDataUserSafeDest* store = Store();
    int32_t tileX = 0, tileY = 0;
    if (!store || !CMgrConfigUIDataUserSafeDest::TileOfPosition(car, tileX, tileY)) return kUnavailable;
    const int loaded = LoadTiles(tileX, tileY);
    if (loaded == kNoPoints) return kNone;
    if (loaded != 0 || !m_tilesLoaded) return kUnavailable;

    _tagUISTRUCT_USERSAFEDEST best{};
    int64_t bestDistance = -1;
    for (int t = 0; t < kGrid * kGrid; ++t) {
        for (int k = 0; k < m_count[t]; ++k) {
            _tagUISTRUCT_USERSAFEDEST p;
            // A single failed read ends the whole search and leaves m_last unchanged.
            if (store->GetItem(m_first[t] + k, &p, CMgrConfigUIDataUserSafeDest::kModeByTile) != 1) return kReadFailed;
            const MapPoint at = p.PosInfo.wcPosition;
            const int64_t d = GetApproxDistance(car, at);
            if (d >= kAheadM) continue;
            if (!HeadingsAgree(p.nDir, headingDeg, kAngleDeg)) continue;
            // The bearing from the car to the point must match the point's own direction, so a
            // point behind the car fails even when its direction matches the heading.
            if (!HeadingsAgree(MapBearingDeg(car, at), p.nDir, kAngleDeg)) continue;
            if (bestDistance < 0 || d < bestDistance) {
                best = p;
                bestDistance = d;
            }
        }
    }
    if (bestDistance < 0) return kNone;
    if (out) *out = best;
    if (distanceM) *distanceM = static_cast<int32_t>(bestDistance);
    // m_last changes only when a point is found, so a point that disappears for some calls and
    // then returns still reports kSame.
    const bool same = m_haveLast && m_last.nIndex == best.nIndex;
    m_last = best;
    m_haveLast = true;
    return same ? kSame : kNew;
}
