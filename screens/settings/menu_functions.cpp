/*
 * Menu catalogue and command layer: GetMenuItemInfo looks up an entry's text, images, event and
 * route flag in a fixed table, and PassesMenuFilter with FilterMenuIds decides which entries a
 * menu kind may show, using the global feature switches. DoMenuCommand carries out the entries
 * handled here and returns 0 for the rest; routing to a registered place and the point-search menu
 * both end in SetCoursePoint, which sets the destination or edits the route-point list and posts
 * the next chapter event. Every message box goes through ShowMenuMessageBox, which a hook can
 * replace. Programs started from the menu are spawned without waiting and handed to one reaper
 * thread that collects their ends.
 */
#include "screens/settings/menu_functions.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/debug_trace.h"
#include "foundation/mgr_text.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "settings/reg_dest.h"
#include "shell/chapter_manager.h"
#include "shell/program_services.h"
#include "shell/route_point_helpers.h"
#include "shell/shell_services.h"
#include "shell/ui_utils.h"

// The process environment passed unchanged to each spawned program.
extern char** environ;

namespace {

constexpr int kBoxTimeoutMs = 5000;
constexpr int kRouteCancelledShownMs = 500;
constexpr int kEventRoute = 12;
constexpr int kEventRoutePointList = 16;
constexpr int kCategoryHome = 1;
constexpr int kCategoryOffice = 2;
constexpr int32_t kCodeListKindCategory = 43;

// One row of the catalogue.
struct CatalogueRow {
    int32_t id;
    int32_t text;
    int32_t image, pressed, dimmed;
    int32_t event;
    int32_t toolBar, toolBarPressed;
    int32_t needRoute;
};

// clang-format off
constexpr CatalogueRow kCatalogue[] = {
    // group 0: search
    {11010,   1, 400, 401, 1268,  44, 2293,    0, 0},
    {11020,   2, 382, 383, 1276,  46, 2287,    0, 0},
    {11030,   3, 416, 417, 1279,  52, 2298,    0, 0},
    {11040,   8, 410, 411, 1278,  77, 2294,    0, 0},
    {11050, 471, 386, 387,  388,  16, 2257, 2256, 0},
    {11060,   5, 394, 395, 1269,  70, 2289,    0, 0},
    {11070,   6, 402, 403, 1275,  71, 2288,    0, 0},
    {11080,   7, 412, 413, 1267,  74, 2295,    0, 0},
    {12010, 468, 389, 390,  391,  12, 2283, 2282, 0},
    {12020, 469, 404, 405,  406,  12, 2285, 2284, 0},
    {12030, 306, 384, 385, 1274,  78, 2290,    0, 0},
    {12040, 298, 396, 397,  617,  79, 2291,    0, 0},
    {12050, 470, 398, 399, 1277,  13, 2292,    0, 0},
    {12060, 285, 392, 393, 1272,  80, 2296,    0, 0},
    {12070,   4, 414, 415, 1273,  69, 2297,    0, 0},  // 67 with the telephone database
    {12080, 472, 407, 408,  409,  84, 2267,    0, 0},
    // group 1: route
    {21010, 473, 364, 365, 366,  91, 2279, 2278, 1},
    {21020, 407, 367, 368, 369,  92, 2275, 2274, 1},
    {21030, 474, 361, 362, 363,  27, 2255, 2254, 1},
    {21040, 499, 379, 380, 381,  93, 2321, 2320, 1},
    {21050, 364, 376, 377, 378,  85, 2270, 2269, 1},
    {21060, 477, 358, 359, 360,  94, 2312, 2311, 1},
    {21070, 500, 373, 374, 375,   0, 2277, 2276, 1},
    {21080, 501, 370, 371, 372,  12, 2281, 2280, 1},
    {21090, 624,   0,   0,   0,   0, 2310, 2309, 0},
    // group 2: settings
    {31010,  14, 315, 316, 0,  95, 2299, 0, 0},
    {31020, 478, 305, 306, 0, 101, 2300, 0, 0},
    {31030, 351, 317, 318, 0, 104, 2306, 0, 0},
    {31040, 479, 307, 308, 0, 112, 2301, 0, 0},
    {31050, 292, 303, 304, 0, 113, 2305, 0, 0},
    {31060, 481, 309, 310, 0, 118, 2302, 0, 0},
    {31070, 480, 311, 312, 0, 117, 2303, 0, 0},
    {31080, 483, 301, 302, 0, 125, 2304, 0, 0},
    {32010, 484, 313, 314, 0, 123, 2308, 0, 0},
    {32020, 485, 299, 300, 0, 124, 2264, 0, 0},
    // group 3: traffic
    {41010, 486, 430, 431, 0, 126, 2318, 0, 0},
    {41020, 451, 420, 421, 0, 127, 2317, 0, 0},
    {41030, 487, 428, 429, 0, 128, 2314, 0, 0},
    {41040, 439, 424, 425, 0, 134, 2316, 0, 0},
    {41050, 488, 418, 419, 0,  20, 2286, 0, 0},
    {41060, 489, 426, 427, 0, 132, 2266, 0, 0},
    {41070, 490, 422, 423, 0, 133, 2319, 0, 0},
    // group 4 and the extra entries
    {51010, 491, 333, 334,   0, 148, 2258, 0, 0},
    {51020, 492, 341, 342,   0, 148, 2265, 0, 0},
    {51030, 493, 343, 344,   0, 148, 2268, 0, 0},
    {51040, 494, 328, 329,   0, 148, 2253, 0, 0},
    {51050, 495, 348, 349,   0, 136, 2273, 0, 0},
    {51060, 496, 337, 338,   0, 137, 2263, 0, 0},
    {51065, 615, 322, 323, 324, 148, 2252, 0, 0},
    {52010, 497, 339, 340,   0,   0, 2260, 0, 0},
    {52020, 498, 335, 336,   0, 140, 2307, 0, 0},
    {52040, 622, 346, 347, 345,   8,    0, 0, 0},
    {52050, 623, 612, 613, 614,   5, 2307, 0, 0},
    {60010, 578,   0,   0,   0,   0, 2310, 0, 0},
    {60020, 579,   0,   0,   0,  12, 2262, 2261, 1},
    {60030, 580,   0,   0,   0,  32, 2259, 0, 0},
    {60040, 288,   0,   0,   0,  15, 2272, 2271, 0},
};
// clang-format on

int32_t GlobalSwitch(int32_t CMgrConfigGlobalData::*field) { return CMgrConfigGlobalData::Instance().*field; }

// A function-local static, so the hook exists before its first use; it stays empty until
// SetMenuMessageBoxHook sets it.
MenuMessageBoxHook& BoxHook() {
    static MenuMessageBoxHook hook;
    return hook;
}

void ShowReport(const char16_t* text, int timeoutMs) { ShowMenuMessageBox(1, text, timeoutMs); }

// Any result other than kMsgResultYes counts as no.
bool AskYes(const char16_t* text) { return ShowMenuMessageBox(4, text, kBoxTimeoutMs) == kMsgResultYes; }

// ---- children started by the menu: reaped when they end

// One thread looks after every child the menu started: it collects each
// one's end without blocking (a poll every 200 ms) and stops with the
// process. A child that outlives the program is left to the system.
class ChildReaper {
public:
    // Created on the first Add; its destructor runs at program end.
    static ChildReaper& Instance() {
        static ChildReaper reaper;
        return reaper;
    }
    void Add(pid_t pid) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_children.push_back(pid);
        // The thread is started with the first child only; a program that spawns nothing has no
        // thread.
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
        // Wakes a Run that is sleeping 5 seconds on an empty list, so the new child is polled at
        // the 200 ms pace.
        m_wake.notify_one();
    }
    // Stopping does not wait for running children: they are left unreaped and the thread is
    // joined.
    ~ChildReaper() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    ChildReaper() = default;
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            // waitpid with WNOHANG returns 0 while the child runs, its pid once it has ended and
            // -1 on error; both nonzero results drop the pid.
            std::erase_if(m_children, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
            // wait_for releases the mutex while waiting, so Add can run between polls.
            if (m_children.empty()) m_wake.wait_for(lock, std::chrono::seconds(5));
            else m_wake.wait_for(lock, std::chrono::milliseconds(200));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<pid_t> m_children;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace

// Passing an empty hook brings back the chapter message box.
void SetMenuMessageBoxHook(MenuMessageBoxHook hook) { BoxHook() = std::move(hook); }

// With a hook set, no real box is shown and the hook's value is returned as the result.
uint32_t ShowMenuMessageBox(int type, const char16_t* text, int timeoutMs) {
    if (BoxHook()) return BoxHook()(type, text, timeoutMs);
    return ShowChapterMessageBox(type, text, timeoutMs);
}

// Returns 1 when the program was started and 0 when the path is null, not a regular file, not
// executable or the spawn failed; each failure is only traced.
int SpawnDetachedProgram(const char* path, const char* argument) {
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || ::access(path, X_OK) != 0) {
        DebugTrace(1, "[MENU] no program to start at %s\n", path ? path : "(none)");
        return 0;
    }
    // The path is argv[0] and the argument argv[1]; a null argument ends the list early.
    char* argv[] = {const_cast<char*>(path), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        DebugTrace(1, "[MENU] %s did not start (%d)\n", path, rc);
        return 0;
    }
    // Registered so its end is collected and it does not remain a zombie.
    ChildReaper::Instance().Add(pid);
    return 1;
}

// ---------------------------------------------------------------- catalogue

int CMgrConfigUIFunctionsMainMenu::GetMenuItemInfo(int32_t menuId, UIMenuItemInfo* out) {
    if (!out) return 0;
    *out = UIMenuItemInfo();
    out->eMenuId = menuId;
    for (const CatalogueRow& row : kCatalogue) {
        if (row.id != menuId) continue;
        out->nTextId = row.text;
        out->nImage = row.image;
        out->nImagePressed = row.pressed;
        out->nImageDimmed = row.dimmed;
        out->nEvent = row.event;
        out->nToolBarImage = row.toolBar;
        out->nToolBarImagePressed = row.toolBarPressed;
        out->bNeedRoute = row.needRoute;
        // The phone search entry takes another event when the global phone database switch is 1.
        if (menuId == MENUID_SCH_PHONE && GlobalSwitch(&CMgrConfigGlobalData::m_phoneDb) == 1) out->nEvent = 67;
        return 1;
    }
    return 0;
}

// Entries tied to a feature show only when that global switch is exactly 1; the none and hidden
// ids never show.
bool CMgrConfigUIFunctionsMainMenu::PassesMenuFilter(int32_t menuId, int kind) {
    switch (menuId) {
        case MENUID_NONE:
        case MENUID_SET_HIDDEN:
            return false;
        case MENUID_SET_TRAFFIC:
        case MENUID_TPEG_1: case MENUID_TPEG_2: case MENUID_TPEG_3: case MENUID_TPEG_4:
        case MENUID_TPEG_INCIDENTS: case MENUID_TPEG_NEWS: case MENUID_TPEG_WATCHED:
            return GlobalSwitch(&CMgrConfigGlobalData::m_tpeg) == 1;
        case MENUID_EXT_DMB: return GlobalSwitch(&CMgrConfigGlobalData::m_dmb) == 1;
        case MENUID_EXT_MP3: return GlobalSwitch(&CMgrConfigGlobalData::m_mp3) == 1;
        case MENUID_EXT_PHOTO: return GlobalSwitch(&CMgrConfigGlobalData::m_photo) == 1;
        case MENUID_EXT_COMPANION: return GlobalSwitch(&CMgrConfigGlobalData::m_mobrill) == 1;
        case MENUID_EXT_AVIN: return GlobalSwitch(&CMgrConfigGlobalData::m_avIn) == 1;
        case MENUID_RT_TOOLBAR_ONLY:
            // Entries of this kind appear in the sub-menu and tool bar but in no other menu kind.
            return kind == kMenuKindSubMenu || kind == kMenuKindToolBar;
        // The drive screens' own entries: their events are answered only
        // there, so in a main-menu tab they would be buttons that do nothing.
        case MENUID_TOOL_REGISTER_HERE:
        case MENUID_TOOL_ECO:
            return kind != kMenuKindMain;
        default:
            return true;
    }
}

// Keeps the order of the remaining ids and returns how many are left.
int CMgrConfigUIFunctionsMainMenu::FilterMenuIds(std::vector<int32_t>& ids, int kind) {
    std::erase_if(ids, [kind](int32_t id) { return !PassesMenuFilter(id, kind); });
    return static_cast<int>(ids.size());
}

// ---------------------------------------------------------------- commands

int CMgrConfigUIFunctionsMainMenu::CheckMenuBlocked() {
    // Only UI mode 3 blocks menus; then the text is shown and 1 tells the caller to stop.
    if (CMgrConfigUIInfo::Instance()->m_nUIMode != 3) return 0;
    ShowReport(GetMgrText(1, kMenuBlockedTextId), kBoxTimeoutMs);
    return 1;
}

// Returns 1 for every id handled here, even where nothing is done, and 0 for ids the caller must
// handle itself.
int CMgrConfigUIFunctionsMainMenu::DoMenuCommand(int32_t menuId, int pointMode, int entryMode) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    switch (menuId) {
        case MENUID_SCH_CATEGORY:
            // Only the code-list result target and the list kind are set here.
            info->m_pCodeListResult = &m_nCodeListResult;
            info->m_nCodeListKind = kCodeListKindCategory;
            return 1;
        case MENUID_SCH_HOME:
            return RouteToRegisteredPlace(kCategoryHome, pointMode, entryMode);
        case MENUID_SCH_OFFICE:
            return RouteToRegisteredPlace(kCategoryOffice, pointMode, entryMode);
        case MENUID_SCH_MAP_MOVE:
        case MENUID_RT_MAP_AT_GOAL: {
            CMgrConfigUIInfo::MapMoveRequest& request = info->m_MapMove;
            // The name is cleared so the map move shows no place name.
            std::fill(std::begin(request.szName), std::end(request.szName), u'\0');
            request.bPointGiven = 1;
            request.wcPosition = CMgrConfigModuleGPS::Instance()->GetMatchedPosition();
            _tagUISTRUCT_COURSEPOS goal;
            // The goal replaces the matched position only when a destination can be read;
            // otherwise the current position stays.
            if (menuId == MENUID_RT_MAP_AT_GOAL && CMgrConfigUIInfoCourseCurrent::Instance()->GetDestination(&goal) == 1)
                request.wcPosition = goal.PosInfo.wcPosition;
            return 1;
        }
        case MENUID_RT_CANCEL:
            // The message stays 500 ms before the home event is posted; the cancel itself is only
            // a request flag.
            ShowReport(kMenuTextRouteCancelled, kRouteCancelledShownMs);
            info->m_bRouteCancelRequest = 1;
            PostChapterEventFromUi(kChapterEventHome);
            return 1;
        case MENUID_RT_RETURN_TRIP: {
            CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
            // The route type is set to reverse even when reversing failed; the failure is only
            // traced.
            if (course->ReverseCurrentCourse() != 1)
                DebugTrace(1, "ReverseCourse() Fail!!!\n");
            course->m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeReverse;
            return 1;
        }
        case MENUID_EXT_COMPANION:
            StartCompanionProgram();
            return 1;
        // These entries return 1 without any action here.
        case MENUID_EXT_DMB:
        case MENUID_EXT_MP3:
        case MENUID_EXT_PHOTO:
        case MENUID_EXT_AVIN:
            return 1;
        case MENUID_EXT_ADJACENT_ROAD:
            // The road request and the return home happen only after a yes.
            if (AskYes(kMenuTextAdjacentRoad)) {
                RequestAdjacentRoad();
                PostChapterEventFromUi(kChapterEventHome);
            }
            return 1;
        case MENUID_TOOL_REROUTE:
            CMgrConfigUIInfoCourseCurrent::Instance()->m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeMenu;
            return 1;
        case MENUID_TOOL_REGISTER_HERE:
            StoreLastPosition();
            return 1;
        default:
            return 0;
    }
}

