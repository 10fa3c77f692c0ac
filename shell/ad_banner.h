#pragma once
// The advertisement banner: a 550 x 40 strip of the program's window below
// the screens (windowed) or in the frame's side panel (full screen) that
// shows the pictures of the advertisement list, each for 5 s in turn.
//
// After creation the banner warms up: it loads the entries one by one (one
// per timer call) until each has loaded once, or 10 s passed (then only the
// entries that loaded stay in the list); then it shows itself and rotates.
// The main window calls OnTimer on its timer messages; everything here runs
// on the main thread (the list's download has a worker of its own).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uikit/banner_player.h"

// What the banner needs of the program's frame.
class BannerFrame {
public:
    virtual ~BannerFrame() = default;
    virtual bool IsFullScreen() const = 0;
    // False when the frame has no room for a banner (no monitor large enough).
    virtual bool IsPanelAllowed() const = 0;
    // Windowed: the frame's client size, the banner's room included.
    virtual void ClientSize(int32_t* width, int32_t* height) const = 0;
    // Full screen: the side panel's size (0 x 0 without one).
    virtual void PanelSize(int32_t* width, int32_t* height) const = 0;
    // The offset of the screens inside the client (their top).
    virtual int32_t StoredOffsetY() const = 0;
    // Shows or hides the banner's strip at a rectangle of the client or panel.
    virtual void ShowBanner(bool shown, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // The strip's picture (RGB565, top row first).
    virtual void PresentBanner(const std::vector<uint16_t>& pixels, int32_t width, int32_t height) = 0;
    // The frame lays itself out again around the banner.
    virtual void Relayout() = 0;
};

class AdBanner {
public:
    static constexpr int32_t kWidth = 550;
    static constexpr int32_t kHeight = 40;
    static constexpr uint32_t kPictureMs = 5000;
    static constexpr uint32_t kMovieMs = 15000;
    static constexpr uint32_t kWarmUpMs = 10000;

    static AdBanner& Instance();
    AdBanner();
    ~AdBanner();

    // The frame (null: no banner) and what makes players (default: pictures).
    void SetFrame(BannerFrame* frame) { m_frame = frame; }
    void SetPlayerFactory(std::function<std::unique_ptr<BannerPlayer>()> factory) { m_factory = std::move(factory); }
    // The program's decision whether a banner may show ("ADBANNER").
    void SetBannerWanted(bool on) { m_wanted = on; }

    // Creates the strip and starts the first entry; 1 when created. With no
    // local picture and the server's list still coming, 0 and the banner
    // waits: the timer creates it when the list brings pictures.
    int Create(uint32_t now);
    // Decides again whether the banner is on and creates or destroys it.
    void Refresh(uint32_t now);
    void OnTimer(uint32_t now);
    // Moves the strip to its place after the frame changed size.
    void Layout();
    void Reparent() { Layout(); }
    void GetSize(int32_t* width, int32_t* height) const;
    int IsBannerOn() const { return m_on ? 1 : 0; }
    void SetEnabled(int flag) { m_enabled = flag != 0; }
    // Ends the banner (the strip goes, the list's download stops).
    void Destroy();

    bool IsCreated() const { return m_created; }
    bool IsPending() const { return m_pending; }
    bool IsShown() const { return m_shown; }
    int PlayingKind() const { return m_kind; }
    const std::string& PlayingPath() const { return m_path; }

    // Where the strip sits: windowed centred at the client's bottom (5
    // pixels above it), full screen at the panel's right (10 pixels in),
    // centred in its height. One rule for creation and every layout. False
    // when there is no room.
    static bool Placement(const BannerFrame& frame, int32_t* x, int32_t* y);

private:
    bool Decide() const;
    bool TakeFirst(std::string* path, int* kind);
    int Start(uint32_t now);
    void Load(const std::string& path, int kind);
    void Present();

    BannerFrame* m_frame = nullptr;
    std::function<std::unique_ptr<BannerPlayer>()> m_factory;
    std::unique_ptr<BannerPlayer> m_player;
    bool m_wanted = false;
    bool m_created = false;
    bool m_pending = false;   // created once the server's list arrives
    bool m_on = false;
    bool m_shown = false;
    bool m_enabled = true;
    uint32_t m_lastChange = 0;
    int m_kind = 3;
    std::string m_path;
};

class DesktopFrame;

// The banner of the running program on its frame: "ADBANNER" (1 = on) in
// "System.ini" decides whether it may show, "ADSERVER" (text, host or
// host:port) names the advertisement server; the pictures come from the UI
// folder and the cache folder "AdCache" beside them. Main thread.
void StartProgramBanner(DesktopFrame& frame, const std::string& uiFolder, uint32_t now);
void StopProgramBanner();
