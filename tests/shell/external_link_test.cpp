// Commands from another program over real sockets: each command sent once
// by a peer window, handed to the dispatcher as the main window would, and
// its effect checked (the chapter event posted, the setting changed, the
// broadcast or client message that answers it). Then the blocks, the status
// filter, the LED statuses and the speech link.
#include "shell/external_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "platform/byte_cursor.h"
#include "platform/clock.h"
#include "settings/course_current.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "shell/companion_link.h"
#include "shell/speech_link.h"

namespace {

using linktest::Collector;
using linktest::Received;

// One PostMainMessage call. Only the message and wParam are kept, because the tests compare
// nothing else.
struct Posted {
    uint32_t message;
    uint64_t wParam;
};

// Stands in for the program's shell. Tests set hasManager, chapter and guidance to steer the
// dispatcher, then read back what it called. A value of -1 in duck or mute means that setter was
// never called.
class RecordingShell : public ExternalShell {
public:
    bool HasChapterManager() override { return hasManager; }
    int CurrentChapterId() override { return chapter; }
    void PostMainMessage(uint32_t message, uint64_t wParam, int64_t) override { posted.push_back({message, wParam}); }
    void SetDuckEnabled(int on) override { duck = on; }
    void SetSoftwareMute(int on) override { mute = on; }
    bool IsGuidanceActive() override { return guidance; }
    void MarkRouteInfoPending() override { ++routeInfoPending; }
    void UseAsLastPosition(int32_t x, int32_t y) override { lastPosition = {x, y}; }

    // Keeps only the wParams of chapter-event posts, in posting order. Other posts, such as
    // kMsgDestroy, are left out, so tables can list events alone.
    std::vector<uint64_t> Events() const {
        std::vector<uint64_t> events;
        for (const Posted& p : posted) {
            if (p.message == kMsgChapterEventLink) events.push_back(p.wParam);
        }
        return events;
    }

    bool hasManager = true;
    // Chapter 16 is the default, which several tests rely on without setting it.
    int chapter = 16;
    bool guidance = false;
    std::vector<Posted> posted;
    int duck = -1;
    int mute = -1;
    int routeInfoPending = 0;
    std::pair<int32_t, int32_t> lastPosition{0, 0};
};

// Default-built defaults, so course-related commands do not depend on stored settings.
CourseDefaults TestCourseDefaults() { return CourseDefaults{}; }

// Writes each UTF-16 unit with U16, then a zero unit. For example, u"집" gives 4 bytes, and u""
// gives only the 2-byte terminator.
std::vector<uint8_t> Utf16z(const std::u16string& text) {
    platform::ByteWriter w;
    for (char16_t c : text) w.U16(c);
    w.U16(0);
    return w.Data();
}

// Builds a position block: longitude and latitude as doubles, 16 bytes in all, followed by the
// zero-terminated UTF-16 name. The coordinates are in degree-minute form, so 12700.5 is 127
// degrees 0.5 minutes.
std::vector<uint8_t> PositionBytes(double x, double y, const std::u16string& name) {
    platform::ByteWriter w;
    w.F64(x);
    w.F64(y);
    const std::vector<uint8_t> text = Utf16z(name);
    w.Bytes(text.data(), text.size());
    return w.Data();
}

// Each entry takes 24 bytes: the flag, a zero 32-bit pad, then longitude and latitude as doubles.
// The block is zero-filled up to kRoutePointsBlockBytes, so the entries must fit within that size.
std::vector<uint8_t> PointsBytes(const std::vector<std::tuple<int32_t, double, double>>& points) {
    platform::ByteWriter w;
    for (const auto& [flag, lon, lat] : points) {
        w.I32(flag);
        w.I32(0);
        w.F64(lon);
        w.F64(lat);
    }
    w.Zeros(kRoutePointsBlockBytes - w.Size());
    return w.Data();
}

// The program's window and a peer's, each with its receive thread; the test
// thread plays the main window.
class ExternalLinkTest : public ::testing::Test {
protected:
    // Both windows open in the same folder, which is how the peer reaches the program. The
    // singletons are reset and the global settings given known values, so state from an earlier
    // test does not carry over. The hooks point at this fixture's objects.
    void SetUp() override {
        ASSERT_EQ(m_navi.Open(m_dir.File("w"), "Navi"), 1);
        ASSERT_EQ(m_peer.Open(m_dir.File("w")), 1);
        ASSERT_EQ(m_naviReceiver.Start(m_navi, m_naviGot.Sink()), 1);
        ASSERT_EQ(m_peerReceiver.Start(m_peer, m_peerGot.Sink()), 1);
        SetExternalShell(&m_shell);
        SetExternalLinkWindow(&m_navi);
        SetCourseDefaultsSource(&TestCourseDefaults);
        ExternalLink::Instance().Reset();
        RemoteControlHandler::Instance().Reset();
        RemoteControlHandler::Instance().Enable();
        SpeechRecogLink::Instance().Reset();
        CompanionLink::Instance().Reset();
        SetHomeOfficeKeysBlocked(false);
        CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
        global.m_routeMessageFilter = 5;
        global.m_pcm = 0;
        global.m_voiceware = 0;
        global.m_ledControl = 0;
    }
    // The receive threads are stopped first, and then the hooks are cleared, so nothing later
    // reaches this fixture's destroyed shell or window.
    void TearDown() override {
        m_naviReceiver.Stop();
        m_peerReceiver.Stop();
        SetExternalShell(nullptr);
        SetExternalLinkWindow(nullptr);
        SetCourseDefaultsSource(nullptr);
    }

