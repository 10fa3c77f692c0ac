/*
 * Holds the shell's small process-wide state behind free functions. It covers an optional stored
 * tick that overrides the platform clock, hooks that tests install in place of sounds and message
 * boxes, scene-part hooks that map screens call through, and four route-option slots mirrored into
 * the global settings' atomics. Each hook is checked before use, so without one the call falls
 * back to the platform path or does nothing. The slot setters change the main-thread array and
 * then publish it, so the route drawing's thread can read the atomics. An adjacent-road request
 * passes between threads through one atomic flag.
 */
#include "shell/shell_services.h"

#include <atomic>


#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "settings/global_data.h"
#include "shell/periodic_links.h"
#include "shell/ui_utils.h"
#include "shell/window_link.h"
#include "uikit/board_manager.h"
#include "uikit/message_box.h"

namespace {

// While g_hasTick is set, CurrentTickCount returns g_tickMs instead of the platform tick.
// ClearCurrentTickCount only drops the flag and leaves the old value unused.
bool g_hasTick = false;
uint32_t g_tickMs = 0;

std::function<void(int, const std::u16string&)>& WaveObserver() {
    static std::function<void(int, const std::u16string&)> observer;
    return observer;
}

std::function<int(const char16_t*, int)>& ReturnQuestionHook() {
    static std::function<int(const char16_t*, int)> hook;
    return hook;
}

// Counts every SelectSceneHandlers call, whether or not hooks are installed. Nothing here resets
// it.
int32_t g_sceneSelections = 0;

}  // namespace

uint32_t CurrentTickCount() { return g_hasTick ? g_tickMs : platform::GetTickCount(); }

void SetCurrentTickCount(uint32_t tickMs) {
    g_tickMs = tickMs;
    g_hasTick = true;
}

void ClearCurrentTickCount() { g_hasTick = false; }

std::u16string DataRootFolder() { return std::u16string(CMgrConfigGlobalData::Instance().m_rootFolder); }

// Example: a map folder "D:\Maps" and relative "Wave\a.wav" give "D:\Maps\Wave\a.wav". A folder
// that already ends in a slash or backslash gets nothing added.
std::u16string MapFolderFile(const std::u16string& relative) {
    std::u16string folder(CMgrConfigGlobalData::Instance().m_mapFolder);
    if (folder.empty()) {
        folder = DataRootFolder() + u"\\MAP\\";
    } else if (folder.back() != u'\\' && folder.back() != u'/') {
        folder += u'\\';
    }
    return folder + relative;
}

uint32_t RegisteredShellMessage(const char* name) {
    // A null or empty name returns 0 without reaching the window link.
    if (!name || !*name) return 0;
    return RegisterLinkMessage(name);
}

void PlayShellWave(int channel, const std::u16string& path) {
    DebugTrace(3, "[SHELL] wave %d %s\n", channel, platform::Utf16ToUtf8(path).c_str());
    // The observer hears the call before the sound unit does. The file is handed on whether or not
    // an observer is installed.
    if (WaveObserver()) WaveObserver()(channel, path);
    GetPeriodicLinks().PlayWaveFile(channel, 0, path);
}

void SetShellWaveObserver(std::function<void(int, const std::u16string&)> observer) {
    WaveObserver() = std::move(observer);
}

int ShowReturnQuestion(const char16_t* text, int timeoutMs) {
    if (ReturnQuestionHook()) return ReturnQuestionHook()(text, timeoutMs);
    // The toolkit takes a 16-bit time-out, so the value is clamped: -5 becomes 0 and 100000
    // becomes 65535.
    const uint16_t timeout = static_cast<uint16_t>(timeoutMs < 0 ? 0 : (timeoutMs > 65535 ? 65535 : timeoutMs));
    // The toolkit answers 1 for the first button.
    return NvShowMessageBox(1306, text, 2, u"예", u"아니오", nullptr, timeout, 0) == 1 ? 8192 : 4096;
}

void SetReturnQuestionHook(std::function<int(const char16_t*, int)> hook) { ReturnQuestionHook() = std::move(hook); }

namespace {
SceneHandlerHooks g_sceneHooks;
int32_t g_sceneChapter = 0;
}  // namespace

// The chapter is remembered so that a later NotifySceneHandlersDeactivate hands the same id to the
// deactivate hook.
void SelectSceneHandlers(int32_t chapterId) {
    ++g_sceneSelections;
    g_sceneChapter = chapterId;
    if (g_sceneHooks.select) g_sceneHooks.select(chapterId);
}
void NotifySceneHandlersDeactivate() {
    if (g_sceneHooks.deactivate) g_sceneHooks.deactivate(g_sceneChapter);
}
int32_t SceneHandlerSelections() { return g_sceneSelections; }
void SetSceneHandlerHooks(const SceneHandlerHooks& hooks) { g_sceneHooks = hooks; }
// Without an initAll hook, start-up counts as successful (1).
int InitSceneHandlersByHook() { return g_sceneHooks.initAll ? g_sceneHooks.initAll() : 1; }
void ReleaseSceneHandlersByHook() {
    if (g_sceneHooks.releaseAll) g_sceneHooks.releaseAll();
}

