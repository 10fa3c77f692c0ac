/*
 * Finds the speed cameras ahead of the car on each update, picks the one to warn about, and times
 * section speed control. Update collects cameras by walking the road graph from the matched link,
 * adds the driver's nearest safety point, filters the list, and picks a main and a second camera.
 * It then maps the main camera's distance to a warning stage, and compares the pick with the
 * camera remembered from the previous update to get a warning type from 0 to 5. Those types drive
 * CMneSectionCamera, which sums driven distance and elapsed time against the time allowed for a
 * section.
 */
#include "guidance/section_speed.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>

#include "foundation/debug_trace.h"
#include "guidance/user_camera.h"
#include "mapdb/camera_file.h"
#include "mapdb/mgr_map.h"
#include "mapdb/road_network.h"
#include "mapdb/service_map.h"
#include "platform/byte_cursor.h"
#include "platform/clock.h"

namespace {


// Inclusive at both ends.
bool In(int v, int first, int last) { return v >= first && v <= last; }

// Camera warning stages: nominal distance and window (stage 0 has none).
struct CameraStage {
    int32_t nominalM, upperM, lowerM;
};
// Stage s warns inside lowerM..upperM, so stage 3 covers 490 to 700 m; stage 0 serves only as the
// farthest displayed distance.
constexpr CameraStage kCameraStages[6] = {
    {4000, 0, 0}, {2000, 2100, 1900}, {1000, 1100, 900}, {500, 700, 490}, {300, 400, 200}, {100, 150, 30},
};

// The road column of a camera's link.
int RoadColumn(int roadClass) {
    if (roadClass == 0) return 0;
    if (roadClass == 1) return 1;
    if (In(roadClass, 2, 7)) return 2;
    if (In(roadClass, 8, 15)) return 4;
    return 5;
}

// Metres along a shape to the foot of p.
int32_t AlongShape(const std::vector<MapPoint>& shape, const MapPoint& p) {
    double best = 1e300, bestAlong = 0, along = 0;
    for (size_t i = 1; i < shape.size(); ++i) {
        const MapPoint& a = shape[i - 1];
        const MapPoint& b = shape[i];
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((static_cast<double>(p.x) - a.x) * dx + (static_cast<double>(p.y) - a.y) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const MapPoint foot{static_cast<int32_t>(std::lround(a.x + dx * t)), static_cast<int32_t>(std::lround(a.y + dy * t))};
        const double fx = static_cast<double>(p.x) - foot.x, fy = static_cast<double>(p.y) - foot.y;
        const double d2 = fx * fx + fy * fy;
        const double segment = GetApproxDistance(a, b);
        if (d2 < best) {
            best = d2;
            bestAlong = along + segment * t;
        }
        along += segment;
    }
    return static_cast<int32_t>(std::lround(bestAlong));
}

// Each segment length is truncated to whole metres before summing.
int32_t ShapeLength(const std::vector<MapPoint>& shape) {
    int32_t m = 0;
    for (size_t i = 1; i < shape.size(); ++i) m += static_cast<int32_t>(GetApproxDistance(shape[i - 1], shape[i]));
    return m;
}

int32_t BearingOf(const MapPoint& a, const MapPoint& b) { return MapBearingDeg(a, b); }

// The smaller angle between two bearings, from 0 to 180; 350 and 10 give 20.
int32_t AngleBetween(int32_t a, int32_t b) {
    const int32_t d = std::abs(((a - b) % 360 + 360) % 360);
    return d > 180 ? 360 - d : d;
}

}  // namespace

// ---------------------------------------------------------------- section

int32_t CMneSectionCamera::StepDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return static_cast<int32_t>(std::lround(GetApproxDistance(MapPoint{x0, y0}, MapPoint{x1, y1})));
}

// The allowed time is the length over the limit, in seconds: 5000 m at 100 km/h gives 180 s.
void CMneSectionCamera::Start(int32_t x, int32_t y, uint32_t startTickMs, int32_t lengthM, int32_t limitKmh) {
    m_active = true;
    m_havePoint = false;  // the first update only sets the point
    m_x = x;
    m_y = y;
    m_startTickMs = startTickMs;
    m_lengthM = std::max(lengthM, 0);
    m_limitKmh = limitKmh;
    m_drivenM = 0;
    // A section without a limit has no allowed time (and no division by 0).
    m_allowedS = limitKmh > 0 ? static_cast<double>(m_lengthM) / (limitKmh * 1000.0) * 3600.0 : 0.0;
    m_elapsedS = 0.0;
}

