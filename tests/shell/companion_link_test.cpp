// The companion application-manager link: its messages, the exit request
// with its pending exit on the loop's clock, audio holds, the turn and
// speed-mark notices, and the same with the simulated manager as a child
// process over real sockets.
#include "shell/companion_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_fixture.h"
#include "settings/global_data.h"
#include "settings/ui_setting.h"
#include "shell/external_link.h"

namespace {

using linktest::Collector;
using linktest::Received;

// A single recorded manager call with up to two int arguments; the defaulted equality lets whole
// vectors of calls be compared in EXPECT_EQ.
struct Call {
    std::string name;
    int a = 0;
    int b = 0;
    friend bool operator==(const Call&, const Call&) = default;
};

// Lets gtest print the name and arguments of each Call when a vector comparison fails.
std::ostream& operator<<(std::ostream& os, const Call& c) { return os << c.name << "(" << c.a << "," << c.b << ")"; }

// Records every manager request in call order and answers 1. The state queries return the public
// fields pip, transition and dmb, so a test sets those to choose what the link sees.
class RecordingCalls : public AppManagerCalls {
public:
    int Init() override { return Add("Init"); }
    int StartAppRsp(uint32_t, int a, int b, int) override { return Add("StartAppRsp", a, b); }
    int EndAppReq(int flag) override { return Add("EndAppReq", flag); }
    int EndAppRsp(int flag) override { return Add("EndAppRsp", flag); }
    int EndAppPrepRsp() override { return Add("EndAppPrepRsp"); }
    int ShowAppRsp(int flag, int kind) override { return Add("ShowAppRsp", flag, kind); }
    int ShowAppPrepRsp(int flag) override { return Add("ShowAppPrepRsp", flag); }
    int SetWndSize(int flag, unsigned size) override { return Add("SetWndSize", flag, static_cast<int>(size)); }
    int IsRunPIP() override { return pip; }
    int TransWndState() override { return transition; }
    void AppVolumeCtrl(int channel, int request) override { Add("AppVolumeCtrl", channel, request); }
    int IsReadyForDMB() override { return dmb; }
    // dmb is updated before recording, so the link's next IsReadyForDMB sees the new value. This
    // is why the second SetReadyForDMB in WindowSizeReadyForDmbAndTransition records nothing.
    void SetReadyForDMB(int ready) override {
        dmb = ready;
        Add("SetReadyForDMB", ready);
    }
    int ShowTbtReq(int code, int distance) override { return Add("ShowTbtReq", code, distance); }
    int ShowSpeedMarkReq(int id, int value) override { return Add("ShowSpeedMarkReq", id, value); }

    // a and b default to 0, so an expectation written as {"Init"} equals a recorded Init(). The 1
    // it returns is what each request method passes back to the link.
    int Add(const char* name, int a = 0, int b = 0) {
        calls.push_back({name, a, b});
        return 1;
    }
    std::vector<Call> calls;
    int pip = 0, transition = 0, dmb = 0;
};

// Counts destroy posts and keeps the wParam of each chapter-event link post as an int. Any other
// message is dropped.
class RecordingShell : public ExternalShell {
public:
    void PostMainMessage(uint32_t message, uint64_t wParam, int64_t) override {
        if (message == kMsgDestroy) ++destroyed;
        else if (message == kMsgChapterEventLink) events.push_back(static_cast<int>(wParam));
    }
    int destroyed = 0;
    std::vector<int> events;
};

// Each test starts from reset singletons, with this shell and recorder installed and m_pcm set to
// 1. TearDown clears all of it, so no test sees another's link state.
class CompanionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetExternalShell(&m_shell);
        CompanionLink::Instance().Reset();
        CompanionLink::Instance().SetCalls(&m_calls);
        ExternalLink::Instance().Reset();
        // With m_pcm 1 the link goes through the manager calls; ExitAnswersAndThePendingExit shows
        // that with 0 an exit request asks nobody.
        CMgrConfigGlobalData::Instance().m_pcm = 1;
    }
    void TearDown() override {
        CompanionLink::Instance().SetCalls(nullptr);
        CompanionLink::Instance().Reset();
        SetExternalShell(nullptr);
        CMgrConfigGlobalData::Instance().m_pcm = 0;
    }
    CompanionLink& Link() { return CompanionLink::Instance(); }

    RecordingShell m_shell;
    RecordingCalls m_calls;
};

