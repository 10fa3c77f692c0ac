#pragma once
// How a map view of the drive screens is drawn, changed from popups over
// the map: the view-mode popup (map mode, direction, one or two views), the
// map-detail popup (four options) and the zoom popup (a bar with plus and
// minus); and the status panel of each view (compass, scale, traffic time,
// media button) from which they open, with the part that copies the kept
// left view into its control while two views are shown.
//
// Each change goes into the UI settings and "\MapSetting.ust" at once.
// OnControlEvent answers 0 (not its event or its popup is closed), 1
// (handled, nothing changed), 2 (map settings changed and saved), 3 (keep
// the popups) or 4 (the scale level changed and saved). Main thread.
#include <cstdint>

#include "screens/drive/scene_handler.h"
#include "uikit/ctrl_button.h"

struct UISettingRecord;
struct DrawViewState;

// The zoom level the wide-view toggle of the button bar remembers and
// restores; the zoom popups set it to 13.
extern int32_t OverviewRestoreLevel;

// The parts of this family in their places of the part table.
void InstallMapViewParts();
// Opens the popup of the named view-mode, map-detail or zoom part.
void OpenMapViewPopup(const char* name, const SceneDrawRecord& record);
// false: the panels take their flags from CurrentStatusPanelFlags (tests).
void UseLiveStatusPanelFlags(bool live);

// Whether the guidance panel (its mode) covers the left or the right view.
bool PanelCoversLeftView(int32_t panelMode);
bool PanelCoversRightView(int32_t panelMode);

// Side of a view: 0 left, 1 right.
class MapViewPopupBase : public SceneHandler {
public:
    struct Config {
        const char* name;
        int32_t popup;
        int32_t chapters[2];    // 0: unused
        bool half;              // the half-map screen's member
        int32_t viewState;      // 0 left-view draw state, 1 right
    };
    explicit MapViewPopupBase(const Config& config) : SceneHandler(config.name), m_config(config) {}
    bool ServesChapter(int32_t chapterId) const {
        return chapterId != 0 && (chapterId == m_config.chapters[0] || chapterId == m_config.chapters[1]);
    }
    const Config& GetConfig() const { return m_config; }

protected:
    static UISettingRecord* Settings();
    static void Save();
    const DrawViewState* ViewState(const SceneDrawRecord& record) const;
    const DrawViewState* ViewState(MapScreenPainter* painter) const;
    // Closes the popup of a left or right member of chapters 16 and 95
    // when the guidance panel covers its view; true when closed.
    bool ClosedUnderPanel(const SceneDrawRecord& record);

    Config m_config;
    int32_t m_chapterId = 0;
};

class ViewModePopup : public MapViewPopupBase {
public:
    enum Member { kFull, kHalf, kLeft, kRight };
    ViewModePopup(Member member);

    void Activate(int32_t chapterId) override { m_chapterId = chapterId; }
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;
    void OpenModePopup(const SceneDrawRecord& record);

private:
    void RefreshDirection(const DrawViewState* state);
    // The side the buttons act on: 0 left, 1 right, -1 none.
    int Side() const;
    int Direction(int side, UISettingRecord& r);
    int SetMode(int side, int mode, UISettingRecord& r);

    Member m_member;
    int32_t m_direction = 0, m_mode1 = 0, m_mode2 = 0, m_full = 0;
};

class MapDetailPopup : public MapViewPopupBase {
public:
    enum Member { kHalf, kLeft, kRight };
    explicit MapDetailPopup(Member member);

    void Activate(int32_t chapterId) override;
    int OnControlEvent(const SceneEventRecord& record) override;
    void OpenDetailPopup();
    // The option (1..4) the name, road and colour values select, 0 none.
    static int OptionOf(int32_t name, int32_t road, int32_t colour);

private:
    int Side() const;

    Member m_member;
    int32_t m_firstOption = 0;
    NvRadioButtonGroup m_group;
};

class ZoomPopup : public MapViewPopupBase {
public:
    enum Member { kHalf, kLeft, kRight };
    explicit ZoomPopup(Member member);

    void Activate(int32_t chapterId) override { m_chapterId = chapterId; }
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;
    void OpenZoomPopup(const SceneDrawRecord& record);

private:
    int Side() const;
    void Refresh(const DrawViewState* state);
    void StampManualZoom();

    Member m_member;
    int32_t m_bar = 0, m_firstSub = 0, m_picture = 0, m_plus = 0, m_minus = 0;
};

// ---- status panels -----------------------------------------------------------------

// The process-wide flags the panels choose their buttons by (set by the
// start-up, the companion link and command 1017).
struct StatusPanelFlags {
    int32_t companionMode = 0;
    int32_t trafficEnabled = 0;
    int32_t mediaSourceKind = -1;   // 0..9, -1 none set
    int32_t companionAppState = 0;
};
StatusPanelFlags& CurrentStatusPanelFlags();

class StatusPanel : public MapViewPopupBase {
public:
    enum Member { kHalf, kLeft, kRight, kLeftSim, kRightSim };
    explicit StatusPanel(Member member);

    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;

    // The chosen layout: compass, scale, four time controls, media button
    // (0: empty) and the layout kind (0..4).
    const int32_t* Chosen() const { return m_chosen; }
    int32_t Kind() const { return m_kind; }

private:
    void Layout();
    bool Left() const { return m_member == kLeft || m_member == kLeftSim; }
    bool OwnChapter(int32_t chapterId) const;

    Member m_member;
    int32_t m_panel = 0;
    int32_t m_chosen[7] = {};
    int32_t m_kind = 4;
};

class SplitViewCopyPart : public SceneHandler {
public:
    SplitViewCopyPart() : SceneHandler("SplitViewCopyPart") {}
    void Update(const SceneDrawRecord& record) override;
};

// The time of the last traffic data on a status panel: its time controls
// (0: none) are hidden, then without a received clock (a year before 2008)
// the no-time control shows, else the time as "MM/DD hh:mm" in the time
// control; each of the receiving broadcaster, or of the other.
struct TrafficTimeControls {
    int32_t noTimeReceiving, noTime, timeReceiving, time;
};
void ShowTrafficTime(BoardHelper& helper, const TrafficTimeControls& controls);

// The image id of the media button for a media kind (0..9), 0 for none;
// in companion mode by the companion program's state.
int32_t MediaButtonImage(int32_t kind, bool companion, int32_t appState, int32_t* pressed);
