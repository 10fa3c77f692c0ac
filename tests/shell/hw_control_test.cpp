// The volume control in its three modes (software volume with the
// condition values, the device library through a fake, status broadcasts),
// the volume indicator, the interface sounds and the shell's prompts; then
// volume by speed and brightness by hour against the tables.
#include "shell/hw_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "foundation/system_settings.h"
#include "periodic_fixture.h"
#include "shell/auto_brightness.h"
#include "shell/system_bridge.h"
#include "uikit/board_manager.h"

namespace {

using periodictest::PeriodicTest;
using periodictest::Status;

// The device library kept in statics; fail makes every call fail.
struct FakeDevice {
    // The fake device's state; each Set call writes it and each Get call reads it, and the tests
    // read and write it directly.
    static inline int volume = 0;
    static inline int mute = 0;
    static inline int bright = 0;
    static inline int volumeSets = 0;
    static inline int brightSets = 0;
    // The show argument of the last successful Set call; -1 until one succeeds.
    static inline int lastShow = -1;
    static inline bool fail = false;
    static void Reset() {
        volume = 0, mute = 0, bright = 0, volumeSets = 0, brightSets = 0, lastShow = -1, fail = false;
    }
    static int Initialize(void*) { return fail ? -1 : 0; }
    // The value is written out even when the call then reports failure.
    static int GetVolume(int* out) {
        *out = volume;
        return fail ? -1 : 0;
    }
    static int SetVolume(int level, int show) {
        if (fail) return -1;
        ++volumeSets;
        volume = level;
        lastShow = show;
        return 0;
    }
    static int GetMute(int* out) {
        *out = mute;
        return fail ? -1 : 0;
    }
    static int SetMute(int on, int show) {
        if (fail) return -1;
        mute = on;
        lastShow = show;
        return 0;
    }
    static int GetBright(int* out) {
        *out = bright;
        return fail ? -1 : 0;
    }
    static int SetBright(int level, int show) {
        if (fail) return -1;
        ++brightSets;
        bright = level;
        lastShow = show;
        return 0;
    }
};

// Resolves the library's entry names to the FakeDevice statics; any other name gives nullptr.
class FakeLibrary : public HwLibrary {
public:
    void* Symbol(const char* name) override {
        static const std::map<std::string, void*> table = {
            {"Initialize", reinterpret_cast<void*>(&FakeDevice::Initialize)},
            {"GetVolume", reinterpret_cast<void*>(&FakeDevice::GetVolume)},
            {"SetVolume", reinterpret_cast<void*>(&FakeDevice::SetVolume)},
            {"GetMute", reinterpret_cast<void*>(&FakeDevice::GetMute)},
            {"SetMute", reinterpret_cast<void*>(&FakeDevice::SetMute)},
            {"GetBright", reinterpret_cast<void*>(&FakeDevice::GetBright)},
            {"SetBright", reinterpret_cast<void*>(&FakeDevice::SetBright)},
        };
        const auto it = table.find(name);
        return it == table.end() ? nullptr : it->second;
    }
};

class HwControlTest : public PeriodicTest {
protected:
    // Points the module folder and the registry store into the test's folder and clears the fake
    // device and the overlay, so each test starts from no stored values and no indicator.
    void SetUp() override {
        PeriodicTest::SetUp();
        SetModuleFolderForTesting(m_dir.File("App"));
        RegistryKeyStore::SetFolder(m_dir.File("Registry"));
        FakeDevice::Reset();
        NvToolkit().overlayKind = kNvOverlayNone;
    }
    // Undoes SetUp and drops the device library and its loader, so a later test's DeviceMode loads
    // a fresh FakeLibrary.
    void TearDown() override {
        ShutdownSystemSettings();
        SetModuleFolderForTesting("");
        RegistryKeyStore::SetFolder("");
        HwTerminate();
        SetHwLibraryLoader(nullptr);
        NvToolkit().overlayKind = kNvOverlayNone;
        PeriodicTest::TearDown();
    }
    CMgrHWControl& Hw() { return CMgrHWControl::Instance(); }
    // The registry values have to be written before InitSystemSettings reads them. Both switches
    // have to be set before Initialize, which picks the mode.
    void SoftwareMode(int storedLevel, int storedMute) {
        // The software level and mute flag are condition values of the
        // program's registry key.
        RegistryKeyStore::SetDword(RegistryHive::kLocalMachine, kProgramRegistryKey, u"SWVOLUME",
                                   static_cast<uint32_t>(storedLevel));
        RegistryKeyStore::SetDword(RegistryHive::kLocalMachine, kProgramRegistryKey, u"SWMUTE",
                                   static_cast<uint32_t>(storedMute));
        ASSERT_EQ(InitSystemSettings(), 1);
        CMgrConfigGlobalData::Instance().m_swVolumeControl = 1;
        CMgrConfigGlobalData::Instance().m_hil = 1;  // software volume wins
        ASSERT_EQ(Hw().Initialize(), 1);
    }
    // The loader has to be in place before Initialize, or no library is loaded.
    void DeviceMode() {
        SetHwLibraryLoader([] { return std::make_unique<FakeLibrary>(); });
        CMgrConfigGlobalData::Instance().m_hil = 1;
        ASSERT_EQ(Hw().Initialize(), 1);
    }
    // Gives -1 unless GetConditionValue writes v.
    static int Condition(int index) {
        int v = -1;
        GetConditionValue(index, &v);
        return v;
    }
};

// From 14, one VolumeUp sends 15 to the sound unit and the condition value. A second VolumeUp
// still returns 1 but writes nothing. Muting sends 0 and unmuting sends the stored 15 again;
// twenty VolumeDown calls stop at 0.
TEST_F(HwControlTest, SoftwareVolumeStepsMuteAndTheConditionValues) {
    SoftwareMode(14, 0);
    EXPECT_EQ(Hw().StoredLevel(), 14);
    EXPECT_EQ(Hw().VolumeUp(), 1);
    EXPECT_EQ(Hw().StoredLevel(), 15);
    EXPECT_EQ(m_links.soundVolumes, (std::vector<int>{15}));
    EXPECT_EQ(Condition(COND_SWVOLUME), 15);
    EXPECT_EQ(Hw().VolumeUp(), 1) << "at 15";
    EXPECT_EQ(Hw().StoredLevel(), 15);
    EXPECT_EQ(m_links.soundVolumes.size(), 1u) << "nothing set or written at the end of the range";

    EXPECT_EQ(Hw().SetMute(1, 0), 1);
    EXPECT_EQ(m_links.soundVolumes.back(), 0);
    EXPECT_EQ(Condition(COND_SWMUTE), 1);
    int flag = 0;
    EXPECT_EQ(Hw().GetMute(&flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Hw().SetMute(0, 0), 1);
    EXPECT_EQ(m_links.soundVolumes.back(), 15) << "unmuting restores the stored level";

    EXPECT_EQ(Hw().SetMute(1, 0), 1);
    EXPECT_EQ(Hw().SetVolume(15, 0), 1);
    EXPECT_EQ(Hw().StoredMute(), 0) << "setting the volume unmutes";
    EXPECT_EQ(Condition(COND_SWMUTE), 0);

    for (int i = 0; i < 20; ++i) Hw().VolumeDown();
    EXPECT_EQ(Hw().StoredLevel(), 0);
    EXPECT_EQ(m_links.soundVolumes.back(), 0);
    EXPECT_EQ(Condition(COND_SWVOLUME), 0);
    int level = -1;
    EXPECT_EQ(Hw().GetVolume(&level), 1);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(Hw().GetBright(&level), 0) << "no brightness without the device";

    // The next run starts where this one ended.
    Hw().Reset();
    ASSERT_EQ(Hw().Initialize(), 1);
    EXPECT_EQ(Hw().StoredLevel(), 0);
    // SetMuteFlag changes only the stored flag: the condition value stays 0 and no status goes
    // out.
    Hw().SetMuteFlag(1);  // command 1011: the flag alone
    EXPECT_EQ(Hw().StoredMute(), 1);
    EXPECT_EQ(Condition(COND_SWMUTE), 0);
    EXPECT_TRUE(m_links.statuses.empty());
}

// SetUp chooses neither mode. Each step request then returns 1 and broadcasts its own status, 8 to
// 12, with value 0. The two absolute Set calls return 0 and broadcast nothing.
TEST_F(HwControlTest, WithoutDeviceOrSoftwareVolumeEveryRequestIsAStatus) {
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        int32_t status;  // 0: none
    };
    const Case cases[] = {
        {"VolumeUp", [this] { return Hw().VolumeUp(); }, 1, 8},
        {"VolumeDown", [this] { return Hw().VolumeDown(); }, 1, 9},
        {"SetMute", [this] { return Hw().SetMute(1, 0); }, 1, 10},
        {"BrightUp", [this] { return Hw().BrightUp(); }, 1, 11},
        {"BrightDown", [this] { return Hw().BrightDown(); }, 1, 12},
        {"SetVolume", [this] { return Hw().SetVolume(5, 1); }, 0, 0},
        {"SetBright", [this] { return Hw().SetBright(5, 1); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Statuses are cleared per case, so each case expects exactly its own status or none.
        m_links.statuses.clear();
        EXPECT_EQ(c.call(), c.result);
        const std::vector<Status> expected = c.status ? std::vector<Status>{{c.status, 0}} : std::vector<Status>{};
        EXPECT_EQ(m_links.statuses, expected);
    }
    EXPECT_TRUE(m_links.soundVolumes.empty());
}

// The device clamps at 15 as the software level does, and SetVolume passes its show argument to
// the library. With fail set, every call here returns 0, the step requests included.
TEST_F(HwControlTest, DeviceModeGoesThroughTheLibraryAndItsFailures) {
    DeviceMode();
    FakeDevice::volume = 14;
    EXPECT_EQ(Hw().VolumeUp(), 1);
    EXPECT_EQ(FakeDevice::volume, 15);
    EXPECT_EQ(Hw().VolumeUp(), 1);
    EXPECT_EQ(FakeDevice::volume, 15);
    EXPECT_EQ(Hw().SetVolume(7, 1), 1);
    EXPECT_EQ(FakeDevice::volume, 7);
    EXPECT_EQ(FakeDevice::lastShow, 1);
    EXPECT_EQ(Hw().SetMute(1, 0), 1);
    EXPECT_EQ(FakeDevice::mute, 1);
    int flag = 0;
    EXPECT_EQ(Hw().GetMute(&flag), 1);
    EXPECT_EQ(flag, 1);
    FakeDevice::bright = 4;
    EXPECT_EQ(Hw().BrightUp(), 1);
    EXPECT_EQ(FakeDevice::bright, 5);
    EXPECT_TRUE(m_links.statuses.empty());
    EXPECT_TRUE(m_links.soundVolumes.empty()) << "the program's own sound unit is not the output";

    FakeDevice::fail = true;
    int value = 0;
    EXPECT_EQ(Hw().GetVolume(&value), 0);
    EXPECT_EQ(Hw().SetVolume(3, 0), 0);
    EXPECT_EQ(Hw().GetMute(&flag), 0);
    EXPECT_EQ(Hw().SetBright(3, 0), 0);
    EXPECT_EQ(Hw().VolumeUp(), 0);
    EXPECT_EQ(Hw().BrightDown(), 0);
}

// With m_swOsd off, even a request with show 1 gives kind 0. Once it is on, the kind depends on
// the request and the chapter. At chapter 16 volume is 1 and mute on is 3; at chapter 31 they are
// 4 and 5. Mute off counts as a volume change, and the overlay's kind always matches.
TEST_F(HwControlTest, IndicatorKindsByRequestAndChapterOnlyWithTheSwitch) {
    SoftwareMode(10, 0);
    Hw().SetVolume(10, 1);
    EXPECT_EQ(VolumeIndicatorKind(), 0) << "switch off";
    CMgrConfigGlobalData::Instance().m_swOsd = 1;
    struct Case {
        const char* name;
        int chapter;
        std::function<void()> call;
        int kind;
    };
    const Case cases[] = {
        {"volume", 16, [this] { Hw().SetVolume(10, 1); }, 1},
        {"volume half map", 31, [this] { Hw().SetVolume(10, 1); }, 4},
        {"mute on", 16, [this] { Hw().SetMute(1, 1); }, 3},
        {"mute on half map", 31, [this] { Hw().SetMute(1, 1); }, 5},
        {"mute off", 16, [this] { Hw().SetMute(0, 1); }, 1},
        {"mute off half map", 31, [this] { Hw().SetMute(0, 1); }, 4},
        {"volume key", 16, [this] { Hw().VolumeUp(); }, 1},
        {"volume key half map", 31, [this] { Hw().VolumeDown(); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A time 5000 ticks on with a zero hold clears whatever the last case left, so each case
        // starts with no indicator.
        ClearVolumeIndicatorAfter(CurrentTickCount() + 5000, 0);
        m_links.chapter = c.chapter;
        c.call();
        EXPECT_EQ(VolumeIndicatorKind(), c.kind);
        EXPECT_EQ(NvToolkit().overlayKind, c.kind);
    }
    // With show 0 the level still reaches the overlay, while the kind stays at the 4 the last case
    // left.
    Hw().SetVolume(10, 0);
    EXPECT_EQ(NvToolkit().volumeLevel, 10) << "the level the last key left";

    // With a hold of 1000 ticks, the indicator still shows 999 ticks after it was raised and
    // clears at exactly 1000, taking the overlay with it.
    const uint32_t at = VolumeIndicatorTick();
    ClearVolumeIndicatorAfter(at + 999, 1000);
    EXPECT_EQ(VolumeIndicatorKind(), 4);
    ClearVolumeIndicatorAfter(at + 1000, 1000);
    EXPECT_EQ(VolumeIndicatorKind(), 0);
    EXPECT_EQ(NvToolkit().overlayKind, kNvOverlayNone);
}

// When the setting is on, each touch sound plays its own wave on channel 1 with flags 0. When it
// is off, the call still returns 1 but plays nothing. The chime is clip 15 on channel 1 with flags
// 1.
TEST_F(HwControlTest, TouchSoundsFollowTheSettingAndTheChimeIsClipFifteen) {
    struct Case {
        int (*play)();
        const char16_t* file;
    };
    const Case cases[] = {
        {PlayTouchOkSound, u"Wave\\TouchOK.wav"},
        {PlayTouchCancelSound, u"Wave\\TouchCancel.wav"},
        {PlayTouchVolumeSound, u"Wave\\TouchVolume.wav"},
        {PlayTouchCaptureSound, u"Wave\\TouchCapture.wav"},
        {PlayTouchKeyboardSound, u"Wave\\TouchKeyboard.wav"},
    };
    UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
    for (int on : {1, 0}) {
        ui.bTouchSoundUse = on;
        for (const Case& c : cases) {
            m_links.waves.clear();
            EXPECT_EQ(c.play(), 1);
            if (on) {
                ASSERT_EQ(m_links.waves.size(), 1u);
                EXPECT_EQ(m_links.waves[0].channel, 1);
                EXPECT_EQ(m_links.waves[0].flags, 0);
                EXPECT_EQ(m_links.waves[0].path, MapFolderFile(c.file));
            } else {
                EXPECT_TRUE(m_links.waves.empty());
            }
        }
    }
    EXPECT_EQ(PlayNotifyChime(), 1);
    ASSERT_EQ(m_links.played.size(), 1u);
    EXPECT_EQ(m_links.played[0].channel, 1);
    EXPECT_EQ(m_links.played[0].flags, 1);
    EXPECT_EQ(m_links.played[0].ids, (std::vector<uint32_t>{15}));
}

TEST_F(HwControlTest, ShellPromptsAndTheWakeUp) {
    // Three start prompts around setting the flag give a single 471, and the part prompt gives
    // 484.
    PlayGuideStartPrompt();
    SetGuideStartedFlag(1);
    PlayGuideStartPrompt();
    PlayGuideStartPrompt();
    PlayPartPrompt();
    EXPECT_EQ(m_links.voiceIds, (std::vector<int32_t>{471, 484}));

    const std::set<int32_t> greetings = {1549, 1550, 1533, 1538, 1539, 1504, 1522};
    std::set<int32_t> heard;
    // The clock moves 7 ticks before each greeting. Over 200 greetings, each one has to be one of
    // the seven ids, and all seven have to be heard.
    for (int i = 0; i < 200; ++i) {
        m_links.voiceIds.clear();
        m_clock.Advance(7);
        PlayGreeting();
        ASSERT_EQ(m_links.voiceIds.size(), 1u);
        EXPECT_EQ(greetings.count(m_links.voiceIds[0]), 1u) << m_links.voiceIds[0];
        heard.insert(m_links.voiceIds[0]);
    }
    EXPECT_EQ(heard, greetings) << "every greeting comes up";

    // The hook is a lambda without captures, so the count lives in a static.
    static int popups = 0;
    SetWakeupPopupHook([] { ++popups; });
    m_links.voiceIds.clear();
    m_links.chapter = 16;
    OnPowerWakeup();
    EXPECT_EQ(m_links.voiceIds.size(), 1u);
    EXPECT_EQ(popups, 1);
    // After m_wakeUpSound goes to 0 and the chapter to 31, the second wake adds no voice and opens
    // no popup.
    CMgrConfigGlobalData::Instance().m_wakeUpSound = 0;
    m_links.chapter = 31;
    OnPowerWakeup();
    EXPECT_EQ(m_links.voiceIds.size(), 1u);
    EXPECT_EQ(popups, 1);
    SetWakeupPopupHook(nullptr);
}

// ---- volume by speed and brightness by hour

// A drive's speeds, with the driver's own volume where it sets one, and the
// device volume (and its writes so far, where given) after each.
struct VolumeStep {
    int speedKmh;
    int userVolume;  // -1: the driver leaves it
    int volume;      // the device volume after the step
    int sets = -1;   // device volume writes so far (-1: not checked)
};

void DriveVolumeSteps(AutoBrightness& a, const std::vector<VolumeStep>& steps) {
    for (const VolumeStep& s : steps) {
        SCOPED_TRACE(s.speedKmh);
        // A level given here stands for the driver setting the device directly; it is not a write
        // counted in volumeSets.
        if (s.userVolume >= 0) FakeDevice::volume = s.userVolume;
        a.AdjustVolumeBySpeed(s.speedKmh);
        EXPECT_EQ(FakeDevice::volume, s.volume);
        if (s.sets >= 0) {
            EXPECT_EQ(FakeDevice::volumeSets, s.sets);
        }
    }
}

// Speed gives a step of speed / 10, and the volume moves one level for every two steps from the
// baseline. Each write makes its level and step the new baseline. So 80 km/h writes 10 at step 8,
// and 40 km/h is then two levels down, 8. A level the driver sets, as at 41 km/h, becomes the
// baseline without a write.
TEST_F(HwControlTest, VolumeFollowsSpeedFromABaselineAtFortyKmh) {
    DeviceMode();
    FakeDevice::volume = 8;
    AutoBrightness& a = AutoBrightness::Instance();
    DriveVolumeSteps(a, {
        {0, -1, 8, 0},    // standing: no baseline below 40 km/h
        {35, -1, 8, 0},
        {40, -1, 8, 0},   // the baseline: 8 at step 4
        {55, -1, 8, 0},   // step 5: less than 20 km/h from the baseline
        {60, -1, 9, 1},   // one level per 20 km/h
        {80, -1, 10, 2},
        {40, -1, 8, 3},   // back down to the baseline level
        {41, 12, 12, 3},  // the driver's own level becomes the new baseline
        {80, -1, 14, 4},
        {100, -1, 15, 5},
        {139, -1, 15, 5}, // 16 is beyond the range: nothing, the old baseline stays
        {20, -1, 11, 6},  // from step 10 at 15 to step 2: four levels down
    });
    // Muted: nothing moves; a reset takes a new baseline at the next step.
    FakeDevice::mute = 1;
    // While muted, 100 km/h writes nothing. After the reset, 100 km/h takes 11 at step 10 as the
    // baseline. Then 60 km/h is four steps down, two levels, giving 9.
    a.AdjustVolumeBySpeed(100);
    EXPECT_EQ(FakeDevice::volume, 11);
    FakeDevice::mute = 0;
    a.ResetVolumeBySpeed();
    a.AdjustVolumeBySpeed(100);
    EXPECT_EQ(FakeDevice::volume, 11);
    a.AdjustVolumeBySpeed(60);
    EXPECT_EQ(FakeDevice::volume, 9);
}

TEST_F(HwControlTest, TheDriversOwnVolumeIsTheBaselineFromTheSpeedItWasSetAt) {
    DeviceMode();
    FakeDevice::volume = 8;
    // At 75 km/h the baseline becomes 3 at step 7. At 85 km/h, one step, nothing moves. At 95
    // km/h, two steps, it writes 4 at step 9. At 55 km/h, four steps down, it writes 2.
    DriveVolumeSteps(AutoBrightness::Instance(), {
        {40, -1, 8},  // the baseline: 8 at 40 km/h
        {60, -1, 9},
        {75, 3, 3},   // the driver turns it down to 3: the baseline is now 3 at 75 km/h
        {85, -1, 3},  // less than 20 km/h from there
        {95, -1, 4},
        {55, -1, 2},
    });
}

TEST_F(HwControlTest, VolumeStepBroadcastsHalfTheSpeedStepWithoutDevice) {
    CMgrConfigGlobalData::Instance().m_autoSoundBrightness = 1;
    AutoBrightness& a = AutoBrightness::Instance();
    // Without the device, status 14 carries (speed / 10) / 2 and goes out only when that changes.
    // So 0, 15 and 19 km/h give 0; 20 gives 1; 45 and 59 give 2; 60 gives 3; 130 gives 6.
    for (int speed : {0, 15, 19, 20, 45, 59, 60, 130}) a.AdjustVolumeBySpeed(speed);
    EXPECT_EQ(m_links.statuses, (std::vector<Status>{{14, 0}, {14, 1}, {14, 2}, {14, 3}, {14, 6}}));
    CMgrConfigGlobalData::Instance().m_autoSoundBrightness = 0;
    m_links.statuses.clear();
    a.AdjustVolumeBySpeed(10);
    // With the switch off, neither speed nor hour sends anything.
    a.AdjustBrightnessForHour(3);
    EXPECT_TRUE(m_links.statuses.empty()) << "neither mode: nothing";
}

TEST_F(HwControlTest, BrightnessByHourInBothModes) {
    // The two tables, hour by hour.
    const int device[24] = {9, 9, 9, 9, 9, 9, 9, 9, 11, 13, 15, 15, 15, 15, 15, 15, 14, 13, 12, 11, 10, 9, 9, 9};
    const int broadcast[24] = {6, 6, 6, 6, 6, 6, 6, 6, 7, 9, 10, 10, 10, 10, 10, 10, 9, 9, 8, 7, 7, 6, 6, 6};
    DeviceMode();
    AutoBrightness& a = AutoBrightness::Instance();
    FakeDevice::bright = 9;
    int sets = 0;
    // Starting from 9, the device is written only at hours whose table value differs from the
    // current brightness. brightSets counts exactly those hours.
    for (int hour = 0; hour < 24; ++hour) {
        SCOPED_TRACE(hour);
        const int before = FakeDevice::bright;
        a.AdjustBrightnessForHour(hour);
        EXPECT_EQ(FakeDevice::bright, device[hour]);
        if (before != device[hour]) ++sets;
        EXPECT_EQ(FakeDevice::brightSets, sets) << "set only when it differs";
    }
    // Hours outside 0 to 23 write nothing.
    a.AdjustBrightnessForHour(24);
    a.AdjustBrightnessForHour(-1);
    EXPECT_EQ(FakeDevice::brightSets, sets);

    // With m_hil at 0 the loaded library is no longer used. Brightness goes out as status 15 with
    // the broadcast table's value, only when that value changes; the first hour always sends one,
    // since last starts at -1. brightSets stays where the device pass left it.
    CMgrConfigGlobalData::Instance().m_hil = 0;
    CMgrConfigGlobalData::Instance().m_autoSoundBrightness = 1;
    std::vector<Status> expected;
    int last = -1;
    for (int hour = 0; hour < 24; ++hour) {
        a.AdjustBrightnessForHour(hour);
        if (broadcast[hour] != last) expected.push_back({15, broadcast[hour]});
        last = broadcast[hour];
    }
    EXPECT_EQ(m_links.statuses, expected);
    EXPECT_EQ(FakeDevice::brightSets, sets);
}

}  // namespace