// StartResponse calls Init, then StartAppRsp with 1 and 2. The state starts at -1 and takes wParam
// from 4001, lParam from 4002 (9, 3 gives 3), and goes back to -1 on 4010.
TEST_F(CompanionTest, ManagerMessages) {
    CompanionLink& link = Link();
    link.StartResponse(0x1234);
    EXPECT_EQ(m_calls.calls, (std::vector<Call>{{"Init"}, {"StartAppRsp", 1, 2}}));
    m_calls.calls.clear();
    EXPECT_EQ(link.GetAppState(), -1);
    link.OnCompanionMessage(4001, 2, 7);
    EXPECT_EQ(link.GetAppState(), 2);
    link.OnCompanionMessage(4002, 9, 3);
    EXPECT_EQ(link.GetAppState(), 3);
    link.OnCompanionMessage(4010, 0, 0);
    EXPECT_EQ(link.GetAppState(), -1);
    link.OnCompanionMessage(4011, 0, 0);
    link.OnCompanionMessage(4004, 0, 0);
    for (int kind = 0; kind < 3; ++kind) link.OnCompanionMessage(4005, kind, 0);
    // 4005 with kinds 0, 1 and 2 posts chapter events 31, 30 and 22. The other messages post none.
    EXPECT_EQ(m_shell.events, (std::vector<int>{31, 30, 22}));
    EXPECT_EQ(m_calls.calls, (std::vector<Call>{{"EndAppPrepRsp"}, {"ShowAppPrepRsp", 1}, {"ShowAppRsp", 1, 0},
                                                {"ShowAppRsp", 1, 1}, {"ShowAppRsp", 1, 2}}));
    EXPECT_EQ(m_shell.destroyed, 0);
    // Of all these messages only 4003 destroys the program, after answering EndAppRsp with 1.
    link.OnCompanionMessage(4003, 0, 0);
    EXPECT_EQ(m_calls.calls.back(), (Call{"EndAppRsp", 1}));
    EXPECT_EQ(m_shell.destroyed, 1);
}

// Answers 5 and -1 end the program as the answer arrives; 0 and 3 leave an exit pending. Requested
// at 10000, that exit fires at 15001 but not at 15000, so it needs strictly more than 5000 ms.
TEST_F(CompanionTest, ExitAnswersAndThePendingExit) {
    struct Case {
        int answer;
        bool endsAtOnce;
    } cases[] = {{5, true}, {-1, true}, {0, false}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Link().Reset();
        m_shell.destroyed = 0;
        Link().RequestExit(10000);
        EXPECT_EQ(m_calls.calls.back(), (Call{"EndAppReq", 1}));
        // Going through int64_t makes -1 arrive as a sign-extended wParam, the way a signed answer
        // would be packed.
        Link().OnCompanionMessage(kAppMsgEndAnswer, static_cast<uint64_t>(static_cast<int64_t>(c.answer)), 0);
        EXPECT_EQ(m_shell.destroyed, c.endsAtOnce ? 1 : 0);
        Link().CheckPendingExit(15000);
        EXPECT_EQ(m_shell.destroyed, c.endsAtOnce ? 1 : 0);
        Link().CheckPendingExit(15001);
        EXPECT_EQ(m_shell.destroyed, 1);  // never twice
    }
    // Two requests 3000 ms apart: 5000 ms after the first, also across the
    // 32-bit tick's wrap.
    Link().Reset();
    m_shell.destroyed = 0;
    // 0xFFFFF000 is 4096 below 2^32, so +3000 is still before the wrap and +5000 lands 904 past
    // it. No exit at +5000 but one at +5001 means the second request left the first one's deadline
    // in place.
    Link().RequestExit(0xFFFFF000u);
    Link().RequestExit(0xFFFFF000u + 3000);
    Link().CheckPendingExit(0xFFFFF000u + 5000);
    EXPECT_EQ(m_shell.destroyed, 0);
    Link().CheckPendingExit(0xFFFFF000u + 5001);
    EXPECT_EQ(m_shell.destroyed, 1);
    // Without the manager the request ends the program at once and asks
    // nobody.
    CMgrConfigGlobalData::Instance().m_pcm = 0;
    m_calls.calls.clear();
    Link().RequestExit(1);
    // The count is 2 because the wrap case above already destroyed once.
    EXPECT_EQ(m_shell.destroyed, 2);
    EXPECT_TRUE(m_calls.calls.empty());
}