    // A command arrives either as the registered command message, when posted, or as copy data,
    // when it carries a block.
    static bool IsCommand(const Received& r) {
        return r.message == RegisterLinkMessage(kRegCommand) || r.message == kMsgCopyData;
    }
    // The main window's part: waits until every command sent so far has
    // arrived, then dispatches what came in order; the remote-control
    // broadcasts are what its chapter gets.
    void PumpProgram() {
        // Only commands are counted, because broadcasts also reach the program's window and would
        // otherwise satisfy the wait too early.
        const size_t commands = m_commandsSent;
        ASSERT_TRUE(m_naviGot.WaitFor([commands](const std::vector<Received>& items) {
            return static_cast<size_t>(std::count_if(items.begin(), items.end(), IsCommand)) >= commands;
        }));
        const std::vector<Received> items = m_naviGot.Items();
        // m_naviTaken persists across calls, so every received item is handled exactly once and in
        // arrival order.
        for (; m_naviTaken < items.size(); ++m_naviTaken) {
            const Received& r = items[m_naviTaken];
            if (r.message == RegisterLinkMessage(kRegCommand)) {
                ExternalCommandDispatcher(r.message, r.wParam, r.lParam);
            } else if (r.message == kMsgCopyData) {
                // A copy-data item passes its code from wParam and its value from dwData, together
                // with the block's bytes.
                DispatchExternalCommand(static_cast<int32_t>(r.wParam), r.block.dwData, r.block.bytes.data(),
                                        r.block.bytes.size(), true);
            } else {
                // Anything that is not a command is a broadcast the program's chapters would see.
                // It is recorded by name for tests to check.
                m_reachedProgram.push_back(RegisteredLinkMessageName(r.message));
            }
        }
    }
    // Posting a command and pumping at once means its effects on the shell and singletons are in
    // place when this returns.
    void Command(int32_t code, int64_t value) {
        ASSERT_EQ(m_peer.Post(m_navi.Handle(), RegisterLinkMessage(kRegCommand), code, value), 1);
        ++m_commandsSent;
        PumpProgram();
    }
    void CopyCommand(int32_t code, int64_t value, const std::vector<uint8_t>& block) {
        ASSERT_EQ(m_peer.CopyData(m_navi.Handle(), code, value, block.data(), block.size()), 1);
        ++m_commandsSent;
        PumpProgram();
    }
    // Waits for n more messages at the peer and returns them.
    std::vector<Received> PeerGets(size_t n) {
        // Waits for a total of m_peerTaken + n items. It may return more than n if further items
        // have already arrived. std::min keeps the start inside the list.
        EXPECT_TRUE(m_peerGot.WaitCount(m_peerTaken + n));
        std::vector<Received> items = m_peerGot.Items();
        std::vector<Received> fresh(items.begin() + static_cast<long>(std::min(m_peerTaken, items.size())), items.end());
        m_peerTaken = items.size();
        return fresh;
    }
    // A marker broadcast closes a step: whatever the peer got before it
    // came from the step (datagrams from one sender keep their order).
    std::vector<Received> PeerGetsUntilMarker() {
        // The marker goes from the program's window to the peer, the same sender as the step's
        // messages, so it arrives after them.
        m_navi.Post(m_peer.Handle(), RegisterLinkMessage("TEST_MARKER"), 0, 0);
        std::vector<Received> got;
        // Takes one message at a time until the marker. The marker itself is consumed but not
        // returned.
        for (;;) {
            std::vector<Received> more = PeerGets(1);
            for (Received& r : more) {
                if (r.message == RegisterLinkMessage("TEST_MARKER")) return got;
                got.push_back(std::move(r));
            }
        }
    }

