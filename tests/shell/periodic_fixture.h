/*
 * A recording fake of PeriodicLinks plus a gtest fixture that drives the drive service's timer.
 * FakeLinks answers each query from public fields that a test sets beforehand, and appends each
 * command it receives to vectors or counters that the test reads afterwards; StatusesWith filters
 * the recorded broadcasts by code. PeriodicTest points the file folders and the registry store at
 * a temp folder, puts a fixed local time on the fake clock, and installs the fake links. It resets
 * the service singletons, prompts and global and UI settings both in SetUp and in TearDown. Tick
 * advances the clock and then runs one OnTimer pass.
 */
#pragma once
// Fakes behind the periodic services' links (guidance, positioning, route
// planner, sound unit, broadcasts, questions) that record every call, and
// a fixture that installs them with a fake clock, a temp folder for the
// stores and the global switches back at their defaults afterwards.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/nv_config.h"
#include "foundation/nv_string.h"
#include "platform/clock.h"
#include "settings/course_current.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/ui_setting.h"
#include "shell/auto_brightness.h"
#include "shell/drive_service.h"
#include "shell/external_link.h"
#include "shell/hw_control.h"
#include "shell/periodic_links.h"
#include "shell/route_course_helpers.h"
#include "shell/shell_services.h"
#include "shell/system_bridge.h"
#include "support/temp_dir.h"

namespace periodictest {

// One broadcast code and value. The defaulted == and the << operator let EXPECT_EQ compare whole
// vectors of them and print any mismatch.
struct Status {
    int32_t code;
    int32_t value;
    friend bool operator==(const Status&, const Status&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Status& s) {
    return os << "{" << s.code << ", " << s.value << "}";
}

class FakeLinks : public PeriodicLinks {
public:
    GuidanceSnapshot Guidance() override { return guide; }
    void PushVoiceId(int32_t id) override { voiceIds.push_back(id); }
    // Records the voiceAllowed and newFix pair of each call and always returns 1.
    int UpdatePosition(int voiceAllowed, int newFix) override {
        updates.push_back({voiceAllowed, newFix});
        return 1;
    }
    int UpdatePositionSimple(int voiceAllowed) override {
        simpleUpdates.push_back(voiceAllowed);
        return 1;
    }
    int TakePendingVoice(uint32_t* ids, int maxIds) override {
        // Copies at most maxIds ids but clears the whole queue. With five pending and maxIds 3, it
        // returns 3 and the other two are gone.
        const int n = static_cast<int>(std::min<size_t>(pendingVoice.size(), static_cast<size_t>(maxIds)));
        for (int i = 0; i < n; ++i) ids[i] = pendingVoice[static_cast<size_t>(i)];
        pendingVoice.clear();
        return n;
    }
    void ResetTripInfo(int flag) override { calls.push_back("ResetTripInfo" + std::to_string(flag)); }
    void StartGuidance() override { calls.push_back("StartGuidance"); }
    void StopGuidance() override { calls.push_back("StopGuidance"); }
    void ClearGuideRoute() override { calls.push_back("ClearGuideRoute"); }
    void ResetRouteTracking() override { calls.push_back("ResetRouteTracking"); }
    // Any slot outside 0 to 3 counts as not ready, which keeps the lookup within slotReady's four
    // entries.
    int IsRouteSlotReady(int slot) override { return slot >= 0 && slot < 4 && slotReady[slot] ? 1 : 0; }
    int SetGuideRouteSlot(int slot) override {
        calls.push_back("SetGuideRouteSlot" + std::to_string(slot));
        // The call is recorded even for an unready slot, which then returns -1.
        return IsRouteSlotReady(slot) ? 1 : -1;
    }
    void ClearRouteSlots() override { calls.push_back("ClearRouteSlots"); }
    void ResetGuideData() override { calls.push_back("ResetGuideData"); }
    void SetPendingNotice(int32_t v) override { calls.push_back("SetPendingNotice" + std::to_string(v)); }
    void SetReRouteState(int32_t v) override { calls.push_back("SetReRouteState" + std::to_string(v)); }
    // Counts each save and returns guideSaveResult, so a test can make saving fail.
    int SaveGuideData() override {
        ++guideSaves;
        return guideSaveResult;
    }
    int DeleteGuideFile() override {
        calls.push_back("DeleteGuideFile");
        return 1;
    }
    RouteParamInput ActiveRouteRequest() override { return activeRequest; }
    void RefreshDrawSettings() override { calls.push_back("RefreshDrawSettings"); }

    GpsFixRecord Fix() override { return fix; }
    tagMAPMATCHINFO Match() override { return match; }
    int32_t GpsState() override { return gpsState; }
    int ProcessNewFix() override {
        ++fixPickups;
        return newFix;
    }
    int RunReplayStep() override { return replayStep; }
    void SetNewDataFlag() override { ++newDataFlags; }
    void SetCurrentPosition(int32_t x, int32_t y) override { position = {x, y}; }
    int SetTrafficService(int enabled, int broadcaster) override {
        trafficServices.push_back({enabled, broadcaster});
        return 1;
    }

