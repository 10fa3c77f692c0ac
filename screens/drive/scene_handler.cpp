/*
 * Keeps a table of 45 named scene handlers and, for each known chapter id, a list of names;
 * SelectChapterSceneHandlers resolves a chapter's names against the table into the active list,
 * and UpdateSceneHandlers, DispatchSceneHandlerEvent and NotifySceneHandlersDeactivate then walk
 * that list first to last. The table is built on first access: each slot first gets a placeholder
 * of that name, then a set of static part objects takes the slot of its own Name(), and
 * ReplaceSceneHandler later overwrites a slot the same way. Init caches four setting singletons in
 * g_shared, which UISetting and CurrentCourse read.
 */
#include "screens/drive/scene_handler.h"

#include <cstring>
#include <initializer_list>

#include "screens/drive/car_mark.h"
#include "screens/drive/button_bar.h"
#include "screens/drive/guide_parts.h"
#include "screens/drive/highway_panel.h"
#include "screens/drive/junction_parts.h"
#include "screens/drive/status_bar.h"
#include "screens/drive/speed_parts.h"
#include "settings/course_current.h"
#include "settings/reg_dest.h"
#include "settings/repeat_dest.h"
#include "settings/ui_setting.h"
#include "shell/shell_services.h"

namespace {

// The objects every part uses, cached by the first Init that finds them.
struct SharedObjects {
    // Each stays null until an Init finds its instance; the accessors below fall back to
    // Instance() meanwhile.
    CMgrConfigUISetting* uiSetting = nullptr;
    CMgrConfigUIInfoCourseCurrent* course = nullptr;
    CMgrConfigUIDataRegDest* regDest = nullptr;
    CMgrConfigUIDataRepeatDest* repeatDest = nullptr;
};
SharedObjects g_shared;

// A part whose screen code comes later: listed in its places, draws nothing.
class PendingSceneHandler : public SceneHandler {
public:
    using SceneHandler::SceneHandler;
};

// The table order (InitAllSceneHandlers and ReleaseAllSceneHandlers run
// in it).
const char* const kHandlerNames[kSceneHandlerCount] = {
    "CarMarkSceneHandler",          "HideControl41SceneHandler",   "JunctionViewSceneHandler",
    "JunctionPatternSceneHandler",  "DestinationInfoSceneHandler", "EcoMapButtonsSceneHandler",
    "EcoCompactMapButtonsSceneHandler", "MapStylePopupSceneHandler", "ZoomPopupSceneHandler",
    "MapViewPopupSceneHandler",     "DriveButtonBarSceneHandler",  "EcoInfoPanelSceneHandler",
    "RouteComparePanelSceneHandler", "DriveStatusBar",             "StatusPanelHalf",
    "StatusPanelLeft",              "StatusPanelRight",            "StatusPanelLeftSim",
    "StatusPanelRightSim",          "SplitViewCopyPart",           "HighwayPanelPart",
    "TurnPanelPart",                "LaneGuidePart",               "LaneListPart",
    "SpeedDigitsPart",              "CameraPanelPart",             "OverSpeedWarningPart",
    "ProgramLauncherPart",          "RepeatDestPopupPart",         "QuickMenuPart",
    "ShortcutPopupPart",            "VolumePopupPart",             "PlaceInfoPopupPart",
    "TripReportPart",               "SimulationPanelPart",         "ViewModePopupFull",
    "ViewModePopupHalf",            "ViewModePopupLeft",           "ViewModePopupRight",
    "MapDetailPopupHalf",           "MapDetailPopupLeft",          "MapDetailPopupRight",
    "ZoomPopupHalf",                "ZoomPopupLeft",               "ZoomPopupRight",
};

// Linear strcmp scan; -1 for an absent name, which SceneHandlerAt turns into null.
int IndexOf(const char* name) {
    for (int i = 0; i < kSceneHandlerCount; ++i)
        if (std::strcmp(kHandlerNames[i], name) == 0) return i;
    return -1;
}

struct HandlerTable {
    // What lookups and the active list return for each slot.
    SceneHandler* handlers[kSceneHandlerCount] = {};
    // Keeps the placeholder of every slot, also after a real part has taken that slot.
    PendingSceneHandler* pending[kSceneHandlerCount] = {};
    HandlerTable() {
        for (int i = 0; i < kSceneHandlerCount; ++i) {
            // The placeholder carries the table's own name, so IndexOf on its Name() finds its own
            // slot.
            pending[i] = new PendingSceneHandler(kHandlerNames[i]);
            handlers[i] = pending[i];
        }
        // The parts built here.
        static CarMarkSceneHandler carMark;
        static HideControl41SceneHandler hide41;
        handlers[0] = &carMark;
        handlers[1] = &hide41;
        static TurnPanelPart turnPanel;
        static LaneGuidePart laneGuide;
        static LaneListPart laneList;
        static SpeedDigitsPart speedDigits;
        static CameraPanelPart cameraPanel;
        static OverSpeedWarningPart overSpeed;
        static HighwayPanelPart highway;
        static JunctionViewSceneHandler junctionView;
        static JunctionPatternSceneHandler junctionPattern;
        static DestinationInfoSceneHandler destination;
        static DriveStatusBar statusBar;
        static DriveButtonBarSceneHandler buttonBar;
        for (SceneHandler* h : std::initializer_list<SceneHandler*>{
                 &turnPanel, &laneGuide, &laneList, &speedDigits, &cameraPanel, &overSpeed, &highway, &junctionView,
                 &junctionPattern, &destination, &statusBar, &buttonBar})
            handlers[IndexOf(h->Name())] = h;
    }
};

HandlerTable& Table() {
    // Lives until the process ends, like the design's static objects.
    static HandlerTable* table = new HandlerTable();
    return *table;
}


// The chapter lists, by handler name in list order.
const char* const kList16[] = {
    "ProgramLauncherPart",      "SplitViewCopyPart",         "QuickMenuPart",
    "DriveStatusBar",           "VolumePopupPart",           "StatusPanelLeft",
    "StatusPanelLeftSim",       "ViewModePopupLeft",         "ZoomPopupLeft",
    "StatusPanelRight",         "StatusPanelRightSim",       "ViewModePopupRight",
    "ViewModePopupFull",        "ZoomPopupRight",            "HideControl41SceneHandler",
    "SpeedDigitsPart",          "ShortcutPopupPart",         "TurnPanelPart",
    "DestinationInfoSceneHandler", "LaneGuidePart",          "LaneListPart",
    "CameraPanelPart",          "DriveButtonBarSceneHandler", "JunctionPatternSceneHandler",
    "JunctionViewSceneHandler", "CarMarkSceneHandler",       "MapDetailPopupLeft",
    "MapDetailPopupRight",      "RepeatDestPopupPart",       "TripReportPart",
    "HighwayPanelPart",         "PlaceInfoPopupPart",        "OverSpeedWarningPart",
};
// Chapter 16's list without the launcher, quick-menu, status-bar, shortcut, repeat-destination,
// trip-report and place-info parts, with the simulation panel after the speed digits. The order
// matters: updates run in it and an event stops at the first part that answers.
const char* const kList95[] = {
    "SplitViewCopyPart",        "VolumePopupPart",           "StatusPanelLeft",
    "StatusPanelLeftSim",       "ViewModePopupLeft",         "ZoomPopupLeft",
    "StatusPanelRight",         "StatusPanelRightSim",       "ViewModePopupRight",
    "ViewModePopupFull",        "ZoomPopupRight",            "HideControl41SceneHandler",
    "SpeedDigitsPart",          "SimulationPanelPart",       "TurnPanelPart",
    "DestinationInfoSceneHandler", "LaneGuidePart",          "LaneListPart",
    "CameraPanelPart",          "DriveButtonBarSceneHandler", "JunctionPatternSceneHandler",
    "JunctionViewSceneHandler", "CarMarkSceneHandler",       "MapDetailPopupLeft",
    "MapDetailPopupRight",      "HighwayPanelPart",          "OverSpeedWarningPart",
};
// Same first ten names as the list of 33, then the half-map status panel and its three popups.
const char* const kList31[] = {
    "CarMarkSceneHandler", "SpeedDigitsPart",   "CameraPanelPart",   "DriveStatusBar",
    "TurnPanelPart",       "DriveButtonBarSceneHandler", "LaneGuidePart", "QuickMenuPart",
    "VolumePopupPart",     "ShortcutPopupPart", "StatusPanelHalf",   "ZoomPopupHalf",
    "ViewModePopupHalf",   "MapDetailPopupHalf",
};
const char* const kList33[] = {
    "CarMarkSceneHandler",      "SpeedDigitsPart",      "CameraPanelPart",
    "DriveStatusBar",           "TurnPanelPart",        "DriveButtonBarSceneHandler",
    "LaneGuidePart",            "QuickMenuPart",        "VolumePopupPart",
    "ShortcutPopupPart",        "EcoMapButtonsSceneHandler", "EcoCompactMapButtonsSceneHandler",
    "ZoomPopupSceneHandler",    "MapViewPopupSceneHandler", "MapStylePopupSceneHandler",
    "EcoInfoPanelSceneHandler", "TripReportPart",
};
// The list of 33 with the simulation panel in fifth place and the last
// part left out.
const char* const kList96[] = {
    "CarMarkSceneHandler",      "SpeedDigitsPart",      "CameraPanelPart",
    "DriveStatusBar",           "SimulationPanelPart",  "TurnPanelPart",
    "DriveButtonBarSceneHandler", "LaneGuidePart",      "QuickMenuPart",
    "VolumePopupPart",          "ShortcutPopupPart",    "EcoMapButtonsSceneHandler",
    "EcoCompactMapButtonsSceneHandler", "ZoomPopupSceneHandler", "MapViewPopupSceneHandler",
    "MapStylePopupSceneHandler", "EcoInfoPanelSceneHandler",
};
// These chapters get the car mark and at most one more part.
const char* const kList18[] = {"CarMarkSceneHandler"};
const char* const kList19[] = {"CarMarkSceneHandler", "PlaceInfoPopupPart"};
const char* const kList21[] = {"CarMarkSceneHandler", "RouteComparePanelSceneHandler"};

// names points into one of the arrays above; count comes from MakeList.
struct ChapterList {
    int32_t chapterId;
    const char* const* names;
    int count;
};
template <size_t N>
constexpr ChapterList MakeList(int32_t id, const char* const (&names)[N]) {
    return {id, names, static_cast<int>(N)};
}
const ChapterList kLists[] = {
    MakeList(16, kList16), MakeList(95, kList95), MakeList(31, kList31), MakeList(33, kList33),
    MakeList(96, kList96), MakeList(18, kList18), MakeList(19, kList19), MakeList(21, kList21),
};

// Linear search; a chapter id without an entry gives null, which leaves the active list empty.
const ChapterList* FindList(int32_t chapterId) {
    for (const ChapterList& l : kLists)
        if (l.chapterId == chapterId) return &l;
    return nullptr;
}

// Pointers into the table, valid up to g_activeCount; the longest list here has 33 names, under
// the 100 slots.
SceneHandler* g_active[kActiveSceneListSize] = {};
int g_activeCount = 0;

}  // namespace

