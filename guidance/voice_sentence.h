#pragma once
// Voice sentences: the ordered clip ids of one announcement (distances,
// turns, route points, toll gates, rest areas, cameras and the fixed
// calls), and the user's voice-guidance choices read from the UI settings.
// The ids are the vocabulary of the voice banks (tools/demo_voice).
//
// Every builder starts from an empty list, appends in order and returns 1;
// a builder that fails returns 0 with the list emptied. An id of 0 is never
// appended; ids beyond the list's 20 places are dropped.
#include <cstdint>

#include "settings/guide_state.h"

struct UISettingRecord;

struct tagSVCSENTENCE {
    int32_t count = 0;
    int32_t ids[kSvcSentenceMax] = {};

    // Appends id unless it is 0 (or the list is full).
    void Append(int32_t id);
    void Clear() { *this = tagSVCSENTENCE(); }
    SvcPendingVoice ToPending() const;
};
static_assert(sizeof(tagSVCSENTENCE) == 84);

// The phrase sets that speak a distance; the long-distance set speaks the
// distance between rest areas.
enum VoicePhraseSet : int { kPhraseSetA = 0, kPhraseSetB = 1, kPhraseSetC = 2, kPhraseSetLong = 3 };

// Spoken name: the clip ids of a name (a junction, a direction, a road, a
// rest area); empty when the name has none.
struct VoiceNameIds {
    static constexpr int kMax = 4;
    int count = 0;
    int32_t ids[kMax] = {};
};

// What the turn builders are told about one guidance point.
struct VoiceTurnInput {
    int phraseSet = kPhraseSetA;
    int stage = 0;            // 0 speaks the distance, 1..5 the stage phrase, 6 the final call
    int32_t distanceM = 0;
    VoiceNameIds junction;
    VoiceNameIds direction1, direction2;
    VoiceNameIds nextRoad;
    int turnCode = 0;
    int nearbyCrossing = 0;   // a named crossing just before the point (stage 5 wording)
    int voiceAmount = 1;      // 1..3
};

class CMneMakeVoiceData {
public:
    // Distance phrase of d metres in a set; 0 when there is none (below
    // 10 m, beyond 500 km, an unknown set).
    static int32_t DistanceId(int phraseSet, int32_t distanceM);
    // The long-distance set (rest areas); 0 beyond 500 km or below 1 m.
    static int32_t LongDistanceId(int32_t distanceM);
    // Stage phrase of stages 1..5; 0 for stage 6 and unknown sets.
    static int32_t StageId(int phraseSet, int stage);
    // The phrase of a turn code from the table; 0 when it has none.
    static int32_t TurnPhraseId(int code);
    static int32_t CameraKindId(int kind);
    // 30..120 km/h; 0 outside the clip table.
    static int32_t SpeedLimitId(int limitKmh);
    // Appends the spoken price (524 and the number, 423 for 0, 427 for -2;
    // nothing for other negatives, a no-fare value, a price above 999999 or
    // a price that rounds to nothing).
    static void PriceIds(int32_t price, tagSVCSENTENCE* out);
    // Appends the number groups of 1..999999 won; false when nothing can be
    // said (a part below 50 won has no phrase).
    static bool NumberIds(int32_t number, tagSVCSENTENCE* out);
    // Appends the turn phrase (with the turn codes spoken otherwise than by
    // the table); false when the code has none.
    static bool TurnIds(int code, int stage, int nearbyCrossing, tagSVCSENTENCE* out);

    // The base bank is of the older form (fewer than 1375 clips): the
    // high-pass lane call uses its older clips.
    void SetBaseCompat(int compat) { m_baseCompat = compat ? 1 : 0; }

