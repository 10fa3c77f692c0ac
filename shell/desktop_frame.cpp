/*
 * Shows the program's fixed-size RGB565 client picture in an SDL window, or keeps it only in
 * memory when headless, and turns SDL input into the program's window messages. Present copies
 * each drawn rectangle into the kept bottom-up picture and then flips the whole picture top-down
 * into a streaming texture. Render draws that texture and an optional banner strip. The renderer's
 * logical size tracks the client, the window area and the banner's extra room, so pointer
 * positions stay in client pixels through window, full-screen and banner changes. Until Create has
 * made a window, the on-screen calls return early; headless frames wait on an event object instead
 * of SDL.
 */
#include "shell/desktop_frame.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/child_process.h"
#include "platform/file_io.h"
#include "shell/window_messages.h"

// SDL handles owned by the frame and freed in the destructor. wakeEvent is the registered user
// event type, 0 until Create registers one.
struct DesktopFrame::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* banner = nullptr;
    bool videoInit = false;
    uint32_t wakeEvent = 0;
};

namespace {

// Named keys are mapped first; F1-F12 become 112 upward (F5 gives 116), lowercase letters become
// uppercase, other ASCII passes as itself, and anything else gives 0, which PollEvents drops.
uint32_t KeyCode(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE: return kVkEscape;
        case SDLK_LEFT: return kVkLeft;
        case SDLK_RIGHT: return kVkRight;
        case SDLK_UP: return kVkUp;
        case SDLK_DOWN: return kVkDown;
        case SDLK_F2: return kVkF2;
        case SDLK_F3: return kVkF3;
        case SDLK_RETURN: return kVkReturn;
        default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + static_cast<uint32_t>(key - SDLK_F1);
    if (key >= 'a' && key <= 'z') return static_cast<uint32_t>(key - 'a' + 'A');
    if (key >= 0 && key < 128) return static_cast<uint32_t>(key);
    return 0;
}

// The code points of UTF-8 text.
template <typename F>
void ForEachCodePoint(const char* text, F&& f) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p++;
        // The lead byte sets the count of continuation bytes: 3 from 0xF0, 2 from 0xE0, 1 from
        // 0xC0. The mask keeps the lead's payload bits; for "é" (C3 A9) the lead gives 0xC3 & 0x1F
        // = 3, and then (3 << 6) | 0x29 = 0xE9.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= (0x3F >> more);
        for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
        // A code point is reported only when all its continuation bytes were there. A cut-short
        // sequence is dropped, and the byte that cut it starts the next round.
        if (more == 0) f(c);
    }
}

}  // namespace

// The box runs in a child process so the parent can poll endAsked every 50 ms and stop it. The
// result is 1 when the box was shown and closed, -1 when it was taken down because an end was
// asked, and 0 when it failed or could not run.
int ShowEndableMessageBox(const char* title, const char* text, const std::function<bool()>& endAsked) {
    // Asked often enough that the end follows the signal at once (a signal
    // also cuts the wait short).
    constexpr int kPollMs = 50;
    // Starts at 1, so an ended run counts as shown only when the child reported 0.
    int shown = 1;
    const platform::ChildRun run = platform::RunInChildProcess(
        [&] { return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0 ? 0 : 1; }, endAsked,
        kPollMs, &shown);
    switch (run) {
        case platform::ChildRun::kEnded: return shown == 0 ? 1 : 0;
        case platform::ChildRun::kStopped:
            DebugTrace(1, "[FRAME] message box taken down: the program is asked to end\n");
            return -1;
        case platform::ChildRun::kFailed: break;
    }
    return 0;
}

DesktopFrame::DesktopFrame() : m_impl(std::make_unique<Impl>()) {}