// ---- SceneHandler ------------------------------------------------------------------

int SceneHandler::Init() {
    // Only missing members are fetched again, so a later Init retries what an earlier one could
    // not find; the answer is 1 only when all four are present.
    if (!g_shared.uiSetting) g_shared.uiSetting = CMgrConfigUISetting::Instance();
    if (!g_shared.course) g_shared.course = CMgrConfigUIInfoCourseCurrent::Instance();
    if (!g_shared.regDest) g_shared.regDest = CMgrConfigUIDataRegDest::Instance();
    if (!g_shared.repeatDest) g_shared.repeatDest = CMgrConfigUIDataRepeatDest::Instance();
    return g_shared.uiSetting && g_shared.course && g_shared.regDest && g_shared.repeatDest ? 1 : 0;
}

CMgrConfigUISetting* SceneHandler::UISetting() {
    // Used before any Init has cached the object.
    return g_shared.uiSetting ? g_shared.uiSetting : CMgrConfigUISetting::Instance();
}
CMgrConfigUIInfoCourseCurrent* SceneHandler::CurrentCourse() {
    return g_shared.course ? g_shared.course : CMgrConfigUIInfoCourseCurrent::Instance();
}

// ---- the table and the active list --------------------------------------------------

SceneHandler* SceneHandlerAt(int index) {
    // Bounds check, so IndexOf's -1 gives null here.
    return index >= 0 && index < kSceneHandlerCount ? Table().handlers[index] : nullptr;
}