    int GetRouteLinkCount() override { return routeLinks; }
    int SelectAADSlot(int slot) override {
        calls.push_back("SelectAADSlot" + std::to_string(slot));
        return 10;
    }
    void ClearAllLinkSets() override { calls.push_back("ClearAllLinkSets"); }
    void BFreeAllRouteResults() override { calls.push_back("BFreeAllRouteResults"); }
    void ReleaseRouteResults() override { calls.push_back("ReleaseRouteResults"); }

    // Only channel 0 can report playing, and only after PlayVoice or a test has set voicePlaying.
    int IsPlaying(int channel) override { return channel == 0 ? voicePlaying : 0; }
    int PlayVoice(int channel, uint32_t flags, const uint32_t* ids, int count) override {
        played.push_back({channel, static_cast<int>(flags), std::vector<uint32_t>(ids, ids + count)});
        if (channel == 0) voicePlaying = 1;  // the unit is busy from the request on
        return 0;
    }
    int PlayWaveFile(int channel, uint32_t flags, const std::u16string& path) override {
        waves.push_back({channel, static_cast<int>(flags), path});
        return 0;
    }
    int SetSoundVolume(int level) override {
        soundVolumes.push_back(level);
        return 0;
    }

    void BroadcastStatus(int32_t code, int32_t value) override { statuses.push_back({code, value}); }
    void ReportGuidanceLamps(int32_t turnCode, int32_t turnDistanceM, int32_t cameraType) override {
        lamps.push_back({turnCode, turnDistanceM, cameraType});
    }
    bool IsCompanionMode() override { return companion; }
    void HoldAudio() override { calls.push_back("HoldAudio"); }
    void ReleaseAudio() override { calls.push_back("ReleaseAudio"); }
    int CurrentChapterId() override { return chapter; }
    void PostChapterEvent(int event) override { events.push_back(event); }
    void ResizeAndPostEvent(int chapterId, int event) override {
        calls.push_back("Resize" + std::to_string(chapterId));
        events.push_back(event);
    }
    uint32_t AskUser(int type, const std::u16string& text, int timeoutMs) override {
        questions.push_back({type, text, timeoutMs});
        return answer;
    }
    uint32_t AskUserById(int type, int textId, int timeoutMs) override {
        // The recorded text is "#" followed by the last decimal digit of the id (128 gives "#8");
        // questionIds keeps the full id.
        questions.push_back({type, u"#" + std::u16string(1, static_cast<char16_t>(u'0' + textId % 10)), timeoutMs});
        questionIds.push_back(textId);
        return answer;
    }
    std::u16string UiText(int group, int textId) override {
        // Only group 2, text 128 has wording; every other pair gives an empty string.
        return group == 2 && textId == 128 ? u"으로 안내할까요?" : u"";
    }
    int FindDueRegisteredPlace(int32_t* x, int32_t* y, std::u16string* name) override {
        ++placeLookups;
        // The lookup is counted even when no place is due, and then nothing is written through the
        // pointers.
        if (!duePlace) return 0;
        *x = duePlaceAt.x;
        *y = duePlaceAt.y;
        *name = u"회사";
        return 1;
    }
    uint16_t TrafficRerouteEvent(int* asksChoice) override {
        *asksChoice = rerouteAsksChoice;
        return rerouteEvent;
    }

    std::vector<Status> StatusesWith(int32_t code) const {
        std::vector<Status> out;
        for (const Status& s : statuses)
            if (s.code == code) out.push_back(s);
        return out;
    }

    struct Played {
        int channel;
        int flags;
        std::vector<uint32_t> ids;
    };
    struct Wave {
        int channel;
        int flags;
        std::u16string path;
    };
    struct Question {
        int type;
        std::u16string text;
        int timeoutMs;
    };

    GuidanceSnapshot guide;
    std::vector<uint32_t> pendingVoice;
    GpsFixRecord fix{};
    tagMAPMATCHINFO match{};
    int32_t gpsState = 3;
    int newFix = 1;
    int replayStep = 1;
    int routeLinks = 0;
    bool slotReady[4] = {};
    int guideSaveResult = 1;
    RouteParamInput activeRequest{};
    int voicePlaying = 0;
    bool companion = false;
    int chapter = 16;
    uint32_t answer = 0x1000;  // the time-out
    bool duePlace = false;
    MapPoint duePlaceAt{};
    uint16_t rerouteEvent = 0;
    int rerouteAsksChoice = 0;