DesktopFrame::~DesktopFrame() {
    // Freed in reverse order of creation: the textures before the renderer, the renderer before
    // the window, and the video subsystem last.
    if (m_impl->texture) SDL_DestroyTexture(m_impl->texture);
    if (m_impl->banner) SDL_DestroyTexture(m_impl->banner);
    if (m_impl->renderer) SDL_DestroyRenderer(m_impl->renderer);
    if (m_impl->window) SDL_DestroyWindow(m_impl->window);
    if (m_impl->videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Returns 1 when ready, 0 when no display holds the client (after the message), and -1 on any
// failure. Sizes, area and picture are set before the headless return, so a headless frame still
// composes and writes pictures.
int DesktopFrame::Create(const Options& options, int32_t clientWidth, int32_t clientHeight) {
    m_headless = options.headless;
    m_width = clientWidth;
    m_height = clientHeight;
    m_areaW = clientWidth;
    m_areaH = clientHeight;
    if (!m_picture.Create(clientWidth, clientHeight)) return -1;
    if (m_headless) return 1;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        DebugTrace(0, "[FRAME] no video: %s\n", SDL_GetError());
        return -1;
    }
    m_impl->videoInit = true;
    bool fits = false;
    const int displays = SDL_GetNumVideoDisplays();
    // Only the first four displays are checked, and any one at least the client's size is enough.
    for (int i = 0; i < displays && i < 4; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && bounds.w >= clientWidth && bounds.h >= clientHeight) fits = true;
    }
    if (!fits) {
        DebugTrace(0, "[FRAME] %s\n", kResolutionMessage);
        std::fprintf(stderr, "navi: %s\n", kResolutionMessage);
        if (options.messageBox) ShowEndableMessageBox("", kResolutionMessage, options.endAsked);
        return 0;
    }
    m_impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      clientWidth, clientHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!m_impl->window) return -1;
    SDL_SetWindowMinimumSize(m_impl->window, clientWidth, clientHeight);
    m_impl->renderer = SDL_CreateRenderer(m_impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_impl->renderer) return -1;
    // The client keeps its size; the picture is scaled onto a larger window
    // and pointer positions come back in client pixels.
    SDL_RenderSetLogicalSize(m_impl->renderer, clientWidth, clientHeight);
    m_impl->texture = SDL_CreateTexture(m_impl->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                        clientWidth, clientHeight);
    if (!m_impl->texture) return -1;
    // SDL returns (Uint32)-1 when no event types are left, and Wake checks for that.
    m_impl->wakeEvent = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    // A single display without room around the client (a car's screen):
    // full screen at once, and no way back to a window.
    if (displays == 1) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(0, &bounds) == 0 &&
            (bounds.w <= clientWidth || bounds.h <= clientHeight + kFullScreenMarginY)) {
            m_returnToWindowed = false;
            if (SDL_SetWindowFullscreen(m_impl->window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) m_windowed = false;
            DebugTrace(1, "[FRAME] full screen on a %dx%d display\n", bounds.w, bounds.h);
        }
    }
    return 1;
}

bool DesktopFrame::Present(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t x,
                           int32_t y) {
    // Composed into the kept picture first (rows bottom-up on both sides).
    const int32_t left = std::max(0, x), top = std::max(0, y);
    // Clipping example on an 800-pixel-wide client: a 100-pixel rectangle at x = -10 gives left 0
    // and right 90, and the source row starts (0 - -10) * 2 = 20 bytes in. A rectangle wholly
    // outside returns false and is not counted.
    const int32_t right = std::min(m_width, x + width), bottom = std::min(m_height, y + height);
    if (left >= right || top >= bottom) return false;
    for (int32_t row = top; row < bottom; ++row) {
        // Both sides store rows bottom-up, so client row r sits at source row height-1-(r-y) and
        // at picture row m_height-1-r.
        const uint8_t* src = bits + static_cast<size_t>(height - 1 - (row - y)) * stride + (left - x) * 2;
        uint8_t* dst = m_picture.Bits() + static_cast<size_t>(m_height - 1 - row) * m_picture.Stride() + left * 2;
        std::memcpy(dst, src, static_cast<size_t>(right - left) * 2);
    }
    // The count and the observer see the clipped rectangle even when headless.
    ++m_presents;
    if (m_presentObserver) m_presentObserver(left, top, right, bottom);
    if (m_headless || !m_impl->texture) return true;
    // The whole picture is flipped top-down on every present, so the texture always gets the full
    // frame, not just the drawn rectangle.
    std::vector<uint8_t> topDown(static_cast<size_t>(m_width) * 2 * m_height);
    for (int32_t row = 0; row < m_height; ++row) {
        std::memcpy(topDown.data() + static_cast<size_t>(row) * m_width * 2,
                    m_picture.Bits() + static_cast<size_t>(m_height - 1 - row) * m_picture.Stride(),
                    static_cast<size_t>(m_width) * 2);
    }
    SDL_UpdateTexture(m_impl->texture, nullptr, topDown.data(), m_width * 2);
    Render();
    return true;
}