// The event is posted on every call, but SetWndSize(1, 2) is recorded only for 33 and 5, the calls
// made while IsRunPIP reports 1.
TEST_F(CompanionTest, WindowSizeReadyForDmbAndTransition) {
    m_calls.pip = 0;
    Link().ResizeAndPostEvent(16, 36);
    Link().ResizeAndPostEvent(31, 35);
    m_calls.pip = 1;
    Link().ResizeAndPostEvent(33, 36);
    Link().ResizeAndPostEvent(5, 36);
    EXPECT_EQ(m_calls.calls, (std::vector<Call>{{"SetWndSize", 1, 2}, {"SetWndSize", 1, 2}}));
    EXPECT_EQ(m_shell.events, (std::vector<int>{36, 35, 36, 36}));
    m_calls.calls.clear();
    m_calls.dmb = 0;
    // The first call finds the manager not ready, sets it and returns 0. The second sees ready and
    // returns 1 without calling again.
    EXPECT_EQ(Link().SetReadyForDMB(1), 0);
    EXPECT_EQ(Link().SetReadyForDMB(1), 1);  // already ready: not set again
    EXPECT_EQ(m_calls.calls, (std::vector<Call>{{"SetReadyForDMB", 1}}));
    m_calls.transition = 1;
    EXPECT_EQ(Link().IsInTransition(), 1);
    // Without the manager, both IsInTransition and SetWindowSize give 0 even though the recorder
    // would report a transition.
    CMgrConfigGlobalData::Instance().m_pcm = 0;
    EXPECT_EQ(Link().IsInTransition(), 0);
    EXPECT_EQ(Link().SetWindowSize(), 0);
}

// HoldAudio sends one AppVolumeCtrl per channel according to the guide settings, and ReleaseAudio
// sends request 3 to channels 3 and 2. A second hold or release while already in that state sends
// nothing.
TEST_F(CompanionTest, AudioHoldByTheGuideSettings) {
    UISettingRecord& record = CMgrConfigUISetting::Instance()->Record();
    record.eAppVolumeMP3AtGuide = 1;
    record.eAppVolumeDMBAtGuide = 2;
    Link().HoldAudio();
    Link().HoldAudio();  // held: nothing more
    Link().ReleaseAudio();
    Link().ReleaseAudio();
    EXPECT_EQ(m_calls.calls, (std::vector<Call>{{"AppVolumeCtrl", 3, 2}, {"AppVolumeCtrl", 2, 1},
                                                {"AppVolumeCtrl", 3, 3}, {"AppVolumeCtrl", 2, 3}}));
    m_calls.calls.clear();
    record.eAppVolumeMP3AtGuide = 0;
    record.eAppVolumeDMBAtGuide = 0;
    // With both settings 0 the hold requests nothing, yet the release still sends both request-3
    // calls.
    Link().HoldAudio();  // requests nothing, still counts as held
    Link().ReleaseAudio();
    EXPECT_EQ(m_calls.calls, (std::vector<Call>{{"AppVolumeCtrl", 3, 3}, {"AppVolumeCtrl", 2, 3}}));
}

