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

    // The road-name lookup (name id to text); default: the name file of the
    // open map.
    using NameOf = std::function<std::u16string(int32_t nameId)>;

    // Binds the readers of the map; 0 when the map is missing.
    int Init(CMgrMap* map);
    void SetNameLookup(NameOf nameOf) { m_nameOf = std::move(nameOf); }

    // Binds the guided route (the active route's tables; they must outlive
    // the binding) and its guidance-active flag.
    void BindSlot(const tagSVCROUTEDATA* route, int guidanceActive);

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
    void RoadOfSection(int32_t linkIndex, SvcRoadInfo& road) const;
    std::u16string Name(int32_t nameId) const;

    CMgrMap* m_map = nullptr;
    NameOf m_nameOf;
    const tagSVCROUTEDATA* m_route = nullptr;
    int m_guidanceActive = 0;
};

// Copies text into a fixed wide field, cut to fit and terminated.
void CopyStateName(const std::u16string& text, char16_t* field, int units);
