#pragma once
// The route guidance service: the matched position and the gathered tables
// of the guided route turned into the guidance state of one update (where
// the car is on the route, the lanes, roads and names ahead, the next two
// events, distances and times left, and the flags the voice service and the
// drive screens act on). Main thread only (the periodic guidance step).
#include <cstdint>
#include <functional>
#include <string>

#include "guidance/observe_pos.h"
#include "mapdb/small_readers.h"
#include "settings/guide_state.h"
#include "settings/module_gps.h"

struct tagSVCROUTEDATA;
class CMgrMap;

class CMneRouteGuideService {
public:
    // Lanes are shown this far ahead: on roads of class 0 or 1, elsewhere.
    static constexpr int32_t kLaneShowMajorM = 1500;
    static constexpr int32_t kLaneShowMinorM = 500;
    // Two lane points this close make a second set: class 0 or 1, elsewhere.
    static constexpr int32_t kLanePairMajorM = 1000;
    static constexpr int32_t kLanePairMinorM = 500;
    // Near a via point: along the route, or in a straight line when farther.
    static constexpr int32_t kNearViaRouteM = 500;
    static constexpr int32_t kNearViaLineM = 200;
    static constexpr int32_t kTurnImageM = 300;
    // Off the route the road is followed this many links at the most (the
    // 500 m bound ends it sooner unless links have no length).
    static constexpr int kLaneWalkLinks = 64;
    // Exit signs: shown this far ahead when the turn-by-turn record names
    // no distance (class 0 or 1, elsewhere); a sign met within this many
    // metres after entering its exit stretch waits (pending) one step.
    static constexpr int32_t kExitShowMajorM = 1000;
    static constexpr int32_t kExitShowMinorM = 300;
    static constexpr int32_t kExitSettleM = 29;

    // The road-name lookup (name id to text); default: the name file of the
    // open map.
    using NameOf = std::function<std::u16string(int32_t nameId)>;
    // The turn-by-turn record of a pair of links; default: the turn file of
    // the open map. False when there is none.
    using TurnOf = std::function<bool(uint32_t fromLinkId, uint32_t toLinkId, MneTurnInfo* out)>;

    // Binds the readers of the map; 0 when the map is missing.
    int Init(CMgrMap* map);
    void SetNameLookup(NameOf nameOf) { m_nameOf = std::move(nameOf); }
    void SetTurnLookup(TurnOf turnOf) { m_turnOf = std::move(turnOf); }

    // Binds the guided route (the active route's tables; they must outlive
    // the binding) and its guidance-active flag.
    void BindSlot(const tagSVCROUTEDATA* route, int guidanceActive);
    // A new route is guided: the exit sign carried from update to update
    // (and its pending mark) starts afresh.
    void ResetRoute();

    // Fills the state for one update; 1 when filled, 0 on a match state
    // outside -1..4, a missing route, indexes outside the tables (traced)
    // or a failed step. Off the route only the match state, the lanes and
    // the current road are filled.
    int Update(int matchState, const tagMAPMATCHINFO& match, int32_t linkLengthM, int32_t linkTimeS,
               const SvcObserveResult& observed, tagSVCGUIDESTATE* out);

private:
    void BuildLaneGuide(const SvcObserveResult& at, int32_t carClass, tagSVCGUIDESTATE& s) const;
    void FindLanesAhead(const tagMAPMATCHINFO& match, tagSVCGUIDESTATE& s) const;
    void Distances(const SvcObserveResult& at, int32_t linkLengthM, int32_t linkTimeS, tagSVCGUIDESTATE& s) const;
    void NextEvents(const SvcObserveResult& at, tagSVCGUIDESTATE& s) const;
    void Names(const SvcObserveResult& at, tagSVCGUIDESTATE& s) const;
    void Flags(const SvcObserveResult& at, int32_t carClass, tagSVCGUIDESTATE& s) const;
    void HipassInfo(const SvcObserveResult& at, tagSVCGUIDESTATE& s) const;
    void ExitInfo(const SvcObserveResult& at, tagSVCGUIDESTATE& s);
    bool TurnRecord(int32_t linkIndex, MneTurnInfo* out) const;
    void RoadOfSection(int32_t linkIndex, SvcRoadInfo& road) const;
    void RoadOfLink(const tagMAPMATCHINFO& match, SvcRoadInfo& road) const;
    std::u16string Name(int32_t nameId) const;

    CMgrMap* m_map = nullptr;
    NameOf m_nameOf;
    TurnOf m_turnOf;
    const tagSVCROUTEDATA* m_route = nullptr;
    int m_guidanceActive = 0;
    // The exit sign stays as it was when the walk ahead finds no record to
    // decide by; pending: 1, or 2 for a two-part sign, until it is shown.
    SvcExitSign m_exit;
    int m_exitPending = 0;
};

// Copies text into a fixed wide field, cut to fit and terminated.
void CopyStateName(const std::u16string& text, char16_t* field, int units);
