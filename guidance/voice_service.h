#pragma once
// The voice service: once per guidance update it weighs ten announcement
// kinds (direct sentences, cameras, turns at fixed distance stages, route
// points, junction names, area slogans, user points and themes, the
// distance call and the one-time call), picks the one that is due (never the
// same kind twice in a row while another waits) and builds its sentence,
// with the follow-up of the next event when the near stage speaks of it.
//
// Distances come from the guidance state of the update and the guided
// route's tables; the sentences from CMneMakeVoiceData under the user's
// choices (CMneVoiceGuideUserSetting). Main thread only (the periodic
// guidance step).
#include <cstdint>
#include <functional>

#include "guidance/voice_sentence.h"
#include "settings/guide_state.h"

struct tagSVCROUTEDATA;
struct UISettingRecord;
class CMneNameMapFile;

enum SvcVoiceKind : int {
    kVoiceDirect = 0,
    kVoiceCamera = 1,
    kVoiceTurn = 2,
    kVoiceRoutePoint = 3,
    kVoiceJunction = 4,
    kVoiceAreaSlogan = 5,
    kVoiceUserPoint = 6,
    kVoiceUserTheme = 7,
    kVoiceDistanceCall = 8,
    kVoiceOneTime = 9,
    kVoiceKinds = 10,
};

inline constexpr int kVoiceNoStage = 7;

// One stage of a road group's table: enabled, nominal distance, window.
struct VoiceStageRow {
    bool enabled;
    int32_t nominalM, upperM, lowerM;
};
// The stage table of a road group 0..4 (group 5 has none: null).
const VoiceStageRow* VoiceStageTable(int roadGroup);
// The stage 0..6 of a point d metres ahead on a road group, 7 for none.
int VoiceStageOf(int roadGroup, int32_t distanceM);
// The speed-dependent window of stage 5: the road group of the point, the
// road group after it (column), the speed; true when d lies inside.
bool InNearWindow(int roadGroup, int nextGroup, int32_t speedKmh, int32_t distanceM);

// The camera announcement the safety-camera service hands over.
struct SvcCameraEvent {
    int32_t announce = 0;
    int32_t secondCamera = 0;
    int32_t cameraId = 0;
    int32_t kind = 0;
    int32_t speedLimitKmh = 0;
    int32_t warningType = 0;
    int32_t stage = 0;
    int32_t displayedStage = 0;
    int32_t distanceM = 0;
    // The camera behind it (with the second-camera flag).
    int32_t secondKind = 0;
    int32_t secondLimitKmh = 0;
};

struct tagSVCVOICECANDIDATE {
    int32_t active = 0;
    int32_t value = 0;
    int32_t kind = 0;
    int32_t weight = 4;
    int32_t stage = kVoiceNoStage;
};

// What was said, for tools and tests.
struct SvcVoiceAnnouncement {
    int kind = -1;
    int stage = kVoiceNoStage;
    int32_t code = 0;        // turn or route-point code, camera kind, or the id
    int32_t distanceM = 0;   // to the point announced (0 for the fixed calls)
    int32_t pointIndex = -1; // guidance or route point
};

class CMgrVoiceService {
public:
    // Still over the limit at a camera already warned of: the alarm again
    // at most this often.
    static constexpr uint32_t kOverSpeedRepeatMs = 5000;

    // Spoken name ids of a name id of the map's name file.
    using NameVoice = std::function<VoiceNameIds(int32_t nameId)>;
    // The lookup in a name file: a name record carries the voice id of its
    // spoken name in its 24-bit value (0: the name is not spoken).
    static NameVoice NameFileVoice(CMneNameMapFile* names);

    int Init();
    void Release();
    // Clears everything that waits and what was said (a new guidance).
    void Reset();
    // The same, keeping the direct slots and the camera, area, user and
    // distance-call ids (a pause or a resume).
    void ResetGuidance();

    // The guided route (it must outlive the binding; null: none).
    void BindRoute(const tagSVCROUTEDATA* route);
    // The speed of the update and whether the simulated guidance runs.
    void SetDriveInfo(int32_t speedKmh, int paused);
    // Pins the user's choices (tests, tools); without it every update reads
    // the live UI settings.
    void SetUserSettings(const UISettingRecord& record);
    void SetNameVoice(NameVoice nameVoice) { m_nameVoice = std::move(nameVoice); }