// An inactive camera clears the output and returns 0. Distance grows only by positive steps, and
// the last point moves only then. Elapsed time uses the unsigned tick difference, so a counter
// wrap between start and now still gives the span, and a negative span counts as 0.
int CMneSectionCamera::Update(int32_t x, int32_t y, uint32_t nowTickMs, tagSVCSECTIONINFO* out) {
    if (!m_active) {
        if (out) *out = tagSVCSECTIONINFO();
        return 0;
    }
    if (!m_havePoint) {
        m_havePoint = true;
        m_x = x;
        m_y = y;
    } else {
        const int32_t step = StepDistance(m_x, m_y, x, y);
        if (step > 0) {
            DebugTrace(3, "DIFF DIST %d POS %d, %d -> %d, %d\n", step, m_x, m_y, x, y);
            m_drivenM += step;
            m_x = x;
            m_y = y;
        }
    }
    const int32_t elapsedMs = static_cast<int32_t>(nowTickMs - m_startTickMs);
    m_elapsedS = elapsedMs > 0 ? elapsedMs / 1000.0 : 0.0;
    if (out) {
        out->active = 1;
        out->speedLimitKmh = m_limitKmh;
        out->lengthM = m_lengthM;
        out->drivenM = std::min(m_drivenM, m_lengthM);
        out->allowedS = m_allowedS;
        out->elapsedS = m_elapsedS;
    }
    DebugTrace(3, "DRIVE LEN %5d / END %5d\n", m_drivenM, m_lengthM);
    // The last report still shows the section as active, and reaching the length stops it
    // afterwards; a 0 m section stops on its first update.
    if (m_drivenM >= m_lengthM) Stop();
    return 1;
}

void CMneSectionCamera::Stop() {
    m_active = false;
    m_havePoint = false;
    m_x = m_y = 0;
    m_startTickMs = 0;
    m_lengthM = m_limitKmh = m_drivenM = 0;
    // Both times read -1 after a stop.
    m_allowedS = m_elapsedS = -1.0;
}

// ---------------------------------------------------------------- rules

int CMgrAndoService::KindGroup(int kind) {
    // Maps each kind to a group from 0 to 6, and kinds not listed fall into 6. In PickCamera, a
    // camera of group 0 or 1 can take over from a nearer first camera outside group 0.
    if (In(kind, 0, 3) || kind == 7 || kind == 8) return 0;
    if (kind == 4 || kind == 6 || In(kind, 9, 15)) return 1;
    if (kind == 5) return 2;
    if (kind == 17 || kind == 20 || kind == 21 || kind == 23 || kind == 24 || kind == 26 || kind == 27) return 3;
    if (kind == 16 || kind == 18 || kind == 19 || kind == 25 || In(kind, 28, 30)) return 4;
    if (kind == 22) return 5;
    return 6;
}

// Path codes in the first list never continue, and those in the second always do. Any other code
// continues when the turn from the last segment to the next link's first segment is at most 44
// degrees, so bearings 90 and 130 continue and 90 and 140 do not.
bool CMgrAndoService::ContinuesOnto(int code, int32_t lastBearing, int32_t nextBearing) {
    if (In(code, 13, 19) || code == 22 || code == 23 || In(code, 25, 28) || code == 35 || code == 36 || code == 39 ||
        code == 108 || code == 109 || code == 118 || code == 119 || In(code, 150, 154))
        return false;
    if (In(code, 0, 8) || code == 10 || code == 11 || code == 21) return true;
    return AngleBetween(lastBearing, nextBearing) <= 44;
}

