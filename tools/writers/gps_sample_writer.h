#pragma once
// A short receiver log for the GPS log screen and its tests: twenty-five
// seconds of NMEA (GGA, GSA, GSV and RMC each second) at 37°30'N 127°00'E.
// Seconds 0 to 4 are a fix with four satellites in view (PRN 5 on the
// horizon due east and PRN 12 used, PRN 7 unused, PRN 9 below the horizon);
// second 3 reports an HDOP of 10.0; from second 5 the receiver's clock
// stands still at 03:15:05 for twenty seconds.
#include <string>

namespace writers {

inline constexpr const char* kGpsSampleFile = "GpsSample.gps";

std::string GpsSampleLogText();
// "GpsSample.gps" in the root folder.
bool WriteGpsSampleLog(const std::string& root, std::string* error);

}  // namespace writers
