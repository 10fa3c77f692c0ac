#pragma once
// Work that must stay interruptible while a library blocks in it (a window
// system's message box waits for its click, and forks and waits in turn):
// it runs in a child process, which can be ended whatever it waits for.
#include <functional>

namespace platform {

enum class ChildRun {
    kEnded,     // body returned (its result in *result)
    kStopped,   // stop() turned true: the child and all it started were killed
    kFailed,    // no child could be made
};

// Runs body in a child process, in a process group of its own with SIGTERM
// and SIGINT at their default action, and waits until it ends or stop()
// turns true. stop() is looked at every pollMs and at once whenever a
// signal interrupts the wait; when it turns true the child's whole group
// is killed and the child reaped before this returns. result gets body's
// result (0..255) when the child ended.
ChildRun RunInChildProcess(const std::function<int()>& body, const std::function<bool()>& stop, int pollMs,
                           int* result = nullptr);

}  // namespace platform
