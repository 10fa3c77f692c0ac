/*
 * Drives one fixed-size ad banner, a singleton that takes pictures from the ad-list manager and
 * draws them into a BannerFrame. Create decides whether the banner should be on, starts the list
 * download, and calls Start. Start places a player and loads the first entry; when the list is
 * still downloading, it marks the banner pending so the timer retries later. OnTimer first warms
 * up, loading entries until all have been loaded or the warm-up time passes, then shows the banner
 * and rotates entries at a pace set by each entry's kind. StartProgramBanner and StopProgramBanner
 * attach the banner to the desktop frame and detach it again.
 */
#include "shell/ad_banner.h"

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "shell/ad_list.h"
#include "shell/desktop_frame.h"
#include "shell/system_bridge.h"

AdBanner& AdBanner::Instance() {
    // Function-local static: it is built on first use and lives until the program ends.
    static AdBanner banner;
    return banner;
}

// By default the factory makes a PictureBannerPlayer; Start calls it once for each creation.
AdBanner::AdBanner() : m_factory([] { return std::make_unique<PictureBannerPlayer>(); }) {}

AdBanner::~AdBanner() = default;

bool AdBanner::Placement(const BannerFrame& frame, int32_t* x, int32_t* y) {
    // Full screen: the banner is right-aligned with a 10-pixel margin and centred vertically in
    // the panel. Windowed: it is centred horizontally, with its bottom 5 pixels above the client's
    // bottom edge.
    if (frame.IsFullScreen()) {
        int32_t w = 0, h = 0;
        frame.PanelSize(&w, &h);
        if (w < kWidth + 10 || h < kHeight) return false;
        *x = w - kWidth - 10;
        *y = (h - kHeight) / 2;
        return true;
    }
    int32_t w = 0, h = 0;
    frame.ClientSize(&w, &h);
    // A client less than 50 pixels taller than the screens' offset has no room.
    if (h < frame.StoredOffsetY() + kHeight + 10 || w < kWidth) return false;
    *x = (w - kWidth) / 2;
    *y = h - kHeight - 5;
    return true;
}

bool AdBanner::Decide() const { return m_wanted && m_enabled && m_frame && m_frame->IsPanelAllowed(); }

int AdBanner::Create(uint32_t now) {
    // Once created, the banner answers 1 without deciding again; Refresh or Destroy is needed to
    // turn it off.
    if (m_created) return 1;
    // A negative decision also clears pending, so the timer stops retrying.
    m_on = Decide();
    if (!m_on) {
        m_pending = false;
        return 0;
    }
    // The list is built once per creation; a creation that waits for the
    // server's list goes on with it.
    if (!m_pending) AdListManager::Instance().DownloadAdList();
    // Returns 1 only when a player was created; 0 covers waiting, no room and player failure
    // alike.
    return Start(now);
}

bool AdBanner::TakeFirst(std::string* path, int* kind) {
    AdListManager& list = AdListManager::Instance();
    // Polls before asking, so entries that have already arrived are offered.
    list.Poll();
    if (list.GetNextAd(path, kind)) return true;
    if (list.IsDownloading()) return false;
    // The download may have ended between the two looks.
    return list.Poll() && list.GetNextAd(path, kind);
}

int AdBanner::Start(uint32_t now) {
    AdListManager& list = AdListManager::Instance();
    std::string path;
    int kind = kAdNone;
    if (!TakeFirst(&path, &kind)) {
        // No local picture: while the server's list is on its way the banner
        // waits for it (the timer asks again), so that a banner of the
        // server's pictures alone still shows.
        m_pending = list.IsDownloading();
        DebugTrace(1, m_pending ? "[BANNER] waiting for the server's list\n" : "[BANNER] nothing to show\n");
        return 0;
    }
    m_pending = false;
    int32_t x = 0, y = 0;
    // With no room, the function returns 0 and pending stays false, so the timer does not retry.
    if (!Placement(*m_frame, &x, &y)) return 0;
    m_player = m_factory();
    // A player that cannot be created is dropped, leaving m_created false.
    if (!m_player || m_player->Create(x, y, x + kWidth, y + kHeight) != 1) {
        m_player.reset();
        return 0;
    }
    // The strip is reserved but hidden until the warm-up in OnTimer shows it.
    m_frame->ShowBanner(false, x, y, kWidth, kHeight);
    Load(path, kind);
    m_created = true;
    m_shown = false;
    m_lastChange = now;
    // Only a windowed frame is laid out again, because the strip changes the client layout.
    if (!m_frame->IsFullScreen()) m_frame->Relayout();
    DebugTrace(1, "[BANNER] created at %d,%d with %d entries\n", x, y, list.GetCount());
    return 1;
}

void AdBanner::Load(const std::string& path, int kind) {
    m_path = path;
    m_kind = kind;
    if (m_player && m_player->LoadMovie(path) == 0) DebugTrace(2, "[BANNER] showing %s\n", path.c_str());
    // Present draws nothing until m_shown is set.
    Present();
}

void AdBanner::Present() {
    if (!m_frame || !m_player || !m_shown) return;
    std::vector<uint16_t> pixels;
    int32_t w = 0, h = 0;
    if (m_player->Paint(&pixels, &w, &h)) m_frame->PresentBanner(pixels, w, h);
}

