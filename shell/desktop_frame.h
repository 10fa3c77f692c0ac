#pragma once
// The program's top-level window: one SDL2 window owned by the main thread
// (or, headless, an image in memory), which also presents the toolkit's
// frames. It refuses to open when no display can hold the client size,
// switches between windowed and full screen, and turns the window system's
// events into the main window's messages: close -> chapter event 149,
// typed text -> 20002, the wheel -> zoom in or out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread_util.h"
#include "render/dib_image.h"
#include "uikit/presenter.h"

inline constexpr char kResolutionMessage[] = "본 프로그램은 800x480 이상의 해상도에서만 동작합니다.";

// Shows a message box of the window system and waits until the driver
// answers it or endAsked() turns true (SIGTERM or SIGINT came): the box
// then goes at once. The box runs in a child process, since the window
// system's box waits for its click whatever signal comes. 1 answered, 0
// not shown, -1 taken down by the end request.
int ShowEndableMessageBox(const char* title, const char* text, const std::function<bool()>& endAsked);

// Where the frame's messages go: (message, wParam, lParam).
using FramePost = std::function<void(uint32_t message, uint64_t wParam, int64_t lParam)>;

class DesktopFrame : public NvPresenter {
public:
    struct Options {
        bool headless = false;
        bool messageBox = true;   // the refusal also as a message box
        std::string title = "Navi";
        // True once the program is asked to end: the refusal's box goes.
        std::function<bool()> endAsked = [] { return false; };
    };
    DesktopFrame();
    ~DesktopFrame() override;

    // 1 created (hidden); 0 refused: no display holds the client size (the
    // message is shown); -1 the window system failed.
    int Create(const Options& options, int32_t clientWidth, int32_t clientHeight);

    bool Present(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t x,
                 int32_t y) override;
    bool PumpInput(NvMessageQueue&, uint32_t) override { return true; }
    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }

    // Turns waiting events into messages (never blocks).
    void PollEvents(const FramePost& post);
    // Waits at most timeoutMs (real time) for an event or a wake-up; a
    // headless frame waits for a wake-up only.
    void WaitEvents(uint32_t timeoutMs);
    // Any thread: makes WaitEvents return (the next one, when none waits).
    void Wake();

    void Show();
    void Hide();
    bool IsShown() const { return m_shown; }
    // The window's place and size on the display (the half-map screen
    // shrinks it to the left half of the client): the window shows the
    // client picture's top-left width x height, and screenshots hold that.
    void SetWindowArea(int32_t x, int32_t y, int32_t width, int32_t height);
    void Raise();
    // Windowed to full screen (on a display that holds the client), or back
    // where the frame may go back.
    void ToggleFullScreen();
    bool IsWindowed() const { return m_windowed; }
    // False on a single display with no room around the client: the frame
    // went full screen at its creation and stays so.
    bool MayReturnToWindowed() const { return m_returnToWindowed; }
    // The room a display needs below a windowed client (the caption and the
    // advertisement strip), in pixels.
    static constexpr int32_t kFullScreenMarginY = 52;
    bool IsHeadless() const { return m_headless; }
    // The window's size on the display (the client size headless).
    void WindowSize(int32_t* width, int32_t* height) const;

    // The last presented picture, composed at client size.
    const DibImage565& Picture() const { return m_picture; }
    // PNG, or PPM for a name ending in ".ppm".
    bool WritePng(const std::string& path) const;
    int PresentCount() const { return m_presents; }
    // Told after each present the part of the client it covered (right and
    // bottom exclusive).
    using PresentObserver = std::function<void(int32_t left, int32_t top, int32_t right, int32_t bottom)>;
    void SetPresentObserver(PresentObserver observer) { m_presentObserver = std::move(observer); }
    // The advertisement banner's strip below the screens: shown at (x, y)
    // of the window's picture (the window grows by the strip's room, 50
    // pixels, while it is shown) and its picture (RGB565, top row first).
    static constexpr int32_t kBannerRoom = 50;
    void SetBannerStrip(bool shown, int32_t x, int32_t y, int32_t width, int32_t height);
    void PresentBannerStrip(const std::vector<uint16_t>& pixels, int32_t width, int32_t height);
    bool IsBannerStripShown() const { return m_bannerShown; }
    const std::vector<uint16_t>& BannerStripPixels() const { return m_bannerPixels; }
    // False when no display holds the client and the banner's room.
    bool CanHoldBanner() const;

    // Puts text on the display's clipboard; headless, it is only kept here.
    void SetClipboardText(const std::string& text);
    const std::string& ClipboardText() const { return m_clipboard; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    platform::Event m_headlessWake{false, false};
    bool m_headless = false;
    bool m_windowed = true;
    bool m_returnToWindowed = true;
    bool m_escapeSwitched = false;   // the Escape whose press left full screen is held
    bool m_shown = false;
    int32_t m_areaX = 0, m_areaY = 0, m_areaW = 0, m_areaH = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    DibImage565 m_picture;
    int m_presents = 0;
    PresentObserver m_presentObserver;
    std::string m_clipboard;
    bool m_bannerShown = false;
    int32_t m_bannerX = 0, m_bannerY = 0, m_bannerW = 0, m_bannerH = 0;
    std::vector<uint16_t> m_bannerPixels;

    void Render();
};