// Always returns 1; with no place stored under the category nothing happens and no message is
// shown.
int CMgrConfigUIFunctionsMainMenu::RouteToRegisteredPlace(int category, int pointMode, int entryMode) {
    CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
    _tagUISTRUCT_REGDEST place;
    if (places->GetStoredItem(places->FindItemByCategory(category), &place) != 1) return 1;
    _tagUISTRUCT_COURSEPOS point;
    point.ePositionType = 0;
    // A region check of 0 is sent as 1; any other value is kept.
    point.eRegionCheck = place.eRegionCheck == 0 ? 1 : place.eRegionCheck;
    point.PosInfo = place.PosInfo;
    SetCoursePoint(point, pointMode, entryMode);
    return 1;
}

int CMgrConfigUIFunctionsMainMenu::StartCompanionProgram() {
    // "%s\APP\%s" under the data root, found case-insensitively.
    const std::string root = platform::NativePath(platform::Utf16ToUtf8(DataRootFolder()));
    // The program name is resolved under the APP folder of the data root.
    const std::string path = platform::ResolveUnder(root, std::string("APP\\") + kMenuCompanionProgram);
    // Started and let go: a program that is missing or fails to start is
    // not reported.
    return SpawnDetachedProgram(path.c_str(), "1") == 1 ? 1 : 0;
}