// displayed is the highest stage whose nominal distance is at least d, so 800 m gives stage 2. The
// result is 0 when the user's first stage is outside 1..5 or d lies beyond its window. It is 2,
// with that stage, when d falls in the window of an enabled stage from the first on, and 1
// otherwise. With a first stage of 2, 950 m returns 2, while 800 m lies between windows and
// returns 1 at stage 2.
int CMgrAndoService::WarnStage(int32_t d, int kind, int linkClass, const CMneVoiceGuideUserSetting& user, int* stage,
                               int* displayed) {
    int shown = 0;
    for (int s = 0; s <= 5; ++s)
        if (kCameraStages[s].nominalM >= d) shown = s;
    if (displayed) *displayed = shown;
    if (stage) *stage = 0;
    const int group = RoadColumn(linkClass);
    const int first = user.FirstCameraStage(kind, group);
    if (first < 1 || first > 5 || kCameraStages[first].upperM < d) return 0;
    for (int s = first; s <= 5; ++s) {
        if (!user.CameraStageEnabled(kind, group, s)) continue;
        if (d >= kCameraStages[s].lowerM && d <= kCameraStages[s].upperM) {
            if (stage) *stage = s;
            return 2;
        }
    }
    // Ahead, between the windows: warned at the stage it is shown at.
    if (stage) *stage = std::max(shown, 1);
    return 1;
}

// Returns -1 when no entry is valid. When the first valid camera is outside group 0, the next
// valid camera of group 0 or 1 takes over if it is less than 151 m behind, or already inside its
// own first stage; only that one camera is tried. So a group-2 camera at 400 m gives way to a
// group-0 camera at 520 m. Only the next valid camera can be the second, kept when it is of
// another kind and 1 to 500 m behind, or 1 to 300 m off class 0 and 1.
int CMgrAndoService::PickCamera(const std::vector<SvcCameraEntry>& list, int carClass,
                                const CMneVoiceGuideUserSetting& user, int* second) {
    if (second) *second = -1;
    int picked = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].valid) {
            picked = static_cast<int>(i);
            break;
        }
    }
    if (picked < 0) return -1;
    const SvcCameraEntry& first = list[static_cast<size_t>(picked)];
    if (first.kindGroup != 0) {
        for (size_t j = static_cast<size_t>(picked) + 1; j < list.size(); ++j) {
            const SvcCameraEntry& c = list[j];
            if (!c.valid || (c.kindGroup != 0 && c.kindGroup != 1)) continue;
            int firstStage = user.FirstCameraStage(c.camera.kind, RoadColumn(c.linkClass));
            const bool withinOwn = firstStage >= 1 && firstStage <= 5 && c.distanceM <= kCameraStages[firstStage].upperM;
            if (c.distanceM - first.distanceM < 151 || withinOwn) picked = static_cast<int>(j);
            break;
        }
    }
    const SvcCameraEntry& p = list[static_cast<size_t>(picked)];
    const int32_t reach = carClass <= 1 ? 500 : 300;
    for (size_t j = static_cast<size_t>(picked) + 1; j < list.size(); ++j) {
        const SvcCameraEntry& c = list[j];
        if (!c.valid) continue;
        const int32_t gap = c.distanceM - p.distanceM;
        if (c.camera.kind != p.camera.kind && gap > 0 && gap <= reach && second) *second = static_cast<int>(j);
        break;
    }
    return picked;
}

// Only kinds 0 to 2, 7 and 8 with a limit count, from stage 2 on class 0 or 1 and from stage 3
// elsewhere. With a limit of 100 and a margin of 10, 111 km/h is over and 110 is not.
bool CMgrAndoService::OverSpeed(const SvcCameraEntry& c, int stage, int carClass, int32_t speedKmh) const {
    const int k = c.camera.kind;
    if (!(In(k, 0, 2) || k == 7 || k == 8) || c.camera.speedLimitKmh <= 0) return false;
    if (stage < (carClass <= 1 ? 2 : 3)) return false;
    return m_user.OverSpeedOn() && speedKmh > c.camera.speedLimitKmh + m_user.OverSpeedMarginKmh();
}

