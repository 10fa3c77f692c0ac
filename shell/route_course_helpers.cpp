/*
 * Holds the shell's route, guidance and course helpers on top of the periodic links and the course
 * settings: starting guidance on a route slot, ending it and clearing the course, and recording a
 * course in the recent and repeat destinations. It also keeps the day/night decision in file-level
 * state and picks junction image names that depend on it. Other helpers estimate times from
 * distances and ask the user about a registered place or a traffic re-route. Until UpdateDayNight
 * runs, GetDayNightState is -1 and junction names use the night number.
 */
#include "shell/route_course_helpers.h"

#include <algorithm>
#include <cstdio>

#include "foundation/debug_trace.h"
#include "foundation/nv_config.h"
#include "platform/codepage.h"
#include "search/module_sch.h"
#include "settings/course_current.h"
#include "settings/handover.h"
#include "settings/recent_dest.h"
#include "settings/repeat_dest.h"
#include "settings/ui_setting.h"
#include "uikit/image_resource.h"
#include "shell/board_helper.h"
#include "shell/drive_service.h"
#include "shell/hw_control.h"
#include "shell/periodic_links.h"
#include "shell/shell_services.h"

namespace {

constexpr uint16_t kFixValid = 'A';

// A function-local static gives the hook a lifetime independent of static initialisation order; an
// empty hook means none is installed.
std::function<void()>& CourseCheckResetHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<bool(const std::string&)>& CrossImageLookup() {
    static std::function<bool(const std::string&)> lookup;
    return lookup;
}

// -1 means not decided yet; UpdateDayNight stores 0 or 1.
int32_t g_dayFlag = -1;
int32_t g_phase = 1;
int32_t g_noAdvice = 0;
// The last traffic re-route event offered, so the same event is not offered twice; 0 means none.
uint16_t g_lastRerouteEvent = 0;

// Sunrise and sunset in hhmm by half-month: index = month x 2 - 2 + (day / 16).
constexpr int16_t kSunrise[24] = {742, 741, 732, 718, 702, 642, 618, 558, 538, 524, 514, 512,
                                  516, 524, 536, 547, 601, 612, 625, 637, 653, 707, 723, 734};
constexpr int16_t kSunset[24] = {1726, 1738, 1756, 1811, 1824, 1837, 1852, 1904, 1917, 1929, 1942, 1949,
                                 1952, 1948, 1937, 1922, 1859, 1839, 1815, 1755, 1735, 1723, 1715, 1716};

// Each month has two halves split at day 16: March 20 gives 3 x 2 - 2 + 1 = 5, January 1 gives 0
// and December 31 gives 23.
int HalfMonthIndex(int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
    return month * 2 - 2 + day / 16;
}

// The slot the junction-pattern pack is opened in at start-up.
constexpr int kJunctionPackSlot = 1;

// An installed lookup replaces the whole search; otherwise the board helper's images are tried
// before the junction pack.
bool ImageExists(const std::string& name) {
    if (CrossImageLookup()) return CrossImageLookup()(name);
    if (NvImageData* image = BoardHelper::LoadImageByName(name)) {
        BoardHelper::ReleaseImage(image);
        return true;
    }
    // The junction pictures themselves live in the junction-pattern pack,
    // from which the junction panel loads them.
    NvResourceLoaderEx* pack = NvGetResourceLoaderEx(kJunctionPackSlot);
    if (!pack) return false;
    // Each byte of the name is widened to one UTF-16 unit, which leaves ASCII names unchanged.
    NvImageData* image = pack->LoadImageByName(std::u16string(name.begin(), name.end()));
    if (!image) return false;
    NvResourceLoaderEx::FreeImage(image);
    return true;
}

std::string CrossName(const char* form, int first, int32_t id, int32_t sub) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, form, first, id, sub);
    return buffer;
}

