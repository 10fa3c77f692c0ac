#pragma once
// Work of other threads that a scripted run's clock waits for: a screen that
// starts such work registers a probe, and while any probe says busy the
// script's clock stands still (bounded in real time), so a script sees the
// same screens on a slow machine as on a fast one. Probes are plain
// functions that read atomics; they run on the main thread.
using ScriptBusyProbe = bool (*)();

// Adds a probe once (a probe added again is ignored).
void AddScriptBusyProbe(ScriptBusyProbe probe);
// True when any probe says busy.
bool AnyScriptBusyProbe();
