// The advertisement banner: the list's lines as the server sends them, the
// local pictures first, the download on its worker from a loopback server,
// one attempt when there is no server, the banner's place, and its rotation
// over three pictures (a movie never shows).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "shell/ad_banner.h"
#include "shell/ad_list.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"
#include "tools/writers/banner_writer.h"
#include "tools/writers/ui_resource_writer.h"
#include "uikit/banner_player.h"

namespace {

// Runs one parser over all the chunks so that a line cut between two chunks is joined again. Each
// accepted line comes back as its UTF-8 text, a colon and its kind number, so "b.gif" reads
// "b.gif:2".
std::vector<std::string> Parse(const std::vector<std::string>& chunks, size_t room = kAdMaxEntries) {
    AdListParser parser;
    std::vector<AdListLine> lines;
    for (const std::string& c : chunks) parser.Feed(c.data(), c.size(), lines, room);
    // Finish takes the last line, which has no CRLF; without this call "last.jpg" in the
    // split-chunk case would be lost. It gets the same room as Feed.
    parser.Finish(lines, room);
    std::vector<std::string> out;
    for (const AdListLine& l : lines) out.push_back(platform::Utf16ToUtf8(l.text) + ":" + std::to_string(l.kind));
    return out;
}

TEST(AdListParser, LinesByTheListRules) {
    // The two names are 259 and 260 characters long (255 or 256 letters plus ".jpg"). Only the
    // shorter one may survive.
    const std::string name259 = std::string(255, 'a') + ".jpg";
    const std::string name260 = std::string(256, 'a') + ".jpg";
    const struct {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    } cases[] = {
        {"header, separators and comments add nothing",
         {"PeloxWiz PC cf list ver. 1.0\r\n==========\r\n#a.jpg\r\n=b.gif\r\nc.jpg\r\n"},
         {"c.jpg:1"}},
        {"kinds by the ending, all lower or all upper case",
         {"a.swf\r\nb.JPG\r\nc.gif\r\nd.SWF\r\ne.Swf\r\nf.jpeg\r\ng.Gif\r\nh.txt\r\n"},
         {"a.swf:0", "b.JPG:1", "c.gif:2", "d.SWF:0"}},
        {"addresses and paths as the list gives them",
         {"http://ads.example/x/y.jpg\r\nhttp://127.0.0.1:8080/a%20b.gif\r\nhttp://h/../x y.jpg\r\n"
          "a b.jpg\r\nspring/sale.jpg\r\n.hidden.jpg\r\nok_1-2.gif\r\nsub\\x..y.gif\r\n"},
         {"http://ads.example/x/y.jpg:1", "http://127.0.0.1:8080/a%20b.gif:2", "http://h/../x y.jpg:1", "a b.jpg:1",
          "spring/sale.jpg:1", ".hidden.jpg:1", "ok_1-2.gif:2", "sub\\x..y.gif:2"}},
        {"paths that leave the server's folder and addresses that cannot be fetched",
         {"../up.jpg\r\n/abs.jpg\r\n\\abs.jpg\r\na/../../b.jpg\r\nsub\\..\\x.gif\r\nC:\\ads\\x.jpg\r\n"
          "ftp://h/x.jpg\r\nhttp:///x.jpg\r\nhttp://h\r\nhttp://h x/y.jpg\r\nhttp://h:80a/y.jpg\r\n"},
         {}},
        {"259 characters fit an entry, 260 do not",
         {name260 + "\r\n" + name259 + "\r\n"},
         {name259 + ":1"}},
        {"a line split across chunks is one line",
         {"first.jpg\r\nsec", "ond.gif\r\nthi", "rd.jpg\r", "\nlast.jpg"},
         {"first.jpg:1", "second.gif:2", "third.jpg:1", "last.jpg:1"}},
        {"a very long line split across chunks is dropped whole",
         {std::string(600, 'x'), std::string(600, 'y') + ".jpg\r\nafter.jpg\r\n"},
         {"after.jpg:1"}},
    };
    // Each case compares the whole list of accepted lines in order, and its description is printed
    // when it fails. The kinds seen are 0 for .swf, 1 for .jpg and 2 for .gif; mixed-case endings,
    // ".jpeg" and ".txt" are refused.
    for (const auto& c : cases) EXPECT_EQ(Parse(c.chunks), c.lines) << c.what;

    // Korean letters (the list is in the ANSI code page) are taken too.
    std::string korean;
    // The parser is given code-page bytes, as a server would send them. Parse turns the text back
    // into UTF-8, so this one expectation covers both directions of the conversion.
    platform::Utf16ToCp949(u"봄 세일/새 광고.jpg\r\n", korean);
    EXPECT_EQ(Parse({korean}), (std::vector<std::string>{"봄 세일/새 광고.jpg:1"}));

    // At most the room given (20 in all, local files first).
    std::string many;
    // The list has 25 lines. With the default room 20 are kept, and with a room of 3 only p0 to p2
    // are kept, so any extra lines are dropped from the end.
    for (int i = 0; i < 25; ++i) many += "p" + std::to_string(i) + ".jpg\r\n";
    EXPECT_EQ(Parse({many}).size(), 20u);
    EXPECT_EQ(Parse({many}, 3), (std::vector<std::string>{"p0.jpg:1", "p1.jpg:1", "p2.jpg:1"}));
}

// What a request line cannot carry is escaped; the marks of a path, a query
// and an escape stay.
TEST(AdListParser, RequestPathsEscapeWhatALineCannotCarry) {
    // A blank becomes %20. Korean text is escaped byte by byte from its UTF-8 form in upper-case
    // hex: the one letter gives three escapes.
    EXPECT_EQ(AdRequestPath("/_ad/a b.jpg"), "/_ad/a%20b.jpg");
    EXPECT_EQ(AdRequestPath("/_ad/봄.jpg"), "/_ad/%EB%B4%84.jpg");
    // An existing escape, a '?' query and '=' pass through unchanged, so an escape is never
    // escaped twice.
    EXPECT_EQ(AdRequestPath("/x/a%20b.gif?v=2"), "/x/a%20b.gif?v=2");
    // The explicit length 11 covers every character of the literal, including CR and LF. CR, LF,
    // backslash, '#' and '"' are each escaped.
    EXPECT_EQ(AdRequestPath(std::string("/a\r\nb\\c#d\"e", 11)), "/a%0D%0Ab%5Cc%23d%22e");
}

// Three 550 x 40 pictures (two JPEG, one GIF) drawn by the demo's writer.
void WritePictures(testsupport::TempDir& dir, const std::string& folder) {
    // Each name has its own face colour. All three are drawn with the second colour 0xFFFFFF, at
    // the 550 x 40 size the banner tests expect.
    const struct {
        const char* name;
        uint32_t face;
    } pictures[] = {{"a.jpg", 0x2A6FB0}, {"b.gif", 0xE07000}, {"c.jpg", 0x208040}};
    for (const auto& p : pictures) {
        std::vector<uint16_t> pixels;
        ASSERT_TRUE(writers::DrawBannerPicture(p.name, p.face, 0xFFFFFF, &pixels));
        std::vector<uint8_t> bytes;
        // The format follows the name: ".gif" goes to the GIF encoder, and anything else is
        // encoded as JPEG at quality 90.
        if (std::string(p.name).find(".gif") != std::string::npos) {
            bytes = writers::EncodeGif565(pixels, 550, 40);
        } else {
            uiwriter::Picture picture;
            picture.width = 550;
            picture.height = 40;
            picture.pixels = pixels;
            bytes = uiwriter::EncodeJpeg565(picture, 90);
        }
        // An empty encoding stops the helper here, before an empty file could be written; the
        // listing treats an empty file as no picture.
        ASSERT_FALSE(bytes.empty());
        dir.Write(folder + "/" + p.name, std::string(bytes.begin(), bytes.end()));
    }
}

// AdListManager is reached only through Instance(), so every test shares one object. SetUp resets
// it first and then points its folders at this test's own temp directory.
class AdListTest : public ::testing::Test {
protected:
    void SetUp() override {
        AdListManager::Instance().Reset();
        AdListManager::Instance().SetFolders(dir.File("UI"), dir.File("UI/AdCache"));
        // There is no server by default. Tests that need the network set one after SetUp.
        AdListManager::Instance().SetServer("");
        AdListManager::Instance().SetNetworkTimeout(2000);
        // The UI folder is created even when a test writes no picture into it, so the scan of the
        // local pictures finds an existing, empty folder.
        std::filesystem::create_directories(dir.File("UI"));
    }
    // Resetting again after the test keeps entries and download state from reaching the next test.
    void TearDown() override { AdListManager::Instance().Reset(); }
    // Polls every 5 ms for up to 30 s. It returns true only if the download worker has stopped.
    static bool WaitDownload() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (AdListManager::Instance().IsDownloading() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !AdListManager::Instance().IsDownloading();
    }
    testsupport::TempDir dir;
};

TEST_F(AdListTest, LocalPicturesFirstMoviesFoldersAndEmptyFilesSkipped) {
    WritePictures(dir, "UI");
    // A movie, an empty picture, a text file and a folder named like a picture sit beside the
    // three real pictures; the count of 3 shows none of them is listed.
    dir.Write("UI/movie.swf", "FWS");
    dir.Write("UI/empty.jpg", "");
    dir.Write("UI/notes.txt", "x");
    std::filesystem::create_directories(dir.File("UI/folder.jpg"));
    AdListManager& list = AdListManager::Instance();
    list.DownloadAdList();
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Entries()[0].path, dir.File("UI/a.jpg"));
    EXPECT_EQ(list.Entries()[1].kind, kAdGif);
    EXPECT_EQ(list.GetLocalCount(), 3);
    // Round and round; a deleted file makes the list scan the folder again
    // and start from its first entry.
    std::string path;
    int kind = 0;
    // GetNextAd cycles through the entries in order and wraps around after the last one.
    for (const char* want : {"a.jpg", "b.gif", "c.jpg", "a.jpg"}) {
        ASSERT_TRUE(list.GetNextAd(&path, &kind));
        EXPECT_EQ(path, dir.File(std::string("UI/") + want));
    }
    // With b.gif gone, the next call scans the folder again and starts over at a.jpg, leaving two
    // entries.
    std::filesystem::remove(dir.File("UI/b.gif"));
    ASSERT_TRUE(list.GetNextAd(&path, &kind));
    EXPECT_EQ(path, dir.File("UI/a.jpg"));
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(AdListTest, TwentyLocalPicturesLeaveNoRoomForADownload) {
    std::vector<uint16_t> pixels;
    ASSERT_TRUE(writers::DrawBannerPicture("x", 0x2A6FB0, 0xFFFFFF, &pixels));
    const std::vector<uint8_t> gif = writers::EncodeGif565(pixels, 550, 40);
    // 22 GIFs are named p100 to p121. Only 20 are kept, which fills the list.
    for (int i = 0; i < 22; ++i) dir.Write("UI/p" + std::to_string(100 + i) + ".gif", std::string(gif.begin(), gif.end()));
    AdListManager& list = AdListManager::Instance();
    // A server is named, yet the expected attempt count of 0 shows a full list never starts a
    // download.
    list.SetServer("127.0.0.1:9");
    list.DownloadAdList();
    EXPECT_EQ(list.GetCount(), 20);
    EXPECT_TRUE(WaitDownload());
    EXPECT_EQ(list.DownloadAttempts(), 0);
}

// A loopback HTTP server: one thread answering GETs from a table of paths.
class LoopbackServer {
public:
    // Binding with a zeroed port lets the system choose a free loopback port, and getsockname
    // reads back which one. The thread starts last, after the socket is listening.
    explicit LoopbackServer(std::map<std::string, std::string> files) : m_files(std::move(files)) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    // The stop flag is set before join. Serve's 20 ms poll timeout lets its loop see the flag, and
    // the socket is closed only after the thread has ended.
    ~LoopbackServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int Port() const { return m_port; }
    int Requests() const { return m_requests.load(); }

private:
    // Serves one connection at a time. It reads until the blank line that ends the headers, or
    // until the peer closes or fails.
    void Serve() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            // Each accepted connection counts as a request, even one whose request line cannot be
            // read.
            ++m_requests;
            // The path lies between the first two blanks, so "GET /_ad/one.jpg HTTP/1.0" gives
            // "/_ad/one.jpg". The lookup is exact, so an escaped path must match the table byte
            // for byte.
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            const auto it = m_files.find(path);
            const std::string body = it == m_files.end() ? "" : it->second;
            // An unknown path gets a 404 with no body. A known one gets 200 with a Content-Length,
            // and the connection closes after the reply.
            const std::string head = it == m_files.end() ? "HTTP/1.0 404 Not Found\r\n\r\n"
                                                         : "HTTP/1.0 200 OK\r\nContent-Length: " +
                                                               std::to_string(body.size()) + "\r\n\r\n";
            const std::string reply = head + body;
            // Small pieces, so lines of the list cross the reads.
            for (size_t at = 0; at < reply.size(); at += 7) {
                ::send(c, reply.data() + at, std::min<size_t>(7, reply.size() - at), MSG_NOSIGNAL);
            }
            ::close(c);
        }
    }
    // m_files is filled by the constructor and then only read by the server thread. m_stop and
    // m_requests are atomic because both threads touch them.
    std::map<std::string, std::string> m_files;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