    // The turn announcement, the road-name turn, the ramp entry and exit and
    // the side-road turn; TurnAnnouncement picks among them by the code.
    int TurnAnnouncement(const VoiceTurnInput& in, int roadGroup, tagSVCSENTENCE* out) const;
    int PlainTurn(const VoiceTurnInput& in, tagSVCSENTENCE* out) const;
    int RoadNameTurn(const VoiceTurnInput& in, tagSVCSENTENCE* out) const;
    int RampEntry(const VoiceTurnInput& in, tagSVCSENTENCE* out) const;
    int RampExit(const VoiceTurnInput& in, tagSVCSENTENCE* out) const;
    int SideRoadTurn(const VoiceTurnInput& in, tagSVCSENTENCE* out) const;
    // Via points (301..317) and the goal (318..320), set A; as a follow-up
    // with 522 in front and the distance only when above 300 m.
    int RoutePoint(int stage, int32_t distanceM, int code, int followUp, tagSVCSENTENCE* out) const;
    // The turn after the announced one, set B.
    int FollowUpTurn(int32_t distanceM, int code, tagSVCSENTENCE* out) const;
    // Toll gates (94, 95), set A: the price, and up to stage 4 the
    // high-pass lane call (lane kind 0..2, 1..6 lane numbers).
    int TollGate(int stage, int32_t distanceM, int32_t price, int laneKind, const int32_t* lanes, int laneCount,
                 tagSVCSENTENCE* out) const;
    // Rest areas (93, 155), set A; nextRestM the distance to the next rest
    // area of the route (-1 none).
    int RestArea(int code, int stage, int32_t distanceM, const VoiceNameIds& name, int32_t nextRestM,
                 tagSVCSENTENCE* out) const;
    // Camera warning: mode 0 first warning, 1 follow-up; stage 1..5 and a
    // kind above 30 fail. A warning with nothing to say is an empty list
    // and 1.
    int CameraIds(int mode, int kind, int stage, int limitKmh, int32_t distanceM, int displayedStage, int style,
                  int secondCamera, tagSVCSENTENCE* out) const;
    // The fixed calls.
    int DistanceCall(int32_t distanceM, tagSVCSENTENCE* out) const;
    int AreaSlogan(int32_t sloganId, tagSVCSENTENCE* out) const;
    int JunctionName(const VoiceNameIds& name, int roadKind, tagSVCSENTENCE* out) const;
    int SingleId(int32_t id, tagSVCSENTENCE* out) const;

private:
    // The stage phrase (1..5) or the distance phrase (0); nothing at stage 6.
    static bool Lead(int phraseSet, int stage, int32_t distanceM, tagSVCSENTENCE* out);
    static void JunctionPhrase(int phraseSet, const VoiceNameIds& name, tagSVCSENTENCE* out);
    static void DirectionPhrase(const VoiceNameIds& d1, const VoiceNameIds& d2, tagSVCSENTENCE* out);

    int m_baseCompat = 0;
};

// The user's voice-guidance choices as guidance reads them.
class CMneVoiceGuideUserSetting {
public:
    static constexpr int kContentSwitches = 6;

    CMneVoiceGuideUserSetting();
    // Copies the choices from a settings record.
    void Load(const UISettingRecord& record);
    // Copies them from the live UI settings object (defaults without one).
    void Refresh();

    // Whether turn guidance speaks at a stage of a road group (0..4);
    // paused: the simulated guidance runs.
    bool StageEnabled(int roadGroup, int stage, int paused) const;
    // Content switch 1..6 of a stage. Switches 1..4 are the rows of the
    // stored grid under the stage's master switch; 5 and 6 have no row and
    // are off.
    bool ContentSwitch(int roadGroup, int stage, int switchNo, int paused) const;

    bool CameraKindEnabled(int kind) const;
    // The camera stage switch of a kind on a road group (0..5).
    bool CameraStageEnabled(int kind, int roadGroup, int stage) const;
    // The first enabled camera stage 1..6 of a kind, 7 when none.
    int FirstCameraStage(int kind, int roadGroup) const;

    int VoiceAmount() const { return m_voiceAmount; }
    int ExtraBits() const { return m_extraBits; }
    bool AreaSlogansOn() const { return (m_extraBits & 0x1) != 0; }
    bool RestAreasOn() const { return (m_extraBits & 0x2) != 0; }
    bool JunctionNamesOn() const { return (m_extraBits & 0x4) != 0; }
    int CameraStyle() const { return m_cameraStyle; }
    int VehicleClass() const { return m_vehicleClass; }
    bool OverSpeedOn() const { return m_overSpeed != 0; }
    int OverSpeedMarginKmh() const { return m_overSpeedMargin; }

private:
    int32_t m_highway[5][4] = {};
    int32_t m_normal[5][4] = {};
    int32_t m_camera[2][2][4] = {};
    uint32_t m_cameraMask = 0;
    int m_voiceAmount = 1;
    int m_extraBits = 0;
    int m_cameraStyle = 1;
    int m_vehicleClass = 1;
    int m_overSpeed = 0;
    int m_overSpeedMargin = 0;
};

// The road group of a point from its road class and lane count: 0 and 1
// the highways, 2 and 3 wide and narrow roads, 4 small roads, 5 none.
int VoiceRoadGroup(int roadClass, int laneCount);
