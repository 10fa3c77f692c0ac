#pragma once
// The menu entries: every button of the main menu, the point-search menu,
// the drive screens' sub-menu and tool bar is a five-digit command id
// (first digit its group: 1 search, 2 route, 3 settings, 4 traffic, 5
// extras, 6 tool functions). CMgrConfigUIFunctionsMainMenu describes an id
// (label, images, the chapter event it posts, whether it needs a route),
// filters a stored list of ids for the menu that shows it, and runs the
// work an entry does besides its chapter event (DoMenuCommand).
//
// The caller's order: the pressed entry's command first goes through
// DoMenuCommand, then the entry's chapter event is posted; the event
// travels through the main queue, so the command's work is done before the
// next screen is made. Main thread.
#include <cstdint>
#include <functional>
#include <vector>

#include "settings/course_current.h"
#include "settings/main_menu_time.h"

// The command ids the menus know (UISTATE_MENUFIXEDID).
enum UISTATE_MENUFIXEDID : int32_t {
    MENUID_NONE = 0,
    // search
    MENUID_SCH_NAME = 11010,
    MENUID_SCH_ADDRESS = 11020,
    MENUID_SCH_THEME = 11030,
    MENUID_SCH_RECENT = 11040,
    MENUID_SCH_ROUTE_POINTS = 11050,
    MENUID_SCH_CATEGORY = 11060,
    MENUID_SCH_AROUND = 11070,
    MENUID_SCH_REGISTERED = 11080,
    MENUID_SCH_HOME = 12010,
    MENUID_SCH_OFFICE = 12020,
    MENUID_SCH_COORDINATES = 12030,
    MENUID_SCH_MAPBOOK = 12040,
    MENUID_SCH_MAP_MOVE = 12050,
    MENUID_SCH_REPEATED = 12060,
    MENUID_SCH_PHONE = 12070,
    MENUID_SCH_COURSES = 12080,
    // route
    MENUID_RT_INFO = 21010,
    MENUID_RT_CONDITIONS = 21020,
    MENUID_RT_ITEMS = 21030,
    MENUID_RT_MAP_AT_GOAL = 21040,
    MENUID_RT_SAVE_COURSE = 21050,
    MENUID_RT_DRIVE = 21060,
    MENUID_RT_CANCEL = 21070,
    MENUID_RT_RETURN_TRIP = 21080,
    MENUID_RT_TOOLBAR_ONLY = 21090,
    // settings
    MENUID_SET_MAP = 31010,
    MENUID_SET_ROUTE = 31020,
    MENUID_SET_VOICE = 31030,
    MENUID_SET_VOLUME = 31040,
    MENUID_SET_STYLE = 31050,
    MENUID_SET_SUBMENU = 31060,
    MENUID_SET_TRAFFIC = 31070,
    MENUID_SET_CAR = 31080,
    MENUID_SET_VERSION = 32010,
    MENUID_SET_HIDDEN = 32020,
    // traffic
    MENUID_TPEG_1 = 41010,
    MENUID_TPEG_2 = 41020,
    MENUID_TPEG_3 = 41030,
    MENUID_TPEG_4 = 41040,
    MENUID_TPEG_INCIDENTS = 41050,
    MENUID_TPEG_NEWS = 41060,
    MENUID_TPEG_WATCHED = 41070,
    // extras
    MENUID_EXT_DMB = 51010,
    MENUID_EXT_MP3 = 51020,
    MENUID_EXT_PHOTO = 51030,
    MENUID_EXT_COMPANION = 51040,
    MENUID_EXT_SAFE_POINT_HERE = 51050,
    MENUID_EXT_SAFE_POINTS = 51060,
    MENUID_EXT_AVIN = 51065,
    MENUID_EXT_ADJACENT_ROAD = 52010,
    MENUID_EXT_GPS_LOG = 52020,
    MENUID_EXT_QUICK_MENU = 52040,
    MENUID_EXT_GPS_TEST = 52050,
    // tool functions
    MENUID_TOOL_NONE = 60010,
    MENUID_TOOL_REROUTE = 60020,
    MENUID_TOOL_ECO = 60030,
    MENUID_TOOL_REGISTER_HERE = 60040,
};

// What the catalogue knows of one id (ten 32-bit words; 0 for anything
// not given).
struct UIMenuItemInfo {
    int32_t eMenuId = 0;
    int32_t nTextId = 0;           // text table 1
    int32_t nImage = 0;            // menu button, normal
    int32_t nImagePressed = 0;
    int32_t nImageDimmed = 0;      // 0: the normal and pressed images stay
    int32_t nEvent = 0;            // chapter event of a press, 0 none
    int32_t nReserved = 0;
    int32_t nToolBarImage = 0;     // the drive screens' tool-bar button
    int32_t nToolBarImagePressed = 0;
    int32_t bNeedRoute = 0;        // 1: only while a route is guided
};
static_assert(sizeof(UIMenuItemInfo) == 40);