void DesktopFrame::Render() {
    if (m_headless || !m_impl->renderer || !m_impl->texture) return;
    SDL_SetRenderDrawColor(m_impl->renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_impl->renderer);
    const SDL_Rect client{0, 0, m_areaW, m_areaH};
    // Only the window area's top-left part of the texture is drawn, at the same place.
    SDL_RenderCopy(m_impl->renderer, m_impl->texture, &client, &client);
    if (m_bannerShown && m_impl->banner) {
        const SDL_Rect strip{m_bannerX, m_bannerY, m_bannerW, m_bannerH};
        SDL_RenderCopy(m_impl->renderer, m_impl->banner, nullptr, &strip);
    }
    SDL_RenderPresent(m_impl->renderer);
}

bool DesktopFrame::CanHoldBanner() const {
    // True when headless or without a window, since nothing limits the room. Otherwise the
    // window's display must hold the client plus kBannerRoom.
    if (m_headless || !m_impl->window) return true;
    const int display = SDL_GetWindowDisplayIndex(m_impl->window);
    SDL_Rect bounds;
    return display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w >= m_width &&
           bounds.h >= m_height + kBannerRoom;
}

void DesktopFrame::SetBannerStrip(bool shown, int32_t x, int32_t y, int32_t width, int32_t height) {
    // The strip's position and size are always stored, and its pixels are dropped when hidden. The
    // window changes only when the shown state flips.
    const bool changed = shown != m_bannerShown;
    m_bannerShown = shown;
    m_bannerX = x, m_bannerY = y, m_bannerW = width, m_bannerH = height;
    if (!shown) m_bannerPixels.clear();
    if (m_headless || !m_impl->window || !changed) return;
    // The strip's room below the screens; pointer positions stay in client pixels.
    const int32_t total = m_height + (shown ? kBannerRoom : 0);
    SDL_RenderSetLogicalSize(m_impl->renderer, m_width, total);
    SDL_SetWindowMinimumSize(m_impl->window, m_width, total);
    if (m_windowed) {
        int32_t w = 0, h = 0;
        SDL_GetWindowSize(m_impl->window, &w, &h);
        const int32_t before = m_height + (shown ? 0 : kBannerRoom);
        // A windowed height is scaled by total over before so the window keeps its scale. Showing
        // multiplies h by (m_height + kBannerRoom) / m_height, hiding does the reverse, and max(1,
        // ...) guards the division.
        SDL_SetWindowSize(m_impl->window, w, h * total / std::max(1, before));
    }
    Render();
}

void DesktopFrame::PresentBannerStrip(const std::vector<uint16_t>& pixels, int32_t width, int32_t height) {
    // Empty sizes or a pixel count other than width * height are ignored, leaving the old strip.
    // The pixels are kept even when headless, and the texture is rebuilt only when the size
    // changes.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return;
    m_bannerPixels = pixels;
    if (m_headless || !m_impl->renderer) return;
    if (m_impl->banner) {
        int w = 0, h = 0;
        SDL_QueryTexture(m_impl->banner, nullptr, nullptr, &w, &h);
        if (w != width || h != height) {
            SDL_DestroyTexture(m_impl->banner);
            m_impl->banner = nullptr;
        }
    }
    if (!m_impl->banner)
        m_impl->banner = SDL_CreateTexture(m_impl->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width,
                                           height);
    if (!m_impl->banner) return;
    SDL_UpdateTexture(m_impl->banner, nullptr, pixels.data(), width * 2);
    Render();
}