// A null name gives null instead of reaching strcmp.
SceneHandler* FindSceneHandler(const char* name) { return name ? SceneHandlerAt(IndexOf(name)) : nullptr; }

bool ReplaceSceneHandler(SceneHandler* handler) {
    if (!handler) return false;
    // The slot is chosen by the handler's own Name(); the object it replaces stays alive but
    // leaves the table, and an active list built earlier keeps pointing to it until the next
    // SelectChapterSceneHandlers.
    const int i = IndexOf(handler->Name());
    if (i < 0) return false;
    Table().handlers[i] = handler;
    return true;
}

int InitAllSceneHandlers() {
    int all = 1;
    for (int i = 0; i < kSceneHandlerCount; ++i)
        if (Table().handlers[i]->Init() == 0) all = 0;
    return all;
}

void ReleaseAllSceneHandlers() {
    for (int i = 0; i < kSceneHandlerCount; ++i) Table().handlers[i]->Release();
}

void SelectChapterSceneHandlers(int32_t chapterId) {
    // Cleared and reset first, so an unknown chapter leaves an empty list and the update, event
    // and deactivation walks then do nothing.
    for (SceneHandler*& h : g_active) h = nullptr;
    g_activeCount = 0;
    if (const ChapterList* list = FindList(chapterId)) {
        // A name with no table entry is skipped; the 100-slot bound stops filling when reached.
        for (int i = 0; i < list->count && g_activeCount < kActiveSceneListSize; ++i)
            if (SceneHandler* h = FindSceneHandler(list->names[i])) g_active[g_activeCount++] = h;
    }
    // Activation starts only once the whole list is filled, then runs in list order.
    for (int i = 0; i < g_activeCount; ++i) g_active[i]->Activate(chapterId);
}

