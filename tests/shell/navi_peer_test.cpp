// tools/navi_peer as a child process against a program window of this
// test: its commands reach the dispatcher, the broadcasts and client
// messages they cause come back to it as JSON lines, and in speech mode it
// answers the listen request with command 74.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_fixture.h"
#include "settings/global_data.h"
#include "shell/external_link.h"
#include "shell/speech_link.h"

namespace {

using linktest::Collector;
using linktest::Received;

// The test process plays the program's main window. It opens a link window named "Navi" in a temp
// folder, collects whatever arrives into m_got, and dispatches those messages itself through
// Dispatch. SetUp resets the external link, remote control and speech singletons, so each test
// starts with no client window and no speech result.
class NaviPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Open and Start return 1 on success, and an ASSERT in SetUp stops the test if the window
        // cannot be made.
        ASSERT_EQ(m_navi.Open(m_dir.File("w"), "Navi"), 1);
        ASSERT_EQ(m_receiver.Start(m_navi, m_got.Sink()), 1);
        SetExternalLinkWindow(&m_navi);
        ExternalLink::Instance().Reset();
        RemoteControlHandler::Instance().Reset();
        RemoteControlHandler::Instance().Enable();
        SpeechRecogLink::Instance().Reset();
    }
    void TearDown() override {
        m_receiver.Stop();
        SetExternalLinkWindow(nullptr);
        // Only the speech test sets m_voiceware, so it is put back to 0 here before the next test
        // runs.
        CMgrConfigGlobalData::Instance().m_voiceware = 0;
    }
    // The peer always gets this test's window folder and the listen option first, then the test's
    // own arguments. It is returned only once its output reports "listening".
    std::unique_ptr<linktest::ToolProcess> StartPeer(std::vector<std::string> args) {
        std::vector<std::string> all = {"--folder", m_dir.File("w"), "--listen-ms", "-1"};
        all.insert(all.end(), args.begin(), args.end());
        auto peer = std::make_unique<linktest::ToolProcess>("navi_peer", all);
        EXPECT_TRUE(peer->WaitSaw("\"listening\""));
        return peer;
    }
    // The main window: dispatches the next n commands.
    void Dispatch(size_t n) {
        // m_taken counts the messages already dispatched across calls, so this waits for n more
        // than that and never dispatches the same one twice.
        ASSERT_TRUE(m_got.WaitCount(m_taken + n));
        const std::vector<Received> items = m_got.Items();
        for (const size_t end = m_taken + n; m_taken < end; ++m_taken) {
            const Received& r = items[m_taken];
            // A copy-data message passes the block's dwData as its value and its bytes with the
            // copy flag set; any other message passes lParam.
            DispatchExternalCommand(static_cast<int32_t>(r.wParam), r.message == kMsgCopyData ? r.block.dwData : r.lParam,
                                    r.block.bytes.data(), r.block.bytes.size(), r.message == kMsgCopyData);
        }
    }

    testsupport::TempDir m_dir;
    LinkWindow m_navi;
    Collector m_got;
    LinkReceiver m_receiver;
    size_t m_taken = 0;
};

TEST_F(NaviPeerTest, CommandsGoInAndWhatTheyCauseComesBack) {
    auto peer = StartPeer({"--client", "command", "1002", "0", "command", "1014", "6"});
    Dispatch(3);  // 1007 with the peer's handle, then the two keys
    // Dispatching the registration is what gives the link a nonzero client window handle.
    ASSERT_NE(ExternalLink::Instance().GetClientWindow(), 0u);
    // The peer prints one JSON line per message it gets. The expected text stops after wParam's
    // comma, so it works as a prefix and the later fields are not compared.
    EXPECT_TRUE(peer->WaitSaw("{\"event\":\"received\",\"kind\":\"registered\",\"name\":\"BMSG_RMC_ZOOMIN\",\"wParam\":0,"));
    EXPECT_TRUE(peer->WaitSaw("\"name\":\"BMSG_RMC_MAPMOVE\",\"wParam\":6,"));
    ExternalLink::Instance().SetUiFolder("UI");
    ExternalLink::Instance().SendTurnImage(12, 30);
    EXPECT_TRUE(peer->WaitSaw(
        "{\"event\":\"received\",\"kind\":\"copydata\",\"wParam\":100,\"dwData\":30,\"bytes\":512,\"text\":\"UI\\\\NIP\\\\T012.bmp\"}"));
    BroadcastStatus(17, 0);
    // Status code 17 with value 0 reaches the peer as BMSG_PELOX with wParam 17 and lParam 0.
    EXPECT_TRUE(peer->WaitSaw("\"name\":\"BMSG_PELOX\",\"wParam\":17,\"lParam\":0}"));
}

TEST_F(NaviPeerTest, PositionBlockAsTheToolWritesIt) {
    auto peer = StartPeer({"copydata", "1024", "0", "position", "12700.5", "3730", "서울역"});
    // Nothing is dispatched here, so the block is checked raw, exactly as the tool wrote it.
    ASSERT_TRUE(m_got.WaitCount(1));
    const Received r = m_got.Items()[0];
    EXPECT_EQ(r.wParam, 1024u);
    PositionBlock place;
    ASSERT_EQ(ReadPositionBlock(r.block.bytes.data(), r.block.bytes.size(), &place), 1);
    EXPECT_EQ(place.name, u"서울역");
    // The y argument 3730 reads back as 37 plus 30/60, which is 37.5; 37.5 × 524288 = 19660800.
    EXPECT_EQ(place.y, static_cast<int32_t>(37.5 * 524288));
}

TEST_F(NaviPeerTest, SpeechModeAnswersTheListenRequest) {
    // Speech mode is switched on before the request is made, and TearDown switches it off again.
    CMgrConfigGlobalData::Instance().m_voiceware = 1;
    auto peer = StartPeer({"--speech", "7:서울역"});
    EXPECT_EQ(RequestSpeechInput(), 1);
    // The listen broadcast reaches this window too; then the answer.
    ASSERT_TRUE(m_got.WaitFor([](const std::vector<Received>& items) {
        for (const Received& r : items) {
            if (r.message == kMsgCopyData) return true;
        }
        return false;
    }));
    for (const Received& r : m_got.Items()) {
        if (r.message != kMsgCopyData) continue;
        EXPECT_EQ(r.wParam, 74u);
        // The value in dwData, the text (and its terminator) the block.
        EXPECT_EQ(r.block.dwData, 7);
        // Eight bytes: three UTF-16 characters of two bytes each, then a two-byte terminator.
        EXPECT_EQ(r.block.bytes.size(), 8u);
        // Only this hand dispatch, made as the main window would with the copy flag true, stores
        // the result in SpeechRecogLink.
        DispatchExternalCommand(74, r.block.dwData, r.block.bytes.data(), r.block.bytes.size(), true);
    }
    EXPECT_EQ(SpeechRecogLink::Instance().HasResult(), 1);
    // The value comes from the part before the colon in "7:서울역", and the text from the part after
    // it.
    EXPECT_EQ(SpeechRecogLink::Instance().GetResultValue(), 7);
    EXPECT_EQ(SpeechRecogLink::Instance().GetResultText(), u"서울역");
}

}  // namespace