void DesktopFrame::PollEvents(const FramePost& post) {
    // Drains every pending SDL event on each call and posts them through post. Nothing happens
    // when headless or before a window exists.
    if (m_headless || !m_impl->window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: post(kWmChapterEvent, kChapterEventExit, 0); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    post(kWmChapterEvent, kChapterEventExit, 0);
                } else if (e.window.event == SDL_WINDOWEVENT_MAXIMIZED && m_windowed) {
                    SDL_RestoreWindow(m_impl->window);
                    ToggleFullScreen();
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // Posts the client's size, not the window's new size, because the logical size
                    // keeps the screens in client pixels.
                    post(kWmSize, 0, MakePointParam(m_width, m_height));
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    post(kWmPaint, 0, 0);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                uint32_t message = 0;
                if (e.button.button == SDL_BUTTON_LEFT) message = down ? kWmLButtonDown : kWmLButtonUp;
                if (e.button.button == SDL_BUTTON_RIGHT) message = down ? kWmRButtonDown : kWmRButtonUp;
                // wParam is 1 on a press. Middle and other buttons are ignored.
                if (message) post(message, down ? 1 : 0, MakePointParam(e.button.x, e.button.y));
                break;
            }
            case SDL_MOUSEMOTION:
                // wParam is 1 while the left button is held.
                post(kWmMouseMove, (e.motion.state & SDL_BUTTON_LMASK) ? 1 : 0, MakePointParam(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEWHEEL:
                // The window system's delta is positive away from the user.
                if (e.wheel.y < 0) post(kBmsgRmcZoomIn, 0, 0);
                if (e.wheel.y > 0) post(kBmsgRmcZoomOut, 0, 0);
                break;
            case SDL_TEXTINPUT:
                // Each code point of the typed text is posted on its own, in wParam.
                ForEachCodePoint(e.text.text, [&](uint32_t c) { post(kWmTypedChar, c, 0); });
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                // Alt+Enter is consumed in both modes and never reaches the screens.
                if (down && e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                    if (m_windowed) ToggleFullScreen();   // Alt+Enter switches only from windowed
                    break;
                }
                // Escape goes back from full screen where the frame may; the
                // screens then see neither its press nor its release.
                if (down && e.key.keysym.sym == SDLK_ESCAPE && !m_windowed && m_returnToWindowed) {
                    ToggleFullScreen();
                    m_escapeSwitched = true;
                    break;
                }
                if (!down && e.key.keysym.sym == SDLK_ESCAPE && m_escapeSwitched) {
                    m_escapeSwitched = false;
                    break;
                }
                // Ctrl+C posts the copy request instead of a key press. Its release is not caught
                // here, so a key-up for 'C' still goes out.
                if (down && e.key.keysym.sym == SDLK_c && (e.key.keysym.mod & KMOD_CTRL)) {
                    post(kWmFrameCopyCoordinates, 0, 0);
                    break;
                }
                const uint32_t code = KeyCode(e.key.keysym.sym);
                if (code) post(down ? kWmKeyDown : kWmKeyUp, code, 0);
                break;
            }
            default: break;
        }
    }
}

void DesktopFrame::WaitEvents(uint32_t timeoutMs) {
    if (m_headless) {
        m_headlessWake.Wait(timeoutMs);
        return;
    }
    if (!m_impl->window) return;
    // With a null event SDL only waits, and the event stays queued for the next PollEvents.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
}

void DesktopFrame::Wake() {
    if (m_headless) {
        m_headlessWake.Set();
        return;
    }
    // Nothing is pushed before Create registers a type, or when registration returned (Uint32)-1.
    // The pushed event only ends WaitEvents early.
    if (!m_impl->wakeEvent || m_impl->wakeEvent == static_cast<uint32_t>(-1)) return;
    SDL_Event e{};
    e.type = m_impl->wakeEvent;
    SDL_PushEvent(&e);
}