// In state 1 neither a turn nor its hiding reaches the manager. In state 2 the distance is rounded
// up to tens of metres and sent divided by 10 (123 becomes 13, 120 stays 12), and hiding sends
// code -1 with 0.
TEST_F(CompanionTest, TurnNoticesOnlyInApplicationStateTwo) {
    Link().OnCompanionMessage(4001, 1, 0);
    Link().NotifyTurn({true, 5, 123});
    EXPECT_TRUE(m_calls.calls.empty());
    Link().NotifyTurn({false, 0, 0});  // nothing was shown
    EXPECT_TRUE(m_calls.calls.empty());
    Link().OnCompanionMessage(4001, 2, 0);
    Link().NotifyTurn({true, 5, 123});  // 123 m rounds up to 130
    Link().NotifyTurn({true, 5, 120});
    Link().NotifyTurn({false, 0, 0});
    EXPECT_EQ(m_calls.calls, (std::vector<Call>{{"ShowTbtReq", 5, 13}, {"ShowTbtReq", 5, 12}, {"ShowTbtReq", -1, 0}}));
}

// The drive screens' over-speed picture: (limit - 30) / 10 x 2 from 3422
// for camera types 1, 7 and 8, from 3446 for type 2, the lit variant one
// more, only above the limit; the distance for the same four types.
TEST(OverSpeedImage, ByCameraTypeLimitAndSpeed) {
    // Worked case: type 1 at limit 60 gives (60 - 30) / 10 x 2 = 6, so 3422 + 6 = 3428 and 3429
    // lit. Type 2 at the same limit gives 3446 + 6 = 3452, and limit 140 adds 22.
    struct Case {
        int32_t type, limit, speed, distance;
        bool announced;
        int32_t image, lit, cameraM;
    } cases[] = {
        {1, 60, 61, 420, true, 3428, 3429, 420},
        {7, 30, 31, 0, true, 3422, 3423, 0},
        {8, 140, 150, 990, true, 3444, 3445, 990},
        {2, 60, 74, 150, true, 3452, 3453, 150},
        {2, 30, 40, -5, true, 3446, 3447, 0},     // a negative distance counts as 0
        {2, 140, 141, 10, true, 3468, 3469, 10},
        {1, 60, 60, 420, true, 0, 0, 420},         // at the limit: not over it
        {1, 20, 50, 420, true, 0, 0, 420},         // no picture below 30 km/h
        {2, 150, 160, 420, true, 0, 0, 420},       // nor above 140 km/h
        {0, 60, 90, 420, true, 0, 0, -1},
        {3, 60, 90, 420, true, 0, 0, -1},
        {4, 60, 90, 420, true, 0, 0, -1},
        {1, 60, 90, 420, false, 0, 0, -1},         // no camera announced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " limit " << c.limit << " speed " << c.speed);
        SpeedMarkNotice mark;
        mark.camera = c.announced;
        mark.cameraType = c.type;
        mark.cameraLimitKmh = c.limit;
        mark.cameraDistanceM = c.distance;
        EXPECT_EQ(CompanionLink::GetOverSpeedImageId(mark, c.speed, 0), c.image);
        EXPECT_EQ(CompanionLink::GetOverSpeedImageId(mark, c.speed, 1), c.lit);
        // The distance is -1 unless a camera of type 1, 2, 7 or 8 is announced; a negative
        // distance reads as 0.
        EXPECT_EQ(CompanionLink::GetCameraDistance(mark), c.cameraM);
    }
}

