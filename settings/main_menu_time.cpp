/*
 * Splits a time into a date and a time of day, maps a weekday to its alarm-mask bit and orders
 * dates and times. Order gives 1, 0 or -1, and each compare function returns the first nonzero
 * result, from the most significant field down.
 */
#include "settings/main_menu_time.h"

namespace {

int Order(int a, int b) { return a > b ? 1 : (a < b ? -1 : 0); }

}  // namespace

int MainMenuDateTime::SplitDateTime(const NvTime& time, PackedDate* date, PackedTimeOfDay* timeOfDay) {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    time.GetDateTime(&year, &month, &day, &hour, &minute, &second);
    if (date) *date = PackedDate{year, month, day};
    if (timeOfDay) *timeOfDay = PackedTimeOfDay{hour, minute, second};
    return 1;
}

int MainMenuDateTime::WeekdayBit(int weekday) {
    // Monday is the lowest bit; Sunday, weekday 0, comes last.
    static constexpr int kBits[7] = {kSunday, kMonday, kTuesday, kWednesday, kThursday, kFriday, kSaturday};
    // Weekday 3 gives kBits[3], which is kWednesday, 4. Weekday 7 or -1 gives 0, no bit.
    return (weekday >= 0 && weekday < 7) ? kBits[weekday] : 0;
}

int MainMenuDateTime::CompareDate(const PackedDate& a, const PackedDate& b) {
    // A later year decides even when its month or day is earlier.
    if (const int c = Order(a.uYear, b.uYear)) return c;
    if (const int c = Order(a.uMonth, b.uMonth)) return c;
    return Order(a.uDay, b.uDay);
}

int MainMenuDateTime::CompareTime(const PackedTimeOfDay& a, const PackedTimeOfDay& b) {
    if (const int c = Order(a.uHour, b.uHour)) return c;
    if (const int c = Order(a.uMinute, b.uMinute)) return c;
    return Order(a.uSecond, b.uSecond);
}