// Result 0 gives 5 only when the remembered camera was of kinds 0 to 2 or 6 to 9 and last seen
// within 150 m. Result 1 gives 3 when nothing is remembered or the camera differs, 4 when over
// speed, and 1 for the same camera. Result 2 gives 2 when the camera, its kind or its stage
// changed, and 4 or 1 otherwise.
int CMgrAndoService::WarnType(int result, const SvcCameraEntry& c, int stage, int carClass, int32_t speedKmh) const {
    if (result == 0) {
        // Passed only when the car was at it: a camera last seen farther
        // away left the road ahead because the car turned off its road.
        const int k = m_activeKind;
        return m_activeId != 0 && (In(k, 0, 2) || In(k, 6, 9)) && m_activeCamera.distanceM <= kCameraStages[5].upperM
                   ? 5
                   : 0;
    }
    if (result == 1) {
        if (m_activeId == 0) return 3;
        if (OverSpeed(c, stage, carClass, speedKmh)) return 4;
        return c.camera.id == m_activeId ? 1 : 3;
    }
    if (c.camera.id != m_activeId || c.camera.kind != m_activeKind || stage != m_activeStage) return 2;
    return OverSpeed(c, stage, carClass, speedKmh) ? 4 : 1;
}

// ---------------------------------------------------------------- service

int CMgrAndoService::Init(CMgrMap* map) {
    // A null map falls back to CMgrMap::Instance(), and state is reset either way. The result is 0
    // when there is no map or any of the four readers is missing.
    m_map = map ? map : CMgrMap::Instance();
    Reset();
    if (!m_userPinned) m_user.Refresh();
    if (!m_map) return 0;
    // The readers the camera look-up needs; without one nothing can be found.
    if (!m_map->Cameras() || !m_map->RoadLines() || !m_map->Paths() || !m_map->ServiceMain()) return 0;
    return 1;
}

// Also gives back the list's capacity, which Reset keeps.
void CMgrAndoService::Release() {
    Reset();
    m_list.clear();
    m_list.shrink_to_fit();
}

void CMgrAndoService::Reset() {
    m_section.Stop();
    m_list.clear();
    m_picked = -1;
    m_activeId = 0;
    m_activeKind = m_activeStage = 0;
    m_activeCamera = SvcCameraInfo();
    m_haveLastPicked = false;
    m_kind22Group.clear();
}

// Pins the loaded settings, so Init and Update stop refreshing them from then on.
void CMgrAndoService::SetUserSettings(const UISettingRecord& record) {
    m_user.Load(record);
    m_userPinned = true;
}

// The list is copied out; the result is 0 when the list is empty.
int CMgrAndoService::GetCameraList(std::vector<SvcCameraEntry>* out, int* picked) const {
    if (out) *out = m_list;
    if (picked) *picked = m_picked;
    return m_list.empty() ? 0 : 1;
}