TEST_F(CompanionTest, SpeedMarks) {
    // Expected codes are taken as given for each type and limit; the last case, type 31, yields
    // -1.
    EXPECT_EQ(CompanionLink::CameraSpeedMarkCode(2, 60), 35);
    EXPECT_EQ(CompanionLink::CameraSpeedMarkCode(0, 100), 7);
    EXPECT_EQ(CompanionLink::CameraSpeedMarkCode(8, 30), 16);
    EXPECT_EQ(CompanionLink::CameraSpeedMarkCode(3, 50), 50);
    EXPECT_EQ(CompanionLink::CameraSpeedMarkCode(30, 0), 83);
    EXPECT_EQ(CompanionLink::CameraSpeedMarkCode(31, 60), -1);
    // Section limit 80: (80-50)/10*20+100 = 160, plus travelled x 16 /
    // length, at most 16; no length: no progress.
    EXPECT_EQ(CompanionLink::SectionMarkId(80, 500, 1000), 168);
    EXPECT_EQ(CompanionLink::SectionMarkId(80, 2000, 1000), 176);
    EXPECT_EQ(CompanionLink::SectionMarkId(80, 500, 0), 160);

    // State 2 lets the marks through. The section notice has length 0, so its id is 160 with no
    // progress added.
    Link().OnCompanionMessage(4001, 2, 0);
    SpeedMarkNotice section;
    section.section = true;
    section.sectionLimitKmh = 80;
    section.sectionTravelledM = 1000;
    section.sectionLengthM = 0;
    // The value sent is the section speed: 1000 m / 36 s x 3.6 = 100.
    section.sectionTimeS = 36;  // 1 km in 36 s: 100 km/h
    Link().NotifySpeedMark(section);
    SpeedMarkNotice camera;
    camera.camera = true;
    camera.cameraType = 2;
    camera.cameraLimitKmh = 60;
    camera.cameraDistanceM = 241;
    // Type 2 at 60 gives code 35, the same as CameraSpeedMarkCode(2, 60). The 241 m are rounded up
    // to 250 and sent as 25.
    Link().NotifySpeedMark(camera);
    // Two empty notices produce only one hide (-1, 0): the hide is sent once after a mark was
    // shown.
    Link().NotifySpeedMark(SpeedMarkNotice{});
    Link().NotifySpeedMark(SpeedMarkNotice{});
    EXPECT_EQ(m_calls.calls, (std::vector<Call>{{"ShowSpeedMarkReq", 160, 100}, {"ShowSpeedMarkReq", 35, 25},
                                                {"ShowSpeedMarkReq", -1, 0}}));
    m_calls.calls.clear();
    Link().OnCompanionMessage(4001, 1, 0);
    Link().NotifySpeedMark(camera);
    EXPECT_TRUE(m_calls.calls.empty());
}

// Limit 50 gives id (50 - 50) / 10 x 20 + 100 = 100. The speed is metres / seconds x 3.6,
// truncated: 1000 / 47 gives 76.6, so 76, and 1000 / 3.4 gives 1058.8, so 1058. Times of 3 s or
// less give 0.
TEST_F(CompanionTest, TheSectionSpeedComesFromTheTravelledMetresAndSeconds) {
    Link().OnCompanionMessage(4001, 2, 0);
    struct Case {
        int32_t travelledM;
        double seconds;
        int32_t kmh;
    } cases[] = {
        {1000, 47.0, 76},    // 76.6: not 78 from a rounded average
        {1000, 3.4, 1058},   // past 3 s
        {1000, 3.0, 0},
        {500, 0.0, 0},
        {2500, 90.0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.travelledM << " m " << c.seconds << " s");
        m_calls.calls.clear();
        SpeedMarkNotice section;
        section.section = true;
        section.sectionLimitKmh = 50;
        section.sectionTravelledM = c.travelledM;
        section.sectionTimeS = c.seconds;
        Link().NotifySpeedMark(section);
        EXPECT_EQ(m_calls.calls, (std::vector<Call>{{"ShowSpeedMarkReq", 100, c.kmh}}));
    }
}

