#include "platform/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

ChildRun RunInChildProcess(const std::function<int()>& body, const std::function<bool()>& stop, int pollMs,
                           int* result) {
    const pid_t pid = ::fork();
    if (pid < 0) return ChildRun::kFailed;
    if (pid == 0) {
        // Its own group: whatever the body forks goes with it when the group
        // is killed. The parent's handlers only set its own flags.
        ::setpgid(0, 0);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::_exit(body() & 0xFF);
    }
    // Set here too, so the group exists before the first kill whichever
    // process runs first.
    ::setpgid(pid, pid);
    const timespec slice{pollMs / 1000, static_cast<long>(pollMs % 1000) * 1000000L};
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (result) *result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return ChildRun::kEnded;
        }
        if (r < 0 && errno != EINTR) return ChildRun::kFailed;
        if (stop()) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return ChildRun::kStopped;
        }
        // A signal ends the slice early (EINTR), so stop() is looked at at once.
        ::nanosleep(&slice, nullptr);
    }
}

}  // namespace platform