TEST_F(AdListTest, TheServersPicturesAreCachedAndListedAfterTheLocalOnes) {
    testsupport::TempDir server;
    WritePictures(server, "srv");
    const std::string jpg = server.Read("srv/a.jpg"), gif = server.Read("srv/b.gif");
    // A local picture placed beside the server's entries shows the ordering: local entries come
    // first.
    dir.Write("UI/local.jpg", server.Read("srv/c.jpg"));
    // One server holds a picture under "/pics"; the other serves the list,
    // which names a picture in its "/_ad/" folder by name, one in a folder
    // of it by a path with blanks and Korean letters (the list in the ANSI
    // code page, the request escaped from UTF-8), and the first server's by
    // address; a movie, a missing picture and a comment add nothing.
    LoopbackServer pictures({{"/pics/two.gif", gif}});
    std::string korean;
    platform::Utf16ToCp949(u"봄 세일/새 광고.jpg", korean);
    // The list holds a header, a comment, a plain name, an absolute address on the other server, a
    // movie, a name missing from the table (a 404 here) and the Korean path.
    const std::string list = "PeloxWiz PC cf list ver. 1.0\r\n# today\r\none.jpg\r\nhttp://127.0.0.1:" +
                             std::to_string(pictures.Port()) + "/pics/two.gif\r\nmovie.swf\r\nmissing.jpg\r\n" +
                             korean + "\r\n";
    LoopbackServer withList({{"/_ad/peloxpc_ad_list.html", list},
                             {"/_ad/one.jpg", jpg},
                             {"/_ad/%EB%B4%84%20%EC%84%B8%EC%9D%BC/%EC%83%88%20%EA%B4%91%EA%B3%A0.jpg", jpg}});
    AdListManager& manager = AdListManager::Instance();
    manager.SetServer("127.0.0.1:" + std::to_string(withList.Port()));
    manager.DownloadAdList();
    // Right after DownloadAdList only the local entry is counted. The server's entries arrive
    // later, once the worker is done and Poll takes them in.
    EXPECT_EQ(manager.GetCount(), 1);   // the local file at once
    ASSERT_TRUE(WaitDownload());
    // Poll returns true here, after a successful download, and false in the failed-server test.
    EXPECT_TRUE(manager.Poll());
    // The count of 4 is 1 local picture plus one.jpg, two.gif and the Korean picture.
    ASSERT_EQ(manager.GetCount(), 4);
    EXPECT_TRUE(manager.Entries()[0].local);
    EXPECT_FALSE(manager.Entries()[1].local);
    EXPECT_EQ(manager.Entries()[1].kind, kAdJpeg);
    EXPECT_EQ(manager.Entries()[2].kind, kAdGif);
    EXPECT_EQ(manager.Entries()[3].kind, kAdJpeg);
    // Entries 1 to 3 must sit in the cache folder, and each must decode as a 550 x 40 picture.
    for (int i = 1; i < 4; ++i) {
        const std::string& cached = manager.Entries()[static_cast<size_t>(i)].path;
        EXPECT_EQ(std::filesystem::path(cached).parent_path(), std::filesystem::path(dir.File("UI/AdCache")));
        std::vector<uint16_t> pixels;
        EXPECT_TRUE(DecodeBannerPicture(cached, 550, 40, &pixels)) << cached;
    }
    EXPECT_FALSE(manager.DownloadFailed());
}