int FormatCrossImageName(const char* form, int kind, std::string* out) {
    const GuidanceSnapshot guide = GetPeriodicLinks().Guidance();
    // Only a day state of 1 gives 0 as the first number; 0 and the undecided -1 give 1, and kind 1
    // adds 2.
    const int night = GetDayNightState() == 1 ? 0 : 1;
    const int add = kind == 1 ? 2 : 0;
    // For example, night, kind 0, id 26000123 and sub 2 with the Q form give "1Q26000123_2".
    std::string name = CrossName(form, night + add, guide.crossImageId, guide.crossImageSub);
    bool found = ImageExists(name);
    // In state 0, a missing image is retried under the name state 1 would use, whose first number
    // is just add.
    if (!found && GetDayNightState() == 0) {
        std::string dayName = CrossName(form, add, guide.crossImageId, guide.crossImageSub);
        if (ImageExists(dayName)) {
            name = dayName;
            found = true;
        }
    }
    // When out is given, the chosen name is stored and 1 is returned whether or not it was found;
    // only without out does the result say whether an image exists.
    if (out) {
        *out = name;
        return 1;
    }
    return found ? 1 : 0;
}

}  // namespace

// ---- guidance control

int StartGuidanceWithRoute(int routeIndex) {
    PeriodicLinks& links = GetPeriodicLinks();
    if (links.GetRouteLinkCount() <= 0) return 0;
    // The route guided so far goes only when the new one can take its
    // place: a slot guidance cannot take leaves guidance as it was.
    if (links.IsRouteSlotReady(routeIndex) != 1) {
        DebugTrace(1, "[ROUTE] route slot %d cannot be guided; guidance stays as it was\n", routeIndex);
        return 0;
    }
    // Guidance is stopped, its route cleared and tracking reset before the new slot is set; only
    // then are the other link sets, results and slots freed and guidance started.
    links.StopGuidance();
    links.ClearGuideRoute();
    links.ResetRouteTracking();
    if (links.SetGuideRouteSlot(routeIndex) != 1) return 0;
    links.SelectAADSlot(routeIndex);
    links.ClearAllLinkSets();
    links.BFreeAllRouteResults();
    links.ClearRouteSlots();
    links.StartGuidance();
    links.RefreshDrawSettings();
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    // The course takes the active route request only when the guide data saved, and is then saved
    // with it.
    if (course && links.SaveGuideData() == 1) {
        course->SetRouteRequest(links.ActiveRouteRequest());
        course->Save(nullptr);
    }
    // Route types 0 to 4 also go into the destination history and can supply a start position.
    if (course && course->m_eRouteType >= 0 && course->m_eRouteType <= 4) {
        AddCourseToHistory();
        UseCourseStartAsPosition();
    }
    return 1;
}

int EndGuidanceAndClearCourse(int flag) {
    PeriodicLinks& links = GetPeriodicLinks();
    // Route results are released only when guidance was running; the guide file is deleted and the
    // course reset in every case.
    if (links.Guidance().running) {
        links.StopGuidance();
        links.ClearGuideRoute();
        links.ReleaseRouteResults();
    }
    links.DeleteGuideFile();
    if (CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance()) {
        // With flag 1, the installed hook runs before the course is reset, while the course still
        // holds its points.
        if (flag == 1 && CourseCheckResetHook()) CourseCheckResetHook()();
        course->Reset();
        course->GetRoutedCourse().Reset();
        course->ResetViaIndex();
    }
    return 1;
}

// Differs from ClearRouteAndGuideData only in clearing the route slots instead of resetting the
// guide data.
int ClearRouteAndGuideState() {
    PeriodicLinks& links = GetPeriodicLinks();
    links.BFreeAllRouteResults();
    links.ClearRouteSlots();
    links.SetReRouteState(0);
    links.SetPendingNotice(0);
    return 1;
}

int ClearRouteAndGuideData() {
    PeriodicLinks& links = GetPeriodicLinks();
    links.BFreeAllRouteResults();
    links.ResetGuideData();
    links.SetReRouteState(0);
    links.SetPendingNotice(0);
    return 1;
}

