/*
 * Keeps one process-wide list of busy probes, with no duplicates, and reports whether any
 * registered probe currently says busy.
 */
#include "shell/script_settle.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex g_mutex;
std::vector<ScriptBusyProbe>& Probes() {
    static std::vector<ScriptBusyProbe> probes;
    return probes;
}

}  // namespace

void AddScriptBusyProbe(ScriptBusyProbe probe) {
    if (!probe) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<ScriptBusyProbe>& probes = Probes();
    if (std::find(probes.begin(), probes.end(), probe) == probes.end()) probes.push_back(probe);
}

bool AnyScriptBusyProbe() {
    std::vector<ScriptBusyProbe> probes;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        probes = Probes();
    }
    // The probes run on a copy taken under the lock. A probe may then register another probe
    // without relocking the mutex, and any_of stops at the first probe that says busy.
    return std::any_of(probes.begin(), probes.end(), [](ScriptBusyProbe p) { return p(); });
}