    std::vector<int32_t> voiceIds;
    std::vector<std::pair<int, int>> updates;
    std::vector<int> simpleUpdates;
    std::vector<std::string> calls;
    std::vector<Played> played;
    std::vector<Wave> waves;
    std::vector<int> soundVolumes;
    std::vector<Status> statuses;
    std::vector<std::vector<int32_t>> lamps;
    std::vector<int> events;
    std::vector<Question> questions;
    std::vector<int> questionIds;
    std::pair<int32_t, int32_t> position{0, 0};
    std::vector<std::pair<int, int>> trafficServices;
    int guideSaves = 0;
    int fixPickups = 0;
    int newDataFlags = 0;
    int placeLookups = 0;
};

// A valid fix at a date and time.
inline GpsFixRecord ValidFix(int year, int month, int day, int hour, int minute, int second, int speedKmh = 0) {
    GpsFixRecord fix{};
    fix.status = 'A';
    fix.year = static_cast<uint16_t>(year);
    fix.month = static_cast<uint8_t>(month);
    fix.day = static_cast<uint8_t>(day);
    fix.hour = static_cast<uint8_t>(hour);
    fix.minute = static_cast<uint8_t>(minute);
    fix.second = static_cast<uint8_t>(second);
    // Each field is stored in one byte, except the two-byte year, so a speed above 255 wraps.
    fix.speedKmh = static_cast<uint8_t>(speedKmh);
    fix.fixMode = 3;
    return fix;
}

class PeriodicTest : public ::testing::Test {
protected:
    // Keeps the test's folders on disk; the other constructor asks TempDir for in-memory folders.
    PeriodicTest() = default;
    // The test's folders in memory (see testsupport::TempDir::InMemory).
    explicit PeriodicTest(testsupport::TempDir::InMemory inMemory) : m_dir(inMemory) {}

    void SetUp() override {
        // Config files go under "config" in the temp folder and other files under its root.
        // TearDown sets both back to empty.
        NvFilePath::SetFolders(NvString::FromUtf8(m_dir.File("config")), NvString::FromUtf8(m_dir.Path()));
        platform::LocalDateTime local;
        // Every test starts at hour 12 local; the minute and second keep LocalDateTime's defaults.
        local.year = 2026, local.month = 3, local.day = 10, local.hour = 12;
        m_clock.SetLocal(local);
        SetPeriodicLinks(&m_links);
        RegistryKeyStore::SetFolder(m_dir.File("Registry"));
        ClearCurrentTickCount();
        // ResetAll runs after the fake is installed here and before it is removed in TearDown, so
        // every reset happens with these links in place. Running it in SetUp also clears state
        // left by an earlier test in the same process.
        ResetAll();
    }
    void TearDown() override {
        ResetAll();
        SetPeriodicLinks(nullptr);
        RegistryKeyStore::SetFolder("");
        NvFilePath::SetFolders(NvString(), NvString());
    }
    void ResetAll() {
        CMgrDriveService::Instance().Reset();
        CMgrHWControl::Instance().Reset();
        AutoBrightness::Instance().Reset();
        ResetShellPrompts();
        ResetProgramClock();
        ResetDayNight();
        ResetTrafficRerouteOffer();
        ResetTrafficServiceHandover();
        SetNoAdviceSwitch(0);
        RemoteControlHandler::Instance().Reset();
        CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
        global.m_swVolumeControl = 0, global.m_hil = 0, global.m_autoSoundBrightness = 0;
        global.m_timeSet = 0, global.m_saveGps = 0, global.m_ledControl = 0, global.m_swOsd = 0;
        // The wake-up sound is the one switch set to 1; the others listed are set to 0.
        global.m_wakeUpSound = 1;
        CMgrConfigUIInfo& info = *CMgrConfigUIInfo::Instance();
        info.m_bGpsSetupOpen = 0, info.m_bGpsAcquired = 0, info.m_bRouteCancelRequest = 0, info.m_bTrafficReroute = 0;
        UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
        // Defaults come first and a few fields are then overridden: navi mode 1, with speed
        // volume, timed brightness and night mode all set to 0.
        CMgrConfigUISetting::FillDefaults(ui);
        ui.eNaviMode = 1;
        ui.bAutoVolumeBySpeed = 0;
        ui.bAutoBrightByTime = 0;
        ui.eNightMode = 0;
        CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
        course.Reset();
        course.GetRoutedCourse().Reset();
        course.ResetViaIndex();
        course.m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeNewGoal;
    }
    // One tick of the drive service after the clock moved by ms.
    int Tick(uint64_t ms = 150) {
        m_clock.Advance(ms);
        return CMgrDriveService::Instance().OnTimer();
    }

    testsupport::TempDir m_dir;
    platform::FakeClock m_clock{1000};
    // m_clockScope is declared after m_clock, so the clock exists when the scope takes it and
    // outlives it, because members are destroyed in reverse order.
    platform::ScopedClock m_clockScope{m_clock};
    FakeLinks m_links;
};

}  // namespace periodictest
