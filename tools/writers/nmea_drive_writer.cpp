/*
 * Turns a list of link ids into a simulated drive of one fix a second and renders it as an NMEA
 * receiver log. PlanDrive first reads every link's shape through CMgrMap and cuts it into straight
 * pieces with metre lengths and per-link remaining distances. It then walks those pieces at
 * speed/3.6 metres a second, giving each fix a true road position and a reported one offset by
 * seeded noise. FormatNmeaDrive turns the fixes into checksummed sentences, and DriveMatchInput
 * turns one fix into matcher input. WriteDemoDrive opens the map, plans the demo links, closes the
 * map and writes the log in one atomic replace.
 */
#include "tools/writers/nmea_drive_writer.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "mapdb/link_id.h"
#include "mapdb/mgr_map.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "positioning/map_match.h"

namespace writers {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A straight stretch between two consecutive shape points of one link; the link-wide fields (rest
// and total) are filled only after all of that link's pieces exist.
struct Piece {
    MapPoint a, b;
    double lengthM;
    uint32_t linkId;
    int32_t bearing;
    bool tunnel;
    double linkRestAfterM;  // the link's remaining length after this piece
    // Length of the whole link, the same on every piece of it; the stop test compares toEndM with
    // half of it.
    double linkTotalM;
};

// Wraps a body as "$body*HH\r\n", where HH is the XOR of every body byte in two upper-case hex
// digits; '$' and '*' stay out of the sum. Body "A" (0x41) gives "$A*41\r\n".
std::string Sentence(const std::string& body) {
    uint8_t sum = 0;
    for (char c : body) sum ^= static_cast<uint8_t>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// dddmm.mmmm from map units.
std::string NmeaAngle(int32_t units, int degreeDigits) {
    // Splits the degrees into a whole part and minutes: 37.5 degrees with two degree digits gives
    // whole 37 and minutes 30.0, printed "3730.0000", the minutes always seven characters with
    // four decimals.
    const double deg = static_cast<double>(units) / kMapUnitsPerDegree;
    const int whole = static_cast<int>(deg);
    const double minutes = (deg - whole) * 60.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d%07.4f", degreeDigits, whole, minutes);
    return buf;
}

}  // namespace

// Gives one fix per second, from the start of the first link to within one step of the end of the
// last, or an empty vector when any link cannot be read.
std::vector<DriveFix> PlanDrive(CMgrMap& map, const std::vector<uint32_t>& links, const DriveOptions& options) {
    std::vector<Piece> pieces;
    std::vector<MapPoint> shape;
    for (uint32_t id : links) {
        MneLinkGuideRecord record{};
        CMneRoadLineMapFile* lines = map.RoadLines();
        // One unreadable link, or a shape of fewer than two points, empties the whole result;
        // callers treat empty as failure.
        if (!map.GetLinkRecord(id, &record) || !lines || !lines->GetLinkShapeCopy(id, 1, shape) || shape.size() < 2)
            return {};
        const bool tunnel = MneIsTunnelStructure(MneLinkStructureKind(record));
        // first marks where this link's pieces start, so the backward pass below touches only
        // them.
        const size_t first = pieces.size();
        for (size_t i = 0; i + 1 < shape.size(); ++i) {
            // The metre-per-unit factors are taken for the piece's two latitudes, so a piece's
            // length is a flat-plane distance in metres.
            const double lonF = GetLonMeterPerUnit(shape[i].y, shape[i + 1].y);
            const double latF = GetLatMeterPerUnit(shape[i].y, shape[i + 1].y);
            const double dx = (shape[i + 1].x - shape[i].x) * lonF, dy = (shape[i + 1].y - shape[i].y) * latF;
            pieces.push_back({shape[i], shape[i + 1], std::sqrt(dx * dx + dy * dy), id,
                              CMneAngle::Bearing(shape[i], shape[i + 1]), tunnel, 0.0, 0.0});
        }
        double rest = 0.0;
        // Runs over this link's pieces from last to first, so each gets the length still to go
        // after it. Pieces of 30, 50 and 20 m get 70, 20 and 0, and rest ends as the link total,
        // 100.
        for (size_t i = pieces.size(); i-- > first;) {
            pieces[i].linkRestAfterM = rest;
            rest += pieces[i].lengthM;
        }
        for (size_t i = first; i < pieces.size(); ++i) pieces[i].linkTotalM = rest;
    }

    // One generator feeds every draw in a fixed order (radius, then angle, per fix and per
    // standing second), so the same seed and links repeat the same drive; adding or moving a draw
    // shifts every later position.
    std::mt19937 rng(options.seed);
    std::uniform_real_distribution<double> radius(options.noiseMinM, options.noiseMaxM);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * kPi);
    std::vector<DriveFix> out;
    // Metres advanced per fix: 50 km/h gives about 13.89 m a second.
    const double step = options.speedKmh / 3.6;
    size_t piece = 0;
    double along = 0.0;  // metres into the current piece
    int32_t second = options.startSecondsOfDay;
    bool stopped = false;
    while (piece < pieces.size()) {
        const Piece& p = pieces[piece];
        // Fraction of the current piece already driven; a zero-length piece gives 0 rather than a
        // division by zero.
        const double t = p.lengthM > 0 ? along / p.lengthM : 0.0;
        DriveFix f;
        f.secondsOfDay = second++;
        // The true position is a linear interpolation in map units between the piece's ends,
        // rounded to whole units.
        f.truth = {static_cast<int32_t>(std::lround(p.a.x + (p.b.x - p.a.x) * t)),
                   static_cast<int32_t>(std::lround(p.a.y + (p.b.y - p.a.y) * t))};
        // The noise is drawn even for seconds without a fix, so the draw order does not depend on
        // tunnelGap.
        const double r = radius(rng), w = angle(rng);
        // Factors at the true latitude turn the metre offset r at angle w back into map units on
        // each axis.
        const double lonF = GetLonMeterPerUnit(f.truth.y, f.truth.y), latF = GetLatMeterPerUnit(f.truth.y, f.truth.y);
        f.reported = {f.truth.x + static_cast<int32_t>(std::lround(r * std::cos(w) / lonF)),
                      f.truth.y + static_cast<int32_t>(std::lround(r * std::sin(w) / latF))};
        f.headingDeg = p.bearing;
        f.linkId = p.linkId;
        // Metres left in this piece plus the link's pieces after it, truncated to whole metres.
        f.toEndM = static_cast<int32_t>(p.lengthM - along + p.linkRestAfterM);
        f.noFix = options.tunnelGap && p.tunnel;
        // Without a fix of its own the receiver holds its last position.
        if (f.noFix && !out.empty()) f.reported = out.back().reported;

        // The stop: halfway along its link, for the given seconds.
        const bool atStop = !stopped && options.stopLink && p.linkId == options.stopLink && f.toEndM <= p.linkTotalM / 2;
        // Fires once per drive, on the first fix of stopLink whose distance to the link's end is
        // at most half the link. stopLink is compared as given, reverse bit included, and 0
        // disables the stop.
        if (atStop) {
            stopped = true;
            f.speedKmh = 0;
            // Emits stopSeconds standing fixes at the same true point, at secondsOfDay through
            // secondsOfDay + stopSeconds - 1, each with fresh noise; stopSeconds 0 emits none.
            for (int32_t s = 0; s < options.stopSeconds; ++s) {
                DriveFix still = f;
                still.secondsOfDay = f.secondsOfDay + s;
                const double rr = radius(rng), ww = angle(rng);
                still.reported = {f.truth.x + static_cast<int32_t>(std::lround(rr * std::cos(ww) / lonF)),
                                  f.truth.y + static_cast<int32_t>(std::lround(rr * std::sin(ww) / latF))};
                out.push_back(still);
            }
            // continue skips advancing along, so the next pass emits the same point again, now as
            // a moving fix because stopped is set, at the second after the last standing one.
            second = f.secondsOfDay + options.stopSeconds;
            continue;
        }
        f.speedKmh = options.speedKmh;
        out.push_back(f);

        // One step can cross several short pieces, with the remainder carried into the next. The
        // loop ends once along passes the last piece, so the final fix can lie up to one step
        // before the end.
        along += step;
        while (piece < pieces.size() && along >= pieces[piece].lengthM) {
            along -= pieces[piece].lengthM;
            ++piece;
        }
    }
    return out;
}

// Fills the matcher input with fixed good-reception values; time is a fixed base plus
// secondsOfDay, so it rises by one per fix second.
_tagGpsParsedData DriveMatchInput(const DriveFix& f) {
    _tagGpsParsedData in;
    in.x = f.reported.x;
    in.y = f.reported.y;
    in.time = 1765000000.0 + f.secondsOfDay;
    in.secondsOfDay = f.secondsOfDay;
    in.speedKmh = f.speedKmh;
    in.headingDeg = f.headingDeg;
    in.satellitesInView = 8;
    in.settled = 1;
    in.hdopX10 = 10;
    return in;
}

// Each fix becomes GGA, two GSV and RMC sentences, or a void RMC and an empty GGA when noFix;
// every line carries the options' date.
std::string FormatNmeaDrive(const std::vector<DriveFix>& drive, const DriveOptions& options) {
    std::string text;
    char body[256];
    for (const DriveFix& f : drive) {
        // Local time is UTC + 9 hours; the date does not roll in a drive.
        const int32_t utc = ((f.secondsOfDay - 9 * 3600) % 86400 + 86400) % 86400;
        char time[16], date[16];
        // Local 10:00:00 (36000 s) gives utc 3600, printed "010000.00". Local 03:00:00 gives
        // (10800 - 32400) % 86400 = -21600, and adding 86400 lifts it to 64800, printed
        // "180000.00".
        std::snprintf(time, sizeof time, "%02d%02d%02d.00", utc / 3600, utc / 60 % 60, utc % 60);
        std::snprintf(date, sizeof date, "%02d%02d%02d", options.day, options.month, options.year % 100);
        const std::string lat = NmeaAngle(f.reported.y, 2), lon = NmeaAngle(f.reported.x, 3);
        // A second without a fix gives status V in RMC, quality 0 with no position in GGA, and no
        // GSV sentences.
        if (f.noFix) {
            std::snprintf(body, sizeof body, "GPRMC,%s,V,,,,,,,%s,,,N", time, date);
            text += Sentence(body);
            std::snprintf(body, sizeof body, "GPGGA,%s,,,,,0,00,99.9,,M,,M,,", time);
            text += Sentence(body);
            continue;
        }
        // One knot is 1.852 km/h, so 50 km/h prints as 27.0.
        const double knots = f.speedKmh / 1.852;
        // Quality 1, eight satellites and HDOP 1.0 agree with what DriveMatchInput reports for the
        // same fix.
        std::snprintf(body, sizeof body, "GPGGA,%s,%s,N,%s,E,1,08,1.0,30.0,M,20.0,M,,", time, lat.c_str(), lon.c_str());
        text += Sentence(body);
        // Eight satellites in view, four to a sentence, each of its own
        // signal strength.
        static constexpr int kSnr[8] = {38, 44, 31, 47, 35, 41, 29, 45};
        // Satellites with prn 1 to 8, four per sentence, each with elevation 30 + 5·prn and
        // azimuth 40·prn; for example, prn 3 gets 45 and 120.
        for (int part = 0; part < 2; ++part) {
            int n = std::snprintf(body, sizeof body, "GPGSV,2,%d,08", part + 1);
            for (int k = 0; k < 4; ++k) {
                const int prn = part * 4 + k + 1;
                // Appends at the running length n, giving snprintf only the room left in body.
                n += std::snprintf(body + n, sizeof body - static_cast<size_t>(n), ",%02d,%02d,%03d,%02d", prn,
                                   30 + prn * 5, prn * 40, kSnr[prn - 1]);
            }
            text += Sentence(body);
        }
        // The RMC sentence ends the second's fix.
        std::snprintf(body, sizeof body, "GPRMC,%s,A,%s,N,%s,E,%.1f,%d.0,%s,,,A", time, lat.c_str(), lon.c_str(), knots,
                      f.headingDeg, date);
        text += Sentence(body);
    }
    return text;
}

// Ten links making the demo round: street 2, blocks 0 to 3 forwards; avenue 4, block 2; then
// street 3, blocks 3 to 0, and avenue 0, block 2, both with the reverse bit. street(2, 0) is link
// 9 and avenue(4, 2) is link 39. The list is built once.
const std::vector<uint32_t>& DemoDriveLinks() {
    // Street j, block i is link j * 4 + i + 1; avenue i, block j is link
    // 21 + i * 4 + j (see demo_map.cpp).
    auto street = [](int j, int i) { return static_cast<uint32_t>(j * 4 + i + 1); };
    auto avenue = [](int i, int j) { return static_cast<uint32_t>(21 + i * 4 + j); };
    auto back = [](uint32_t link) { return link | kMneLinkReverseBit; };
    static const std::vector<uint32_t> links = {street(2, 0),       street(2, 1),       street(2, 2),
                                                street(2, 3),       avenue(4, 2),       back(street(3, 3)),
                                                back(street(3, 2)), back(street(3, 1)), back(street(3, 0)),
                                                back(avenue(0, 2))};
    return links;
}

// Only speed, seed and the noise band differ from the defaults, so the demo has no stop and keeps
// the tunnel gap.
DriveOptions DemoDriveOptions() {
    DriveOptions o;
    o.speedKmh = 50;
    o.seed = 7;
    o.noiseMinM = 2.0;
    o.noiseMaxM = 6.0;
    return o;
}

// False with a reason when the map cannot be opened or a link cannot be read; the map is closed
// before formatting because the fixes carry all the log needs.
bool WriteDemoDrive(const std::string& root, std::string* error) {
    CMgrMap map;
    if (!map.Open(root)) {
        if (error) *error = "cannot open the map of " + root;
        return false;
    }
    const DriveOptions options = DemoDriveOptions();
    const std::vector<DriveFix> drive = PlanDrive(map, DemoDriveLinks(), options);
    map.Close();
    if (drive.empty()) {
        if (error) *error = "a link of the demo drive cannot be read";
        return false;
    }
    const std::string text = FormatNmeaDrive(drive, options);
    return platform::AtomicReplaceFile(platform::ResolveUnder(root, kDemoDriveFile), text, error);
}

}  // namespace writers
