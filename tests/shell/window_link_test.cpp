// The window link: the frame, registered names, real sockets in a private
// folder, broadcasts, bad datagrams and a peer that never reads.
#include "shell/window_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "foundation/debug_trace.h"
#include "platform/byte_cursor.h"

namespace {

using linktest::Collector;
using linktest::Received;

std::vector<uint8_t> Header(uint32_t magic, uint16_t version, uint16_t kind, uint32_t message, uint32_t length) {
    platform::ByteWriter w;
    w.U32(magic);
    w.U16(version);
    w.U16(kind);
    w.U32(message);
    w.U64(7);
    w.I64(-3);
    w.U32(length);
    return w.Data();
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> a, size_t n) {
    a.resize(n);
    return a;
}

// The expected bytes pin the little-endian layout: 4005 is 0x0FA5, so it goes out as A5 0F, and
// lParam -2 is sent in two's complement as FE followed by seven FF bytes. The whole frame is the
// 32-byte header and nothing else.
TEST(LinkFrame, ByteLayoutOfAPostedMessage) {
    LinkMessage m;
    m.kind = kLinkKindPost;
    m.message = 4005;
    m.wParam = 0x0102030405060708ull;
    m.lParam = -2;
    const std::vector<uint8_t> frame = BuildLinkFrame(m);
    const std::vector<uint8_t> expected = {
        'N', 'V', 'W', 'M', 1, 0, 1, 0,          // magic, version 1, kind 1
        0xA5, 0x0F, 0, 0,                        // 4005
        8, 7, 6, 5, 4, 3, 2, 1,                  // wParam
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // lParam -2
        0, 0, 0, 0};                             // no data
    EXPECT_EQ(frame, expected);
}

TEST(LinkFrame, RoundTripOfEachKind) {
    LinkMessage copy;
    copy.kind = kLinkKindCopyData;
    copy.message = kMsgCopyData;
    copy.wParam = 1024;
    copy.lParam = 9;
    copy.data = {1, 2, 3};
    LinkMessage named;
    named.kind = kLinkKindRegistered;
    named.name = "BMSG_RMC_HOME";
    named.wParam = 5;
    for (const LinkMessage& m : {copy, named}) {
        LinkMessage back;
        const std::vector<uint8_t> frame = BuildLinkFrame(m);
        ASSERT_EQ(ParseLinkFrame(frame.data(), frame.size(), &back), kLinkFrameOk);
        EXPECT_EQ(back.kind, m.kind);
        EXPECT_EQ(back.wParam, m.wParam);
        EXPECT_EQ(back.lParam, m.lParam);
        EXPECT_EQ(back.data, m.data);
        EXPECT_EQ(back.name, m.name);
    }
    // The name travels with its terminator and nothing else.
    const std::vector<uint8_t> frame = BuildLinkFrame(named);
    // "BMSG_RMC_HOME" has 13 characters, so the body is 13 plus the terminating zero, which makes
    // 14 bytes after the header.
    EXPECT_EQ(frame.size(), kLinkHeaderBytes + 14);
    EXPECT_EQ(frame.back(), 0);
    // The largest block fits; one byte more is not sent.
    copy.data.assign(kLinkMaxDataBytes, 0xAB);
    // A block of exactly kLinkMaxDataBytes fills the frame to kLinkMaxFrameBytes. BuildLinkFrame
    // signals a refused message with an empty vector, not an error code.
    EXPECT_EQ(BuildLinkFrame(copy).size(), kLinkMaxFrameBytes);
    copy.data.push_back(0);
    EXPECT_TRUE(BuildLinkFrame(copy).empty());
}

// Each case changes one thing in an otherwise well-formed frame. Most cases build it with Header,
// so only the field under test differs. The "over 64 KiB" case carries all 65537 bytes it
// announces, so the limit applies to the length field itself and not only to a truncated buffer.
TEST(LinkFrame, BadFramesAreRefused) {
    const std::vector<uint8_t> name = {'A', 'B'};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int expected;
    } cases[] = {
        {"empty", {}, kLinkFrameShort},
        {"header cut", Cut(Header(kLinkMagic, 1, 1, 5, 0), 31), kLinkFrameShort},
        {"wrong magic", Header(0x4D57564Fu, 1, 1, 5, 0), kLinkFrameBadMagic},
        {"wrong version", Header(kLinkMagic, 2, 1, 5, 0), kLinkFrameBadVersion},
        {"unknown kind", Header(kLinkMagic, 1, 9, 5, 0), kLinkFrameBadKind},
        {"length past the end", Header(kLinkMagic, 1, 2, kMsgCopyData, 4), kLinkFrameBadLength},
        {"bytes after the data", Cat(Header(kLinkMagic, 1, 2, kMsgCopyData, 0), {1}), kLinkFrameBadLength},
        {"length over 64 KiB", Cat(Header(kLinkMagic, 1, 2, kMsgCopyData, 65537), std::vector<uint8_t>(65537)),
         kLinkFrameBadLength},
        {"posted message with data", Cat(Header(kLinkMagic, 1, 1, 5, 1), {1}), kLinkFrameBadLength},
        {"registered number posted as a number", Header(kLinkMagic, 1, 1, 0xC003, 0), kLinkFrameBadMessage},
        {"copy data posted without its block", Header(kLinkMagic, 1, 1, kMsgCopyData, 0), kLinkFrameBadMessage},
        {"copy data under another message", Header(kLinkMagic, 1, 2, 5, 0), kLinkFrameBadMessage},
        {"unterminated name", Cat(Header(kLinkMagic, 1, 3, 0, 2), name), kLinkFrameBadName},
        {"empty name", Cat(Header(kLinkMagic, 1, 3, 0, 1), {0}), kLinkFrameBadName},
        {"zero inside the name", Cat(Header(kLinkMagic, 1, 3, 0, 3), {'A', 0, 0}), kLinkFrameBadName},
        {"control byte in the name", Cat(Header(kLinkMagic, 1, 3, 0, 3), {'A', '\n', 0}), kLinkFrameBadName},
        {"name with a number", Cat(Header(kLinkMagic, 1, 3, 7, 3), {'A', 'B', 0}), kLinkFrameBadMessage},
    };
    // SCOPED_TRACE adds the case's name to any failure inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkMessage out;
        EXPECT_EQ(ParseLinkFrame(c.bytes.data(), c.bytes.size(), &out), c.expected);
    }
}