// With m_pcm 0 the notices go as link messages to the client window instead of manager calls. The
// turn's 95 m round up to 10 tens on wParam 100, the non-camera mark carries -1 on 101, and
// NotifyValue carries 64 on 102.
TEST_F(CompanionTest, WithoutTheManagerNoticesGoToTheClientWindow) {
    testsupport::TempDir dir;
    LinkWindow navi, client;
    ASSERT_EQ(navi.Open(dir.File("w"), "Navi"), 1);
    ASSERT_EQ(client.Open(dir.File("w")), 1);
    Collector got;
    LinkReceiver receiver;
    ASSERT_EQ(receiver.Start(client, got.Sink()), 1);
    SetExternalLinkWindow(&navi);
    CMgrConfigGlobalData::Instance().m_pcm = 0;
    ExternalLink::Instance().SetClientWindow(client.Handle());
    Link().NotifyTurn({true, 7, 95});
    SpeedMarkNotice camera;
    camera.camera = true;
    camera.cameraType = 4;  // not a speed camera: value -1 for the client
    camera.cameraDistanceM = 300;
    Link().NotifySpeedMark(camera);
    Link().NotifyValue(64);
    // Waits until all three messages reach the collector before reading them in arrival order.
    ASSERT_TRUE(got.WaitCount(3));
    const std::vector<Received> items = got.Items();
    EXPECT_EQ(items[0].wParam, 100u);
    EXPECT_EQ(items[0].block.dwData, 10);
    EXPECT_EQ(items[1].wParam, 101u);
    EXPECT_EQ(items[1].block.dwData, -1);
    EXPECT_EQ(items[2].wParam, 102u);
    EXPECT_EQ(items[2].block.dwData, 64);
    EXPECT_TRUE(m_calls.calls.empty());
    receiver.Stop();
    SetExternalLinkWindow(nullptr);
}

// ---------------------------------------------------------------------------
// With the simulated manager over the link.

class CompanionSimTest : public ::testing::Test {
protected:
    // The calls are set to nullptr, so manager requests go over the link to the simulated process.
    // The receiver's filter lets AppManagerStateCache take the pushed states, so they never reach
    // m_got; this is why four state-bearing script lines still leave Pump(4) only the 4001 and the
    // three 4005.
    void SetUp() override {
        SetExternalShell(&m_shell);
        CompanionLink::Instance().Reset();
        CompanionLink::Instance().SetCalls(nullptr);
        AppManagerStateCache::Instance().Reset();
        CMgrConfigGlobalData::Instance().m_pcm = 1;
        ASSERT_EQ(m_navi.Open(m_dir.File("w"), "NAVI"), 1);
        SetExternalLinkWindow(&m_navi);
        ASSERT_EQ(m_receiver.Start(m_navi, m_got.Sink(),
                                   [](const LinkMessage& m) { return AppManagerStateCache::Instance().Filter(m); }),
                  1);
    }
    void TearDown() override {
        m_receiver.Stop();
        SetExternalLinkWindow(nullptr);
        SetExternalShell(nullptr);
        CompanionLink::Instance().Reset();
        CMgrConfigGlobalData::Instance().m_pcm = 0;
    }
    // Writes the script, starts the simulator on the shared folder, and waits for it to report
    // listening before the test sends anything.
    std::unique_ptr<linktest::ToolProcess> StartSim(const std::string& script) {
        m_dir.Write("sim.txt", script);
        auto sim = std::make_unique<linktest::ToolProcess>(
            "app_manager_sim", std::vector<std::string>{"--script", m_dir.File("sim.txt"), "--folder", m_dir.File("w")});
        EXPECT_TRUE(sim->WaitSaw("\"listening\""));
        return sim;
    }
    // The main window's part: hands the next n manager messages to the
    // link.
    void Pump(size_t n) {
        // m_taken counts the messages already handed over in earlier Pump calls, so this waits for
        // the running total, not for n alone.
        ASSERT_TRUE(m_got.WaitCount(m_taken + n));
        const std::vector<Received> items = m_got.Items();
        for (const size_t end = m_taken + n; m_taken < end; ++m_taken) {
            CompanionLink::Instance().OnCompanionMessage(items[m_taken].message, items[m_taken].wParam,
                                                         items[m_taken].lParam);
        }
    }

