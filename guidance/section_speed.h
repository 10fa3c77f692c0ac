#pragma once
// Safety cameras and section speed control: the road ahead of the car is
// walked for the cameras of the two camera map files (and the driver's own
// safety points), one camera is picked to warn about, its warning stage and
// warning type decided, and the section between a section-control start and
// end camera tracked with the distance driven and the time allowed. The
// result is the 136-byte camera state the voice service announces and the
// drive screens show. Main thread only (the periodic guidance step); shape
// reads take the road-line reader's lock.
#include <cstdint>
#include <vector>

#include "foundation/coords.h"
#include "guidance/voice_sentence.h"
#include "settings/guide_state.h"
#include "settings/module_gps.h"

class CMgrMap;
class CMgrUserCameraService;

// One camera of the walk ahead.
struct SvcCameraEntry {
    int valid = 1;
    int kindGroup = 6;
    int32_t distanceM = 0;   // from the car along the road
    SvcCameraInfo camera;
    int32_t linkId = 0;
    int32_t linkClass = 0;   // road class of the camera's link
    int32_t linkKind = 0;    // road kind of the camera's link (-1 no record)
};

// The section tracker.
class CMneSectionCamera {
public:
    // Starts a section at a position: length in metres, limit in km/h; the
    // allowed time is length / (limit x 1000) x 3600 s (none for limit 0).
    void Start(int32_t x, int32_t y, uint32_t startTickMs, int32_t lengthM, int32_t limitKmh);
    // Adds the distance from the last counted point; 0 with a zero record
    // when no section is active. Stops once the length is driven.
    int Update(int32_t x, int32_t y, uint32_t nowTickMs, tagSVCSECTIONINFO* out);
    void Stop();
    bool IsActive() const { return m_active; }
    // Metres between two positions, rounded.
    static int32_t StepDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

private:
    bool m_active = false;
    bool m_havePoint = false;
    int32_t m_x = 0, m_y = 0;
    uint32_t m_startTickMs = 0;
    int32_t m_lengthM = 0;
    int32_t m_limitKmh = 0;
    int32_t m_drivenM = 0;
    double m_allowedS = -1.0;
    double m_elapsedS = -1.0;
};

class CMgrAndoService {
public:
    static constexpr int32_t kAheadM = 2100;     // cameras farther are ignored
    static constexpr int32_t kKind22AheadM = 300;
    static constexpr int32_t kWalkMajorM = 2000; // walk beyond the matched link: class 0 or 1
    static constexpr int32_t kWalkMinorM = 1000;

    // Binds the readers of the map (the process-wide one when null); 0 when
    // any is missing.
    int Init(CMgrMap* map = nullptr);
    void Release();
    // Forgets the active camera, the kind-22 group and the section (a new
    // route).
    void Reset();
    void SetUserCameras(CMgrUserCameraService* userCameras) { m_userCameras = userCameras; }
    // Pins the user's choices (tests, tools); else read on every update.
    void SetUserSettings(const UISettingRecord& record);

    // One update: the state out; over-speed flag out. 1 when there is
    // something to show or say.
    int Update(const tagMAPMATCHINFO& match, const int32_t* routeLinks, int routeLinkCount, int32_t speedKmh,
               tagSVCCAMERASTATE* out, int* overSpeed);
    // The cameras of the last update, the picked one's index; 0 when empty.
    int GetCameraList(std::vector<SvcCameraEntry>* out, int* picked) const;

    // The rules, for the update and for tests.
    static int KindGroup(int kind);
    // Whether the road goes on from a link onto a successor: the turn code,
    // the bearing of the link's last segment and of the successor's first.
    static bool ContinuesOnto(int turnCode, int32_t lastBearingDeg, int32_t nextFirstBearingDeg);
    // The picked camera's index (-1 none) and the second camera (-1 none).
    static int PickCamera(const std::vector<SvcCameraEntry>& list, int carClass,
                          const CMneVoiceGuideUserSetting& user, int* second);
    // 0 too far, 1 ahead between windows, 2 inside a stage's window (stage
    // out); the displayed stage out.
    static int WarnStage(int32_t distanceM, int kind, int linkClass, const CMneVoiceGuideUserSetting& user,
                         int* stage, int* displayedStage);

private:
    void CollectCameras(const tagMAPMATCHINFO& match);
    void FilterCameras(const tagMAPMATCHINFO& match, const int32_t* routeLinks, int routeLinkCount);
    int WarnType(int result, const SvcCameraEntry& c, int stage, int carClass, int32_t speedKmh) const;
    bool OverSpeed(const SvcCameraEntry& c, int stage, int carClass, int32_t speedKmh) const;

    CMgrMap* m_map = nullptr;
    CMgrUserCameraService* m_userCameras = nullptr;
    CMneVoiceGuideUserSetting m_user;
    bool m_userPinned = false;
    CMneSectionCamera m_section;

    std::vector<SvcCameraEntry> m_list;
    int m_picked = -1;
    // The camera warned about last (id 0: none active).
    int32_t m_activeId = 0;
    int m_activeKind = 0;
    int m_activeStage = 0;
    SvcCameraInfo m_activeCamera;
    // The last picked camera's values.
    SvcCameraEntry m_lastPicked;
    bool m_haveLastPicked = false;
    std::vector<int32_t> m_kind22Group;
};