// A loopback port nothing listens on.
int ClosedPort() {
    // Binds to a port the system chooses, reads its number and closes the socket again, so no one
    // listens on that port afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return static_cast<int>(ntohs(a.sin_port));
}

TEST_F(AdListTest, WithoutAServerOneAttemptOnly) {
    const int closed = ClosedPort();
    WritePictures(dir, "UI");
    AdListManager& list = AdListManager::Instance();
    list.SetServer("127.0.0.1:" + std::to_string(closed));
    list.DownloadAdList();
    // The three local pictures are counted at once, while the connection attempt runs on the
    // worker.
    EXPECT_EQ(list.GetCount(), 3);
    ASSERT_TRUE(WaitDownload());
    EXPECT_TRUE(list.DownloadFailed());
    // A second request after a failure makes no new connection, so the attempt count stays at 1.
    list.DownloadAdList();
    ASSERT_TRUE(WaitDownload());
    EXPECT_EQ(list.DownloadAttempts(), 1);
    // Poll reports nothing new after a failed download, and the local entries stay as they were.
    EXPECT_FALSE(list.Poll());
    EXPECT_EQ(list.GetCount(), 3);
}

// ---- the banner

class FakeFrame : public BannerFrame {
public:
    // FakeFrame records what the banner asks of its frame. Its client area is 800 wide with a
    // height the test can change, its panel is 800 x 60, and its stored offset is 480.
    bool IsFullScreen() const override { return fullScreen; }
    bool IsPanelAllowed() const override { return allowed; }
    void ClientSize(int32_t* w, int32_t* h) const override { *w = 800, *h = clientHeight; }
    void PanelSize(int32_t* w, int32_t* h) const override { *w = 800, *h = 60; }
    int32_t StoredOffsetY() const override { return 480; }
    // Only the visibility and the position are recorded; the size arguments are ignored.
    void ShowBanner(bool s, int32_t x_, int32_t y_, int32_t, int32_t) override {
        shown = s;
        x = x_;
        y = y_;
    }
    void PresentBanner(const std::vector<uint16_t>& p, int32_t w, int32_t h) override {
        pixels = p;
        width = w;
        height = h;
        ++presents;
    }
    void Relayout() override { ++relayouts; }

