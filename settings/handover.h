#pragma once
// CMgrConfigUIInfo: the parameters one screen hands to the next. The screen
// that opens another writes a field here, the opened screen reads it (most
// hand-over fields are read once and cleared by the reader). Nothing here
// is saved.
//
// Most fields are plain slots whose meaning the screens exchanging them
// define; this object fixes their initial values and the few operations
// that do more than store a value: the search request reset, the reset of
// the three user-data edit records, the traffic screens' fields and up to
// 16 external positions that another program sends for display on the map.
//
// Threads: the screens use every field on the main thread, without a lock.
// Only the external positions are read on the draw thread; they are kept
// under the object's lock.
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/coords.h"
#include "foundation/nv_string.h"
#include "foundation/singleton.h"
#include "foundation/thread_annotations.h"
#include "settings/course_current.h"
#include "settings/my_theme.h"
#include "settings/reg_dest.h"
#include "settings/user_safe_dest.h"

class CMgrConfigUISettingDlgSubMenuOrder;
class CMgrConfigUISettingDlgHotMenuOrder;
class CMgrConfigUISettingDlgItemDrawScreen;
class CMgrConfigUISettingDlgPOI;
class CMgrConfigUISettingDlgDetailCross;
class CMgrConfigUISettingDlgAutoTheme;
class CMgrConfigUISettingDlgAutoZoom;
class CMgrConfigUISettingDlgRouteOption;
class CMgrConfigUISettingDlgVoiceGuideHiway;
class CMgrConfigUISettingDlgVoiceGuideNormalway;
class CMgrConfigUISettingDlgSafeVoiceGuideDist;
class CMgrConfigUISettingDlgSafeDriveGuideItem;
class CMgrConfigUISettingDlgSpeedOverAlram;
class CMgrConfigUISettingDlgEtcVoiceGuideItem;
class CMgrConfigUISettingDlgMenuOrder;
class CMgrConfigUISettingDlgUIStyleMap;
struct tagUISTRUCT_NIGHTTIME;

// The dialogs hand their edit records on whole, by size.
static_assert(sizeof(_tagUISTRUCT_REGDEST) == 232);
static_assert(sizeof(_tagUISTRUCT_MYTHEME) == 156);
static_assert(sizeof(_tagUISTRUCT_USERSAFEDEST) == 176);

// The search request a screen hands to the search screens (152 bytes). The
// search screens define its fields; a reset sets the first two to 1 and 13.
struct UISearchRequest {
    int32_t nWord0 = 1;
    int32_t nWord1 = 13;
    uint8_t abRest[144] = {};
};
static_assert(sizeof(UISearchRequest) == 152);

// One traffic section as the traffic screens hand it on (104 bytes, laid
// out by the traffic screens).
struct UITrafficSection {
    uint8_t abData[104] = {};
};
static_assert(sizeof(UITrafficSection) == 104);

// External positions: another program sends 16 entries of 24 bytes (a
// 32-bit valid flag, 4 unused bytes, then longitude and latitude as 64-bit
// floating point in the form degrees x 100 + minutes, DDDMM.mmmm); the map
// shows the valid ones in map units.
inline constexpr int kUIExternalPosCount = 16;
inline constexpr size_t kUIExternalPosSourceEntryBytes = 24;
inline constexpr size_t kUIExternalPosSourceBytes = kUIExternalPosCount * kUIExternalPosSourceEntryBytes;

struct UIExternalPosSource {
    int32_t nValid = 0;  // 1: the entry holds a position
    int32_t nUnused = 0;
    double dLongitude = 0.0;  // DDDMM.mmmm
    double dLatitude = 0.0;
};
static_assert(sizeof(UIExternalPosSource) == kUIExternalPosSourceEntryBytes);

struct UIExternalPos {
    int32_t nValid = 0;
    int32_t x = 0;  // map units (1/524288 degree)
    int32_t y = 0;
    friend bool operator==(const UIExternalPos&, const UIExternalPos&) = default;
};
static_assert(sizeof(UIExternalPos) * kUIExternalPosCount == 192);

// A DDDMM.mmmm value in map units: whole degrees are the integer part / 100,
// the rest are minutes. 0 for a value that is not finite or whose map units
// do not fit 32 bits.
int DegreeMinutesToMapUnits(double value, int32_t& units);

class CMgrConfigUIInfo : public MgrSingletonT<CMgrConfigUIInfo> {
public:
    CMgrConfigUIInfo();
    ~CMgrConfigUIInfo() override = default;
    CMgrConfigUIInfo(const CMgrConfigUIInfo&) = delete;
    CMgrConfigUIInfo& operator=(const CMgrConfigUIInfo&) = delete;