void DesktopFrame::SetClipboardText(const std::string& text) {
    // The text is kept in every mode, so headless runs can read it back. A refusal from SDL is
    // only traced.
    m_clipboard = text;
    if (!m_headless && m_impl->window && SDL_SetClipboardText(text.c_str()) != 0) {
        DebugTrace(1, "[FRAME] the clipboard refused the text: %s\n", SDL_GetError());
    }
}

void DesktopFrame::Show() {
    m_shown = true;
    if (m_impl->window) SDL_ShowWindow(m_impl->window);
}

void DesktopFrame::Hide() {
    m_shown = false;
    if (m_impl->window) SDL_HideWindow(m_impl->window);
}

void DesktopFrame::SetWindowArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    m_areaX = x, m_areaY = y;
    // The area is clamped to between 1 and the client size, so a width of 1000 on an 800-wide
    // client becomes 800. The position is applied only in windowed mode, and the logical size
    // follows the area plus any banner room.
    m_areaW = std::clamp(width, 1, m_width);
    m_areaH = std::clamp(height, 1, m_height);
    if (m_impl->window) {
        if (m_windowed) SDL_SetWindowPosition(m_impl->window, m_areaX, m_areaY);
        SDL_RenderSetLogicalSize(m_impl->renderer, m_areaW, m_areaH + (m_bannerShown ? kBannerRoom : 0));
        SDL_SetWindowMinimumSize(m_impl->window, m_areaW, m_areaH);
        SDL_SetWindowSize(m_impl->window, m_areaW, m_areaH + (m_bannerShown ? kBannerRoom : 0));
        SDL_ShowWindow(m_impl->window);
    }
    m_shown = true;
    Render();
}

void DesktopFrame::Raise() {
    // Raises only a shown window, but the trace line is written in every case.
    if (m_impl->window && m_shown) SDL_RaiseWindow(m_impl->window);
    DebugTrace(1, "[FRAME] brought to the front\n");
}

void DesktopFrame::ToggleFullScreen() {
    if (!m_impl->window) return;
    // Full screen is the target in windowed mode and wherever the frame may
    // not go back; going back is the target otherwise.
    if (m_windowed || !m_returnToWindowed) {
        if (!m_windowed) return;
        // Only on a display that holds the client.
        const int display = SDL_GetWindowDisplayIndex(m_impl->window);
        SDL_Rect bounds;
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w < m_width ||
            bounds.h < m_height) {
            return;
        }
        if (SDL_SetWindowFullscreen(m_impl->window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) m_windowed = false;
    } else if (SDL_SetWindowFullscreen(m_impl->window, 0) == 0) {
        m_windowed = true;
    }
}

void DesktopFrame::WindowSize(int32_t* width, int32_t* height) const {
    *width = m_areaW;
    *height = m_areaH;
    // The area's size is the fallback; the window's actual size replaces it when a window exists.
    if (m_impl->window) SDL_GetWindowSize(m_impl->window, width, height);
}

bool DesktopFrame::WritePng(const std::string& path) const {
    // A ".ppm" name gets a binary PPM (rows top-down, 8 bits per channel).
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ppm") == 0) {
        std::string ppm = "P6\n" + std::to_string(m_areaW) + " " + std::to_string(m_areaH) + "\n255\n";
        for (int32_t y = 0; y < m_areaH; ++y) {
            for (int32_t x = 0; x < m_areaW; ++x) {
                const uint32_t bgr = ColorFromRgb565(m_picture.Pixel(x, y));
                // The three low bytes of ColorFromRgb565's value are written lowest first as the
                // pixel's three channels.
                ppm.push_back(static_cast<char>(bgr & 0xFF));
                ppm.push_back(static_cast<char>((bgr >> 8) & 0xFF));
                ppm.push_back(static_cast<char>((bgr >> 16) & 0xFF));
            }
        }
        return platform::AtomicReplaceFile(path, ppm.data(), ppm.size(), nullptr);
    }
    const std::string png = NvEncodePng565(m_picture.Bits(), m_areaW, m_areaH, m_picture.Stride());
    return platform::AtomicReplaceFile(path, png.data(), png.size(), nullptr);
}
