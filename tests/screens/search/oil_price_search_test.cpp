// The fuel-price search: its row, detail and title texts, and the whole
// screen run in the program beside the simulated traffic receiver (its
// script's fuel prices): the stations of gasoline, then of LPG (brand code
// 11, the LPG station alone), the brand picker it opens, and diesel after
// LPG (brand code 10 again).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "screens/search/oil_price_search.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

TPEGOilStationRow Station(const std::u16string& name, int price, int distanceM) {
    TPEGOilStationRow row;
    std::copy(name.begin(), name.end(), row.szName);
    const std::u16string area = u"한빛동";
    std::copy(area.begin(), area.end(), row.szArea);
    row.wPrice = static_cast<uint16_t>(price);
    row.nDistanceM = distanceM;
    return row;
}

TEST(OilPriceTexts, RowsDetailsAndTitles) {
    const TPEGOilStationRow near = Station(u"한빛주유소", 1751, 999);
    EXPECT_EQ(OilRowMainText(near), u"한빛주유소\\r1751원 ");
    EXPECT_EQ(OilRowSubText(near), u"한빛동\\r[999m]");
    EXPECT_EQ(OilDetailText(near), u"현위치에서 999m");
    TPEGOilStationRow far = Station(u"누리주유소", 1480, 1000);
    const std::u16string phone = u"(031)234-5678", date = u"2009.03.05";
    std::copy(phone.begin(), phone.end(), far.szTelephone);
    std::copy(date.begin(), date.end(), far.szDate);
    EXPECT_EQ(OilRowSubText(far), u"한빛동\\r[1.0km]");
    EXPECT_EQ(OilDetailText(far), u"현위치에서 1.0km (031)234-5678\\n갱신일 : 2009.03.05");
    EXPECT_EQ(OilTitleText(4), u"현재위치 주변검색-LPG");
    EXPECT_EQ(OilTitleText(2), u"현재위치 주변검색-경유");
    EXPECT_EQ(OilTitleText(1), u"현재위치 주변검색-휘발유");
    EXPECT_EQ(OilBrandOfFuel(4), 11);
    EXPECT_EQ(OilBrandOfFuel(2), 10);
    EXPECT_EQ(OilBrandOfFuel(1), 10);
}

// The demo drive's first seconds, then the car standing where they ended
// (its last fix again, at speed 0) until the log's end.
std::string Sentence(const std::string& body) {
    uint8_t sum = 0;
    for (char c : body) sum ^= static_cast<uint8_t>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}
std::string StandingDrive(const std::string& demoLog, int driveSeconds, int seconds) {
    std::string log, lat, lon;
    size_t at = 0;
    for (int t = 0; t < driveSeconds && at < demoLog.size(); ++t) {
        // One second: GGA, two GSV, RMC.
        for (int line = 0; line < 4 && at < demoLog.size(); ++line) {
            const size_t end = demoLog.find('\n', at);
            const std::string text = demoLog.substr(at, end - at + 1);
            if (text.rfind("$GPRMC,", 0) == 0) {
                lat = text.substr(19, 11);
                lon = text.substr(31, 12);
            }
            log += text;
            at = end == std::string::npos ? demoLog.size() : end + 1;
        }
    }
    for (int t = driveSeconds; t < seconds; ++t) {
        char time[32];
        std::snprintf(time, sizeof time, "01%02d%02d.00", t / 60, t % 60);
        log += Sentence(std::string("GPGGA,") + time + "," + lat + "," + lon + ",1,08,1.0,30.0,M,20.0,M,,");
        log += Sentence(std::string("GPRMC,") + time + ",A," + lat + "," + lon + ",0.0,91.0,101226,,,A");
    }
    return log;
}

constexpr const char* kToDrive = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
// Board 45: the fuel kinds on top, the brand button beside the keyword.
constexpr const char* kDiesel = "touch 606 28\n";
constexpr const char* kLpg = "touch 664 28\n";
constexpr const char* kBrand = "touch 346 80\n";

class OilPriceRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
        const std::string path = platform::ResolveUnder(root, "App\\System.ini");
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
        std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find("TPEG|1=");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 8, "TPEG|1=1");
        ASSERT_TRUE(platform::AtomicReplaceFile(path, text));
        // The receiver's socket folder.
        ASSERT_TRUE(platform::MakeDirectories(dir.File("ipc")));
    }
    // The program beside the simulated receiver with the demo root's script.
    // localTime: the program's local time and the receiver's price stamp
    // (empty: the system's time for both).
    int Run(const std::string& script, const std::string& localTime = "") {
        dir.Write("script.txt", script + "quit\n");
        std::vector<std::string> simArgs = {"--script", root + "/TPEG/receiver_sim.txt", "--runtime-dir", dir.File("ipc")};
        std::vector<std::string> naviArgs = {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                             "--script", dir.File("script.txt"), "--trace", "2"};
        if (!localTime.empty()) {
            simArgs.insert(simArgs.end(), {"--price-time", localTime});
            naviArgs.insert(naviArgs.end(), {"--local-time", localTime});
        }
        ChildProcess receiver(BuiltProgram("tools/traffic_receiver_sim"), simArgs);
        receiver.WaitFor("listening", 20000);
        ChildProcess navi(BuiltProgram("program/navi"), naviArgs);
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
    void ExpectGolden(const std::string& name) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(dir.File(name + ".ppm"), bytes)) << name;
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult result =
            testsupport::CompareWithGolden(image, "tests/screens/golden/" + name + ".ppm", name);
        EXPECT_TRUE(result.ok) << result.message;
    }
    std::string Shot(const std::string& name) { return "screenshot " + dir.File(name + ".ppm") + "\n"; }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

TEST_F(OilPriceRunTest, StationsOfTheSimulatedReceiverByFuelKind) {
    ASSERT_EQ(Run(std::string(kToDrive) + "wait 2000\nevent 41\nwait 500\nexpect-chapter 38\n" + kLpg + "wait 300\n" +
                  Shot("oil_price_lpg") + kBrand + "wait 300\nexpect-chapter 39\n" + Shot("oil_brand_picker") +
                  "event 90\nwait 300\nexpect-chapter 38\n" + kDiesel + "wait 300\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[SEARCH] fuel kind 1 brand 10 radius 5000 sort 1: 3 stations")) << output;
    EXPECT_TRUE(Has("[SEARCH] fuel kind 4 brand 11 radius 5000 sort 1: 1 stations")) << output;
    EXPECT_TRUE(Has("[SEARCH] fuel stations from 0: 누리LPG충전소 985")) << output;
    EXPECT_TRUE(Has("[SEARCH] fuel kind 2 brand 10 radius 5000 sort 1:")) << output;
    ExpectGolden("oil_price_lpg");
    ExpectGolden("oil_brand_picker");
}

// A station chosen: its preview with the distance, telephone and the date
// of its prices. The receiver stamps them at the demo drive's own time, which
// the program's clock takes from the fixes, so the date in the picture is
// always the same.
TEST_F(OilPriceRunTest, StationPreviewWithThePricesDate) {
    // The prices the data root holds are stamped when it was written: only
    // the receiver's, at the fixed time, are shown.
    ASSERT_EQ(std::remove(platform::ResolveUnder(root, "MAP\\EVT_OPI_TRANSFER_0.bin").c_str()), 0);
    // The car stands still at the drive's start while the prices arrive in
    // real time, so that the distances do not depend on how long they take.
    const std::string gps = platform::ResolveUnder(root, "DemoDrive.gps");
    std::vector<uint8_t> demo;
    ASSERT_TRUE(platform::ReadWholeFile(gps, demo));
    ASSERT_TRUE(platform::AtomicReplaceFile(gps, StandingDrive(std::string(demo.begin(), demo.end()), 5, 900)));
    ASSERT_EQ(Run(std::string(kToDrive) + "wait 10000\nwait-traffic 5\nevent 41\nwait 500\nexpect-chapter 38\n" + kLpg +
                      "wait 300\ntouch 170 140\nwait 900\n" + Shot("oil_price_preview"),
                  "2026-12-10T10:00"),
              0)
        << output;
    EXPECT_TRUE(Has("[SEARCH] fuel stations from 0: 누리LPG충전소 985")) << output;
    EXPECT_TRUE(Has("[SEARCH] fuel station preview: 현위치에서 888m (031)234-5678\\n갱신일 : 2026.12.10\n")) << output;
    ExpectGolden("oil_price_preview");
}

}  // namespace