    bool fullScreen = false;
    bool allowed = true;
    int32_t clientHeight = 530;
    bool shown = false;
    int32_t x = -1, y = -1;
    std::vector<uint16_t> pixels;
    int32_t width = 0, height = 0;
    int presents = 0;
    int relayouts = 0;
};

// The expected x of 125 equals (800 - 550) / 2. The expected y of 485 is 5 below the stored offset
// of 480, inside the 50 rows up to the client height of 530.
TEST(AdBannerPlace, OneRuleForCreationAndLayout) {
    FakeFrame frame;
    int32_t x = 0, y = 0;
    ASSERT_TRUE(AdBanner::Placement(frame, &x, &y));
    EXPECT_EQ(x, 125);
    EXPECT_EQ(y, 485);
    // One row less and the banner has no place, so Placement returns false.
    frame.clientHeight = 529;   // less than 50 pixels below the screens
    EXPECT_FALSE(AdBanner::Placement(frame, &x, &y));
    frame.fullScreen = true;
    ASSERT_TRUE(AdBanner::Placement(frame, &x, &y));
    EXPECT_EQ(x, 240);
    EXPECT_EQ(y, 10);
}

TEST_F(AdListTest, BannerRotatesThreePicturesEveryFiveSecondsAndNeverAMovie) {
    WritePictures(dir, "UI");
    dir.Write("UI/movie.swf", "FWS");
    FakeFrame frame;
    AdBanner banner;
    banner.SetFrame(&frame);
    banner.SetBannerWanted(true);
    // Create returns 1 and asks the frame for one relayout. The banner is not shown yet, because
    // its pictures load on later timer calls.
    ASSERT_EQ(banner.Create(0), 1);
    EXPECT_EQ(frame.relayouts, 1);
    EXPECT_FALSE(frame.shown);
    std::vector<std::pair<uint32_t, std::string>> changes;
    std::string last;
    // The timer fires every 150 ms up to 31 s. A change is recorded only while the banner is shown
    // and its path differs from the last one.
    for (uint32_t now = 150; now <= 31000; now += 150) {
        banner.OnTimer(now);
        if (banner.IsShown() && banner.PlayingPath() != last) {
            last = banner.PlayingPath();
            changes.emplace_back(now, std::filesystem::path(last).filename().string());
        }
        EXPECT_NE(banner.PlayingKind(), kAdMovie);
    }
    EXPECT_TRUE(frame.shown);
    EXPECT_EQ(frame.x, 125);
    EXPECT_EQ(frame.y, 485);
    // The warm-up loads each picture once (one a timer call), then the
    // banner shows and turns every 5 s.
    ASSERT_GE(changes.size(), 6u);
    // The three warm-up calls at 150, 300 and 450 load one picture each, so a.jpg first shows at
    // 450.
    EXPECT_EQ(changes[0], (std::pair<uint32_t, std::string>{450, "a.jpg"}));
    const char* order[] = {"a.jpg", "b.gif", "c.jpg"};
    for (size_t i = 1; i < changes.size(); ++i) {
        // 5 s, on the first timer call (every 150 ms) after them.
        EXPECT_GE(changes[i].first - changes[i - 1].first, 5000u) << i;
        EXPECT_LT(changes[i].first - changes[i - 1].first, 5150u) << i;
        EXPECT_EQ(changes[i].second, order[i % 3]) << i;
    }
    // The strip of the GIF as shown (a golden, looked at).
    FakeFrame still;
    // A second banner is driven only until it reaches b.gif, so the strip can be captured.
    AdBanner one;
    one.SetFrame(&still);
    one.SetBannerWanted(true);
    ASSERT_EQ(one.Create(0), 1);
    for (uint32_t now = 150; now <= 450; now += 150) one.OnTimer(now);
    // After the switch to a.jpg at 450, the call at 5400 is only 4950 ms later and the one at 5550
    // is 5100 ms later, so 5550 is the first call that turns to b.gif.
    for (uint32_t now = 600; now <= 5550; now += 150) one.OnTimer(now);
    ASSERT_EQ(std::filesystem::path(one.PlayingPath()).filename().string(), "b.gif");
    ASSERT_EQ(still.width, 550);
    ASSERT_EQ(still.height, 40);
    testsupport::PpmImage image;
    image.width = 550;
    image.height = 40;
    // Each RGB565 pixel is widened to 8 bits per channel. Red and blue are 5 bits scaled by 255/31
    // and green is 6 bits scaled by 255/63, so 0xFFFF gives 255, 255, 255.
    for (uint16_t p : still.pixels) {
        image.rgb.push_back(static_cast<uint8_t>(((p >> 11) & 31) * 255 / 31));
        image.rgb.push_back(static_cast<uint8_t>(((p >> 5) & 63) * 255 / 63));
        image.rgb.push_back(static_cast<uint8_t>((p & 31) * 255 / 31));
    }
    const testsupport::GoldenResult golden =
        testsupport::CompareWithGolden(image, "tests/shell/golden/banner_strip.ppm", "banner_strip");
    EXPECT_TRUE(golden.ok) << golden.message;
    // Destroy makes the frame hide the banner.
    one.Destroy();
    EXPECT_FALSE(still.shown);
    banner.Destroy();
}