// The menus FilterMenuIds filters for.
inline constexpr int kMenuKindMain = 0;
inline constexpr int kMenuKindSubMenu = 1;
inline constexpr int kMenuKindToolBar = 2;

// DoMenuCommand's point modes: from the main menu and the drive screens
// the chosen place is the destination; from the point-search menu it
// becomes the course point the route-point list asked for.
inline constexpr int kMenuPointDestination = 0;
inline constexpr int kMenuPointCoursePoint = 1;

// SetCoursePoint's entry modes in point mode 1.
inline constexpr int kMenuEntryAddPoint = 1;
inline constexpr int kMenuEntryReplacePoint = 2;

// Texts the menu functions show.
inline constexpr char16_t kMenuTextSameAsStart[] =
    u"지정하신 지점이 설정되어 있는 출발지와\\n 같은 위치입니다. 동일한 지점은\\n 선택하실 수 없습니다.";
inline constexpr char16_t kMenuTextSameAsOther[] =
    u"지정하신 지점이 설정되어 있는 다른 지점과\\n 같은 위치입니다.동일한 지점은\\n 선택하실 수 없습니다.";
inline constexpr char16_t kMenuTextKeepVia[] = u"기존 경유지를 포함하여\\n 경로탐색 하시겠습니까?";
inline constexpr char16_t kMenuTextRouteCancelled[] = u"경로가 취소되었습니다.";
inline constexpr char16_t kMenuTextAdjacentRoad[] = u"자차 위치를 인접한\\n다른 도로로 변경하시겠습니까?";
// A course whose slots are all taken by via points has no room for a
// destination.
inline constexpr char16_t kMenuTextCourseFull[] = u"경로에 지점이 너무 많아\\n목적지를 추가할 수 없습니다.";
// Text table 1: the refusal while the menus are blocked.
inline constexpr int kMenuBlockedTextId = 320;
// The companion program of entry 51040, in the data root's "APP" folder.
inline constexpr char kMenuCompanionProgram[] = "Mobrill.exe";

class CMgrConfigUIFunctionsMainMenu : public MainMenuDateTime {
public:
    CMgrConfigUIFunctionsMainMenu() = default;
    virtual ~CMgrConfigUIFunctionsMainMenu() = default;
    CMgrConfigUIFunctionsMainMenu(const CMgrConfigUIFunctionsMainMenu&) = delete;
    CMgrConfigUIFunctionsMainMenu& operator=(const CMgrConfigUIFunctionsMainMenu&) = delete;

    // The descriptor of an id; an id the catalogue does not know gets one
    // with only its id. 1 for a known id, 0 otherwise.
    static int GetMenuItemInfo(int32_t menuId, UIMenuItemInfo* out);
    // Keeps, in order, the ids of the list that the menu kind shows (the
    // device switches and the traffic setting decide several); returns the
    // number kept.
    static int FilterMenuIds(std::vector<int32_t>& ids, int kind);
    // 1 when the id may be shown by the menu kind.
    static bool PassesMenuFilter(int32_t menuId, int kind);

    // Runs the work of a command id besides its chapter event; 1 for an id
    // it handles (also when the work ends early), 0 for any other.
    int DoMenuCommand(int32_t menuId, int pointMode, int entryMode);
    // Puts a place into the current course and posts the next chapter
    // event (12 route it, 16 back to the route-point list); 1 when done, 0
    // when refused (the course unchanged, the reason shown).
    int SetCoursePoint(const _tagUISTRUCT_COURSEPOS& point, int pointMode, int entryMode);
    // 1 when no course point other than exceptSlot (-1 none) lies at
    // (x, y); otherwise shows the refusal and returns 0.
    int CheckPointFree(int32_t x, int32_t y, int exceptSlot);
    // While the screen mode word is 3 the menus are blocked: shows text
    // 320 and returns 1; else 0.
    int CheckMenuBlocked();
    // Starts the companion program of the data root's "APP" folder and lets
    // it go; 1 when it started. Nothing is shown either way.
    int StartCompanionProgram();

    // The place of the code-list screen's result (entry 11060).
    int32_t m_nCodeListResult = 0;

private:
    int RouteToRegisteredPlace(int category, int pointMode, int entryMode);
};

// Starts an executable file with one argument, without a shell and without
// waiting; the child is reaped when it ends. 1 when it started, 0 when the
// path is not a regular executable file or the start failed.
int SpawnDetachedProgram(const char* path, const char* argument);

// The message boxes of the menu functions: the chapter message box (type 1
// one button, 4 yes and no; its result bits) unless a test installs its
// own answers. An empty hook restores the box.
using MenuMessageBoxHook = std::function<uint32_t(int type, const char16_t* text, int timeoutMs)>;
void SetMenuMessageBoxHook(MenuMessageBoxHook hook);
// Shows a box through the hook (the menu screens' own messages use it too).
uint32_t ShowMenuMessageBox(int type, const char16_t* text, int timeoutMs);