    // Zeroes the search request, then its first two fields become 1 and 13.
    void ResetSearchRequest();
    // Resets the registered-place, theme-place and safety-point edit
    // records through their stores' own resets. The shell calls it once at
    // start.
    void ResetEditRecords();

    // ---- traffic screens
    void SetTrafficSection(const UITrafficSection& section) { m_trafficSection = section; }
    void GetTrafficSection(UITrafficSection* out) const {
        if (out) *out = m_trafficSection;
    }
    void SetTrafficSectionName(const NvString& name) { m_trafficSectionName = name; }
    void GetTrafficSectionName(NvString& out) const { out = m_trafficSectionName; }
    // The section group chosen on the traffic menu (301000..305000 by
    // button, 100000 from the list screen).
    void SetTrafficGroupCode(int32_t code) { m_trafficGroupCode = code; }
    int32_t GetTrafficGroupCode(int32_t* out = nullptr) const {
        if (out) *out = m_trafficGroupCode;
        return m_trafficGroupCode;
    }
    // The traffic list screen's list object, for the screens it opens (not
    // owned here).
    void SetTrafficListObject(void* object) { m_trafficListObject = object; }
    void* GetTrafficListObject(void** out = nullptr) const {
        if (out) *out = m_trafficListObject;
        return m_trafficListObject;
    }
    // The traffic screen's link list object, for the next screen (not owned
    // here).
    void SetTrafficLinkSource(void* object) { m_trafficLinkSource = object; }
    void* GetTrafficLinkSource(void** out = nullptr) const {
        if (out) *out = m_trafficLinkSource;
        return m_trafficLinkSource;
    }
    // The page (1..7) of the traffic image screens; the screens set it back
    // to 1 when it is out of range.
    int32_t SetTrafficTab(int32_t tab) { return m_trafficTab = tab; }
    // The incident screens' opening request (0 none, 1 the incidents on the
    // route, 2 at the incident of record number m_nIncidentRecord); the
    // screen takes both and sets them to 0.
    int32_t m_nIncidentRequest = 0;
    int32_t m_nIncidentRecord = 0;
    int32_t GetTrafficTab() const { return m_trafficTab; }
    // The second broadcaster's road-map tab (1..4), a field apart from the
    // page above.
    void SetTrafficTabMBC(int32_t tab) { m_trafficTabMBC = tab; }
    int32_t GetTrafficTabMBC() const { return m_trafficTabMBC; }
    void SetTrafficWord(int32_t word) { m_trafficWord = word; }
    int32_t GetTrafficWord() const { return m_trafficWord; }

    // ---- route sections to avoid (route request type 6)
    // Keeps a copy of the link ids the user picked; a null list or a count
    // of 0 or less clears it.
    void SetAvoidLinks(const int32_t* linkIds, int count);
    int GetAvoidLinkCount() const { return static_cast<int>(m_avoidLinkIds.size()); }
    const int32_t* GetAvoidLinks() const { return m_avoidLinkIds.empty() ? nullptr : m_avoidLinkIds.data(); }

    // ---- external positions
    // Takes the 16 entries another program sent: every entry with flag 1
    // becomes {1, x, y} in map units and is counted, every other {0, 0, 0}.
    // 0 (and no positions) when there are no entries, else 1.
    int SetExternalPositions(const UIExternalPosSource* entries);
    // The same from the bytes as sent (384 bytes, little-endian); fewer
    // bytes count as no entries.
    int SetExternalPositionsFromBytes(const uint8_t* bytes, size_t size);
    // 0 when no position is held; otherwise copies the 16 entries (192
    // bytes) and returns the number of valid ones.
    int GetExternalPositions(UIExternalPos* out);