// No local picture: the banner waits for the server's list and is created
// by the timer once its pictures are cached, then shows and turns; a server
// that fails leaves no banner and nothing waiting.
TEST_F(AdListTest, TheServersPicturesAloneMakeABanner) {
    testsupport::TempDir server;
    WritePictures(server, "srv");
    LoopbackServer withList({{"/_ad/peloxpc_ad_list.html", "PeloxWiz PC cf list ver. 1.0\r\none.jpg\r\ntwo.gif\r\n"},
                             {"/_ad/one.jpg", server.Read("srv/a.jpg")},
                             {"/_ad/two.gif", server.Read("srv/b.gif")}});
    AdListManager::Instance().SetServer("127.0.0.1:" + std::to_string(withList.Port()));
    FakeFrame frame;
    AdBanner banner;
    banner.SetFrame(&frame);
    banner.SetBannerWanted(true);
    // With no local picture Create returns 0, yet the banner stays pending on the server's list.
    EXPECT_EQ(banner.Create(0), 0);
    EXPECT_FALSE(banner.IsCreated());
    ASSERT_TRUE(WaitDownload());
    // It is still pending after the download, because only OnTimer checks whether the cached
    // pictures have arrived.
    EXPECT_TRUE(banner.IsPending());   // the timer has not looked yet
    std::vector<std::string> shown;
    for (uint32_t now = 150; now <= 16000; now += 150) {
        banner.OnTimer(now);
        if (banner.IsShown() && (shown.empty() || shown.back() != banner.PlayingPath()))
            shown.push_back(banner.PlayingPath());
    }
    EXPECT_TRUE(banner.IsCreated());
    EXPECT_FALSE(banner.IsPending());
    EXPECT_TRUE(frame.shown);
    EXPECT_EQ(frame.width, 550);
    ASSERT_GE(shown.size(), 3u);
    for (const std::string& path : shown)
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(dir.File("UI/AdCache"))) << path;
    // The two pictures alternate, so the first and third shown are the same file.
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(shown[0], shown[2]);
    banner.Destroy();

    // A server that answers nothing: no banner, and the timer stops asking.
    AdListManager::Instance().Reset();
    AdListManager::Instance().SetServer("127.0.0.1:" + std::to_string(ClosedPort()));
    AdBanner none;
    none.SetFrame(&frame);
    none.SetBannerWanted(true);
    EXPECT_EQ(none.Create(0), 0);
    ASSERT_TRUE(WaitDownload());
    // A single timer call after a failed download clears the pending state without creating a
    // banner.
    none.OnTimer(150);
    EXPECT_FALSE(none.IsCreated());
    EXPECT_FALSE(none.IsPending());
    EXPECT_TRUE(AdListManager::Instance().DownloadFailed());
}