void AddCourseToHistory() {
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    if (!course) return;
    std::vector<_tagUISTRUCT_COURSEPOS> points;
    // The points counted by GetPointCount(1) come first and the destination last; any point whose
    // read fails is left out.
    const int vias = course->GetPointCount(1);
    for (int i = 0; i < vias; ++i) {
        _tagUISTRUCT_COURSEPOS point;
        if (course->GetPoint(i, &point) == 1) points.push_back(point);
    }
    _tagUISTRUCT_COURSEPOS goal;
    if (course->GetDestination(&goal) == 1) points.push_back(goal);
    if (points.empty()) return;
    if (CMgrConfigUIDataRecentDest* recent = CMgrConfigUIDataRecentDest::Instance()) {
        for (const auto& point : points) recent->AddItem(point, 1);
        recent->Save(nullptr);
    }
    if (CMgrConfigUIDataRepeatDest* repeat = CMgrConfigUIDataRepeatDest::Instance()) {
        for (const auto& point : points) {
            // Position types 1 and 2 go to the recent list but not to the repeat list.
            if (point.ePositionType == 1 || point.ePositionType == 2) continue;
            _tagUISTRUCT_REPEATDEST record;
            record.Region = point.eRegionCheck;
            record.PosInfo = point.PosInfo;
            repeat->AddItem(record, 1, 0, 1);
        }
        repeat->Save(nullptr);
    }
}

void UseCourseStartAsPosition() {
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    _tagUISTRUCT_COURSEPOS start;
    if (!course || course->GetStartPoint(&start) != 1) return;
    PeriodicLinks& links = GetPeriodicLinks();
    // A valid fix keeps its own position; only without one does the course start become the
    // current position.
    if (links.Fix().status == kFixValid) return;
    links.SetCurrentPosition(start.PosInfo.wcPosition.x, start.PosInfo.wcPosition.y);
}

void SetCourseCheckResetHook(std::function<void()> hook) { CourseCheckResetHook() = std::move(hook); }

// ---- day and night

int SunriseHhmm(int month, int day) {
    const int i = HalfMonthIndex(month, day);
    return i < 0 ? -1 : kSunrise[i];
}

int SunsetHhmm(int month, int day) {
    const int i = HalfMonthIndex(month, day);
    return i < 0 ? -1 : kSunset[i];
}

DayNight DecideDayNight(const DayNightInputs& in) {
    // Mode 1 fixes day in phase 1 and mode 2 fixes night in phase 3; with no time, or a date
    // outside the tables, the result is day in phase 1.
    if (in.nightMode == 1) return {1, 1};
    if (in.nightMode == 2) return {0, 3};
    if (!in.hasTime) return {1, 1};
    int d = SunriseHhmm(in.month, in.day);
    int n = SunsetHhmm(in.month, in.day);
    if (d < 0 || n < 0) return {1, 1};
    // Mode 4 still needs a valid date for the tables but uses the user's own switch times.
    if (in.nightMode == 4) {
        n = in.userNightHhmm;
        d = in.userDayHhmm;
    }
    const int t = in.hour * 100 + in.minute;
    DayNight out;
    // For example, d = 600, n = 1800 and t = 1730 give day 1 and phase 2, since 1700 <= t < 1800;
    // the offsets of 100 are one hour in hhmm.
    out.dayFlag = d <= t && t < n ? 1 : 0;
    if (d - 100 <= t && t < d) {
        out.phase = 0;
    } else if (d <= t && t < n - 100) {
        out.phase = 1;
    } else if (n - 100 <= t && t < n) {
        out.phase = 2;
    } else {
        out.phase = 3;
    }
    return out;
}