    testsupport::TempDir m_dir;
    LinkWindow m_navi;
    Collector m_got;
    LinkReceiver m_receiver;
    RecordingShell m_shell;
    size_t m_taken = 0;
};

TEST_F(CompanionSimTest, ShowRequestsPostTheirEventsAndStatesComeFromTheCache) {
    auto sim = StartSim(
        "wait-call StartAppRsp\n"
        "state pip 1\nstate dmb 1\n"
        "send 4001 2 0\n"
        "send 4005 0\nsend 4005 1\nsend 4005 2\n");
    // The script's first line waits for StartAppRsp, so nothing is sent before this call.
    CompanionLink::Instance().StartResponse(m_navi.Handle());
    Pump(4);
    EXPECT_EQ(m_shell.events, (std::vector<int>{31, 30, 22}));
    EXPECT_EQ(CompanionLink::Instance().GetAppState(), 2);
    // The pushed states went to the cache, before the messages behind them.
    EXPECT_EQ(CompanionLink::Instance().Calls().IsRunPIP(), 1);
    EXPECT_EQ(CompanionLink::Instance().Calls().IsReadyForDMB(), 1);
    EXPECT_EQ(CompanionLink::Instance().IsInTransition(), 0);
    // The simulator logs the ShowAppRsp answering the last 4005: message 4105, wParam 1, kind 2.
    EXPECT_TRUE(sim->WaitSaw("\"name\":\"ShowAppRsp\",\"message\":4105,\"wParam\":1,\"lParam\":2"));
    // The turn notice goes through in state 2.
    CompanionLink::Instance().NotifyTurn({true, 5, 200});
    // 200 m is already a whole number of tens, so it is sent as 20.
    EXPECT_TRUE(sim->WaitSaw("\"name\":\"ShowTbtReq\",\"message\":4110,\"wParam\":5,\"lParam\":20"));
}

TEST_F(CompanionSimTest, ExitAnsweredFiveEndsAtOnce) {
    // Pump(1) hands the single answer, 5, to the link, which destroys without waiting.
    auto sim = StartSim("exit-answer 5\nwait-call EndAppReq\n");
    CompanionLink::Instance().RequestExit(1000);
    Pump(1);
    EXPECT_EQ(m_shell.destroyed, 1);
}

TEST_F(CompanionSimTest, ExitAnsweredOtherWaitsForTheConfirmationOrTheTimeOut) {
    {
        // After answering 0, "confirm" makes the simulator send 4003, which the second Pump
        // delivers; that ends the program and is answered with EndAppRsp.
        auto sim = StartSim("exit-answer 0 confirm\nwait-call EndAppReq\nwait-call EndAppRsp\n");
        CompanionLink::Instance().RequestExit(1000);
        Pump(1);
        EXPECT_EQ(m_shell.destroyed, 0);
        Pump(1);  // 4003
        EXPECT_EQ(m_shell.destroyed, 1);
        EXPECT_TRUE(sim->WaitSaw("\"name\":\"EndAppRsp\""));
    }
    CompanionLink::Instance().Reset();
    m_shell.destroyed = 0;
    {
        auto sim = StartSim("exit-answer 0\nwait-call EndAppReq\n");
        CompanionLink::Instance().RequestExit(1000);
        Pump(1);
        // Requested at 1000, the pending exit fires only past 6000.
        CompanionLink::Instance().CheckPendingExit(6000);
        EXPECT_EQ(m_shell.destroyed, 0);
        CompanionLink::Instance().CheckPendingExit(6001);
        EXPECT_EQ(m_shell.destroyed, 1);
    }
}

// No simulator runs, so the request gets no answer and only the 5000 ms time-out ends the program
// at 6001.
TEST_F(CompanionSimTest, AnAbsentManagerLosesTheCallsAndTheTimeOutStillEnds) {
    CompanionLink::Instance().RequestExit(1000);
    CompanionLink::Instance().CheckPendingExit(6001);
    EXPECT_EQ(m_shell.destroyed, 1);
}

}  // namespace
