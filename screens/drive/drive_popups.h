#pragma once
// The popups the driver opens over the drive and map-move screens: the
// program launcher, the frequent destinations shown when driving starts,
// the quick-function menu, the shortcut popup, the volume and brightness
// popup, the place information popup and the trip report. Each is a screen
// part (scene_handler.h) that answers presses only while its popup is
// open. Main thread.
//
// Beyond the design:
// - the launcher starts only an absolute path to a regular executable file,
//   without a shell, and says so on the screen when it cannot;
// - the quick-function menu reads the tool-bar ids the settings hold (two),
//   not fourteen;
// - the frequent-destination time-out is held to what the popup's 16-bit
//   time-out can carry.
#include <cstdint>
#include <string>
#include <vector>

#include "screens/drive/scene_handler.h"
#include "settings/course_current.h"

// Puts the popup parts in their places of the part table (before the
// parts are initialised).
void InstallDrivePopupParts();

// Opened by other parts and screens.
void OpenShortcutPopup(int32_t chapterId);
void OpenProgramLauncher();
void OpenQuickMenu(int32_t chapterId);
void OpenVolumePopup(int32_t chapterId);
// The place information popup of a chapter (16 or 19) for a place the
// driver touched on the map.
void OpenPlaceInformation(int32_t chapterId, int32_t placeId);
void UpdatePlaceInformation(const SceneDrawRecord& record);
int PlaceInformationEvent(const SceneEventRecord& record);

// The message box the popups show (type, map text id, time-out): the
// chapter message box unless a test sets its own.
using PopupMessageBox = uint32_t (*)(int type, int textId, int timeoutMs);
void SetPopupMessageBox(PopupMessageBox box);

// ---- program launcher ----------------------------------------------------------

class ProgramLauncherPart : public SceneHandler {
public:
    static constexpr int kMaxEntries = 6;
    ProgramLauncherPart() : SceneHandler("ProgramLauncherPart") {}
    void Activate(int32_t chapterId) override { m_chapterId = chapterId; }
    int OnControlEvent(const SceneEventRecord& record) override;
    void Open();

    // Starts a program from a launcher entry: 1 started; 0 refused (not an
    // absolute path to a regular executable file) or failed.
    static int StartProgram(const std::string& path);

private:
    int32_t m_chapterId = 0;
    int m_count = 0;
    std::u16string m_paths[kMaxEntries];
};

// ---- frequent destinations ---------------------------------------------------------

class RepeatDestPopupPart : public SceneHandler {
public:
    static constexpr int kMaxRows = 7;
    struct Row {
        std::u16string text;
        int32_t kind = 0;     // 1 home or office, 2 frequent destination, 3 search by name
        int32_t button = 0;
        int32_t label = 0;
        _tagUISTRUCT_COURSEPOS point;
    };

    RepeatDestPopupPart() : SceneHandler("RepeatDestPopupPart") {}
    void Activate(int32_t chapterId) override;
    int OnControlEvent(const SceneEventRecord& record) override;
    // Builds the rows and opens the popup (chapter 16).
    void Show();
    const std::vector<Row>& Rows() const { return m_rows; }
    // The time-out of the popup in ms, held to the 16-bit field.
    static uint16_t TimeoutMs(int32_t seconds);
    // Offered again after a wake-up.
    void Arm() { m_shown = false; }

private:
    void BuildRows();

    bool m_shown = false;
    std::vector<Row> m_rows;
};

// ---- quick-function menu -------------------------------------------------------------

class QuickMenuPart : public SceneHandler {
public:
    static constexpr int kMaxItems = 14;
    QuickMenuPart() : SceneHandler("QuickMenuPart") {}
    void Activate(int32_t chapterId) override { m_chapterId = chapterId; }
    int OnControlEvent(const SceneEventRecord& record) override;
    void Open();

    // The command ids of the menu: the settings' sub-menu ids that are not
    // 0, in order, else menu group 7 (at most 14).
    static std::vector<int32_t> ItemIds();
    struct Ids {
        int32_t popup, origin, gap, first, last;
    };
    static Ids IdsFor(int32_t chapterId);

private:
    int32_t m_chapterId = 0;
    std::vector<int32_t> m_items;
};

// ---- shortcut popup ----------------------------------------------------------------------

class ShortcutPopupPart : public SceneHandler {
public:
    ShortcutPopupPart() : SceneHandler("ShortcutPopupPart") {}
    void Activate(int32_t chapterId) override { m_chapterId = chapterId; }
    int OnControlEvent(const SceneEventRecord& record) override;
    void Open(int32_t chapterId);
    // popup and its first button by chapter.
    static int32_t PopupFor(int32_t chapterId);

private:
    int32_t m_chapterId = 0;
};

// ---- volume and brightness -------------------------------------------------------------

class VolumePopupPart : public SceneHandler {
public:
    VolumePopupPart() : SceneHandler("VolumePopupPart") {}
    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;
    void Open(int32_t chapterId);
    // popup, first button, mute button by chapter.
    struct Ids {
        int32_t popup, first, mute;
    };
    static Ids IdsFor(int32_t chapterId);

private:
    void RefreshMute();
    int32_t m_chapterId = 0;
};

// ---- place information --------------------------------------------------------------------

struct ThemeItemFlags;
// The place information popup's six facility icons: whether icon i (0-5)
// shows for a place's flags.
inline constexpr int kPlaceFacilityIcons = 6;
bool PlaceFacilityIconShown(const ThemeItemFlags& flags, int icon);

class PlaceInfoPopupPart : public SceneHandler {
public:
    PlaceInfoPopupPart() : SceneHandler("PlaceInfoPopupPart") {}
    void Activate(int32_t chapterId) override { m_chapterId = chapterId; }
    int OnControlEvent(const SceneEventRecord& record) override;

    void Open(int32_t chapterId, int32_t placeId);
    // The picture resource of a place: "I%09d_%02d" (place id, 1).
    static std::string PictureName(int32_t placeId);
    // The control ids of a chapter's popup: popup, picture, six icons,
    // name, detail button.
    struct Ids {
        int32_t popup = 0, picture = 0, firstIcon = 0, name = 0, detail = 0;
    };
    static Ids IdsFor(int32_t chapterId);
    int32_t PlaceId() const { return m_placeId; }

private:
    int32_t m_chapterId = 0;
    int32_t m_placeId = 0;
};

// ---- trip report ------------------------------------------------------------------------------

struct TripRecord;

class TripReportPart : public SceneHandler {
public:
    static constexpr int kTexts = 12;
    TripReportPart() : SceneHandler("TripReportPart") {}
    void Activate(int32_t chapterId) override { m_chapterId = chapterId; }
    int OnControlEvent(const SceneEventRecord& record) override;

    // The twelve texts from a trip record (partial 1: a route still being
    // driven); ReportReady becomes 1.
    void BuildTripReport(const TripRecord& trip, int partial, int32_t oilPrice);
    // Builds from the guidance services' record.
    void BuildTripReport(int partial);
    // Opens the built report for 20000 ms (chapters 16 and 33).
    void Open(int32_t chapterId);
    const std::u16string& Text(int i) const { return m_texts[i]; }
    int32_t ReportReady = 0;

private:
    int32_t m_chapterId = 0;
    std::u16string m_texts[kTexts];
};
TripReportPart& TheTripReport();