void AdBanner::OnTimer(uint32_t now) {
    if (!m_created) {
        // A pending banner retries only while Decide still holds.
        if (m_pending && Decide()) Start(now);
        return;
    }
    if (!m_player) return;
    AdListManager& list = AdListManager::Instance();
    list.Poll();
    std::string path;
    int kind = kAdNone;
    // During warm-up, each tick on which the player reports a loaded entry counts it and loads the
    // next one.
    if (!m_shown) {
        if (m_player->IsLoaded()) {
            list.AddLoaded();
            if (!list.GetNextAd(&path, &kind)) return;
            Load(path, kind);
        }
        if (list.LoadedCount() >= list.GetCount()) {
            m_shown = true;
            m_player->Show();
            int32_t x = 0, y = 0, r = 0, b = 0;
            m_player->GetRect(&x, &y, &r, &b);
            m_frame->ShowBanner(true, x, y, r - x, b - y);
            m_lastChange = now;
            Present();
        } else if (now - m_lastChange > kWarmUpMs) {
            m_shown = true;
            list.KeepLoaded();
            m_lastChange = now;
            if (list.GetNextAd(&path, &kind)) {
                Load(path, kind);
                m_player->Show();
                int32_t x = 0, y = 0, r = 0, b = 0;
                m_player->GetRect(&x, &y, &r, &b);
                m_frame->ShowBanner(true, x, y, r - x, b - y);
                Present();
            }
        }
    }
    // JPEG and GIF entries are held for kPictureMs; any other kind is held for kMovieMs. This
    // check also runs during warm-up.
    const uint32_t hold = m_kind == kAdJpeg || m_kind == kAdGif ? kPictureMs : kMovieMs;
    if (now - m_lastChange >= hold) {
        m_lastChange = now;
        if (list.GetNextAd(&path, &kind)) Load(path, kind);
    }
}

void AdBanner::Layout() {
    if (!m_created || !m_frame || !m_player) return;
    int32_t x = 0, y = 0;
    if (!Placement(*m_frame, &x, &y)) return;
    m_player->Move(x, y, x + kWidth, y + kHeight);
    m_frame->ShowBanner(m_shown, x, y, kWidth, kHeight);
    Present();
}

// Callers get 0 by 0 while no banner exists, so layout can leave no gap.
void AdBanner::GetSize(int32_t* width, int32_t* height) const {
    *width = m_created ? kWidth : 0;
    *height = m_created ? kHeight : 0;
}

void AdBanner::Refresh(uint32_t now) {
    m_on = Decide();
    if (m_on) {
        if (!m_created) Create(now);
        return;
    }
    Destroy();
}

void AdBanner::Destroy() {
    // Pending is cleared even when no banner was created, so a banner that was waiting stops
    // retrying.
    m_pending = false;
    if (!m_created) return;
    // The player is released before being freed, and then the frame's strip is hidden.
    if (m_player) m_player->Release();
    m_player.reset();
    m_created = false;
    m_shown = false;
    m_kind = kAdNone;
    m_path.clear();
    if (m_frame) {
        m_frame->ShowBanner(false, 0, 0, 0, 0);
        if (!m_frame->IsFullScreen()) m_frame->Relayout();
    }
}

// ---------------------------------------------------------------- the program's frame

namespace {

// The frame's banner room: windowed, a 50-pixel band below the screens of
// the client (800 x 530); full screen, the same band as the side panel.
class ProgramBannerFrame : public BannerFrame {
public:
    explicit ProgramBannerFrame(DesktopFrame& frame) : m_frame(frame) {}
    bool IsFullScreen() const override { return !m_frame.IsWindowed(); }
    bool IsPanelAllowed() const override { return m_frame.CanHoldBanner(); }
    void ClientSize(int32_t* width, int32_t* height) const override {
        *width = m_frame.Width();
        *height = m_frame.Height() + DesktopFrame::kBannerRoom;
    }
    void PanelSize(int32_t* width, int32_t* height) const override {
        *width = m_frame.Width();
        *height = DesktopFrame::kBannerRoom;
    }
    // The screens' height is the offset Placement requires the banner to clear.
    int32_t StoredOffsetY() const override { return m_frame.Height(); }
    void ShowBanner(bool shown, int32_t x, int32_t y, int32_t width, int32_t height) override {
        // The side panel sits below the screens.
        m_frame.SetBannerStrip(shown, x, IsFullScreen() ? m_frame.Height() + y : y, width, height);
    }
    void PresentBanner(const std::vector<uint16_t>& pixels, int32_t width, int32_t height) override {
        m_frame.PresentBannerStrip(pixels, width, height);
    }
    void Relayout() override {}

private:
    DesktopFrame& m_frame;
};

// Owns the frame adapter; the banner holds only a raw pointer to it.
std::unique_ptr<ProgramBannerFrame> g_programFrame;

}  // namespace

void StartProgramBanner(DesktopFrame& frame, const std::string& uiFolder, uint32_t now) {
    SystemSettingsSource* source = SystemSettingsBridgeSource();
    int wanted = 0;
    std::u16string server;
    if (source) {
        source->ReadInt(-1, "ADBANNER", wanted);
        source->ReadText(-1, "ADSERVER", server);
    }
    // Only a value of 1 turns the banner on; with no settings source, wanted stays 0.
    if (wanted != 1) return;
    std::string folder = uiFolder;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    AdListManager::Instance().SetFolders(folder, folder + "/AdCache");
    AdListManager::Instance().SetServer(platform::Utf16ToUtf8(server));
    g_programFrame = std::make_unique<ProgramBannerFrame>(frame);
    AdBanner& banner = AdBanner::Instance();
    banner.SetFrame(g_programFrame.get());
    banner.SetBannerWanted(true);
    // The log line is written only when the banner was neither created nor left waiting for the
    // list.
    if (banner.Create(now) != 1 && !banner.IsPending()) DebugTrace(1, "[BANNER] no banner\n");
}

void StopProgramBanner() {
    // Destroy runs while the frame is still set, so it can hide the strip; the adapter is freed
    // only after the banner drops it.
    AdBanner::Instance().Destroy();
    AdBanner::Instance().SetFrame(nullptr);
    AdListManager::Instance().Reset();
    g_programFrame.reset();
}