    testsupport::TempDir m_dir;
    LinkWindow m_navi, m_peer;
    Collector m_naviGot, m_peerGot;
    LinkReceiver m_naviReceiver, m_peerReceiver;
    RecordingShell m_shell;
    size_t m_naviTaken = 0;
    size_t m_commandsSent = 0;
    size_t m_peerTaken = 0;
    std::vector<std::string> m_reachedProgram;
};

std::string NameOf(const Received& r) { return RegisteredLinkMessageName(r.message); }

// Each key is rebroadcast once under its name. Only MAPMOVE passes its value on as wParam. ZOOMIN
// with 9 and REROUTE with 4 broadcast with 0.
TEST_F(ExternalLinkTest, RemoteKeysBroadcastAndComeBackToTheProgram) {
    struct Case {
        int32_t code;
        int64_t value;
        const char* name;
        uint64_t wParam;
    } cases[] = {
        {1001, 0, "BMSG_RMC_ZOOMOUT", 0}, {1002, 9, "BMSG_RMC_ZOOMIN", 0}, {1003, 0, "BMSG_RMC_CURPOS", 0},
        {1004, 0, "BMSG_RMC_HOME", 0},    {1005, 0, "BMSG_RMC_OFFICE", 0}, {1009, 0, "BMSG_RMC_REGPOS", 0},
        {1010, 0, "BMSG_RMC_GUIDEEND", 0}, {1012, 0, "BMSG_RMC_MAPVIEW", 0}, {1013, 0, "BMSG_RMC_INFO", 0},
        {1014, 3, "BMSG_RMC_MAPMOVE", 3}, {1022, 4, "BMSG_RMC_REROUTE", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Command(c.code, c.value);
        const std::vector<Received> got = PeerGetsUntilMarker();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(NameOf(got[0]), c.name);
        EXPECT_EQ(got[0].wParam, c.wParam);
        // The broadcast reaches the program's own window too.
        ASSERT_TRUE(m_naviGot.WaitFor([&](const std::vector<Received>& items) {
            return items.size() > m_naviTaken && RegisteredLinkMessageName(items.back().message) == c.name;
        }));
        PumpProgram();
        ASSERT_FALSE(m_reachedProgram.empty());
        EXPECT_EQ(m_reachedProgram.back(), c.name);
    }
    // None of these keys posts a chapter event.
    EXPECT_TRUE(m_shell.Events().empty());
}

TEST_F(ExternalLinkTest, RemoteActionsWaitForTheFirstSwitch) {
    // Reset without the Enable done in SetUp. Neither the zoom key nor the route key then
    // broadcasts or posts anything.
    RemoteControlHandler::Instance().Reset();
    Command(1002, 0);
    Command(1000, 0);
    EXPECT_TRUE(PeerGetsUntilMarker().empty());
    EXPECT_TRUE(m_shell.Events().empty());
}

// Each row gives a chapter and a value, then the events posted, the route-progress request and how
// many times route info was marked pending. For example, chapter 18 with value 1 sets request 2
// and with value 2 sets request 3. Chapter 21 with value 1 posts 148 then 30 and marks route info
// pending once.
TEST_F(ExternalLinkTest, RouteKeyActsByChapterAndAlwaysReportsStatus18) {
    struct Case {
        int chapter;
        int32_t value;
        std::vector<uint64_t> events;
        int32_t progressRequest;
        int routeInfoPending;
    } cases[] = {
        {4, 0, {22}, 0, 0},     {32, 0, {22}, 0, 0},      {16, 0, {}, 0, 0},       {7, 0, {148}, 0, 0},
        {18, 1, {}, 2, 0},      {21, 1, {148, 30}, 0, 1}, {31, 1, {}, 0, 0},       {16, 1, {148, 30}, 0, 0},
        {4, 2, {}, 0, 0},       {32, 2, {}, 0, 0},        {18, 2, {}, 3, 0},       {21, 2, {148, 31}, 0, 1},
        {16, 2, {148, 31}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.chapter << " value " << c.value);
        // The recorded state is cleared per row, so each row's expectations see only its own
        // command.
        m_shell.posted.clear();
        m_shell.routeInfoPending = 0;
        m_shell.chapter = c.chapter;
        RemoteControlHandler::Instance().ClearRouteProgressRequest();
        Command(1000, c.value);
        EXPECT_EQ(m_shell.Events(), c.events);
        EXPECT_EQ(RemoteControlHandler::Instance().GetRouteProgressRequest(), c.progressRequest);
        EXPECT_EQ(m_shell.routeInfoPending, c.routeInfoPending);
        // Every row broadcasts exactly one BMSG_PELOX with wParam 18 and lParam equal to the
        // value, whatever the chapter did.
        const std::vector<Received> got = PeerGetsUntilMarker();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(NameOf(got[0]), "BMSG_PELOX");
        EXPECT_EQ(got[0].wParam, 18u);
        EXPECT_EQ(got[0].lParam, c.value);
    }
    // The current-position key on the route progress screen asks it and
    // broadcasts nothing.
    m_shell.chapter = 18;
    Command(1003, 0);
    EXPECT_EQ(RemoteControlHandler::Instance().GetRouteProgressRequest(), 1);
    EXPECT_TRUE(PeerGetsUntilMarker().empty());
}

// Guidance is off by default. Route key value 1 on chapter 16 hands the current course's start
// coordinates to UseAsLastPosition.
TEST_F(ExternalLinkTest, RouteKeyWithoutGuidanceTakesTheCourseStartAsLastPosition) {
    CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
    // The course singleton is reset before and after, so other tests see no start point.
    course.Reset();
    course.SetStartPoint(MakeCoursePos(66644575, 19665355, u"출발"), 0);
    m_shell.chapter = 16;
    Command(1000, 1);
    EXPECT_EQ(m_shell.lastPosition, std::make_pair(66644575, 19665355));
    course.Reset();
}

TEST_F(ExternalLinkTest, SettingsCommands) {
    // 1011 sets the software mute to the value, and 1015 sets ducking.
    Command(1011, 1);
    EXPECT_EQ(m_shell.mute, 1);
    Command(1011, 0);
    EXPECT_EQ(m_shell.mute, 0);
    // 0 only stops the ducking; the voice is not silenced by it.
    Command(1015, 0);
    EXPECT_EQ(m_shell.duck, 0);
    Command(1015, 1);
    EXPECT_EQ(m_shell.duck, 1);
    // 1017 stores its value as given in m_function. 1018 and 1019 block and unblock the home and
    // office keys.
    Command(1017, 77);
    EXPECT_EQ(CMgrConfigGlobalData::Instance().m_function, 77);
    Command(1018, 0);
    EXPECT_TRUE(AreHomeOfficeKeysBlocked());
    Command(1019, 0);
    EXPECT_FALSE(AreHomeOfficeKeysBlocked());
    // Without the application manager the exit request ends the program.
    Command(1016, 0);
    ASSERT_EQ(m_shell.posted.size(), 1u);
    EXPECT_EQ(m_shell.posted[0].message, kMsgDestroy);
}

// Command 1007 makes the handle in its value the client window. Sends then go out only when a
// value changes. Turn 12 goes as wParam 100, with dwData 30 and a 512-byte block holding the
// T012.bmp path. A turn of -1 goes as 100 with dwData 0 and no bytes. Command 1008 drops the
// client.
TEST_F(ExternalLinkTest, ClientWindowGetsTurnSpeedMarkAndValueOnlyWhenTheyChange) {
    ExternalLink& link = ExternalLink::Instance();
    link.SetUiFolder("/data/UI");
    EXPECT_EQ(link.SendTurnImage(12, 30), 0);  // no client yet
    Command(1007, m_peer.Handle());
    EXPECT_EQ(link.GetClientWindow(), m_peer.Handle());
    EXPECT_EQ(link.SendTurnImage(12, 30), 1);
    EXPECT_EQ(link.SendTurnImage(12, 30), 0);  // the same again: nothing
    EXPECT_EQ(link.SendSpeedMark(35, 20), 1);
    EXPECT_EQ(link.SendValue(88), 1);
    EXPECT_EQ(link.SendValue(88), 0);
    EXPECT_EQ(link.SendTurnImage(-1, 0), 1);
    const std::vector<Received> got = PeerGets(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, kMsgCopyData);
    EXPECT_EQ(got[0].wParam, 100u);
    EXPECT_EQ(got[0].block.dwData, 30);
    ASSERT_EQ(got[0].block.bytes.size(), 512u);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[0].block.bytes.data()), "/data/UI\\NIP\\T012.bmp");
    EXPECT_EQ(got[1].wParam, 101u);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[1].block.bytes.data()), "/data/UI\\NIP\\S035.bmp");
    EXPECT_EQ(got[1].block.dwData, 20);
    EXPECT_EQ(got[2].wParam, 102u);
    EXPECT_EQ(got[2].block.dwData, 88);
    EXPECT_TRUE(got[2].block.bytes.empty());
    EXPECT_EQ(got[3].wParam, 100u);
    EXPECT_EQ(got[3].block.dwData, 0);
    EXPECT_TRUE(got[3].block.bytes.empty());
    Command(1008, 0);
    EXPECT_EQ(link.SendTurnImage(13, 30), 0);
}