// ---- route-option slots

namespace {
int32_t g_routeOptionSlots[kRouteOptionSlots] = {};
std::atomic<int> g_adjacentRoadRequest{0};
}  // namespace

int32_t g_nSelectedRouteOption = 0;
uint32_t g_uPlannedRouteOptions = 0;
int32_t g_bAdoptRouteOnDrive = 0;
int32_t g_bGuideStartPromptPending = 0;

// Example: ResetRouteOptionSlots(8) leaves {8,0,0,0} and publishes it.
int32_t ResetRouteOptionSlots(int32_t option) {
    for (int32_t& slot : g_routeOptionSlots) slot = 0;
    g_routeOptionSlots[0] = option;
    PublishRouteOptions();
    return option;
}

// Example: with slots {8,2,0,0}, adding 4 fills slot 2 and returns 4. With all four taken it
// returns kRouteOptionSlots and still republishes the unchanged slots. A duplicate option is
// stored again, and an option of 0 leaves its slot looking empty.
int32_t AddRouteOptionSlot(int32_t option) {
    const int free = FirstFreeRouteOptionSlot();
    if (free < kRouteOptionSlots) g_routeOptionSlots[free] = option;
    PublishRouteOptions();
    return free < kRouteOptionSlots ? option : kRouteOptionSlots;
}

// Each slot and the chosen option are separate release stores, not one combined update.
void PublishRouteOptions() {
    CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    for (int i = 0; i < kRouteOptionSlots; ++i)
        global.m_routeRowOptions[static_cast<size_t>(i)].store(g_routeOptionSlots[i], std::memory_order_release);
    global.m_selectedRouteOption.store(g_nSelectedRouteOption, std::memory_order_release);
}

// Empty slots hold 0, so FindRouteOptionSlot(0) returns the first empty slot.
int FindRouteOptionSlot(int32_t option) {
    for (int i = 0; i < kRouteOptionSlots; ++i)
        if (g_routeOptionSlots[i] == option) return i;
    return -1;
}

int FirstFreeRouteOptionSlot() {
    for (int i = 0; i < kRouteOptionSlots; ++i)
        if (g_routeOptionSlots[i] == 0) return i;
    return kRouteOptionSlots;
}

// The bit tests run first and in this order, so 0x300 gives 0. The switch compares the whole
// value, so 6 falls to the default 0.
int RouteOptionToSlot(int32_t optionBits) {
    if (optionBits & 0x100) return 0;
    if (optionBits & 0x200) return 1;
    if (optionBits & 0x400) return 2;
    switch (optionBits) {
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        default: return 0;
    }
}

void EndSavedDestinationHold() {
    if (IsDestinationWatched()) EndDestinationWatch();
}

ShellSearchSwitches& ShellSearchSwitches::Instance() {
    // The lambda runs once, on the first call. Later changes to the global settings are not read
    // again.
    static ShellSearchSwitches switches = [] {
        ShellSearchSwitches s;
        s.subPlaceFeature = CMgrConfigGlobalData::Instance().m_subPoi == 1 ? 1 : 0;
        s.showDetails = CMgrConfigGlobalData::Instance().m_poiDetail == 1 ? 1 : 0;
        return s;
    }();
    return switches;
}

void RequestAdjacentRoad() {
    g_adjacentRoadRequest.store(1, std::memory_order_release);
    DebugTrace(3, "[SHELL] adjacent road asked for\n");
}

// The exchange clears the flag as it reads it. Several requests made before one take are therefore
// taken as a single request.
bool TakeAdjacentRoadRequest() { return g_adjacentRoadRequest.exchange(0, std::memory_order_acq_rel) != 0; }

// Example: an anchor at y=200 and a node at y=50 with height 40 and dy=0 give moveY=110. That puts
// the node at 160..200, so its bottom edge meets the anchor's top edge.
int PlaceNodeAboveControl(int32_t nodeId, int redraw, int32_t childCount, int32_t anchorId, int32_t dx, int32_t dy) {
    NvBoardManager* host = NvGetBoardManager();
    if (!host) return 0;
    NvControl* node = host->GetControl(nodeId);
    NvControl* anchor = host->GetControl(anchorId);
    if (!node || !anchor) return 0;
    const NvRect& at = anchor->GetRect();
    const NvRect& was = node->GetRect();
    const int32_t moveX = at.x + dx - was.x;
    const int32_t moveY = at.y - was.height + dy - was.y;
    node->MoveBy(moveX, moveY);
    if (redraw) node->Invalidate();
    // Ids nodeId+1 through nodeId+childCount are looked up on the board. Missing ids are skipped,
    // and an id whose parent chain reaches the node is left to move with it.
    for (int32_t i = 1; i <= childCount; ++i) {
        NvControl* child = host->GetControl(nodeId + i);
        if (!child) continue;
        bool below = false;  // already moved as one of the node's own children
        for (NvNode* up = child->m_parent; up; up = up->m_parent)
            if (up == node) below = true;
        if (below) continue;
        child->MoveBy(moveX, moveY);
        if (redraw) child->Invalidate();
    }
    return 1;
}
