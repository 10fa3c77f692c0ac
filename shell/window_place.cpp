/*
 * Keeps the main window's placement and screen size in file-level state and passes each change to
 * the callbacks given to SetMainWindowCalls, skipping any callback left empty. Placing always
 * marks the window shown, and RestoreMainWindow places it over the whole screen.
 */
#include "shell/window_place.h"

#include <utility>

#include "foundation/debug_trace.h"

namespace {

MainWindowPlacement g_place;
// Used until SetMainWindowScreen gives the real size.
int32_t g_screenWidth = 800;
int32_t g_screenHeight = 480;
MainWindowCalls g_calls;

}  // namespace

// Resets the stored placement to cover the whole screen without calling place or changing shown; a
// later RestoreMainWindow sends it on.
void SetMainWindowScreen(int32_t width, int32_t height) {
    g_screenWidth = width;
    g_screenHeight = height;
    g_place.x = g_place.y = 0;
    g_place.width = width;
    g_place.height = height;
}

int32_t MainWindowScreenWidth() { return g_screenWidth; }
int32_t MainWindowScreenHeight() { return g_screenHeight; }

void SetMainWindowCalls(MainWindowCalls calls) { g_calls = std::move(calls); }

void PlaceMainWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    g_place.x = x;
    g_place.y = y;
    g_place.width = width;
    g_place.height = height;
    g_place.shown = true;
    DebugTrace(2, "[FRAME] window at %d,%d size %dx%d\n", x, y, width, height);
    if (g_calls.place) g_calls.place(g_place);
}

void RestoreMainWindow() { PlaceMainWindow(0, 0, g_screenWidth, g_screenHeight); }

void ShowMainWindow(bool shown) {
    g_place.shown = shown;
    DebugTrace(2, "[FRAME] window %s\n", shown ? "shown" : "hidden");
    if (g_calls.show) g_calls.show(shown);
}

void RaiseMainWindow() {
    if (g_calls.raise) g_calls.raise();
}

MainWindowPlacement CurrentMainWindowPlacement() { return g_place; }