TEST_F(ExternalLinkTest, TextClientGetsTheRelayTextAtMostOncePerSecond) {
    // The fake clock starts at 50000 ms and moves only when advanced, so the one-second spacing is
    // checked exactly.
    platform::FakeClock clock(50000);
    platform::ScopedClock useClock(clock);
    CMgrConfigModuleGPS& gps = *CMgrConfigModuleGPS::Instance();
    const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
    gps.SetRelayText(rmc.c_str(), static_cast<int>(rmc.size()));
    ExternalLink& link = ExternalLink::Instance();
    // Command 1020 names the text client and switches the relay flag on.
    Command(1020, m_peer.Handle());
    EXPECT_EQ(gps.GetRelayFlag(), 1);
    EXPECT_EQ(link.SendGpsText(), 1);
    // 999 ms after a send nothing goes out, and one more millisecond allows the next. The block is
    // the relay text plus its NUL, so rmc.size() + 1 bytes.
    clock.Advance(999);
    EXPECT_EQ(link.SendGpsText(), 0);
    clock.Advance(1);
    EXPECT_EQ(link.SendGpsText(), 1);
    const std::vector<Received> got = PeerGets(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, 103u);
    EXPECT_EQ(got[0].block.bytes.size(), rmc.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[0].block.bytes.data())), rmc);
    // Command 1021 turns the relay flag off. After that nothing is sent, even 5000 ms later.
    Command(1021, 0);
    EXPECT_EQ(gps.GetRelayFlag(), 0);
    clock.Advance(5000);
    EXPECT_EQ(link.SendGpsText(), 0);
    // The relay text is emptied so the GPS singleton does not keep this sentence.
    gps.SetRelayText("", 0);
}

