#pragma once
// Route and course helpers the screens share: guidance started and ended
// around the saved route "\Guide.dat", the day/night decision, the names of
// junction images, a remaining-time estimate by distance, the offer of a
// registered place at its alarm time, the traffic re-route offer and the
// warning about a damaged user settings file. (The four route-option slots
// live with the shell services.)
//
// They act through the periodic links (guidance, route planner, sound,
// message boxes) and the settings objects. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

// ---- guidance control

// Makes route slot index the guided route. 0 when the planner holds no
// route or guidance refuses the slot; the route guided so far then stays
// as it was. 1 when guidance runs on the new route.
int StartGuidanceWithRoute(int routeIndex);
// Ends guidance, deletes "\Guide.dat" and clears the course's records. 1.
int EndGuidanceAndClearCourse(int flag);
// The drive screens' re-route step: route results, route slots, re-route
// state and pending notice cleared. 1.
int ClearRouteAndGuideState();
// The same with the guidance data cleared in place of the route slots. 1.
int ClearRouteAndGuideData();
// The via points and then the destination of the current course go to the
// recent destinations and (all but interchange points) to the repeated
// destinations; both are saved.
void AddCourseToHistory();
// Without a valid fix the course's start point becomes the GPS settings'
// current position.
void UseCourseStartAsPosition();
// A course-check reset of the screen helpers (installed by the screens that
// keep one; null: nothing).
void SetCourseCheckResetHook(std::function<void()> hook);

// ---- day and night

// The table's sunrise and sunset (hhmm) for a date; -1 for a month outside
// 1..12 or a day outside 1..31.
int SunriseHhmm(int month, int day);
int SunsetHhmm(int month, int day);

struct DayNightInputs {
    int32_t nightMode = 0;      // eNightMode: 1 always day, 2 always night, 4 user times
    int32_t userNightHhmm = 0;  // lNightModeUserTime entry 0
    int32_t userDayHhmm = 0;    // entry 1
    bool hasTime = false;       // a valid fix, or the local clock after the first fix
    int month = 1, day = 1, hour = 0, minute = 0;
};
struct DayNight {
    int32_t dayFlag = -1;  // 1 day, 0 night, -1 not yet decided
    int32_t phase = 1;     // 0 dawn, 1 day, 2 dusk, 3 night
};
DayNight DecideDayNight(const DayNightInputs& in);

// Re-decides from the UI settings, the fix and the program's clock; 1 when
// the day flag changed.
int UpdateDayNight();
int32_t GetDayNightState();
int32_t GetDayNightPhase();
// Back to "not yet decided" (tests).
void ResetDayNight();

// ---- junction image names

// Looks an image name up among the current board's images (tests install
// their own; null: the board helper's image loader).
void SetCrossImageLookup(std::function<bool(const std::string& name)> lookup);
int FormatCrossImageNameQ(std::string* out);
int FormatCrossImageNameS(int kind, std::string* out);
int IsCrossImageClass26(int32_t panelMode);
int IsCrossImageClass17(int32_t id);

// ---- others

// The link ids (at most 4, and at most max) of the interchange nearest the
// point on its way on (entry 1) or off (entry 0), from the search module;
// their count, 0 while the module is not running.
int NearestInterchangeLinks(int32_t x, int32_t y, int entry, int32_t* ids, int max);

// Seconds still to drive for a distance by the matched road's class.
int EstimateTimeFromDistance(int32_t metres, int32_t roadClass);
int EstimateTimeFromDistance(int32_t metres);

class CRegDestAdvisor {
public:
    void Reset();
    // Offers a registered place whose alarm is due (at most every 4000 ms,
    // not while guidance runs); 0.
    int Check();
    uint32_t LastCheckTick() const { return m_lastCheckTick; }

private:
    uint32_t m_lastCheckTick = 0;
};
// The global switch that keeps the advisor quiet.
void SetNoAdviceSwitch(int on);

// Offers the route around a traffic event once per event while guidance
// runs; 1 when offered.
int OfferTrafficReroute(int chapterId);
void ResetTrafficRerouteOffer();

// After the settings loader set a damaged settings file aside: the driver
// is told that the defaults are used (the count is taken).
void WarnUserSettingsReset();
