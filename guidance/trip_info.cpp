/*
 * Follows a drive fix by fix. It sums driving time and distance, filters speeds into a maximum and
 * an average, estimates the arrival, and models fuel, CO2, an eco score and a calm or hard state.
 * It also keeps a snapshot of the trip in a binary file so that an interrupted trip can be
 * restored. CMgrTripService holds the live record and the last saved image under m_lock: InitAt
 * loads the image, StartTrip and EndTrip write an empty one, and Update advances the record and
 * saves it from time to time.
 */
#include "guidance/trip_info.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/byte_cursor.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/course_current.h"
#include "settings/global_data.h"

namespace {

struct TablePoint {
    double x, y;
};
// Economy (km/L) by speed (km/h); the last row's x of 1000 ends the table.
constexpr TablePoint kEconomyBySpeed[] = {{10, 7},   {20, 10},  {30, 12},  {40, 14},  {50, 15},  {60, 16},
                                          {70, 17},  {80, 16},  {90, 15},  {100, 14}, {110, 13}, {120, 12},
                                          {130, 11}, {140, 9},  {160, 6},  {200, 3},  {1000, 3}};
// CO2 (g/km) by economy (km/L).
constexpr TablePoint kCo2ByEconomy[] = {{8.3, 284}, {9, 246}, {11, 201}, {13, 170}, {15, 155}, {20, 111}, {1000, 111}};

// Interpolates linearly between the two breakpoints around x, and returns the last value above the
// last x. Example: 75 km/h lies between (70, 17) and (80, 16) and gives 16.5 km/L.
template <size_t N>
double Lookup(const TablePoint (&table)[N], double x) {
    // Below the first breakpoint there is no row to the left: the first
    // row's value holds.
    if (x <= table[0].x) return table[0].y;
    for (size_t i = 1; i < N; ++i) {
        if (x <= table[i].x) {
            const TablePoint a = table[i - 1], b = table[i];
            return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        }
    }
    return table[N - 1].y;
}

void PutName(platform::ByteWriter& w, const char16_t* name) {
    for (int i = 0; i < kTripNameUnits; ++i) w.U16(name[i]);
}
// The last unit is forced to 0, so a name read from a file always ends inside its array.
void GetName(platform::ByteReader& r, char16_t* name) {
    for (int i = 0; i < kTripNameUnits; ++i) name[i] = r.U16();
    name[kTripNameUnits - 1] = 0;
}
// Text longer than kTripNameUnits - 1 units is cut, and the rest of the array is zeroed.
void SetName(char16_t* dst, std::u16string_view text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(kTripNameUnits - 1));
    std::fill(dst, dst + kTripNameUnits, 0);
    std::copy(text.begin(), text.begin() + static_cast<long>(n), dst);
}

// Running sums of a trip read back from a file may hold anything: they
// stop at the int32 range instead of wrapping.
void AddHeld(int32_t& sum, int64_t add) {
    // Example: a sum of INT32_MAX - 1 plus 5 stays at INT32_MAX.
    sum = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(sum) + add, INT32_MIN, INT32_MAX));
}