int UpdateDayNight() {
    DayNightInputs in;
    if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) {
        MgrLock hold(*ui->GetLock());
        const UISettingRecord& r = ui->Record();
        in.nightMode = r.eNightMode;
        in.userNightHhmm = r.lNightModeUserTime[0].uHour * 100 + r.lNightModeUserTime[0].uMinute;
        in.userDayHhmm = r.lNightModeUserTime[1].uHour * 100 + r.lNightModeUserTime[1].uMinute;
    }
    // Fixed modes need no time, so the GPS and the clock are read only for the other modes.
    if (in.nightMode != 1 && in.nightMode != 2) {
        PeriodicLinks& links = GetPeriodicLinks();
        const GpsFixRecord fix = links.Fix();
        CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
        // The time comes from a valid fix while GpsState() is 3, otherwise from the program clock
        // once the GPS has been acquired; with neither, hasTime stays false.
        if (links.GpsState() == 3 && fix.status == kFixValid) {
            in.hasTime = true;
            in.month = fix.month, in.day = fix.day, in.hour = fix.hour, in.minute = fix.minute;
        } else if (info && info->m_bGpsAcquired == 1) {
            const platform::LocalDateTime now = ProgramLocalTime();
            in.hasTime = true;
            in.month = now.month, in.day = now.day, in.hour = now.hour, in.minute = now.minute;
        }
    }
    const DayNight decided = DecideDayNight(in);
    // Reports 1 on a flag change, which includes the first call after start or ResetDayNight,
    // since -1 never equals 0 or 1.
    const bool changed = decided.dayFlag != g_dayFlag;
    g_dayFlag = decided.dayFlag;
    g_phase = decided.phase;
    return changed ? 1 : 0;
}

int32_t GetDayNightState() { return g_dayFlag; }
int32_t GetDayNightPhase() { return g_phase; }

void ResetDayNight() {
    g_dayFlag = -1;
    g_phase = 1;
}

// ---- junction image names

void SetCrossImageLookup(std::function<bool(const std::string&)> lookup) { CrossImageLookup() = std::move(lookup); }

int FormatCrossImageNameQ(std::string* out) { return FormatCrossImageName("%dQ%08d_%d", 0, out); }

int FormatCrossImageNameS(int kind, std::string* out) { return FormatCrossImageName("%dS%08d_%d", kind, out); }

int IsCrossImageClass26(int32_t panelMode) {
    if (panelMode != 0 && panelMode != 2 && panelMode != 4 && panelMode != 6) return 0;
    // Only panel modes 0, 2, 4 and 6 are tested; the class is the id divided by one million, so
    // 26000123 is class 26.
    return GetPeriodicLinks().Guidance().crossImageId / 1000000 == 26 ? 1 : 0;
}

int IsCrossImageClass17(int32_t id) { return id / 1000000 == 17 ? 1 : 0; }

// ---- others

int EstimateTimeFromDistance(int32_t metres, int32_t roadClass) {
    // k counts whole kilometres. 10 km or more gives 0. Under 1 km, the result is 60 above 500 m,
    // 30 from 300 m and 0 below that. For example, 2500 m on road class 0 reads kMain[1].
    const int k = metres / 1000;
    if (k >= 10) return 0;
    if (k < 1) {
        if (metres > 500) return 60;
        if (metres >= 300) return 30;
        return 0;
    }
    static constexpr int16_t kMain[9] = {120, 120, 180, 180, 300, 300, 360, 360, 360};
    static constexpr int16_t kMiddle[9] = {120, 120, 240, 240, 480, 480, 720, 720, 720};
    static constexpr int16_t kOther[9] = {120, 240, 300, 420, 540, 720, 840, 960, 1080};
    if (roadClass >= 0 && roadClass <= 1) return kMain[k - 1];
    if (roadClass >= 2 && roadClass <= 4) return kMiddle[k - 1];
    return kOther[k - 1];
}

int EstimateTimeFromDistance(int32_t metres) {
    return EstimateTimeFromDistance(metres, GetPeriodicLinks().Match().roadClass);
}

void CRegDestAdvisor::Reset() { m_lastCheckTick = CurrentTickCount(); }