// The program on the demo root without its three pictures, "ADBANNER" 1 and
// "ADSERVER" naming a loopback server that lists two: the banner waits for
// the list, then shows the server's pictures (cached first) in turn.
TEST(AdBannerProgram, ShowsTheServersPicturesWithoutLocalOnes) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    ASSERT_TRUE(navitest::CopyDemoRoot(root));
    std::map<std::string, std::string> files = {
        {"/_ad/peloxpc_ad_list.html", "PeloxWiz PC cf list ver. 1.0\r\nAD_01.jpg\r\nAD_02.gif\r\n"}};
    // The demo's three pictures are copied into the server's table and deleted from the root. The
    // list names only the first two, so AD_03 is never fetched.
    for (const char* name : {"AD_01.jpg", "AD_02.gif", "AD_03.jpg"}) {
        const std::string path = platform::ResolveUnder(root, std::string("UI\\") + name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(path, bytes)) << path;
        files["/_ad/" + std::string(name)] = std::string(bytes.begin(), bytes.end());
        ASSERT_TRUE(std::filesystem::remove(path));
    }
    LoopbackServer server(files);
    const std::string ini = platform::ResolveUnder(root, "App\\System.ini");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(ini, bytes));
    // Both settings are appended to the demo's System.ini. The file is then replaced in a single
    // step.
    const std::string text = std::string(bytes.begin(), bytes.end()) + "ADBANNER|1=1\nADSERVER|2=127.0.0.1:" +
                             std::to_string(server.Port()) + "\n";
    ASSERT_TRUE(platform::AtomicReplaceFile(ini, text));
    // The script waits, touches once, then waits 15 s so the banner has time to turn before the
    // program quits.
    dir.Write("script.txt", "wait 1000\ntouch 400 388\nwait 15000\nquit\n");
    navitest::ChildProcess navi(navitest::BuiltProgram("program/navi"),
                                {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                 dir.File("script.txt"), "--trace", "2"});
    ASSERT_EQ(navi.Wait(), 0) << navi.Output();
    const std::string& out = navi.Output();
    EXPECT_NE(out.find("[BANNER] waiting for the server's list"), std::string::npos) << out;
    EXPECT_NE(out.find("[BANNER] created at 125,485 with 2 entries"), std::string::npos) << out;
    // Cached files are named by the entry's position, an underscore and the listed name.
    EXPECT_NE(out.find("AdCache/0_AD_01.jpg"), std::string::npos) << out;
    EXPECT_NE(out.find("AdCache/1_AD_02.gif"), std::string::npos) << out;
    // Three requests were made: the list and its two pictures.
    EXPECT_EQ(server.Requests(), 3);
}