    // ---- menus and the screens they open
    // The code-list screen's opening parameters (menu entry 11060): the
    // list kind and where the screen puts its result; the screen takes them
    // and resets them.
    int32_t m_nCodeListKind = 0;
    int32_t* m_pCodeListResult = nullptr;
    // The map-move screen's request: a given point (flag 1) with its name,
    // the course slot it edits and the zoom level to show.
    struct MapMoveRequest {
        int32_t bPointGiven = 0;
        MapPoint wcPosition;
        char16_t szName[kCourseNameUnits] = {};
        int32_t nEditSlot = 0;
        int32_t nZoomLevel = 0;
    };
    MapMoveRequest m_MapMove;
    // The guidance-end request: set by the screens (the route-cancel entry),
    // taken by the drive service's next tick, which ends guidance and clears
    // the route.
    int32_t m_bRouteCancelRequest = 0;
    // 1 while the GPS test screen was opened from the menu.
    int32_t m_bGpsTestOpen = 0;
    // The last position the driver kept (the register-current-position
    // entry): valid flag, position and its area text.
    int32_t m_bLastPosValid = 0;
    MapPoint m_LastPos;
    char16_t m_szLastPosName[kCourseNameUnits] = {};
    // The screen mode word: 3 blocks the menus (CheckMenuBlocked).
    int32_t m_nUIMode = 0;
    // The theme the theme menu chose for the theme search screens: its code,
    // two further theme words and its name.
    static constexpr int kThemeNameUnits = 54;  // 53 characters and the terminator
    int32_t m_nThemeCode = 0;
    int32_t m_nThemeWords[2] = {};
    char16_t m_szThemeName[kThemeNameUnits] = {};
    // The record a settings page hands to the sub-menu and tool-bar editors;
    // the opened editor takes it and clears the slot (null: the editor edits
    // a record of its own). Not owned here.
    CMgrConfigUISettingDlgSubMenuOrder* m_pSubMenuOrder = nullptr;
    CMgrConfigUISettingDlgHotMenuOrder* m_pToolBarOrder = nullptr;
    // The other settings pages' hand-overs, the same way: a page puts a
    // field or a child record of its own here before it opens the page
    // that edits it; that page takes the pointer and clears the slot.
    tagUISTRUCT_NIGHTTIME* m_pTimeTarget = nullptr;  // hour byte, then the minute byte
    CMgrConfigUISettingDlgItemDrawScreen* m_pItemDrawRecord = nullptr;
    CMgrConfigUISettingDlgPOI* m_pPOIRecord = nullptr;
    CMgrConfigUISettingDlgDetailCross* m_pDetailCrossRecord = nullptr;
    CMgrConfigUISettingDlgAutoTheme* m_pAutoThemeRecord = nullptr;
    CMgrConfigUISettingDlgAutoZoom* m_pAutoZoomRecord = nullptr;
    CMgrConfigUISettingDlgRouteOption* m_pRouteOptionRecord = nullptr;
    CMgrConfigUISettingDlgVoiceGuideHiway* m_pVoiceHiwayRecord = nullptr;
    CMgrConfigUISettingDlgVoiceGuideNormalway* m_pVoiceNormalwayRecord = nullptr;
    CMgrConfigUISettingDlgSafeVoiceGuideDist* m_pSafeVoiceDistRecord = nullptr;
    CMgrConfigUISettingDlgSafeDriveGuideItem* m_pSafeDriveItemRecord = nullptr;
    CMgrConfigUISettingDlgSpeedOverAlram* m_pSpeedAlarmRecord = nullptr;
    CMgrConfigUISettingDlgEtcVoiceGuideItem* m_pEtcVoiceItemRecord = nullptr;
    CMgrConfigUISettingDlgUIStyleMap* m_pMapStyleRecord = nullptr;
    CMgrConfigUISettingDlgMenuOrder* m_pMenuOrderRecord = nullptr;

    // ---- flags of the drive service and the map screens
    // 1 while the GPS receiver settings screen is open: the drive service
    // then picks up no fix and plays nothing.
    int32_t m_bGpsSetupOpen = 0;
    // 1 once a valid fix was announced in this run (set by the drive
    // service; the traffic thread reads it to stamp receive times).
    std::atomic<int32_t> m_bGpsAcquired{0};
    // The driver took the traffic re-route offer.
    int32_t m_bTrafficReroute = 0;

    // The route the route item lists show: -1 the guided route, else a
    // planned route slot; the list takes it and sets it back to -1.
    int32_t m_nRouteIndexToShow = -1;