// The number for kRegStatus maps back to the name "BMSG_PELOX", so both spellings share the number
// kRegisteredMessageFirst + 2. A name not in the known list gets a number above the known ones,
// and asking for it again returns the same number. A return of 0 means the name was refused:
// empty, containing a space, or 256 characters long. A number with no name maps to the empty
// string.
TEST(LinkNames, KnownNamesHaveFixedNumbersAndNewOnesAreAdded) {
    const uint32_t status = RegisterLinkMessage(kRegStatus);
    EXPECT_EQ(status, kRegisteredMessageFirst + 2);
    EXPECT_EQ(RegisterLinkMessage("BMSG_PELOX"), status);
    EXPECT_EQ(RegisteredLinkMessageName(status), "BMSG_PELOX");
    const uint32_t other = RegisterLinkMessage("SOME_OTHER_PROGRAM_MSG");
    EXPECT_GT(other, RegisterLinkMessage(kRegRmcOilInfo));
    EXPECT_EQ(RegisterLinkMessage("SOME_OTHER_PROGRAM_MSG"), other);
    EXPECT_EQ(RegisterLinkMessage(""), 0u);
    EXPECT_EQ(RegisterLinkMessage("with space"), 0u);
    EXPECT_EQ(RegisterLinkMessage(std::string(256, 'A')), 0u);
    EXPECT_EQ(RegisteredLinkMessageName(0x400), "");
}

// Each test gets its own TempDir. The "windows" folder inside it does not exist until the first
// Open creates it.
class LinkWindows : public ::testing::Test {
protected:
    std::string Folder() const { return m_dir.File("windows"); }
    testsupport::TempDir m_dir;
};