void NotifySceneHandlersDeactivate(int32_t chapterId) {
    // Reaches the current list only, so it has to come before the next SelectChapterSceneHandlers,
    // which replaces that list.
    for (int i = 0; i < g_activeCount; ++i) g_active[i]->OnDeactivate(chapterId);
}

void UpdateSceneHandlers(const SceneDrawRecord& record) {
    for (int i = 0; i < g_activeCount; ++i) g_active[i]->Update(record);
}

int DispatchSceneHandlerEvent(const SceneEventRecord& record) {
    for (int i = 0; i < g_activeCount; ++i)
        if (const int result = g_active[i]->OnControlEvent(record)) return result;
    return 0;
}

int ActiveSceneHandlerCount() { return g_activeCount; }
SceneHandler* ActiveSceneHandler(int index) {
    return index >= 0 && index < g_activeCount ? g_active[index] : nullptr;
}

int SceneHandlerListLength(int32_t chapterId) {
    const ChapterList* list = FindList(chapterId);
    // The listed count, which can exceed the active count when names are skipped or the 100-slot
    // bound stops filling.
    return list ? list->count : 0;
}

void InstallSceneHandlerHooks() {
    // Hands the shell four of the functions above: initialisation, release, chapter selection and
    // deactivation.
    SceneHandlerHooks hooks;
    hooks.initAll = &InitAllSceneHandlers;
    hooks.releaseAll = &ReleaseAllSceneHandlers;
    hooks.select = &SelectChapterSceneHandlers;
    hooks.deactivate = &NotifySceneHandlersDeactivate;
    SetSceneHandlerHooks(hooks);
}