TEST_F(ExternalLinkTest, ShowPlaceAndRouteToPlace) {
    // 127 degrees 0.5 minutes E, 37 degrees 30 minutes N.
    const std::vector<uint8_t> block = PositionBytes(12700.5, 3730.0, u"서울역");
    // Map units are degrees times 524288, truncated. 12700.5 gives 127 + 0.5/60 degrees, and
    // 3730.0 gives 37.5 degrees, which is 19660800 units.
    const int32_t x = static_cast<int32_t>((127 + 0.5 / 60) * 524288);
    const int32_t y = static_cast<int32_t>(37.5 * 524288);
    m_shell.chapter = 16;
    // On chapter 16, 1024 posts 148 then 13 and stores the place as position type 13 with the
    // block's name.
    CopyCommand(1024, 0, block);
    EXPECT_EQ(m_shell.Events(), (std::vector<uint64_t>{148, 13}));
    const _tagUISTRUCT_COURSEPOS& place = CMgrConfigUIInfo::Instance()->m_CoursePos;
    EXPECT_EQ(place.ePositionType, 13);
    EXPECT_EQ(place.PosInfo.wcPosition.x, x);
    EXPECT_EQ(place.PosInfo.wcPosition.y, y);
    EXPECT_EQ(CoursePosName(place), u"서울역");

    m_shell.posted.clear();
    m_shell.chapter = 32;
    // On chapter 32, 1025 posts 22 then 12, sets the destination with type 1, and sets route type
    // 2.
    CopyCommand(1025, 0, block);
    EXPECT_EQ(m_shell.Events(), (std::vector<uint64_t>{22, 12}));
    _tagUISTRUCT_COURSEPOS goal;
    ASSERT_EQ(CMgrConfigUIInfoCourseCurrent::Instance()->GetDestination(&goal), 1);
    EXPECT_EQ(goal.ePositionType, 1);
    EXPECT_EQ(goal.PosInfo.wcPosition.x, x);
    EXPECT_EQ(CoursePosName(goal), u"서울역");
    EXPECT_EQ(CMgrConfigUIInfoCourseCurrent::Instance()->m_eRouteType, 2);

    // Nothing before the chapter manager exists.
    m_shell.posted.clear();
    // Without a chapter manager the same block posts nothing.
    m_shell.hasManager = false;
    CopyCommand(1024, 0, block);
    EXPECT_TRUE(m_shell.posted.empty());
    CMgrConfigUIInfoCourseCurrent::Instance()->Reset();
}