// Breadth-first walk from the matched link. Each link's cameras from both files are measured along
// its shape and placed relative to the car: startM is the link's start counted from the matched
// link's start, and carAlong is the car's place on the matched link. So cameras behind the car
// come out negative. Links are expanded while the next one starts within the matched length plus
// kWalkMajorM or kWalkMinorM.
void CMgrAndoService::CollectCameras(const tagMAPMATCHINFO& match) {
    m_list.clear();
    if (!m_map || !m_map->IsOpen() || match.linkId == 0) return;
    CMneRoadLineMapFile* lines = m_map->RoadLines();
    CMnePathMapFile* paths = m_map->Paths();
    if (!lines || !paths) return;
    CMneCameraFileBase* files[2] = {m_map->Cameras(), m_map->SafeDrive()};
    const MapPoint car{match.x, match.y};

    std::vector<MapPoint> shape;
    if (lines->GetLinkShapeCopy(static_cast<uint32_t>(match.linkId), 1, shape) != 1 || shape.size() < 2) return;
    const int32_t matchedLength = ShapeLength(shape);
    const int32_t carAlong = std::clamp(matchedLength - match.distanceToEndM, 0, matchedLength);
    const int32_t bound = matchedLength + (match.roadClass <= 1 ? kWalkMajorM : kWalkMinorM);

    struct Visit {
        int32_t linkId;
        int32_t startM;  // from the matched link's start
    };
    // queued limits each link to one visit; seen keeps each camera once per link.
    std::deque<Visit> queue{{match.linkId, 0}};
    std::unordered_set<int32_t> queued{match.linkId};
    std::unordered_set<int64_t> seen;
    std::vector<MnePathEntry> next;
    while (!queue.empty()) {
        const Visit v = queue.front();
        queue.pop_front();
        // The matched link's shape is already in shape from the read above.
        if (v.linkId != match.linkId && lines->GetLinkShapeCopy(static_cast<uint32_t>(v.linkId), 1, shape) != 1) {
            DebugTrace(1, "!! Error GetVertexData() : CMgrAndoService::IsValidPath()\n");
            continue;
        }
        if (shape.size() < 2) continue;
        const int32_t length = ShapeLength(shape);
        MneLinkGuideRecord record{};
        const bool haveRecord = m_map->GetLinkRecord(static_cast<uint32_t>(v.linkId), &record) == 1;
        for (int f = 0; f < 2; ++f) {
            if (!files[f]) continue;
            // The results live in the file until its tiles are given back.
            MgrLock hold(files[f]->Lock());
            const MneCameraResult* results = nullptr;
            const int count = files[f]->GetCameras(car, static_cast<uint32_t>(v.linkId), &results);
            for (int r = 0; r < count && results; ++r) {
                platform::ByteReader rec(results[r].record.data(), results[r].record.size());
                SvcCameraEntry e;
                e.camera.x = rec.I32();
                e.camera.y = rec.I32();
                e.camera.kind = rec.U8();
                e.camera.speedLimitKmh = rec.U16();
                // Section length is stored in units of 100 m, so 25 gives 2500 m.
                e.camera.sectionLengthM = rec.U16() * 100;
                const uint32_t storedId = rec.U32();
                // Without an id of its own a camera is known by its place.
                e.camera.id = storedId ? static_cast<int32_t>(storedId & 0x7FFFFFFF)
                                       : static_cast<int32_t>((static_cast<uint32_t>(e.camera.x) * 73856093u ^
                                                               static_cast<uint32_t>(e.camera.y) * 19349663u ^
                                                               static_cast<uint32_t>(e.camera.kind + 1) * 83492791u) &
                                                              0x7FFFFFFF);
                // Id 0 becomes 1, since an active id of 0 stands for no camera in WarnType. Stored
                // ids are masked to stay non-negative, and the driver's points use negative ids.
                if (e.camera.id == 0) e.camera.id = 1;
                if (!seen.insert((int64_t{e.camera.id} << 32) ^ static_cast<uint32_t>(v.linkId)).second) continue;
                e.kindGroup = KindGroup(e.camera.kind);
                e.camera.kindGroup = e.kindGroup;
                e.linkId = v.linkId;
                // A link without a record counts as class 16, which is column 5, with link kind
                // -1.
                e.linkClass = haveRecord ? record.roadClass : 16;
                e.linkKind = haveRecord ? record.linkKind : -1;
                e.distanceM = v.startM + AlongShape(shape, {e.camera.x, e.camera.y}) - carAlong;
                m_list.push_back(e);
            }
            // Released after each link, while still under the file's lock.
            files[f]->ReleaseTiles();
        }
        // On along the road while the next link starts within the bound.
        const int32_t nextStart = v.startM + length;
        // A link starting past the bound keeps its cameras, but the walk does not go beyond it.
        if (nextStart > bound) continue;
        if (paths->GetLinkPathCopy(static_cast<uint32_t>(v.linkId), next) != 1) continue;
        const int32_t lastBearing = BearingOf(shape[shape.size() - 2], shape.back());
        for (const MnePathEntry& p : next) {
            const int32_t id = static_cast<int32_t>(p.linkId);
            if (queued.count(id)) continue;
            std::vector<MapPoint> onward;
            if (lines->GetLinkShapeCopy(p.linkId, 1, onward) != 1 || onward.size() < 2) {
                DebugTrace(1, "!! Error GetVertexData() : CMgrAndoService::IsValidPath()\n");
                continue;
            }
            if (!ContinuesOnto(p.value, lastBearing, BearingOf(onward[0], onward[1]))) continue;
            queued.insert(id);
            queue.push_back({id, nextStart});
        }
    }
    // Stable, so cameras at equal distances keep their visit order.
    std::stable_sort(m_list.begin(), m_list.end(),
                     [](const SvcCameraEntry& a, const SvcCameraEntry& b) { return a.distanceM < b.distanceM; });
}