// Every value of a record read from outside held to what the computer can
// have written: a damaged file must not show a negative average or a
// score of millions, nor drive later sums past their range.
void HoldToRanges(TripRecord& t) {
    auto hold = [](int32_t& v, int32_t lo, int32_t hi) { v = std::clamp(v, lo, hi); };
    for (int32_t* v : {&t.drivingS, &t.drivenM, &t.drivingHms, &t.drivenCopyM, &t.remainingHms, &t.courseValue,
                       &t.speedCount, &t.arrivalDate, &t.arrivalTime})
        hold(*v, 0, INT32_MAX);
    hold(t.maxSpeedKmh, 0, kTripTopSpeedKmh);
    hold(t.avgSpeedKmh, 0, kTripTopSpeedKmh);
    // The sum of speeds cannot exceed speedCount times the top speed; the product is taken in 64
    // bits.
    hold(t.speedSum, 0, static_cast<int32_t>(std::min<int64_t>(int64_t{t.speedCount} * kTripTopSpeedKmh, INT32_MAX)));
    // -1 is allowed in the ring, and Update leaves negative slots out of its mean.
    for (int32_t& v : t.ring) hold(v, -1, kTripTopSpeedKmh);
    // Ring indexes from outside are held inside the ring.
    if (t.ringPos < 0 || t.ringPos >= kTripSpeedRing) t.ringPos = 0;
    hold(t.ringCount, 0, kTripSpeedRing);
    int32_t* e = t.economy;
    // The economy step also takes the receiver's speed unfiltered (up to 255).
    for (int i = 0; i < 20; ++i) hold(e[kEcoSpeeds + i], 0, 255);
    // Count and position of the 20-slot speed ring, held the same way EconomyStep holds them.
    hold(e[kEcoSpeedCount], 0, 20);
    if (e[kEcoSpeedPos] < 0 || e[kEcoSpeedPos] >= 20) e[kEcoSpeedPos] = 0;
    hold(e[kEcoFuelMl], 0, INT32_MAX);
    hold(e[kEcoFuelUlPart], 0, 999);
    // These bounds are what EconomyStep can produce. 2380 is the table's top of 17 km/L times the
    // largest factor 1.4, times 100. 284 g/km is the CO2 table's top. The score range is (-2 - 4)
    // x 100 to (4 + 1) x 100. The acceleration limit is 15 km/h/s x 10.
    hold(e[kEcoEconomyX100], 0, 2380);
    hold(e[kEcoCo2GPerKm], 0, 284);
    hold(e[kEcoScoreX100], -600, 500);
    hold(e[kEcoState], 0, 2);
    hold(e[kEcoAccelX10], -150, 150);
    hold(e[kEcoDistanceTenths], 0, INT32_MAX);
    hold(e[kEcoTimeTenths], 0, INT32_MAX);
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && IsLeap(y)) return 29;
    // month must be 1 to 12; TripAddSeconds forces that before it calls.
    return kDays[(m - 1) % 12];
}

}  // namespace

double TripEconomyAtSpeed(double speedKmh) { return Lookup(kEconomyBySpeed, speedKmh); }
double TripCo2OfEconomy(double kmPerL) { return Lookup(kCo2ByEconomy, kmPerL); }

// Fuel is kept as whole millilitres plus a microlitre part. Example: 15000 tenths (1500 m) on 100
// mL gives 15 km/L.
double TripFuelEconomy(const TripRecord& r) {
    const int64_t fuelUl = int64_t{r.economy[kEcoFuelMl]} * 1000 + r.economy[kEcoFuelUlPart];
    if (fuelUl <= 0) return 0;
    // Metres per millilitre are kilometres per litre.
    return (r.economy[kEcoDistanceTenths] / 10.0) / (static_cast<double>(fuelUl) / 1000.0);
}

int32_t TripReferenceSpeed(const TripRecord& r) {
    const int32_t tenthsS = r.economy[kEcoTimeTenths];
    if (tenthsS <= 0) return 0;
    const double kmh = (r.economy[kEcoDistanceTenths] / 10.0) / (tenthsS / 10.0) * 3.6;
    return static_cast<int32_t>(std::clamp(kmh + 0.5, 0.0, static_cast<double>(kTripTopSpeedKmh)));
}

// Packs hhmmss into one integer with the hours capped at 9999. Example: 3725 s gives 10205, that
// is 1 h 02 min 05 s.
int32_t TripHms(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    return static_cast<int32_t>(std::min<int64_t>(h, 9999) * 10000 + m * 100 + s);
}

