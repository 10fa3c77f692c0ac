/*
 * Fills each of the driver's settings stores in memory from the fixed tables below and lets the
 * store save its own file. It first creates User/Navi/Config and points the file-path folders at
 * it, so every later Save(nullptr) writes there. The stores then follow in a fixed order:
 * registered places, recent destinations, theme points, safety points, quick menu and saved
 * courses. The first store that fails ends the run with "cannot write" and that file's name.
 * Positions go through At and names through SetName.
 */
#include "tools/writers/demo_places_writer.h"

#include <cmath>
#include <vector>

#include "foundation/coords.h"
#include "foundation/nv_config.h"
#include "foundation/nv_string.h"
#include "foundation/nv_time.h"
#include "platform/paths.h"
#include "settings/my_theme.h"
#include "settings/quick_menu.h"
#include "settings/recent_dest.h"
#include "settings/reg_dest.h"
#include "settings/saved_course.h"
#include "settings/user_safe_dest.h"

namespace writers {

namespace {

// Rounds each degree value to the nearest whole map unit instead of truncating, so a point lands
// on the nearest unit.
MapPoint At(double lon, double lat) {
    return {static_cast<int32_t>(std::lround(lon * kMapUnitsPerDegree)),
            static_cast<int32_t>(std::lround(lat * kMapUnitsPerDegree))};
}

// Converts the UTF-8 text to the stores' UTF-16 form and copies it into a field sized in `units`
// code units.
void SetName(char16_t* field, int units, const char* utf8) {
    CopyNameField(field, units, NvString::FromUtf8(utf8).GetData());
}

// Folders of the registered places after the default folder (0).
const char* const kRegFolders[] = {"단골", "가족", "업무"};
// Folder 0 is the default folder, and 1 to 3 are kRegFolders in order. Category 1 marks the home
// and 2 the office; the rest use 0.
const DemoPlace kRegPlaces[] = {
    {"우리집", 127.0060, 37.5081, 0, 1, "현관 비밀번호"},
    {"회사", 127.0250, 37.5161, 0, 2, ""},
    {"새솔로카페", 127.0030, 37.5081, 1, 0, "창가 자리"},
    {"새솔로한식당", 127.0080, 37.5082, 1, 0, ""},
    {"누리대로병원", 127.0050, 37.5161, 2, 0, "정기 검진"},
    {"누리대로도서관", 127.0380, 37.5160, 2, 0, ""},
    {"새솔로은행", 127.0240, 37.5081, 3, 0, ""},
};
// Only the name and position of these entries are written; folder, category and memo are not read
// for recent destinations.
const DemoPlace kRecentPlaces[] = {
    {"한빛로주유소", 127.0040, 37.5002, 0, 0, ""},
    {"한빛로우체국", 127.0250, 37.5002, 0, 0, ""},
    {"누리대로구청", 127.0220, 37.5161, 0, 0, ""},
    {"새솔로정비소", 127.0360, 37.5079, 0, 0, ""},
};
const char* const kThemeFolders[] = {"맛집", "산책"};
const DemoPlace kThemePlaces[] = {
    {"골목 국수집", 127.0070, 37.5003, 1, 0, ""},
    {"한빛 빵집", 127.0320, 37.5001, 1, 0, ""},
    {"누리 공원", 127.0300, 37.5120, 2, 0, ""},
};

// The driver's safety points: name, position, limit (km/h), heading of
// travel in degrees.
struct DemoSafePoint {
    const char* name;
    double lon, lat;
    int limit;
    int headingDeg;
};
// Headings 90 and 270 are half a turn apart, so the market entrance is passed in the opposite
// direction to the other two points.
const DemoSafePoint kSafePoints[] = {
    {"누리터널 앞", 127.0350, 37.5161, 60, 90},
    {"새솔초교 앞", 127.0100, 37.5081, 30, 90},
    {"새솔시장 입구", 127.0200, 37.5081, 40, 270},
};
// The quick menu: programs of this machine.
const char* const kQuickMenu[][2] = {
    {"셸", "/bin/sh"},
    {"계산기", "/usr/bin/bc"},
};
// Saved courses: a name and its points, the last the destination.
struct DemoCourse {
    const char* name;
    std::vector<DemoPlace> points;
};
// A course with a single point holds just its destination.
const DemoCourse kSavedCourses[] = {
    {"출근길", {{"회사", 127.0250, 37.5161, 0, 0, ""}}},
    {"주말 나들이",
     {{"가람로카페", 127.0070, 37.5241, 0, 0, ""},
      {"마루로공원", 127.0120, 37.5322, 0, 0, ""},
      {"마루로캠핑장", 127.0320, 37.5323, 0, 0, ""}}},
    {"도서관 들러 집으로", {{"누리대로도서관", 127.0380, 37.5160, 0, 0, ""}, {"우리집", 127.0060, 37.5081, 0, 0, ""}}},
};

// Returns false so a caller can write `return Fail(...)` in one step.
bool Fail(std::string* error, const char* what) {
    if (error) *error = std::string("cannot write ") + what;
    return false;
}

}  // namespace

bool WriteDemoPlaces(const std::string& root, std::string* error) {
    const std::string config = root + "/User/Navi/Config";
    // The folder must exist before any store saves into it.
    if (!platform::MakeDirectories(config)) return Fail(error, config.c_str());
    // The stores name their files after the configuration folder.
    NvFilePath::SetFolders(NvString::FromUtf8(config), NvString::FromUtf8(root));
    bool ok = true;
    {
        CMgrConfigUIDataRegDest places;
        for (const char* name : kRegFolders) {
            _tagUISTRUCT_FOLDERITEM folder;
            CopyNameField(folder.szFolderName, _tagUISTRUCT_FOLDERITEM::kNameChars, NvString::FromUtf8(name).GetData());
            places.AddFolder(folder, 1);
        }
        for (const DemoPlace& p : kRegPlaces) {
            _tagUISTRUCT_REGDEST r;
            CMgrConfigUIDataRegDest::ClearItemRecord(r);
            r.nOrigin = 0;
            r.eCate = p.category;
            r.nFolder = p.folder;
            r.PosInfo.wcPosition = At(p.lon, p.lat);
            SetName(r.PosInfo.szName, kCourseNameUnits, p.name);
            SetName(r.szMemo, _tagUISTRUCT_REGDEST::kMemoUnits, p.memo);
            // `ok` collects every AddItem result. One failed item makes the next line skip the
            // save and report RegDest.udt.
            ok &= places.AddItem(r, 1) == 1;
        }
        // `ok && ...` means Save is never called once an item has failed.
        ok = ok && places.Save(nullptr) == 1;
        if (!ok) return Fail(error, "RegDest.udt");
    }
    {
        CMgrConfigUIDataRecentDest recent;
        for (const DemoPlace& p : kRecentPlaces) {
            _tagUISTRUCT_RECENTDEST r;
            r.PosInfo.wcPosition = At(p.lon, p.lat);
            SetName(r.PosInfo.szName, kCourseNameUnits, p.name);
            recent.AddItem(r, 1);
        }
        // The AddItem results above are not checked, so this store fails only when saving fails.
        if (recent.Save(nullptr) != 1) return Fail(error, "RecentDest.udt");
    }
    {
        CMgrConfigUIDataMyTheme themes;
        for (const char* name : kThemeFolders) {
            _tagUISTRUCT_FOLDERITEM folder;
            CopyNameField(folder.szFolderName, _tagUISTRUCT_FOLDERITEM::kNameChars, NvString::FromUtf8(name).GetData());
            themes.AddFolder(folder, 1);
        }
        for (const DemoPlace& p : kThemePlaces) {
            _tagUISTRUCT_MYTHEME r;
            r.nFolder = p.folder;
            r.PosInfo.wcPosition = At(p.lon, p.lat);
            SetName(r.PosInfo.szName, kCourseNameUnits, p.name);
            ok &= themes.AddItem(r, 1) == 1;
        }
        // `ok` still holds the registered places' result. It was true to reach this block, so here
        // only the theme items and the save count.
        if (!ok || themes.Save(nullptr) != 1) return Fail(error, "MyTheme.udt");
    }
    {
        // No map here: the points are linked to their roads when the
        // program first loads them.
        CMgrConfigUIDataUserSafeDest points(nullptr);
        for (const DemoSafePoint& p : kSafePoints) {
            _tagUISTRUCT_USERSAFEDEST r;
            CMgrConfigUIDataUserSafeDest::ResetItem(&r);
            // Each point takes the store's next number in table order, which gives the three
            // points separate indexes.
            r.nIndex = points.TakeNextNumber();
            r.nDir = p.headingDeg;
            r.nLimit = p.limit;
            r.PosInfo.wcPosition = At(p.lon, p.lat);
            // The tile indexes are derived from the same map-unit position stored just above, so
            // they always match it.
            CMgrConfigUIDataUserSafeDest::TileOfPosition(r.PosInfo.wcPosition, r.TileIDx, r.TileIDy);
            // Every point gets the same fixed time, so the written file does not depend on the
            // clock.
            r.tTime = NvTime(2009, 3, 5, 9, 30, 0).GetTime();
            SetName(r.PosInfo.szName, kCourseNameUnits, p.name);
            ok &= points.AddItem(r, 1) == 1;
        }
        if (!ok || points.Save(nullptr) != 1) return Fail(error, "RegSafeDest.udt");
    }
    {
        CMgrConfigUIDataQMenu menu;
        QuickMenuTable table;
        // nQMenuNum is both the slot being filled and the entry count. It is raised only after
        // that slot has its name and path, which leaves it at 2 here.
        for (const auto& entry : kQuickMenu) {
            table.SetName(table.nQMenuNum, NvString::FromUtf8(entry[0]).View());
            table.SetPath(table.nQMenuNum, NvString::FromUtf8(entry[1]).View());
            ++table.nQMenuNum;
        }
        menu.SetQuickMenu(table);
        if (menu.Save(nullptr) != 1) return Fail(error, "QuickMenu.udt");
    }
    {
        CMgrConfigUIDataCourse courses;
        for (const DemoCourse& c : kSavedCourses) {
            _tagUISTRUCT_COURSEINFO body;
            SetName(body.szName, kCourseNameUnits, c.name);
            body.bGoalUserPos = 1;
            // Points beyond kCourseSlots are dropped. Every course here has at most three points.
            for (size_t i = 0; i < c.points.size() && i < static_cast<size_t>(kCourseSlots); ++i) {
                const DemoPlace& p = c.points[i];
                body.lCoursePosInfo[i].PosInfo.wcPosition = At(p.lon, p.lat);
                SetName(body.lCoursePosInfo[i].PosInfo.szName, kCourseNameUnits, p.name);
            }
            courses.AddItem(body, 1);
        }
        if (courses.Save(nullptr) != 1) return Fail(error, "RegCourse.udt");
    }
    // Clears the folders so that stores used after this call no longer write into this root.
    NvFilePath::SetFolders(NvString(), NvString());
    return true;
}

}  // namespace writers
