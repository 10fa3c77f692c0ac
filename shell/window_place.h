#pragma once
// Where the program's main window is and whether it shows, as the driving
// screens set it: the half-map screen shrinks the window to the left half
// of the screen while it is current, the hidden-map screen hides it. The
// program installs the frame's own calls; without them (tests, tools) the
// placement is only kept here, so it can be read back. Main thread.
#include <cstdint>
#include <functional>

struct MainWindowPlacement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 800;
    int32_t height = 480;
    bool shown = true;
};

struct MainWindowCalls {
    std::function<void(const MainWindowPlacement&)> place;
    std::function<void(bool shown)> show;
    std::function<void()> raise;
};

// The full screen the window fills by default (the client size).
void SetMainWindowScreen(int32_t width, int32_t height);
int32_t MainWindowScreenWidth();
int32_t MainWindowScreenHeight();
// Installs the frame's calls (empty ones: only kept here again).
void SetMainWindowCalls(MainWindowCalls calls);

// Moves and sizes the window, and shows it.
void PlaceMainWindow(int32_t x, int32_t y, int32_t width, int32_t height);
// The window over the whole screen again, shown.
void RestoreMainWindow();
void ShowMainWindow(bool shown);
void RaiseMainWindow();
MainWindowPlacement CurrentMainWindowPlacement();