// date is yyyymmdd and time is hhmmss. Seconds carry into minutes, hours and whole days, and the
// days are then walked one at a time through the month lengths. Example: 235930 plus 45 s gives 75
// s, 60 min and 24 h, so the time becomes 000015 and the date moves one day on, into the next
// month or year when the day passes the month's end.
void TripAddSeconds(int32_t* date, int32_t* time, int64_t seconds) {
    int year = *date / 10000, month = *date / 100 % 100, day = *date % 100;
    int64_t s = *time % 100 + seconds;
    int64_t mi = *time / 100 % 100 + s / 60;
    s %= 60;
    int64_t h = *time / 10000 + mi / 60;
    mi %= 60;
    int64_t days = h / 24;
    h %= 24;
    // A month or day out of range in a damaged date is set to 1, so the walk stays inside DaysIn's
    // table.
    if (month < 1 || month > 12) month = 1;
    if (day < 1) day = 1;
    while (days-- > 0) {
        if (++day > DaysIn(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    *date = year * 10000 + month * 100 + day;
    *time = static_cast<int32_t>(h * 10000 + mi * 100 + s);
}

// The field order must match DecodeTripRecord exactly, because the file holds no field tags.
std::vector<uint8_t> EncodeTripRecord(const TripRecord& r) {
    platform::ByteWriter w;
    PutName(w, r.startName);
    PutName(w, r.destName);
    w.I32(r.startPoint.x);
    w.I32(r.startPoint.y);
    for (int32_t v : {r.arrivalDate, r.arrivalTime, r.drivingS, r.drivenM, r.drivingHms, r.drivenCopyM,
                      r.remainingHms, r.courseValue, r.maxSpeedKmh, r.avgSpeedKmh, r.speedSum, r.speedCount})
        w.I32(v);
    for (int32_t v : r.ring) w.I32(v);
    w.I32(r.ringPos);
    w.I32(r.ringCount);
    for (int32_t v : r.economy) w.I32(v);
    return w.Data();
}

bool DecodeTripRecord(const uint8_t* data, size_t size, TripRecord* out) {
    // Only the first kTripRecordBytes bytes are read, and any bytes after them are ignored.
    if (!data || size < kTripRecordBytes || !out) return false;
    platform::ByteReader r(data, kTripRecordBytes);
    TripRecord t;
    GetName(r, t.startName);
    GetName(r, t.destName);
    t.startPoint.x = r.I32();
    t.startPoint.y = r.I32();
    for (int32_t* v : {&t.arrivalDate, &t.arrivalTime, &t.drivingS, &t.drivenM, &t.drivingHms, &t.drivenCopyM,
                       &t.remainingHms, &t.courseValue, &t.maxSpeedKmh, &t.avgSpeedKmh, &t.speedSum, &t.speedCount})
        *v = r.I32();
    for (int32_t& v : t.ring) v = r.I32();
    t.ringPos = r.I32();
    t.ringCount = r.I32();
    for (int32_t& v : t.economy) v = r.I32();
    // If the reader reports an error, the record is dropped and *out is left as it was.
    if (!r.Ok()) return false;
    HoldToRanges(t);
    *out = t;
    return true;
}

std::vector<uint8_t> EncodeTripFile(const TripRecord& r) {
    platform::ByteWriter w;
    // The float marker comes first, and the record follows at byte 4.
    w.F32(kTripFileMarker);
    const std::vector<uint8_t> body = EncodeTripRecord(r);
    w.Bytes(body.data(), body.size());
    return w.Data();
}

bool DecodeTripFile(const uint8_t* data, size_t size, TripRecord* out) {
    if (!data || size < kTripFileBytes) return false;
    platform::ByteReader r(data, size);
    if (r.F32() != kTripFileMarker) return false;
    TripRecord t;
    if (!DecodeTripRecord(data + 4, size - 4, &t)) return false;
    // A start point still at (0, 0) counts as no saved trip; Update fills the start point on the
    // first fix of an active trip.
    if (t.startPoint.x == 0 && t.startPoint.y == 0) return false;
    if (out) *out = t;
    return true;
}

int CMgrTripService::Init() {
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    std::u16string path(global.m_configFolder);
    std::string native;
    if (!path.empty()) {
        path += kTripFileName;
        // With no config folder, native stays empty and InitAt neither reads nor writes a file.
        platform::NativePath(platform::Utf16ToUtf8(path), native);
    }
    return InitAt(native, global.m_tripSave == 1);
}

int CMgrTripService::InitAt(const std::string& nativePath, bool tripSave) {
    MgrLock hold(m_lock);
    ResetLocked();
    m_started = m_active = false;
    m_loaded = false;
    m_tripSave = tripSave;
    m_path = nativePath;
    m_image = TripRecord{};
    // Without trip saving or a path, the service runs from memory only. The result is 1 in every
    // case.
    if (!tripSave || m_path.empty()) return 1;
    std::vector<uint8_t> bytes;
    TripRecord saved;
    if (platform::FileExists(m_path) && platform::ReadWholeFile(m_path, bytes) &&
        DecodeTripFile(bytes.data(), bytes.size(), &saved)) {
        // The loaded image becomes both the saved snapshot and the live record, and Restore can
        // bring it back into the record later.
        m_image = saved;
        m_record = saved;
        m_loaded = true;
        return 1;
    }
    // A missing file or a foreign image: the file starts again with the
    // marker and an empty trip.
    WriteImageLocked();
    return 1;
}

void CMgrTripService::ResetLocked() {
    m_record = TripRecord{};
    m_lastPos = {};
    m_lastFixS = 0;
    m_lastDate = m_lastTime = m_lastSpeed = 0;
    m_hasPosition = false;
    m_goal = {};
    m_lastSaveMs = 0;
    // Armed and with no last save, so the first save in Update is not held back by the 30 s gap.
    m_armed = true;
}

void CMgrTripService::Reset() {
    MgrLock hold(m_lock);
    ResetLocked();
}

int CMgrTripService::Restore(const MapPoint& goal) {
    MgrLock hold(m_lock);
    // Returns 1 only when a saved trip was loaded at init; otherwise the live record is kept, and
    // the trip still becomes active.
    if (m_loaded) m_record = m_image;
    m_started = m_active = true;
    m_goal = goal;
    m_cancelText.clear();
    return m_loaded ? 1 : 0;
}

int CMgrTripService::WriteImageLocked() {
    if (!m_tripSave || m_path.empty()) return 0;
    // The file always receives m_image, the last snapshot, never the live record.
    return platform::AtomicReplaceFile(m_path, EncodeTripFile(m_image)) ? 1 : 0;
}

int CMgrTripService::SaveNow() {
    MgrLock hold(m_lock);
    m_image = m_record;
    m_lastSaveMs = platform::GetTickCount64();
    return WriteImageLocked();
}

void CMgrTripService::StartTrip(const std::u16string& startName, const std::u16string& destName,
                                CMgrConfigUIInfoCourse* course, int32_t courseM) {
    std::u16string start = startName;
    // The course is read and written before m_lock is taken. When the default start name is given,
    // the course's start point name is used and then blanked in the course slot.
    if (start == kTripStartDefault && course) {
        _tagUISTRUCT_COURSEPOS pos;
        if (course->GetStartPoint(&pos) == 1 && !CoursePosName(pos).empty()) {
            start = std::u16string(CoursePosName(pos));
            std::fill(std::begin(pos.PosInfo.szName), std::end(pos.PosInfo.szName), 0);
            course->SetPoint(kCourseSlotStart, pos);
        }
    }
    MgrLock hold(m_lock);
    ResetLocked();
    SetName(m_record.startName, start);
    SetName(m_record.destName, destName);
    m_record.courseValue = std::max(0, courseM);
    // The file is emptied at once, so a new trip cannot be restored until its first save.
    m_image = TripRecord{};
    WriteImageLocked();
    m_started = m_active = true;
    m_cancelText.clear();
}

bool CMgrTripService::StartOrContinueTrip(const std::u16string& startName, const std::u16string& destName,
                                          const MapPoint& goal, int32_t courseM, CMgrConfigUIInfoCourse* course) {
    {
        MgrLock hold(m_lock);
        // An active trip to the same non-zero goal continues, and the call returns false; a zero
        // goal always starts a new trip. The lock is released here because StartTrip takes it
        // itself.
        if (m_active && !(goal.x == 0 && goal.y == 0) && goal == m_goal) return false;
    }
    StartTrip(startName, destName, course, courseM);
    MgrLock hold(m_lock);
    m_goal = goal;
    return true;
}

void CMgrTripService::EndTrip(bool keepText, const std::function<std::u16string(const MapPoint&)>& areaName) {
    MgrLock hold(m_lock);
    // The arrival becomes the date and time of the last fix handed to Update.
    m_record.arrivalDate = m_lastDate;
    m_record.arrivalTime = m_lastTime;
    m_active = false;
    m_record.remainingHms = 0;
    m_image = TripRecord{};
    WriteImageLocked();
    if (!keepText) m_cancelText = (areaName ? areaName(m_lastPos) : std::u16string()) + kTripCancelSuffix;
}

void CMgrTripService::Update(const TripUpdate& u) {
    MgrLock hold(m_lock);
    TripRecord& r = m_record;
    // The first fix after a reset only sets the baseline for the next fix.
    const double dt = u.fixTimeS - m_lastFixS;
    double dd = 0;
    if (m_hasPosition) {
        // Gaps over 10 s and jumps over 100 m between fixes are not counted. Time and distance add
        // up whether or not a trip is active.
        if (dt > 0 && dt <= 10) AddHeld(r.drivingS, static_cast<int64_t>(dt + 0.5));
        dd = GetApproxDistance(m_lastPos, u.position);
        if (dd > 0 && dd <= 100) AddHeld(r.drivenM, static_cast<int64_t>(dd + 0.5));
    }
    int32_t v = u.speedKmh;
    if (m_active) {
        if (r.startPoint.x == 0 && r.startPoint.y == 0) r.startPoint = u.position;
        r.drivingHms = TripHms(r.drivingS);
        r.drivenCopyM = r.drivenM;
        if (u.courseValue > 0) r.courseValue = u.courseValue;
        // Example: with a previous ring speed of 60, a reading of 130 rises by more than 49, so 70
        // is used instead. A reading above 250 counts as 0.
        if (v > 250) {
            v = 0;
        } else if (r.ringCount > 0) {
            const int32_t previous = r.ring[(r.ringPos + kTripSpeedRing - 1) % kTripSpeedRing];
            if (previous >= 0 && static_cast<int64_t>(v) - previous > 49) v = previous <= 240 ? previous + 10 : 250;
        }
        r.ring[r.ringPos] = v;
        r.ringPos = (r.ringPos + 1) % kTripSpeedRing;
        r.ringCount = std::min(r.ringCount + 1, kTripSpeedRing);
        int64_t ringSum = 0;
        int ringN = 0;
        for (int32_t s : r.ring)
            if (s >= 0) ringSum += s, ++ringN;
        // The maximum is taken over the mean of the ring, not over single readings, so one spike
        // cannot set it.
        if (ringN > 0) {
            const int32_t mean = static_cast<int32_t>(std::min(static_cast<double>(ringSum) / ringN + 0.5, 2e9));
            r.maxSpeedKmh = std::max(r.maxSpeedKmh, mean);
        }
        AddHeld(r.speedSum, v);
        AddHeld(r.speedCount, 1);
        if (r.speedCount > 0)
            r.avgSpeedKmh = static_cast<int32_t>(std::clamp(static_cast<double>(r.speedSum) / r.speedCount + 0.5, -2e9, 2e9));
    }
    m_lastPos = u.position;
    m_lastFixS = u.fixTimeS;
    m_lastDate = u.date;
    m_lastTime = u.time;
    m_lastSpeed = v;
    m_hasPosition = true;
    // The remaining time comes in as seconds and is kept in the record as
    // hhmmss only: the estimate is made from the seconds handed in.
    if (u.remainingS > 0 && m_active) {
        int32_t date = u.date, time = u.time;
        TripAddSeconds(&date, &time, u.remainingS);
        r.arrivalDate = date;
        r.arrivalTime = time;
        r.remainingHms = TripHms(u.remainingS);
    }
    // Runs for every fix, active or not: with the filtered speed when a trip is active and with
    // the raw speed otherwise.
    EconomyStep(v, dt, dd);
    if (!m_active) return;
    const uint64_t now = platform::GetTickCount64();
    const uint64_t sinceSave = now - m_lastSaveMs;
    // Saves come at least 30 s apart and only while armed, either when nearly stopped (below 4
    // km/h) or 5 min after the last save. A save disarms, and a speed over 19 km/h rearms.
    // Example: stopping at a light saves once, and not again until the car has passed 19 km/h;
    // steady driving saves every 5 min.
    if ((u.speedKmh < 4 || sinceSave >= 300000) && m_armed && sinceSave >= 30000) {
        m_image = r;
        WriteImageLocked();
        m_lastSaveMs = now;
        m_armed = false;
    } else if (u.speedKmh > 19) {
        m_armed = true;
    }
}

void CMgrTripService::EconomyStep(int32_t speedKmh, double dtS, double ddM) {
    // Gaps of 0 s or less, of 60 s or more, or NaN are skipped entirely.
    if (!(dtS > 0 && dtS < 60)) return;
    int32_t* e = m_record.economy;
    int32_t& count = e[kEcoSpeedCount];
    int32_t& pos = e[kEcoSpeedPos];
    count = std::clamp(count, 0, 20);
    if (pos < 0 || pos >= 20) pos = 0;
    // The first step has no previous speed, so it counts as no acceleration.
    const int32_t previous = count > 0 ? e[kEcoSpeeds + (pos + 19) % 20] : speedKmh;
    e[kEcoSpeeds + pos] = speedKmh;
    pos = (pos + 1) % 20;
    count = std::min(count + 1, 20);
    const double accel = std::clamp((static_cast<double>(speedKmh) - previous) / dtS, -15.0, 15.0);
    e[kEcoAccelX10] = static_cast<int32_t>(std::lround(accel * 10));

    // Example: 60 km/h with an acceleration of 2 km/h/s gives 16 x 0.7 = 11.2 km/L.
    const double factor = accel <= -3 ? 1.2 : accel < -1 ? 1.4 : accel <= 1 ? 1.0 : accel < 3 ? 0.7 : 0.5;
    const double economy = TripEconomyAtSpeed(speedKmh) * factor;  // km/L
    const int64_t tenths = static_cast<int64_t>(ddM * 10);
    AddHeld(e[kEcoDistanceTenths], tenths);
    AddHeld(e[kEcoTimeTenths], std::llround(dtS * 10));
    // Fuel of the step, distance / economy, in microlitres: a step of a few
    // metres uses well under a millilitre, and rounding each step to whole
    // millilitres would make slow driving free and fast driving dear.
    const int64_t stepUl = std::llround(tenths / 10.0 / economy * 1000.0);
    // Example: 50 m at 11.2 km/L is 4464 microlitres; with 700 carried over, the sum of 5164 adds
    // 5 mL and keeps 164.
    const int64_t partUl = std::clamp(e[kEcoFuelUlPart], 0, 999) + stepUl;
    AddHeld(e[kEcoFuelMl], partUl / 1000);
    e[kEcoFuelUlPart] = static_cast<int32_t>(partUl % 1000);
    e[kEcoEconomyX100] = static_cast<int32_t>(std::lround(economy * 100));
    e[kEcoCo2GPerKm] = static_cast<int32_t>(std::lround(TripCo2OfEconomy(economy)));

    const int bySpeed = speedKmh == 0 ? -1 : speedKmh <= 40 ? 1 : speedKmh <= 60 ? 3 : speedKmh <= 90 ? 4
                                              : speedKmh <= 110 ? 0 : -2;
    const int byAccel = accel <= -3 ? -4 : accel <= 1 ? 1 : accel < 3 ? -1 : -3;
    // A running average: each step moves the score a tenth of the way toward (bySpeed + byAccel) x
    // 100. Example: steady driving at 60 km/h aims at 400, so a score of 0 becomes 40.
    e[kEcoScoreX100] = static_cast<int32_t>(std::lround(0.9 * e[kEcoScoreX100] + 0.1 * (bySpeed + byAccel) * 100));

    // The state: calm (1) or hard (2) for 2000 ms when the average of the
    // recent speeds passes the band of the speed class.
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) sum += e[kEcoSpeeds + i];
    const double mean = count ? static_cast<double>(sum) / count : 0;
    const double band = speedKmh >= 150 ? 10 : speedKmh >= 100 ? 15 : speedKmh >= 50 ? 20 : speedKmh >= 30 ? 25
                        : speedKmh < 15 ? 40 : 30;
    const uint32_t nowMs = static_cast<uint32_t>(platform::GetTickCount64());
    // Example: at 80 km/h the band is 20, and a mean of 55 is 25 off, so the state becomes 2.
    if (std::fabs(speedKmh - mean) > band) {
        e[kEcoState] = speedKmh > mean ? 2 : 1;
        e[kEcoStateTickMs] = static_cast<int32_t>(nowMs);
    } else if (e[kEcoState] != 0 && nowMs - static_cast<uint32_t>(e[kEcoStateTickMs]) >= 2000) {
        e[kEcoState] = 0;
    }
}

// Without full, only drivingS and drivenM are copied, and the rest of *out is left as it was.
void CMgrTripService::GetRecord(TripRecord* out, bool full) const {
    if (!out) return;
    MgrLock hold(m_lock);
    if (full) {
        *out = m_record;
        return;
    }
    out->drivingS = m_record.drivingS;
    out->drivenM = m_record.drivenM;
}

TripRecord CMgrTripService::Record() const {
    MgrLock hold(m_lock);
    return m_record;
}

void CMgrTripService::SetRecord(const TripRecord& r) {
    MgrLock hold(m_lock);
    m_record = r;
}

std::u16string CMgrTripService::CancelText() const {
    MgrLock hold(m_lock);
    return m_cancelText;
}

bool CMgrTripService::IsActive() const {
    MgrLock hold(m_lock);
    return m_active;
}

bool CMgrTripService::IsLoaded() const {
    MgrLock hold(m_lock);
    return m_loaded;
}

TripPanelFigures TripPanelFiguresOf(const TripRecord& r, bool active, int32_t plannedS,
                                    const int32_t (&tollTotals)[6], int32_t carType) {
    TripPanelFigures f;
    if (!active) return f;
    f.active = 1;
    f.drivenM = std::max(0, r.drivenM);
    // In 64 bits, held to 32: both spans come from outside the panel.
    const int64_t delay = int64_t{std::max(0, r.drivingS)} - std::max(0, plannedS);
    // Negative when the drive took less time than planned.
    f.delayS = static_cast<int32_t>(std::clamp<int64_t>(delay, INT32_MIN, INT32_MAX));
    // Car types 1 to 6 pick their own toll total, and any other type takes the first.
    const int32_t toll = tollTotals[carType >= 1 && carType <= 6 ? carType - 1 : 0];
    f.tollWon = std::max(0, toll);
    return f;
}