    // ---- plain slots, in the order the screens know them
    int32_t m_nSelectIndex = -1;
    _tagUISTRUCT_COURSEPOS m_CoursePos{};
    UISearchRequest m_SearchRequest;
    uint8_t m_abArea16[16] = {};
    NvString m_strTextB;
    int32_t m_nWordC = 0;
    // The edit records of the place, theme-place and safety-point dialogs,
    // each with the index of the record being changed (the stored index
    // for places and theme places).
    _tagUISTRUCT_REGDEST PendingRegDest{};
    int32_t PendingRegDestIndex = 0;
    _tagUISTRUCT_MYTHEME PendingMyTheme{};
    int32_t PendingMyThemeIndex = 0;
    _tagUISTRUCT_USERSAFEDEST PendingSafeDest{};
    int32_t PendingSafeDestIndex = 0;
    // Stored index of the folder to change; -1 a new folder.
    int32_t EditFolderIndex = -1;
    // A course body handed to the course screens; all zeros when none.
    _tagUISTRUCT_COURSEINFO PendingCourse{};
    // ---- pickers
    // A picker copies its request on its first activation and puts these
    // defaults back at once; on a choice it writes through the pointers.
    // The region picker (chapters 41, 44, 45): the chosen area code and, when
    // given, its position; the area-code picker (67) writes a telephone area
    // code into the 16-bit word. A non-empty dialog key also keeps the
    // chosen code as that dialog's area code.
    struct RegionPickRequest {
        uint32_t* pResultCode = nullptr;
        MapPoint* pResultPos = nullptr;
        uint16_t* pAreaCodeWord = nullptr;
        int32_t nReturnEvent = 0;  // 0: close with event 90
        int32_t bWholeRow = 1;     // a whole-area row heads every list
        int32_t nSource = 0;       // 1: road-name areas, else lot-number areas
        int32_t nDepthLimit = 2;   // levels the driver may descend
        NvString strDialogKey;
    };
    RegionPickRequest m_RegionPick;
    // The category picker (chapters 37, 68, 71, 72): the chosen entry's two
    // codes (either pointer may be null); the fuel-brand picker (39) writes
    // the brand code through the first.
    struct CategoryPickRequest {
        uint32_t* pFirstResult = nullptr;
        uint32_t* pSecondResult = nullptr;
        int32_t nReturnEvent = 0;
        int32_t bWholeRow = 1;
        int32_t nSource = 0;  // 1: nearby-search categories, else the search data's
        int32_t nDepthLimit = 3;
    };
    CategoryPickRequest m_CategoryPick;
    // The value pickers write the chosen value through these (the icon and
    // sound of a place, 76/77 and 59/60; the folder, 74 and 57; a settings
    // value of 1 to 13, 112, which takes and clears its pointer).
    int32_t* PickTargetIcon = nullptr;
    int32_t* PickTargetVoice = nullptr;
    int32_t* PickTargetFolder = nullptr;
    int32_t* PickTargetSettingValue = nullptr;
    // The safety-point record whose speed limit the speed choice (chapter
    // 151) sets; that screen takes the pointer and clears the slot.
    _tagUISTRUCT_USERSAFEDEST* PickTargetSafeDest = nullptr;
    // ---- the GPS status screen's log: the replayed or recorded file's
    // name (the name part only), the status text, the recording's start
    // tick and elapsed milliseconds, and 1 while a recording started from
    // that screen runs.
    std::u16string GpsLogFileName;
    std::u16string GpsLogStatusText;
    uint32_t GpsLogStartTick = 0;
    uint32_t GpsLogElapsedMs = 0;
    int32_t GpsLogRecording = 0;
    // ---- search screens
    // What the category picker opened without a request (from the menus and
    // the drive screens) hands to the category search it leads to (cleared
    // by that screen).
    uint32_t PendingCategory = 0;
    // The chosen dong/li area and, for a road name, the road's position,
    // for the number entry screens.
    const uint32_t* NumberEntryArea = nullptr;
    const MapPoint* NumberEntryRoad = nullptr;
    // The building whose facilities the building screen lists (the key of
    // the search data's building list), set by the screen that opens it.
    double BuildingKey = 0;
    // The interchange chosen on the interchange search.
    _tagUISTRUCT_COURSEPOS ChosenInterchange{};
    // The theme screens: the place the theme-around screen searches around
    // (its name stands in m_szThemeName); the theme record whose photos the
    // photo viewer shows and the photo to start with.
    MapPoint ThemeAroundCentre;
    uint32_t PhotoRecordId = 0;
    int32_t PhotoIndex = 0;
    int32_t m_nWordsD[7] = {0, 0, 0, -1, 0, -1, -1};
    uint8_t m_abLinkArea[48] = {};
    uint8_t m_abArea28[28] = {};
    int32_t m_nWordsE[3] = {};
    uint8_t m_abArea128[128] = {};
    int32_t m_nWordsF[3] = {};
    uint8_t m_abResultRow[188] = {};
    uint8_t m_abArea256A[256] = {};
    uint8_t m_abArea256B[256] = {};
    uint8_t m_abArea40[40] = {};
    uint8_t m_abArea140[140] = {};

    // ---- the place dialogs' pickers (with the value pickers' targets above)
    // The alarm window of a registered place (the alarm-time screen takes
    // and clears it; it hands one of its two times to the time picker
    // through m_pTimeTarget).
    _tagUISTRUCT_ALARMDATA* PickTargetAlarm = nullptr;

private:
    std::vector<int32_t> m_avoidLinkIds;

    void* m_trafficListObject = nullptr;
    void* m_trafficLinkSource = nullptr;
    UITrafficSection m_trafficSection;
    NvString m_trafficSectionName;
    int32_t m_trafficGroupCode = 0;
    int32_t m_trafficTab = 0;
    int32_t m_trafficWord = 0;
    int32_t m_trafficTabMBC = 0;

    int32_t m_externalCount NAVI_GUARDED_BY(m_lock) = 0;
    UIExternalPos m_externalPos[kUIExternalPosCount] NAVI_GUARDED_BY(m_lock) = {};
};