// ReadPositionBlock returns 0 for each bad block, and command 1025 with it posts nothing. The "60
// minutes" row is 127 degrees 60 minutes, and 9100 is 91 degrees. 65 name characters are refused,
// while 64 are read (below).
TEST_F(ExternalLinkTest, BadPositionBlocksAreDroppedWhole) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<uint8_t> unterminated = PositionBytes(12700.5, 3730.0, u"AB");
    // Cutting the last two bytes removes the terminator. Popping one byte instead leaves an
    // odd-length tail.
    unterminated.resize(unterminated.size() - 2);
    std::vector<uint8_t> oddTail = PositionBytes(12700.5, 3730.0, u"AB");
    oddTail.pop_back();
    std::vector<uint8_t> noName = PositionBytes(12700.5, 3730.0, u"");
    // Keeping only the first 16 bytes leaves the two doubles with no name or terminator.
    noName.resize(16);
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"empty", {}},
        {"no name", noName},
        {"unterminated name", unterminated},
        {"odd tail", oddTail},
        {"NaN longitude", PositionBytes(nan, 3730.0, u"A")},
        {"infinite latitude", PositionBytes(12700.5, std::numeric_limits<double>::infinity(), u"A")},
        {"60 minutes", PositionBytes(12760.0, 3730.0, u"A")},
        {"latitude past the pole", PositionBytes(12700.0, 9100.0, u"A")},
        {"name of 65 characters", PositionBytes(12700.0, 3730.0, std::u16string(65, u'가'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_shell.posted.clear();
        PositionBlock out;
        EXPECT_EQ(ReadPositionBlock(c.block.data(), c.block.size(), &out), 0);
        CopyCommand(1025, 0, c.block);
        EXPECT_TRUE(m_shell.posted.empty());
    }
    PositionBlock out;
    const std::vector<uint8_t> longest = PositionBytes(12700.0, 3730.0, std::u16string(64, u'가'));
    EXPECT_EQ(ReadPositionBlock(longest.data(), longest.size(), &out), 1);
}

TEST_F(ExternalLinkTest, RoutePointsBlockIsTakenEntryByEntry) {
    CMgrConfigUIInfo& info = *CMgrConfigUIInfo::Instance();
    // Three entries with the middle one flagged 0. GetExternalPositions returns 2, while pos[2]
    // still holds the third, so each entry keeps its index.
    CopyCommand(1023, 0, PointsBytes({{1, 12700.0, 3730.0}, {0, 0, 0}, {1, 12659.5, 3733.0}}));
    UIExternalPos pos[kUIExternalPosCount];
    ASSERT_EQ(info.GetExternalPositions(pos), 2);
    EXPECT_EQ(pos[0].x, 127 * 524288);
    EXPECT_EQ(pos[2].y, static_cast<int32_t>((37 + 33.0 / 60) * 524288));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<uint8_t> longer = PointsBytes({{1, 12700.0, 3730.0}});
    // One byte past the full size. Together with the 383-byte block, this shows a block of any
    // other size leaves the stored positions as they were.
    longer.push_back(0);
    // A block of another size holds no entries to read: not taken.
    for (const std::vector<uint8_t>& block : {std::vector<uint8_t>(383, 0), longer}) {
        SCOPED_TRACE(block.size());
        CopyCommand(1023, 0, block);
        EXPECT_EQ(info.GetExternalPositions(pos), 2);
    }
    // One entry that is no position is stored as {0, 0, 0}; the good ones
    // around it are converted.
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"flag 2", PointsBytes({{1, 12700.0, 3730.0}, {2, 12700.0, 3730.0}, {1, 12659.5, 3733.0}})},
        {"NaN in a valid entry", PointsBytes({{1, 12700.0, 3730.0}, {1, nan, 3730.0}, {1, 12659.5, 3733.0}})},
        {"minutes out of range", PointsBytes({{1, 12700.0, 3730.0}, {1, 12700.0, 3799.0}, {1, 12659.5, 3733.0}})},
        {"latitude beyond 90 degrees", PointsBytes({{1, 12700.0, 3730.0}, {1, 12700.0, 9130.0}, {1, 12659.5, 3733.0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info.SetExternalPositions(nullptr);
        // In every row one bad middle entry is stored as nValid 0 with zeros, the outer two are
        // converted, and the count is 2.
        CopyCommand(1023, 0, c.block);
        ASSERT_EQ(info.GetExternalPositions(pos), 2);
        EXPECT_EQ(pos[0].nValid, 1);
        EXPECT_EQ(pos[0].x, 127 * 524288);
        EXPECT_EQ(pos[1].nValid, 0);
        EXPECT_EQ(pos[1].x, 0);
        EXPECT_EQ(pos[1].y, 0);
        EXPECT_EQ(pos[2].nValid, 1);
        EXPECT_EQ(pos[2].y, static_cast<int32_t>((37 + 33.0 / 60) * 524288));
    }
    // NaN in an entry whose flag is 0 is no position and harms nothing.
    CopyCommand(1023, 0, PointsBytes({{0, nan, nan}, {1, 12700.0, 3730.0}}));
    EXPECT_EQ(info.GetExternalPositions(pos), 1);
}

TEST_F(ExternalLinkTest, CategoryAndSearchKeys) {
    RemoteControlHandler& remote = RemoteControlHandler::Instance();
    m_shell.chapter = 16;
    // Category value 2 gives code 361 and index 12, and 14 gives code 0 and index 24. Value 20
    // leaves the pair unchanged. Each 1100 posts 36, and 1101 posts 35.
    Command(1100, 2);
    EXPECT_EQ(remote.GetCategoryCode(), 361);
    EXPECT_EQ(remote.GetCategoryIndex(), 12);
    Command(1100, 14);
    EXPECT_EQ(remote.GetCategoryCode(), 0);
    EXPECT_EQ(remote.GetCategoryIndex(), 24);
    Command(1100, 20);  // keeps the pair, still opens the search
    EXPECT_EQ(remote.GetCategoryIndex(), 24);
    Command(1101, 0);
    EXPECT_EQ(m_shell.Events(), (std::vector<uint64_t>{36, 36, 36, 35}));
    m_shell.posted.clear();
    // From chapter 5 neither key posts anything or changes the category.
    m_shell.chapter = 5;  // only from the map screens 16, 31, 33
    Command(1100, 1);
    Command(1101, 0);
    EXPECT_TRUE(m_shell.posted.empty());
    EXPECT_EQ(remote.GetCategoryIndex(), 24);
}

TEST_F(ExternalLinkTest, StatusSixIsFilteredAndOthersReachEveryWindow) {
    // Of the three status-6 broadcasts only the first, with lParam 4, reaches the peer. Status 0
    // is not filtered.
    BroadcastStatus(6, 4);
    BroadcastStatus(6, 5);
    BroadcastStatus(6, 9);
    BroadcastStatus(0, 0);
    const std::vector<Received> got = PeerGetsUntilMarker();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, 6u);
    EXPECT_EQ(got[0].lParam, 4);
    EXPECT_EQ(got[1].wParam, 0u);
}

TEST_F(ExternalLinkTest, LedStatusesOncePerTurnAndCamera) {
    RemoteControlHandler& remote = RemoteControlHandler::Instance();
    // Nothing is sent until m_ledControl is 1.
    remote.ReportTurn(12, 200);  // LEDCTRL off: nothing
    EXPECT_TRUE(PeerGetsUntilMarker().empty());
    CMgrConfigGlobalData::Instance().m_ledControl = 1;
    remote.ReportTurn(12, 400);  // too far
    remote.ReportTurn(12, 300);  // class 1
    remote.ReportTurn(12, 150);  // the same turn: once
    remote.ReportTurn(99, 100);  // no class: the turn is no longer ahead
    remote.ReportTurn(17, 50);   // class 2
    remote.ReportCamera(3);      // not reported
    remote.ReportCamera(2);
    remote.ReportCamera(2);
    remote.ReportCamera(-1);
    std::vector<std::pair<uint64_t, int64_t>> statuses;
    for (const Received& r : PeerGetsUntilMarker()) statuses.emplace_back(r.wParam, r.lParam);
    // Expected in order: turn class 1 as {20, 1}, the turn leaving as {21, 0}, class 2 as {20, 2},
    // camera 2 once as {22, 2}, and camera -1 as {23, 0}.
    EXPECT_EQ(statuses, (std::vector<std::pair<uint64_t, int64_t>>{{20, 1}, {21, 0}, {20, 2}, {22, 2}, {23, 0}}));
}

TEST_F(ExternalLinkTest, SpeechResultOnlyWithVoiceware) {
    SpeechRecogLink& speech = SpeechRecogLink::Instance();
    // With m_voiceware 0, a 74 block stores no result, both requests return 0, and nothing is
    // broadcast.
    CopyCommand(74, 3, Utf16z(u"집으로"));
    EXPECT_EQ(speech.HasResult(), 0);
    EXPECT_EQ(RequestSpeechInput(), 0);
    EXPECT_EQ(AnnounceMapExit(), 0);
    EXPECT_TRUE(PeerGetsUntilMarker().empty());

    CMgrConfigGlobalData::Instance().m_voiceware = 1;
    // The value is the copy data's dwData, the text the whole block; each
    // result replaces the one before.
    std::vector<uint8_t> unterminated = Utf16z(u"회사");
    // Dropping the two-byte terminator leaves text that ends at the block's end. The extra 0x41
    // after the terminator in the next block is ignored.
    unterminated.resize(unterminated.size() - 2);
    std::vector<uint8_t> trailing = Utf16z(u"집");
    trailing.push_back(0x41);
    struct Good {
        const char* what;
        int64_t dwData;
        std::vector<uint8_t> block;
        int32_t value;
        std::u16string text;
    } const goods[] = {
        {"a phrase", 7, Utf16z(u"서울역"), 7, u"서울역"},
        {"one character", 8, Utf16z(u"역"), 8, u"역"},
        {"no terminator: the block's end ends it", 9, unterminated, 9, u"회사"},
        {"bytes after the terminator", 10, trailing, 10, u"집"},
        {"no text", -1, {}, -1, u""},
        {"the longest text", 11, Utf16z(std::u16string(1024, u'a')), 11, std::u16string(1024, u'a')},
    };
    for (const Good& g : goods) {
        SCOPED_TRACE(g.what);
        CopyCommand(74, g.dwData, g.block);
        EXPECT_EQ(speech.HasResult(), 1);
        EXPECT_EQ(speech.GetResultValue(), g.value);
        EXPECT_EQ(speech.GetResultText(), g.text);
        speech.ClearResult();
    }
    // Bad blocks are dropped whole; codes other than 74 are ignored, and so
    // is 74 as a posted command (it needs its block).
    std::vector<uint8_t> halfCharacter = unterminated;
    halfCharacter.push_back(0x41);
    for (const std::vector<uint8_t>& bad : {halfCharacter, Utf16z(std::u16string(1025, u'a'))}) {
        CopyCommand(74, 5, bad);
    }
    CopyCommand(75, 6, Utf16z(u"x"));
    Command(74, 0);
    EXPECT_EQ(speech.HasResult(), 0);
    // Nothing was stored after the last ClearResult, and the value still reads 11 from the
    // longest-text row. Clearing drops the result flag but not the value.
    EXPECT_EQ(speech.GetResultValue(), 11);

    // With m_voiceware 1 both calls return 1 and broadcast BMSG_RMC_SR then BMSG_MAP_EXIT, in call
    // order.
    EXPECT_EQ(RequestSpeechInput(), 1);
    EXPECT_EQ(AnnounceMapExit(), 1);
    const std::vector<Received> got = PeerGetsUntilMarker();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(NameOf(got[0]), "BMSG_RMC_SR");
    EXPECT_EQ(NameOf(got[1]), "BMSG_MAP_EXIT");
}

// The value is in degree-minute form, DDDMM.m. It is converted to degrees times 524288 and checked
// against max. 18000.0 is exactly 180 degrees and is taken, while 18000.5 exceeds it. 3760 has 60
// minutes and is refused. -3730 gives -37.5 degrees.
TEST(ExternalBlocks, DegreeMinutesByHand) {
    struct Case {
        double value;
        double max;
        int ok;
        int32_t units;
    } cases[] = {
        {12700.0, 180, 1, 127 * 524288},
        {3730.0, 90, 1, static_cast<int32_t>(37.5 * 524288)},
        {0.0, 90, 1, 0},
        {18000.0, 180, 1, 180 * 524288},
        {18000.5, 180, 0, 0},
        {3760.0, 90, 0, 0},
        {-3730.0, 90, 1, static_cast<int32_t>(-37.5 * 524288)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int32_t units = 0;
        EXPECT_EQ(DegreeMinuteToMapUnits(c.value, c.max, &units), c.ok);
        if (c.ok) {
            EXPECT_EQ(units, c.units);
        }
    }
}

}  // namespace