// Only ever clears valid. Cameras behind the car, past kAheadM, or of kind 22 past kKind22AheadM
// drop out. When route links are given, cameras on other links drop out too, except those on link
// 0, which are the driver's points.
void CMgrAndoService::FilterCameras(const tagMAPMATCHINFO& match, const int32_t* routeLinks, int routeLinkCount) {
    std::unordered_set<int32_t> onRoute;
    if (routeLinks && routeLinkCount > 0) onRoute.insert(routeLinks, routeLinks + routeLinkCount);
    for (SvcCameraEntry& c : m_list) {
        if (c.distanceM < 0 || c.distanceM > kAheadM || (c.camera.kind == 22 && c.distanceM > kKind22AheadM)) c.valid = 0;
        if (!onRoute.empty() && !onRoute.count(c.linkId) && c.linkId != 0) c.valid = 0;
        // Off a route on an expressway's main line, the low limits of the
        // side roads beside it are not for this car.
        if (onRoute.empty() && match.roadClass == 0 && (match.linkKind == 1 || match.linkKind == 2) &&
            c.camera.speedLimitKmh <= 40 && (c.linkKind == 5 || c.linkKind < 0))
            c.valid = 0;
    }
}

// The list is built afresh on each update. WarnType compares against the camera remembered from
// the previous update, and that memory is overwritten only at the end.
int CMgrAndoService::Update(const tagMAPMATCHINFO& match, const int32_t* routeLinks, int routeLinkCount,
                            int32_t speedKmh, tagSVCCAMERASTATE* out, int* overSpeed) {
    tagSVCCAMERASTATE state;
    if (overSpeed) *overSpeed = 0;
    if (!m_userPinned) m_user.Refresh();
    const uint32_t now = platform::GetTickCount();
    CollectCameras(match);

    // The driver's own safety point nearest ahead, as a camera.
    if (m_userCameras) {
        _tagUISTRUCT_USERSAFEDEST point{};
        int32_t distance = -1;
        const int found = m_userCameras->FindAhead(&point, &distance, {match.x, match.y}, match.headingDeg);
        if ((found == 1 || found == 2) && distance >= 0) {
            SvcCameraEntry e;
            // Negative ids keep the driver's points apart from map cameras; point index 0 becomes
            // -1.
            e.camera.id = -(point.nIndex + 1);
            e.camera.kind = 1;
            e.camera.speedLimitKmh = point.nLimit;
            e.camera.x = point.PosInfo.wcPosition.x;
            e.camera.y = point.PosInfo.wcPosition.y;
            e.kindGroup = KindGroup(e.camera.kind);
            e.camera.kindGroup = e.kindGroup;
            e.distanceM = distance;
            e.linkId = 0;
            e.linkClass = match.roadClass;
            // Inserted before the first camera farther away, so the list stays sorted by distance.
            auto at = std::find_if(m_list.begin(), m_list.end(),
                                   [&](const SvcCameraEntry& c) { return c.distanceM > distance; });
            m_list.insert(at, e);
        }
    }
    // Filtering comes after the insertion, so the driver's point is range-checked too.
    FilterCameras(match, routeLinks, routeLinkCount);

    int second = -1;
    m_picked = PickCamera(m_list, match.roadClass, m_user, &second);
    int result = 0, stage = 0, displayed = 0;
    SvcCameraEntry picked;
    if (m_picked >= 0) {
        picked = m_list[static_cast<size_t>(m_picked)];
        result = WarnStage(picked.distanceM, picked.camera.kind, picked.linkClass, m_user, &stage, &displayed);
    }
    const int type = WarnType(result, picked, stage, match.roadClass, speedKmh);

    // Kind 22 in a row is warned as one group.
    bool inGroup = false;
    // A new kind-22 pick starts a group of up to 10 valid kind-22 cameras, each at most 100 m
    // after the previous one; cameras at 300, 380 and 470 m form one group. The group is kept only
    // with two or more cameras, and later picks inside it are not announced again.
    if (m_picked >= 0 && picked.camera.kind == 22) {
        inGroup = std::find(m_kind22Group.begin(), m_kind22Group.end(), picked.camera.id) != m_kind22Group.end();
        if (!inGroup) {
            std::vector<int32_t> run{picked.camera.id};
            int32_t previous = picked.distanceM;
            for (size_t j = static_cast<size_t>(m_picked) + 1; j < m_list.size() && run.size() < 10; ++j) {
                const SvcCameraEntry& c = m_list[j];
                if (!c.valid) continue;
                if (c.camera.kind != 22 || c.distanceM - previous > 100) break;
                run.push_back(c.camera.id);
                previous = c.distanceM;
            }
            m_kind22Group = run.size() >= 2 ? run : std::vector<int32_t>();
        }
    }

    SvcCameraInfo info = picked.camera;
    // A passed camera is reported as the one remembered, at stage 5.
    if (type == 5) {
        info = m_activeCamera;
        info.stage = 5;
    } else {
        info.stage = stage;
        info.distanceM = picked.distanceM;
    }
    info.warningType = type;
    state.camera = info;
    state.shown = type >= 1 && type <= 4 ? 1 : 0;
    state.announce = (type >= 2 && type <= 5 && !inGroup) ? 1 : 0;
    // A second camera is reported only for types 2 and 3, and only from stage 3 on.
    if ((type == 2 || type == 3) && second >= 0 && stage > 2) {
        state.secondCamera = 1;
        state.behind = m_list[static_cast<size_t>(second)].camera;
        state.behind.stage = 0;
        state.behind.distanceM = m_list[static_cast<size_t>(second)].distanceM;
    }
    // This flag counts kinds 0 to 3, 7 and 8 at any stage, unlike OverSpeed.
    if (overSpeed && m_picked >= 0 && (In(picked.camera.kind, 0, 3) || picked.camera.kind == 7 || picked.camera.kind == 8) &&
        picked.camera.speedLimitKmh > 0 && (result == 1 || result == 2) && m_user.OverSpeedOn() &&
        speedKmh > picked.camera.speedLimitKmh + m_user.OverSpeedMarginKmh())
        *overSpeed = 1;

    // Section speed control.
    if (type == 5 && m_activeKind == 7 && !m_section.IsActive()) {
        // A passed kind 7 starts a section at that camera's place, with its length and limit.
        m_section.Start(m_activeCamera.x, m_activeCamera.y, now, m_activeCamera.sectionLengthM, m_activeCamera.speedLimitKmh);
    } else if (type == 3 && picked.camera.kind == 8 && !m_section.IsActive()) {
        // A type-3 kind 8 with no section running starts one at the car's position.
        m_section.Start(match.x, match.y, now, picked.camera.sectionLengthM, picked.camera.speedLimitKmh);
    } else if (type == 5 && m_activeKind == 8 && m_section.IsActive()) {
        DebugTrace(2, "구간 단속 종점 카메라를 만나서 종료합니다.\n");
        m_section.Stop();
    } else if (m_haveLastPicked && m_picked >= 0 && picked.camera.id != m_lastPicked.camera.id &&
               m_lastPicked.distanceM <= 100) {
        // The camera just passed gave way to the next one before it could
        // be reported passed: its section starts or ends here all the same.
        if (m_lastPicked.camera.kind == 7 && picked.camera.kind != 7 && !m_section.IsActive()) {
            m_section.Start(m_lastPicked.camera.x, m_lastPicked.camera.y, now, m_lastPicked.camera.sectionLengthM,
                            m_lastPicked.camera.speedLimitKmh);
        } else if (m_lastPicked.camera.kind == 8 && m_section.IsActive()) {
            DebugTrace(2, "구간 단속 종점 카메라를 만나서 종료합니다.\n");
            m_section.Stop();
        }
    }
    // Update may stop the section once its length is driven.
    if (m_section.IsActive()) m_section.Update(match.x, match.y, now, &state.section);

    // What is remembered for the next update.
    if (type >= 1 && type <= 4) {
        // Types 1 to 4 remember the camera. Type 5 drops the id but keeps the details until a type
        // 0, so the next result of 0 gives type 0.
        m_activeId = picked.camera.id;
        m_activeKind = picked.camera.kind;
        m_activeStage = stage;
        m_activeCamera = info;
    } else {
        m_activeId = 0;
        m_activeKind = m_activeStage = 0;
        if (type == 0) m_activeCamera = SvcCameraInfo();
    }
    m_haveLastPicked = m_picked >= 0;
    if (m_haveLastPicked) m_lastPicked = picked;

    if (out) *out = state;
    // Returns 1 when anything is shown, announced or timed.
    return state.shown || state.announce || state.section.active ? 1 : 0;
}
