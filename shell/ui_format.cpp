/*
 * Turns distances, times of day, durations and packed dates into UTF-16 display text, and names
 * the area around a map point. Every formatter goes through FormatWide, which prints with
 * vsnprintf into a 512-byte buffer and converts the UTF-8 result. Most of the distance formats
 * first round metres up to the next ten through RoundUpToTen.
 */
#include "shell/ui_format.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/mgr_text.h"
#include "mapdb/mgr_map.h"
#include "platform/codepage.h"
#include "search/module_sch.h"
#include "settings/module_gps.h"

std::u16string FormatWide(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    // vsnprintf returns the full length even when it cuts the output, so the count is clamped to
    // the 511 bytes actually in the buffer. A 600-byte result converts only 511 bytes.
    return platform::Utf8ToUtf16(std::string_view(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1)));
}

int32_t RoundUpToTen(int32_t distanceM) {
    if (distanceM % 10 == 0) return distanceM;
    // The last ten below the 32-bit limit has no ten above it in range.
    if (distanceM > INT32_MAX - 10) return INT32_MAX - INT32_MAX % 10;
    return (distanceM / 10) * 10 + 10;
}

std::u16string FormatDistanceKm(int32_t m) {
    if (m < 100) return u"0.0 km";
    if (m < 1000) return FormatWide("0.%d km", m / 100);
    // Metres are cut to hundreds rather than rounded, so 12345 gives "12.3 km".
    return FormatWide("%d.%d km", m / 1000, m % 1000 / 100);
}

std::u16string FormatDistanceMOrKmTenths(int32_t m) {
    // Rounding can carry into the km form: 995 becomes 1000 and shows "1.0km".
    m = RoundUpToTen(m);
    if (m < 1000) return FormatWide("%dm", m);
    return FormatWide("%d.%dkm", m / 1000, m % 1000 / 100);
}

std::u16string FormatDistanceKmShort(int32_t m) {
    m = RoundUpToTen(m);
    // Anything that rounds below 100 shows "0.1", including 0.
    if (m / 100 == 0) return u"0.1";
    if (m < 1000) return FormatWide("0.%d", m / 100);
    return FormatWide("%d", m / 1000);
}

std::u16string FormatDistanceMOrKm(int32_t m) {
    m = RoundUpToTen(m);
    if (m < 1000) return FormatWide("%dm", m);
    return FormatWide("%dkm", m / 1000);
}

std::u16string FormatDistanceNumber(int32_t m) {
    // Only the metre form rounds. 99999 shows "99.9" and 100000 shows "100".
    if (m < 1000) return FormatWide("%d", RoundUpToTen(m));
    if (m < 100000) return FormatWide("%d.%d", m / 1000, m % 1000 / 100);
    return FormatWide("%d", m / 1000);
}

std::u16string FormatDistanceWithUnit(int32_t m) {
    if (m < 1000) return FormatWide("%d m", RoundUpToTen(m));
    if (m < 100000) return FormatWide("%d.%d km", m / 1000, m % 1000 / 100);
    return FormatWide("%d km", m / 1000);
}

// s counts seconds and the hours wrap at 24, so 90000 gives "01:00".
std::u16string FormatClockHHMM(int32_t s) { return FormatWide("%02d:%02d", s / 3600 % 24, s / 60 % 60); }

std::u16string FormatDurationHHMM(int32_t s) {
    int32_t minutes = s / 60 % 60;
    const int32_t hours = s / 3600 % 24;
    // A duration that shows 00:00, including 0 and anything under a minute, shows "00:01" instead.
    if (hours == 0 && minutes == 0) minutes = 1;
    return FormatWide("%02d:%02d", hours, minutes);
}

std::u16string FormatSystemTimeHHMM(const platform::LocalDateTime& time) {
    return FormatWide("%02d:%02d", time.hour, time.minute);
}

std::u16string FormatDateTimeSlashed(int32_t d, int32_t t) {
    // d is packed as yyyymmdd and t as hhmmss. The seconds in t are not shown.
    return FormatWide("%04d/%02d/%02d %02d:%02d", d / 10000, d % 10000 / 100, d % 100, t / 10000, t % 10000 / 100);
}

std::u16string FormatDateTimeKorean(int32_t d, int32_t t) {
    // This form keeps only the last two digits of the year.
    return FormatWide("%02d년 %02d월 %02d일 %02d:%02d", d / 10000 % 100, d % 10000 / 100, d % 100, t / 10000,
                      t % 10000 / 100);
}

std::u16string FormatDurationHoursMinutes(int32_t s) {
    const int32_t hours = s / 3600 % 24;
    if (hours == 0) return FormatWide("%02d분", s / 60 % 60);
    return FormatWide("%2d시간 %02d분", hours, s / 60 % 60);
}

namespace {

// Hours and minutes of a packed hhmmss value; 60 minutes or more carry
// into the hour (the seconds are ignored).
void SplitPacked(int32_t v, int32_t& hours, int32_t& minutes) {
    hours = v / 10000;
    minutes = v % 10000 / 100;
    // 60 minutes or more become the next hour. For example, 9960 (hour 0, minute 99) becomes 1
    // hour 0 minutes.
    if (minutes >= 60) {
        ++hours;
        minutes = 0;
    }
}

}  // namespace

std::u16string FormatPackedHoursMinutes(int32_t v) {
    int32_t h = 0, min = 0;
    SplitPacked(v, h, min);
    if (h <= 0) return FormatWide("%02d분", min);
    return FormatWide("%02d시간 %02d분", h, min);
}

std::u16string FormatPackedHoursMinutesColon(int32_t v) {
    int32_t h = 0, min = 0;
    SplitPacked(v, h, min);
    if (h <= 0) return FormatWide("%02d분", min);
    return FormatWide("%02d:%02d분", h, min);
}

// Always returns 1. If the address code or the area name is missing, the text-table entry (2, 2)
// is used instead.
int GetAreaNameOfPoint(const MapPoint& point, std::u16string& out) {
    uint32_t code = 0;
    char16_t name[256] = {};
    if (CMgrMap::Instance()->GetAddressCode(point, &code) == 1 &&
        CModuleSCH::Instance()->GetAreaName(code, name, 7) > 0 && name[0] != 0) {
        out = name;
    } else {
        out = GetMgrText(2, 2);
    }
    return 1;
}

int FormatAreaNameWithDistance(const MapPoint& point, std::u16string& out) {
    const MapPoint here = CMgrConfigModuleGPS::Instance()->GetMatchedPosition();
    const int32_t metres = static_cast<int32_t>(GetDistanceUTM(here, point));
    std::u16string name;
    GetAreaNameOfPoint(point, name);
    // The distance is measured from the matched GPS position. "\\r" puts a backslash and an r into
    // the text, so 1234 m ends in "\r[1.2km]".
    out = name + FormatWide("\\r[%.1fkm]", metres / 1000.0);
    return 1;
}
