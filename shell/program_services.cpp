/*
 * Gives the start-up its services on the program's settings singletons and guidance module: the
 * saved-route callbacks, handing a resumed route's request and option back to the route planner,
 * opening and closing the two image packs, creating and freeing two fonts, and storing the current
 * GPS position as the last position. The callbacks tolerate absent settings objects by answering
 * false or no value. The font handles are shared state kept under one mutex.
 */
#include "shell/program_services.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "foundation/debug_trace.h"
#include "guidance/module_svc.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "positioning/gps_module.h"
#include "render/draw_handles.h"
#include "settings/course_current.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "settings/module_rp.h"
#include "settings/module_svc.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "uikit/image_resource.h"

namespace {

// Gives the modification time in seconds since the epoch; an empty path or a failed stat gives no
// value rather than zero.
std::optional<int64_t> FileTimeUtc(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_mtime);
}

std::string GuideFilePath() {
    // The route folder is held as UTF-16 and is turned into a native UTF-8 path before "Guide.dat"
    // is resolved under it.
    const std::string folder = platform::NativePath(platform::Utf16ToUtf8(CMgrConfigGlobalData::Instance().m_routeFolder));
    return platform::ResolveUnder(folder, "Guide.dat");
}

std::mutex g_fontLock;
MneHandle g_fonts[2] = {};   // guarded by g_fontLock

}  // namespace

SavedRouteServices ProgramSavedRouteServices() {
    SavedRouteServices s;
    s.loadGuide = [] {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        // True only when the settings object exists and its load reports 1; any other result
        // counts as failure.
        return svc && svc->LoadGuideData(u"\\Guide.dat") == 1;
    };
    s.loadCourse = [] {
        CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
        return course && course->Load(nullptr) == 1;
    };
    s.rtcValid = [] { return CMgrConfigGlobalData::Instance().m_rtcValid; };
    s.guideFileTime = [] { return FileTimeUtc(GuideFilePath()); };
    s.lastGpsFileTime = [] { return FileTimeUtc(CModuleGPS::LastFixPath()); };
    s.localNow = [] { return platform::LocalToEpochSeconds(platform::GetLocalTime()); };
    s.courseStart = []() -> std::optional<MapPoint> {
        CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
        _tagUISTRUCT_COURSEPOS start;
        // A missing course, a failed read or an invalid start point all give no position.
        if (!course || course->GetStartPoint(&start) != 1 || !start.IsValid()) return std::nullopt;
        return start.PosInfo.wcPosition;
    };
    s.lastGpsPosition = [] {
        tagMAPMATCHINFO match;
        if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) gps->GetMatchInfo(&match);
        return MapPoint{match.x, match.y};
    };
    // Guidance takes the loaded route back (its links and route points), then
    // binds it to the position observer, starts from a fresh tracking state
    // and guides.
    s.restore = [] {
        CModuleSVC* module = CModuleSVC::Instance();
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        if (!module || !svc || !module->IsInitialised()) return false;
        GuideRoutePoint points[kGuideRoutePointMax];
        // At most kGuideRoutePointMax points are copied, so a larger stored count cannot overrun
        // the local array.
        const int count = std::min(svc->GetRoutePointCount(), kGuideRoutePointMax);
        for (int k = 0; k < count; ++k) svc->GetRoutePoint(k, &points[k]);
        int32_t routeWord = 0;
        {
            // The route word is read under the settings lock, which is released again before the
            // guidance module is called.
            MgrLock hold(*svc->GetLock());
            routeWord = svc->SelectedRoute().routeWord;
        }
        // The loaded file names the guiding state; guidance is ready until
        // the route is taken back.
        svc->SetState(kSvcStateReady);
        // If the module refuses the route, the state stays at ready and nothing is attached or
        // started.
        if (module->RestoreGuideRoute(count, points, svc->GetRouteKind(), routeWord) == 0) return false;
        module->AttachGuideRoute();
        module->ResetRouteTracking();
        module->StartGuidance();
        return true;
    };
    s.endGuidance = [] {
        if (CModuleSVC* module = CModuleSVC::Instance()) {
            module->StopGuidance();
            module->ClearGuideRoute();
        }
        if (CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance()) {
            // Only a guiding state falls back to ready; any other state is left as it was.
            if (svc->GetState() == kSvcStateGuiding) svc->SetState(kSvcStateReady);
        }
        if (CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance()) course->Reset();
    };
    s.deleteGuide = [] {
        if (CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance()) svc->DeleteGuideFile(u"\\Guide.dat");
    };
    return s;
}