TEST_F(AdListTest, NoBannerWhenNotWantedNotAllowedOrNothingToShow) {
    FakeFrame frame;
    AdBanner banner;
    banner.SetFrame(&frame);
    banner.SetBannerWanted(true);
    // The folder is empty, so there is nothing to show and Create returns 0.
    EXPECT_EQ(banner.Create(0), 0);   // an empty folder: nothing to show
    WritePictures(dir, "UI");
    // Pictures now exist, but the frame refuses the panel, so no banner is made.
    frame.allowed = false;
    EXPECT_EQ(banner.Create(0), 0);
    EXPECT_EQ(banner.IsBannerOn(), 0);
    frame.allowed = true;
    banner.SetEnabled(0);
    EXPECT_EQ(banner.Create(0), 0);
    banner.SetEnabled(1);
    // Not wanted means no banner, and GetSize then reports a width of 0.
    banner.SetBannerWanted(false);
    EXPECT_EQ(banner.Create(0), 0);
    int32_t w = 1, h = 1;
    banner.GetSize(&w, &h);
    EXPECT_EQ(w, 0);
    banner.SetBannerWanted(true);
    // Refresh creates the banner once it is wanted again, and its size is the 550 x 40 of the
    // pictures.
    banner.Refresh(0);
    EXPECT_TRUE(banner.IsCreated());
    banner.GetSize(&w, &h);
    EXPECT_EQ(w, 550);
    EXPECT_EQ(h, 40);
    // Refresh with the banner unwanted destroys the banner that was created.
    banner.SetBannerWanted(false);
    banner.Refresh(0);
    EXPECT_FALSE(banner.IsCreated());
}

}  // namespace