    // Setters of the service module.
    void SetCameraEvent(const SvcCameraEvent& camera);
    void SetAreaSlogan(int32_t id) { m_slogan = id; }
    void SetUserPoint(int32_t id) { m_userPoint = id; }
    void SetUserTheme(int32_t id) { m_userTheme = id; }
    // The notice of an alternative route (its parting link index; 0 none):
    // the distance call.
    void SetPendingNotice(int32_t value) { m_distanceCall = value; }
    int32_t GetPendingNotice() const { return m_distanceCall; }
    void RequestOneTimeCall() { m_oneTime = 1; }
    // Into the first free of the two direct slots (free: negative);
    // ignored when both are taken.
    void PushVoiceId(int32_t id);
    // Nothing waits outside the route's own announcements.
    int IsIdle() const;

    void UpdateLists(int guidePointIndex, int routePointIndex);
    // 1 with a non-empty sentence when an announcement is due, else 0.
    int NextAnnouncement(const tagSVCGUIDESTATE& state, tagSVCSENTENCE* out);
    // The current guidance point or route point at its present distance.
    int RepeatGuide(const tagSVCGUIDESTATE& state, tagSVCSENTENCE* out);
    // What the last sentence said.
    const SvcVoiceAnnouncement& LastAnnouncement() const { return m_lastSaid; }

private:
    struct GuidePointEntry {
        int index = -1;
        int code = 0;
        uint32_t flags = 0;
        int group = 5, nextGroup = 5;
        int32_t absM = 0;      // cumulative measure of the point
        int32_t price = -1;
        int32_t linkIndex = 0;
        int32_t junctionName = 0;
        // The spoken names (the voice ids of the name records).
        VoiceNameIds junction, direction1, direction2, nextRoad;
        VoiceNameIds restArea;  // a rest area's own name (the link's second name)
        int next = -1;         // the next rest area (rest areas), else the next point not 93..96
    };
    struct RoutePointEntry {
        int index = -1;
        int code = 0;
        int group = 5;
        int32_t absM = 0;
    };

    void Evaluate(const tagSVCGUIDESTATE& state, tagSVCVOICECANDIDATE* table);
    int SelectKind(tagSVCVOICECANDIDATE* table);
    int BuildKind(int kind, const tagSVCVOICECANDIDATE& c, const tagSVCGUIDESTATE& state, tagSVCSENTENCE* out);
    int PlayRouteGuide(const GuidePointEntry& p, int stage, int32_t d, const tagSVCGUIDESTATE& state,
                       tagSVCSENTENCE* out);
    int PlayPosGuide(const RoutePointEntry& p, int stage, int32_t d, tagSVCSENTENCE* out);
    void FollowUpKind(int kind, int32_t announcedAbsM, tagSVCSENTENCE* out);
    GuidePointEntry MakeGuideEntry(int index) const;
    int32_t TravelAbsM(const tagSVCGUIDESTATE& state) const;
    int GuideStage(const GuidePointEntry& p, int32_t d) const;
    int RouteStage(const RoutePointEntry& p, int32_t d) const;
    VoiceNameIds Spoken(const VoiceNameIds& name) const;
    VoiceNameIds NameVoiceOf(int32_t nameId) const;
    void RefreshSettings();

    const tagSVCROUTEDATA* m_route = nullptr;
    CMneMakeVoiceData m_make;
    CMneVoiceGuideUserSetting m_user;
    bool m_userPinned = false;
    NameVoice m_nameVoice;
    int m_extendedBank = 1;
    int32_t m_speedKmh = 0;
    int m_paused = 0;

    int m_lastKind = -1;
    int m_lastPoint[kVoiceKinds] = {};
    int m_lastStage[kVoiceKinds] = {};
    int32_t m_direct[2] = {-1, -1};
    SvcCameraEvent m_camera;
    int m_cameraPending = 0;
    int32_t m_lastCameraId = 0;
    int m_lastCameraStage = kVoiceNoStage;
    uint32_t m_lastAlarmMs = 0;
    int32_t m_slogan = 0, m_userPoint = 0, m_userTheme = 0, m_distanceCall = 0;
    int m_oneTime = 0;

    int m_listGuideIndex = -1, m_listRouteIndex = -1;
    GuidePointEntry m_guide[2];
    int m_guideCount = 0;
    GuidePointEntry m_junction[2];
    int m_junctionCount = 0;
    RoutePointEntry m_routePoints[2];
    int m_routeCount = 0;
    int32_t m_travelAbsM = 0;
    SvcVoiceAnnouncement m_lastSaid;
};
