#pragma once
// The parts of the eco drive screen (chapters 33 and 96): its map buttons
// (a full bar on 33, a compact one on 96), three small popups that change
// the map side it shows (zoom, map view, map style), and the eco driving
// information panel with its three pages and five setting pages.
//
// The map side is the one the half-map painter draws: the left view's
// settings while eMapScreenMode is 2, else the right view's. Every change
// is written into the UI settings and saved at once. Each popup closes by
// itself 5000 ms after it opened. Main thread.
//
// Beyond the design:
// - the eco options are held to their ranges when the panel takes them
//   from the settings (an index outside its table would read past it);
// - the zoom level a popup reads from the settings is held to 1..14.
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "screens/drive/scene_handler.h"
#include "settings/ui_setting.h"
#include "uikit/ctrl_button.h"

struct DrawViewState;

// Puts the eco parts in their places of the part table (before the parts
// are initialised).
void InstallEcoParts();

// Popup ids.
inline constexpr int32_t kEcoZoomPopup = 306;
inline constexpr int32_t kEcoMapViewPopup = 318;
inline constexpr int32_t kEcoMapStylePopup = 323;
inline constexpr uint32_t kEcoPopupKeepMs = 5000;

// The eco screen's pending refresh code, left by its parts for the screen
// to take after their event. The zoom popup leaves kEcoRefreshZoomPopup
// with every press in it, a press that changes nothing included: the
// screen then counts the popup's 5000 ms again from that press.
inline constexpr int32_t kEcoRefreshZoomPopup = 13;
void SetEcoPendingRefresh(int32_t code);
// The code left since the last call (0 none); taking it clears it.
int32_t TakeEcoPendingRefresh();

// The compass image of a view: 2071 while the view is drawn north-up with
// its direction flag, else one of 24 images by the map heading in
// 15-degree steps (headings 353..359 and 0..7 share the first).
int32_t EcoCompassImage(const DrawViewState* state);

// ---- map buttons -----------------------------------------------------------------

class EcoMapButtonsSceneHandler : public SceneHandler {
public:
    EcoMapButtonsSceneHandler() : SceneHandler("EcoMapButtonsSceneHandler") {}
    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;
    // The traffic module's switch (tests set it; the program reads "TPEG").
    static void SetTrafficEnabledForTest(int enabled);

private:
    int32_t m_chapter = 0;
    bool m_traffic = false;
    int32_t m_compass = 36;
    int32_t m_zoom = 37;
};

class EcoCompactMapButtonsSceneHandler : public SceneHandler {
public:
    EcoCompactMapButtonsSceneHandler() : SceneHandler("EcoCompactMapButtonsSceneHandler") {}
    void Activate(int32_t chapterId) override { m_chapter = chapterId; }
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;

private:
    int32_t m_chapter = 0;
};

// ---- popups ----------------------------------------------------------------------------

class ZoomPopupSceneHandler : public SceneHandler {
public:
    ZoomPopupSceneHandler() : SceneHandler("ZoomPopupSceneHandler") {}
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;
    void Open();

private:
    void ShowLevel();
};

class MapViewPopupSceneHandler : public SceneHandler {
public:
    MapViewPopupSceneHandler() : SceneHandler("MapViewPopupSceneHandler") {}
    int OnControlEvent(const SceneEventRecord& record) override;
    void Open(const DrawViewState* state);
};

class MapStylePopupSceneHandler : public SceneHandler {
public:
    MapStylePopupSceneHandler() : SceneHandler("MapStylePopupSceneHandler") {}
    void Activate(int32_t chapterId) override;
    int OnControlEvent(const SceneEventRecord& record) override;
    void Open();
    // The style in force (324..327) of a name, road and colour setting; 0
    // when none matches.
    static int32_t StyleOf(int32_t name, int32_t road, int32_t colour);

private:
    NvRadioButtonGroup m_group;
};

// ---- eco driving information panel -----------------------------------------------------

// What the panel shows of driving, taken once per update: the guidance
// state, the course, the fix and the trip computer's eco figures.
struct EcoPanelFigures {
    int32_t guiding = 0;
    std::u16string startName;
    std::u16string goalName;
    int32_t remainS = 0;          // negative: estimated from the distance
    int32_t remainM = 0;
    int32_t fixValid = 0;
    int32_t gpsSpeedKmh = 0;
    int32_t referenceSpeedKmh = 0;
    int32_t accelKmhPerS = 0;
    int32_t score = 0;
    double averageScore = 0;
    int32_t scoreChange = 0;
    double economyKmPerL = 0;
    int32_t countValue = 0;
    int32_t ecoState = 0;         // 0 none, 1 calm, 2 hard
    int32_t tripDistanceM = 0;
    int32_t tripTimeS = 0;
    platform::LocalDateTime clock;
};
// The program's figures; tests put their own source in its place (null:
// the program's again).
EcoPanelFigures ProgramEcoFigures();
void SetEcoFiguresSource(EcoPanelFigures (*source)());

// The computed fuel economy (km/L) of the car options.
double ComputedFuelEconomy(const tagUISTRUCT_ECODRIVE& options);
// The eco options held to their ranges (indexes inside their tables, the
// page mode 0..2, the switches 0 or 1, prices and fuel by their index
// when out of range).
tagUISTRUCT_ECODRIVE ClampEcoOptions(const tagUISTRUCT_ECODRIVE& options);

class EcoInfoPanelSceneHandler : public SceneHandler {
public:
    static constexpr int kOilPrices = 14;
    static constexpr int kDisplacements = 8;
    static constexpr int kFuelKinds = 3;
    static constexpr int kRoadKinds = 2;
    static constexpr int kTransmissions = 2;
    static constexpr int kEstimatedFuels = 16;

    EcoInfoPanelSceneHandler() : SceneHandler("EcoInfoPanelSceneHandler") {}
    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;

    int32_t Page() const { return m_page; }
    const tagUISTRUCT_ECODRIVE& Options() const { return m_options; }

private:
    void TakeOptions();
    void StoreOptions();
    void ShowRoutePage(const EcoPanelFigures& f);
    void ShowClockPage(const EcoPanelFigures& f);
    void ShowStylePage(const EcoPanelFigures& f);
    void ShowLivePage(const EcoPanelFigures& f);
    void ShowSpeedAndScore(const EcoPanelFigures& f, int32_t first);
    void ShowEconomySetting(int32_t control);
    std::u16string ScoreChangeText(int32_t change);
    void ShowScoreIndicator(int32_t change);

    int32_t m_chapter = 0;
    int32_t m_page = 0;
    int32_t m_returnPage = 0;
    tagUISTRUCT_ECODRIVE m_options{};
    NvRadioButtonGroup m_pages;
    NvRadioButtonGroup m_showInfo;
    NvRadioButtonGroup m_oilPrice;
    NvRadioButtonGroup m_displacement;
    NvRadioButtonGroup m_estimatedFuel;
    NvRadioButtonGroup m_fuelKind;
    NvRadioButtonGroup m_roadKind;
    NvRadioButtonGroup m_transmission;
    int32_t m_indicator = 0;
};