int CRegDestAdvisor::Check() {
    PeriodicLinks& links = GetPeriodicLinks();
    // Nothing is offered while guidance runs or while SetNoAdviceSwitch has turned advice off.
    if (links.Guidance().running || g_noAdvice == 1) return 0;
    const uint32_t now = CurrentTickCount();
    // A zero tick means not started, so the first call only seeds it.
    if (m_lastCheckTick == 0) {
        m_lastCheckTick = now;
        return 0;
    }
    // Unsigned subtraction keeps the 4000-tick spacing correct across a wrap of the tick counter.
    if (now - m_lastCheckTick <= 4000) return 0;
    m_lastCheckTick = now;
    int32_t x = 0, y = 0;
    std::u16string name;
    if (links.FindDueRegisteredPlace(&x, &y, &name) != 1) return 0;
    const tagMAPMATCHINFO match = links.Match();
    if (GetApproxDistance(MapPoint{match.x, match.y}, MapPoint{x, y}) <= 500) return 0;
    PlayNotifyChime();
    const std::u16string text = name + u" " + links.UiText(2, 128);
    // Only the first button makes the place the goal: the second and the
    // time-out (the negative answer) leave the course alone.
    const uint32_t answer = links.AskUser(4, text, 5000);
    if ((answer & 0x8000) == 0) return 0;
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    if (!course) return 0;
    course->SetDestination(MakeCoursePos(x, y, name));
    course->m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeNewGoal;
    // Chapter 31 is resized and sent event 12; any other chapter gets event 12 posted.
    const int chapter = links.CurrentChapterId();
    if (chapter == 31) {
        links.ResizeAndPostEvent(chapter, 12);
    } else {
        links.PostChapterEvent(12);
    }
    return 0;
}

void SetNoAdviceSwitch(int on) { g_noAdvice = on ? 1 : 0; }

int OfferTrafficReroute(int chapterId) {
    PeriodicLinks& links = GetPeriodicLinks();
    if (!links.Guidance().running) return 0;
    int asksChoice = 0;
    const uint16_t event = links.TrafficRerouteEvent(&asksChoice);
    // Each new event is offered once; a repeat of the last event, or 0, asks nothing.
    if (event == 0 || event == g_lastRerouteEvent) return 0;
    g_lastRerouteEvent = event;
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // With a choice, bit 0x8000 of the answer posts event 92 to the chapter, and bit 0x80000 sets
    // the traffic re-route flag and posts event 20; without a choice, only bit 0x8000 does the
    // latter.
    if (asksChoice) {
        const uint32_t answer = links.AskUserById(16, 151, 5000);
        if (answer & 0x8000) {
            links.ResizeAndPostEvent(chapterId, 92);
        } else if (answer & 0x80000) {
            if (info) info->m_bTrafficReroute = 1;
            links.PostChapterEvent(20);
        }
    } else if (links.AskUserById(4, 152, 5000) & 0x8000) {
        if (info) info->m_bTrafficReroute = 1;
        links.PostChapterEvent(20);
    }
    return 1;
}

void ResetTrafficRerouteOffer() { g_lastRerouteEvent = 0; }

void WarnUserSettingsReset() {
    // Nothing is shown unless TakeSettingsFileErrorCount reports a positive count.
    if (TakeSettingsFileErrorCount() <= 0) return;
    GetPeriodicLinks().AskUser(1, kSettingsFileErrorMessage, kSettingsFileErrorMessageTimeoutMs);
}

int NearestInterchangeLinks(int32_t x, int32_t y, int entry, int32_t* ids, int max) {
    CModuleSCH* sch = CModuleSCH::Instance();
    if (!sch || !ids || max <= 0) return 0;
    uint32_t links[4] = {};
    // The count is clamped between 0 and the smaller of max and the four-entry buffer: a reply of
    // 6 with max 10 copies 4 ids.
    const int n = std::clamp(sch->GetNearestICLinks(static_cast<uint32_t>(x), static_cast<uint32_t>(y), entry, links),
                             0, std::min(max, 4));
    for (int i = 0; i < n; ++i) ids[i] = static_cast<int32_t>(links[i]);
    return n;
}