void ReturnResumedRouteRequest() {
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    if (!course) return;
    const RouteParamInput request = course->GetRouteRequest();
    if (MgrConfigModuleRP* rp = MgrConfigModuleRP::Instance()) {
        MgrLock hold(*rp->GetLock());
        rp->RouteRequest() = request;
    }
    // The option bit the route was chosen by; a course of an older run
    // without it: the first option its request was planned with.
    int32_t option = course->m_nResultRouteWizardOption;
    const uint32_t planned = course->RouteRequestData().uRouteMode;
    // Keeps the lowest set bit of the low four mode bits. For mode 0x6, ~6 + 1 is -6 and 6 & -6 is
    // 2, so the option becomes 2.
    if (option == 0 && (planned & 0xF) != 0) option = static_cast<int32_t>(planned & (~planned + 1) & 0xF);
    // With no option from either source, the program's selected option is left as it was.
    if (option != 0) g_nSelectedRouteOption = option;
    PublishRouteOptions();
    DebugTrace(2, "[STARTUP] resumed route: request of mode %u, option %d\n", planned, g_nSelectedRouteOption);
}

bool OpenStartupImagePacks(const std::string& rootFolder) {
    // Both packs are tried even when the first fails, so each failure gets its own trace.
    const bool theme = NvOpenResourceLoaderEx(platform::ResolveUnder(rootFolder, "MAP\\Theme\\ThemeRsc.dat"),
                                              platform::ResolveUnder(rootFolder, "MAP\\Theme\\ThemeRsc.idx"), 0);
    const bool cross = NvOpenResourceLoaderEx(platform::ResolveUnder(rootFolder, "UI\\CrossPatt.dat"),
                                              platform::ResolveUnder(rootFolder, "UI\\CrossPatt.idx"), 1);
    if (!theme) DebugTrace(1, "[STARTUP] the theme image pack does not open\n");
    if (!cross) DebugTrace(1, "[STARTUP] the junction pattern pack does not open\n");
    return theme && cross;
}

void CloseStartupImagePacks() { NvCloseAllResourceLoaderEx(); }

void LoadStartupFonts() {
    std::lock_guard<std::mutex> hold(g_fontLock);
    const char* faces[2] = {"FONT1", "FONT4"};
    for (int i = 0; i < 2; ++i) {
        // Only empty slots get a font, so a repeated call creates nothing new.
        if (!g_fonts[i]) g_fonts[i] = MneCreateFont(24, 300, faces[i], 0);
    }
}

void ReleaseStartupFonts() {
    std::lock_guard<std::mutex> hold(g_fontLock);
    for (MneHandle& font : g_fonts) {
        if (font) MneDeleteFont(font);
        // Each slot is emptied after deletion, so a later LoadStartupFonts creates it again.
        font = MneHandle{};
    }
}

void StoreLastPosition() {
    tagMAPMATCHINFO match;
    if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) gps->GetMatchInfo(&match);
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    info->m_LastPos = MapPoint{match.x, match.y};
    std::u16string name;
    GetAreaNameOfPoint(info->m_LastPos, name);
    // The name buffer is zeroed first and at most kCourseNameUnits - 1 units are copied, so a long
    // area name is cut short and followed by zeros.
    std::fill(std::begin(info->m_szLastPosName), std::end(info->m_szLastPosName), u'\0');
    name.copy(info->m_szLastPosName, std::min<size_t>(name.size(), kCourseNameUnits - 1));
    info->m_bLastPosValid = 1;
    DebugTrace(2, "[SHELL] last position %d %d\n", match.x, match.y);
}
