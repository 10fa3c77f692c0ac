#pragma once
// The screen parts drawn over the map screens (speed, lanes, turn
// information, the car mark, ...) are 45 process-wide handler objects, one
// per class, all SceneHandlers. A map screen does not own them: when it
// becomes active the one active list is filled with the handlers of its
// chapter id in a fixed order, and the screen's update, presses and
// deactivation go to that list, first to last. Main thread only; the list
// is a fixed array, so nothing is allocated per frame.
//
// The parts of later screens are registered here under their names and
// list places and draw nothing until their own code replaces them
// (ReplaceSceneHandler).
#include <cstdint>

#include "shell/board_helper.h"

class MapScreenPainter;
class CMgrConfigUISetting;
class CMgrConfigUIInfoCourseCurrent;

// What a part draws for: the calling screen, its painter (the state of the
// views) and the map control to draw on.
struct SceneDrawRecord {
    int32_t chapterId = 0;
    MapScreenPainter* painter = nullptr;
    int32_t mapLayoutId = 1;
};

struct SceneEventRecord {
    int32_t chapterId = 0;
    MapScreenPainter* painter = nullptr;
    int32_t layoutId = 0;
    int32_t value = 0;
    int32_t action = 0;
};

// OnControlEvent answers the screens act on.
inline constexpr int kSceneRedrawBoard = 1;
inline constexpr int kSceneNewFrame = 2;
inline constexpr int kSceneKeepPopups = 3;
inline constexpr int kSceneNewFrameKeepPopups = 4;

class SceneHandler {
public:
    explicit SceneHandler(const char* name) : m_name(name) {}
    virtual ~SceneHandler() = default;
    SceneHandler(const SceneHandler&) = delete;
    SceneHandler& operator=(const SceneHandler&) = delete;

    // Caches the process-wide objects every part uses (shared by all parts);
    // 1 when they exist.
    int Init();
    virtual void Release() {}
    virtual void Activate(int32_t /*chapterId*/) {}
    virtual void OnDeactivate(int32_t /*chapterId*/) {}
    virtual void Update(const SceneDrawRecord& /*record*/) {}
    virtual int OnControlEvent(const SceneEventRecord& /*record*/) { return 0; }

    const char* Name() const { return m_name; }

    static CMgrConfigUISetting* UISetting();
    static CMgrConfigUIInfoCourseCurrent* CurrentCourse();

protected:
    BoardHelper m_helper;

private:
    const char* m_name;
};

// The handler table.
inline constexpr int kSceneHandlerCount = 45;
inline constexpr int kActiveSceneListSize = 100;

// The handler at index 0..44 of the table, or the one of that name; null
// when none.
SceneHandler* SceneHandlerAt(int index);
SceneHandler* FindSceneHandler(const char* name);
// The installed part of that name as its own class; null while the name
// still holds its placeholder (the part's code not installed yet).
template <class Part>
Part* FindInstalledPart(const char* name) {
    return dynamic_cast<Part*>(FindSceneHandler(name));
}
// Puts a part's own object in the place of the one registered under its
// name (a later screen part's code); false for an unknown name. Call it
// before InitAllSceneHandlers, on the main thread.
bool ReplaceSceneHandler(SceneHandler* handler);

// Init on every handler in table order (every one is called); 1 only when
// all returned non-zero.
int InitAllSceneHandlers();
void ReleaseAllSceneHandlers();
// Fills the active list with the chapter's handlers, then activates them.
void SelectChapterSceneHandlers(int32_t chapterId);
void NotifySceneHandlersDeactivate(int32_t chapterId);
void UpdateSceneHandlers(const SceneDrawRecord& record);
// The first non-zero answer of the list, 0 when none took the event.
int DispatchSceneHandlerEvent(const SceneEventRecord& record);

// The active list, for the screens and tests.
int ActiveSceneHandlerCount();
SceneHandler* ActiveSceneHandler(int index);
// The number of handlers of a chapter's list (0 for a chapter without one).
int SceneHandlerListLength(int32_t chapterId);

// Hooks the framework into the shell (the map-screen base's activation and
// deactivation, the start-up's initialisation, the shut-down's release).
void InstallSceneHandlerHooks();
