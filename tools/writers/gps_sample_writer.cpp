/*
 * Produces a fixed NMEA receiver log, twenty-five seconds of four sentences each, and writes it to
 * a file in the data root through the atomic replace.
 */
#include "tools/writers/gps_sample_writer.h"

#include <cstdio>

#include "platform/file_io.h"
#include "platform/paths.h"

namespace writers {

namespace {

// The checksum is the XOR of every byte between "$" and "*", written as two uppercase hex digits
// followed by CR LF; "*XX\r\n" and its terminator fit the 8-byte tail.
std::string Sentence(const std::string& body) {
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

}  // namespace

std::string GpsSampleLogText() {
    std::string text;
    for (int i = 0; i < 25; ++i) {
        // Seconds 0 to 4 advance, and every later second repeats 5.
        const int second = i < 5 ? i : 5;
        char time[16];
        std::snprintf(time, sizeof time, "0315%02d.000", second);
        const std::string t(time);
        // Only the fourth second reports an HDOP of 10.0, in both GGA and GSA.
        const char* hdop = i == 3 ? "10.0" : "1.0";
        text += Sentence("GPGGA," + t + ",3730.0000,N,12700.0000,E,1,02," + hdop + ",59.9,M,23.7,M,,0000");
        text += Sentence(std::string("GPGSA,A,3,05,12,,,,,,,,,,,2.0,") + hdop + ",1.0");
        text += Sentence("GPGSV,1,1,04,05,00,090,40,07,45,180,35,09,-3,010,30,12,60,300,42");
        text += Sentence("GPRMC," + t + ",A,3730.0000,N,12700.0000,E,0.0,0.0,121226,,,A");
    }
    return text;
}

bool WriteGpsSampleLog(const std::string& root, std::string* error) {
    return platform::AtomicReplaceFile(platform::ResolveUnder(root, kGpsSampleFile), GpsSampleLogText(), error);
}

}  // namespace writers