// Returns 1 when no course point other than exceptSlot lies at x, y (-1 means none), else shows a
// message and returns 0.
int CMgrConfigUIFunctionsMainMenu::CheckPointFree(int32_t x, int32_t y, int exceptSlot) {
    if (CMgrConfigUIInfoCourseCurrent::Instance()->GetPointTypeAt(x, y, exceptSlot) == -1) return 1;
    ShowReport(kMenuTextSameAsOther, kBoxTimeoutMs);
    return 0;
}

// Returns 1 after posting the next chapter event, 0 when the point was refused; refusals that show
// a message leave the course unchanged.
int CMgrConfigUIFunctionsMainMenu::SetCoursePoint(const _tagUISTRUCT_COURSEPOS& point, int pointMode, int entryMode) {
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    const int32_t x = point.PosInfo.wcPosition.x;
    const int32_t y = point.PosInfo.wcPosition.y;
    // Only the point-search menu hands a course point; every other caller
    // (the drive screens and the remote control included) asks for the
    // destination.
    if (pointMode != kMenuPointCoursePoint) {
        // A destination on the start point is refused outright.
        if (course->GetPointTypeAt(x, y, -1) == kCourseSlotStart) {
            ShowReport(kMenuTextSameAsStart, kBoxTimeoutMs);
            return 0;
        }
        int32_t routeType = CMgrConfigUIInfoCourseCurrent::kRouteTypeNewGoal;
        // Keeping the via points is asked only when there are some; a yes also needs the point to
        // differ from every course point.
        if (course->GetPointCount(1) > 0 && AskYes(kMenuTextKeepVia)) {
            if (!CheckPointFree(x, y, -1)) return 0;
            routeType = CMgrConfigUIInfoCourseCurrent::kRouteTypeNewGoalKeepVia;
        }
        // Every slot taken by via points: no room for the destination, and
        // the course and its mode stay as they were.
        if (course->SetDestination(point) != 1) {
            ShowReport(kMenuTextCourseFull, kBoxTimeoutMs);
            return 0;
        }
        course->m_eRouteType = routeType;
        PostChapterEventFromUi(kEventRoute);
        return 1;
    }

    // The route-point list keeps the slot it edits and the place for a new
    // point beside the course (17: after the last point).
    CourseEditSlots& slots = CourseEditState();
    // Replace mode edits the slot the list stored; start and goal use their own setters, whose
    // results are not checked here.
    if (entryMode == kMenuEntryReplacePoint) {
        const int slot = slots.editedSlot;
        if (!CheckPointFree(x, y, slot)) return 0;
        if (slot == kCourseSlotStart) course->SetStartPoint(point, 1);
        else if (slot == kCourseSlotGoal) course->SetDestination(point);
        else if (!course->SetPoint(slot, point)) return 0;
    } else {
        if (!CheckPointFree(x, y, -1)) return 0;
        // Add mode inserts at the stored place; any other entry mode, or a place of the goal slot,
        // appends after the last via point.
        const int insertAt = entryMode == kMenuEntryAddPoint ? slots.newViaSlot : kCourseSlotGoal;
        if (insertAt != kCourseSlotGoal) {
            if (!course->InsertPoint(insertAt, point)) return 0;
            // Remembered so the route-point list can mark the point just added.
            slots.lastAddedViaSlot = insertAt;
        } else {
            const int added = course->AddViaPoint(point, 1);
            if (added < 0) return 0;  // a full course takes no further point
            slots.lastAddedViaSlot = added;
        }
        slots.viaPointAdded = 1;
    }
    // Back to the route-point list, not to the route screen.
    PostChapterEventFromUi(kEventRoutePointList);
    return 1;
}
