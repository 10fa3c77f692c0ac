// The status screen's recording against a running GPS module (a replayed
// receiver, no port): the screen believes the module's logging state, so a
// log that cannot be opened is reported and never shown as recording.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "positioning/gps_log.h"
#include "positioning/gps_module.h"
#include "screens/settings/gps_setting.h"
#include "screens/settings/gps_status.h"
#include "settings/handover.h"
#include "support/temp_dir.h"

namespace {

class GpsLogRecording : public ::testing::Test {
protected:
    void SetUp() override {
        CModuleGPS* module = CModuleGPS::Instance();
        module->SetReplayReceiver(true);
        ASSERT_EQ(module->Initialize({7, 9600, 500}), 1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!module->IsStarted() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(module->IsStarted(), 1);
        CMgrConfigUIInfo::Instance()->GpsLogRecording = 0;
    }
    void TearDown() override {
        CModuleGPS::Instance()->Uninitialize();
        CModuleGPS::Instance()->SetReplayReceiver(false);
        CGPSNMEAStore::Instance()->SetLogFolder("");
    }
    testsupport::TempDir dir;
};

TEST_F(GpsLogRecording, ALogThatCannotBeOpenedIsReportedNotShownAsRecording) {
    // The log's folder does not exist: the parser cannot open the file.
    CGPSNMEAStore::Instance()->SetLogFolder(dir.File("missing/folder"));
    ChapterGpsStatus screen;
    screen.Record();
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->GpsLogRecording, 0);
    EXPECT_EQ(CModuleGPS::Instance()->IsNMEALogging(), 0);
    EXPECT_EQ(GpsScreensLastMessage(), std::u16string(kGpsLogSaveFailed));
}

TEST_F(GpsLogRecording, AnOpenedLogIsRecordingUntilStopped) {
    CGPSNMEAStore::Instance()->SetLogFolder(dir.Path());
    ChapterGpsStatus screen;
    screen.Record();
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->GpsLogRecording, 1);
    ASSERT_EQ(CModuleGPS::Instance()->IsNMEALogging(), 1);
    std::string path;
    ASSERT_EQ(CModuleGPS::Instance()->GetNmeaLogName(&path), 1);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(dir.Path()));
    screen.Stop();
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->GpsLogRecording, 0);
    // The close is a message to the parser: bounded wait for it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CModuleGPS::Instance()->IsNMEALogging() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(CModuleGPS::Instance()->IsNMEALogging(), 0);
}

}  // namespace