TEST_F(LinkWindows, FolderIsPrivateAndTitlesLinkToSockets) {
    LinkWindow navi;
    ASSERT_EQ(navi.Open(Folder(), "Navi"), 1);
    struct stat st{};
    ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
    // Open leaves the folder at mode 0700, readable only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(navi.Handle(), 0u);
    // FindWindow looks a window up by its title and returns 0 when no open window has it. A window
    // opened without a title still gets a distinct handle and is listed.
    EXPECT_EQ(LinkWindow::FindWindow(Folder(), "Navi"), navi.Handle());
    EXPECT_EQ(LinkWindow::FindWindow(Folder(), "Other"), 0u);
    LinkWindow peer;
    ASSERT_EQ(peer.Open(Folder()), 1);
    EXPECT_NE(peer.Handle(), navi.Handle());
    EXPECT_EQ(LinkWindow::ListWindows(Folder()).size(), 2u);
    // Close removes the window from the folder, so neither FindWindow nor ListWindows sees it
    // afterwards.
    navi.Close();
    EXPECT_EQ(LinkWindow::FindWindow(Folder(), "Navi"), 0u);
    EXPECT_EQ(LinkWindow::ListWindows(Folder()), std::vector<uint32_t>{peer.Handle()});
    // A folder left open to others is closed again.
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    LinkWindow again;
    ASSERT_EQ(again.Open(Folder()), 1);
    ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(LinkWindows, PostedRegisteredAndCopyDataReachTheReceiver) {
    LinkWindow navi, peer;
    ASSERT_EQ(navi.Open(Folder(), "Navi"), 1);
    ASSERT_EQ(peer.Open(Folder()), 1);
    Collector got;
    LinkReceiver receiver;
    ASSERT_EQ(receiver.Start(navi, got.Sink()), 1);

    const uint32_t target = LinkWindow::FindWindow(Folder(), "Navi");
    EXPECT_EQ(peer.Post(target, 4005, 2, 0), 1);
    // The number for kRegCommand is the same as the one for "RMSG_PELOX", as the check on item 1
    // shows. A registered message arrives with its plain number, not its name.
    EXPECT_EQ(peer.Post(target, RegisterLinkMessage(kRegCommand), 1002, 7), 1);
    const std::vector<uint8_t> block = {9, 8, 7};
    EXPECT_EQ(peer.CopyData(target, 1023, 42, block.data(), block.size()), 1);
    // The receiver runs on its own thread, so the test waits for all three items before reading
    // them. The indices below show they arrive in the order they were sent.
    ASSERT_TRUE(got.WaitCount(3));
    const std::vector<Received> items = got.Items();
    EXPECT_EQ(items[0].message, 4005u);
    EXPECT_EQ(items[0].wParam, 2u);
    EXPECT_EQ(items[1].message, RegisterLinkMessage("RMSG_PELOX"));
    EXPECT_EQ(items[1].wParam, 1002u);
    EXPECT_EQ(items[1].lParam, 7);
    EXPECT_EQ(items[2].message, kMsgCopyData);
    EXPECT_EQ(items[2].wParam, 1023u);
    EXPECT_EQ(items[2].block.dwData, 42);
    EXPECT_EQ(items[2].block.bytes, block);
    receiver.Stop();
    EXPECT_FALSE(receiver.Running());
}

TEST_F(LinkWindows, BroadcastReachesEveryWindowTheSenderIncluded) {
    LinkWindow windows[3];
    Collector got[3];
    LinkReceiver receivers[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(windows[i].Open(Folder()), 1);
        ASSERT_EQ(receivers[i].Start(windows[i], got[i].Sink()), 1);
    }
    // Broadcast returns the number of windows reached. With three open windows that is 3, so the
    // sender's own window is counted.
    EXPECT_EQ(windows[0].Broadcast(RegisterLinkMessage(kRegStatus), 17, 0), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(got[i].WaitCount(1));
        EXPECT_EQ(got[i].Items()[0].message, RegisterLinkMessage(kRegStatus));
        EXPECT_EQ(got[i].Items()[0].wParam, 17u);
    }
    // A window that went away is skipped, the others still get it.
    receivers[2].Stop();
    windows[2].Close();
    EXPECT_EQ(windows[0].Broadcast(RegisterLinkMessage(kRegStatus), 1, 0), 2);
}

TEST_F(LinkWindows, BadDatagramsAreDroppedAndTheReceiverGoesOn) {
    LinkWindow navi, peer;
    ASSERT_EQ(navi.Open(Folder(), "Navi"), 1);
    ASSERT_EQ(peer.Open(Folder()), 1);
    Collector got;
    LinkReceiver receiver;
    ASSERT_EQ(receiver.Start(navi, got.Sink()), 1);
    LinkMessage good;
    good.message = 4001;
    const std::vector<uint8_t> frame = BuildLinkFrame(good);
    // Byte 4 is the low byte of the version, right after the 4-byte magic.
    std::vector<uint8_t> wrongVersion = frame;
    wrongVersion[4] = 2;
    // The header announces 65536 bytes, but the datagram is 100 bytes larger than the largest
    // frame. Going by the expected trace, 32 + 65536 + 100 = 65668, so kLinkMaxFrameBytes is
    // 65568.
    std::vector<uint8_t> oversized = Header(kLinkMagic, 1, 2, kMsgCopyData, 65536);
    oversized.resize(kLinkMaxFrameBytes + 100, 0);
    const std::vector<std::vector<uint8_t>> bad = {
        {1, 2, 3},
        std::vector<uint8_t>(frame.begin(), frame.end() - 1),
        Cat(Header(0x12345678, 1, 1, 5, 0), {}),
        wrongVersion,
        Cat(Header(kLinkMagic, 1, 3, 0, 3), {'A', 'B', 'C'}),
        oversized,
    };
    // The receiver's traces (written on its thread).
    std::mutex traceLock;
    std::string traces;
    // The trace level is raised to 1 so the receiver reports each drop. The old level is saved
    // here and put back once the checks are done.
    const int level = GetDebugTraceLevel();
    SetDebugTraceLevel(1);
    // The sink runs on the receiver's thread while the test thread reads the result, so appends
    // are serialized by the lock.
    SetDebugTraceSink([&](std::string_view line) {
        std::lock_guard<std::mutex> hold(traceLock);
        traces.append(line);
    });
    // SendRawDatagram writes the bytes as they are, bypassing BuildLinkFrame's checks.
    for (const auto& bytes : bad) ASSERT_TRUE(linktest::SendRawDatagram(Folder(), navi.Handle(), bytes));
    // The good message is sent after all six bad ones. When it arrives as the only item, each bad
    // datagram has been rejected without producing an item.
    EXPECT_EQ(peer.Post(navi.Handle(), 4001, 3, 0), 1);
    ASSERT_TRUE(got.WaitCount(1));
    EXPECT_EQ(got.Items().size(), 1u);
    EXPECT_EQ(got.Items()[0].message, 4001u);
    EXPECT_EQ(got.Items()[0].wParam, 3u);
    EXPECT_EQ(receiver.RejectedCount(), bad.size());
    // The sink is cleared before traceLock and traces go out of scope, because the lambda refers
    // to both.
    SetDebugTraceSink(nullptr);
    SetDebugTraceLevel(level);
    // The oversized one is told with its own size (32 + 65536 + 100 bytes).
    EXPECT_NE(traces.find("datagram of 65668 bytes dropped: oversized"), std::string::npos) << traces;
}

// No receiver is started for the sleeper, so nothing ever reads its socket.
TEST_F(LinkWindows, APeerThatNeverReadsDoesNotBlockTheSender) {
    LinkWindow sender, sleeper;
    ASSERT_EQ(sender.Open(Folder()), 1);
    ASSERT_EQ(sleeper.Open(Folder(), "Sleeper"), 1);
    // Nobody reads the sleeper's socket: its queue fills, and from then on
    // each send returns at once with the message dropped. The loop is
    // bounded by a count, not by time.
    std::vector<uint8_t> block(4096, 1);
    int sent = 0, dropped = 0;
    // The loop stops at the 50th dropped message. The 100000 cap only ends it if the queue never
    // fills.
    for (int i = 0; i < 100000 && dropped < 50; ++i) {
        if (sender.CopyData(sleeper.Handle(), 1, 0, block.data(), block.size())) ++sent;
        else ++dropped;
    }
    EXPECT_GT(sent, 0);
    EXPECT_EQ(dropped, 50);
    // DroppedCount counts each failed send, so it matches the 50 failures the loop saw.
    EXPECT_EQ(sender.DroppedCount(), 50u);
    // A window that does not exist loses the message the same way.
    EXPECT_EQ(sender.Post(0x7FFFFFF0u, 4001, 0, 0), 0);
    EXPECT_EQ(sender.Post(0, 4001, 0, 0), 0);
}

// Deliver is static and parses the frame itself. The sink's return value decides whether the
// message is accepted.
TEST(LinkDeliver, RefusedMessagesLeaveNothingInTheMailbox) {
    LinkMessage m;
    m.kind = kLinkKindCopyData;
    m.message = kMsgCopyData;
    m.data = {1};
    const std::vector<uint8_t> frame = BuildLinkFrame(m);
    const size_t before = CopyDataMailbox::Instance().Waiting();
    const LinkReceiver::Sink refuse = [](uint32_t, uint64_t, int64_t) { return false; };
    // When the sink refuses a copy-data message, Deliver returns kLinkDeliverRefused, and the
    // block it put in the mailbox is gone again.
    EXPECT_EQ(LinkReceiver::Deliver(frame.data(), frame.size(), refuse, {}), LinkReceiver::kLinkDeliverRefused);
    EXPECT_EQ(CopyDataMailbox::Instance().Waiting(), before);
    // A filter that keeps the message: nothing reaches the sink.
    int sinkCalls = 0;
    const LinkReceiver::Sink count = [&](uint32_t, uint64_t, int64_t) { return ++sinkCalls > 0; };
    // The last argument is a filter. When it returns true, Deliver returns 0 without calling the
    // sink.
    EXPECT_EQ(LinkReceiver::Deliver(frame.data(), frame.size(), count, [](const LinkMessage&) { return true; }), 0);
    EXPECT_EQ(sinkCalls, 0);
}

// For copy data the lParam given to the sink is a mailbox ticket, which is why each one is kept
// here.
TEST(LinkDeliver, AFullMailboxDropsCopyData) {
    std::vector<int64_t> tickets;
    const LinkReceiver::Sink keep = [&](uint32_t, uint64_t, int64_t l) {
        tickets.push_back(l);
        return true;
    };
    LinkMessage m;
    m.kind = kLinkKindCopyData;
    m.message = kMsgCopyData;
    const std::vector<uint8_t> frame = BuildLinkFrame(m);
    int refused = 0;
    // The mailbox holds kCopyDataMailboxSlots blocks. Once it is full, each further copy-data
    // message is refused, so 3 extra deliveries give 3 refusals.
    for (size_t i = 0; i < CopyDataMailbox::kCopyDataMailboxSlots + 3; ++i) {
        if (LinkReceiver::Deliver(frame.data(), frame.size(), keep, {}) == LinkReceiver::kLinkDeliverRefused) ++refused;
    }
    EXPECT_EQ(refused, 3);
    // Taking each ticket once frees its slot. The mailbox is one process-wide instance, so the
    // count of 0 afterwards also depends on earlier tests leaving nothing waiting.
    for (int64_t t : tickets) EXPECT_EQ(CopyDataMailbox::Instance().Take(t, nullptr), 1);
    EXPECT_EQ(CopyDataMailbox::Instance().Waiting(), 0u);
}

}  // namespace
