/*
 * Runs the slow start-up steps on a thread of their own and undoes the module starts when one of
 * them fails. Run calls each configured step in order and tests the stop flag between steps. It
 * hands the engine modules to EngineModules::StartAll, which starts them one at a time and polls
 * each one until it is ready, reports a failure or passes its deadline. On failure, StopAll stops
 * the started modules last first, and the cause is kept in a StartupFailure. Run's finish lambda
 * publishes the result, then the finished flag, then the done event, which Stop waits on before it
 * joins.
 */
#include "shell/startup_thread.h"

#include "foundation/debug_trace.h"
#include "platform/clock.h"

// For example, module "Map" with result -2 gives "Map failed (-2)".
std::string StartupFailure::Text() const {
    if (timedOut) return module + " was not ready in time";
    return module + " failed (" + std::to_string(result) + ")";
}

int EngineModules::StartAll(StartupStop& stop, const ModuleWaits& waits, StartupFailure* failure) {
    // The loop begins at m_started, so a module already counted as started is never started a
    // second time.
    for (size_t i = m_started; i < m_modules.size(); ++i) {
        if (stop.IsSet()) return 1;
        EngineModule& module = *m_modules[i];
        const int started = module.Start();
        // A refused start may still have left threads behind: it is
        // stopped with the others.
        m_started = i + 1;
        // The record starts out holding the Start result, so a refusal such as Start returning 0
        // reads "failed (0)". The wait loop below replaces that result with the failure state or
        // with the time-out.
        StartupFailure why{module.Name(), started, false};
        bool ok = started == 1;
        if (ok) {
            // The deadline is taken after Start returns, so readyMs (30000 by default) bounds only
            // the wait for InitState and not the Start call itself.
            const uint64_t deadline = platform::GetTickCount64() + waits.readyMs;
            platform::PollNaps naps(std::chrono::milliseconds(waits.pollMs));
            for (;;) {
                const int state = module.InitState();
                if (state > 0) break;
                if (state < 0) {
                    why.result = state;
                    ok = false;
                    break;
                }
                // A stop that lands during the wait returns 1 with this module still counted in
                // m_started, so a later StopAll stops it.
                if (stop.IsSet()) return 1;
                // A time-out clears the result to 0 and sets timedOut, so Text reports "was not
                // ready in time" in place of a number.
                if (platform::GetTickCount64() >= deadline) {
                    why.result = 0;
                    why.timedOut = true;
                    ok = false;
                    break;
                }
                // Nap returns early once the flag is set, so the stop test on the next pass sees
                // it without sleeping the whole nap.
                stop.Nap(naps.Next());
            }
        }
        if (!ok) {
            DebugTrace(0, "[STARTUP] %s\n", why.Text().c_str());
            if (failure) *failure = why;
            // m_started already counts the failing module, so StopAll stops it together with the
            // modules started before it.
            StopAll(waits);
            return 0;
        }
        DebugTrace(2, "[STARTUP] %s ready\n", module.Name());
    }
    return 1;
}

int EngineModules::StopAll(const ModuleWaits& waits) {
    int all = 1;
    // The counter goes down before Stop is called, so each module leaves the started list exactly
    // once, even when its Stop fails.
    while (m_started > 0) {
        EngineModule& module = *m_modules[m_started - 1];
        --m_started;
        if (module.Stop(waits.stopMs) != 1) {
            DebugTrace(0, "[SHUTDOWN] %s did not stop\n", module.Name());
            all = 0;
        } else {
            DebugTrace(2, "[SHUTDOWN] %s stopped\n", module.Name());
        }
    }
    return all;
}

std::vector<std::string> EngineModules::Running() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < m_started; ++i) names.push_back(m_modules[i]->Name());
    return names;
}

StartupThread::StartupThread(StartupSteps steps, ModuleWaits waits)
    : m_steps(std::move(steps)), m_waits(waits) {}

// The destructor stops the thread with a 10-second bound. Stop still joins the thread if it runs
// past that bound.
StartupThread::~StartupThread() { Stop(10000); }

void StartupThread::Start() {
    // Start does nothing while a thread object is joinable. m_stop is never cleared, so a thread
    // started after Stop ends at once with -1.
    if (m_thread.joinable()) return;
    m_thread = std::thread([this] { Run(); });
}

bool StartupThread::Stop(uint32_t timeoutMs) {
    m_stop.Set();
    // If the thread was never started, only the flag is set and Stop returns true.
    if (!m_thread.joinable()) return true;
    // Every step and every wait of the thread is bounded and the waits end
    // at the stop flag, so the join below ends too; a thread that needs
    // longer than timeoutMs is reported and still joined, never left.
    const bool inTime = m_done.Wait(timeoutMs);
    if (!inTime) {
        DebugTrace(0, "[SHUTDOWN] the start-up thread did not end within %u ms; waiting for its current step\n",
                   timeoutMs);
    }
    m_thread.join();
    return inTime;
}

void StartupThread::Run() {
    platform::SetCurrentThreadName("STARTUP");
    auto fail = [this](const char* step, int result) {
        m_failure = StartupFailure{step, result, false};
        DebugTrace(0, "[STARTUP] %s\n", m_failure.Text().c_str());
    };
    // The result is stored before the finished flag, both with release ordering. A reader that
    // sees IsFinished true through its acquire load therefore also sees the final Result and
    // m_failure. The failure report goes out only for result 0.
    auto finish = [this](int result) {
        if (result == 0 && m_steps.reportFailure) m_steps.reportFailure(m_failure);
        m_result.store(result, std::memory_order_release);
        m_finished.store(true, std::memory_order_release);
        m_done.Set();
    };
    // Each -1 return leaves m_failure as it was and sends no failure report.
    if (m_stop.IsSet()) return finish(-1);
    if (m_steps.setTraceLevel) m_steps.setTraceLevel();
    if (m_stop.IsSet()) return finish(-1);
    // Failures of the text tables and the image packs are only traced and the start-up goes on. A
    // failure of the screen parts, just below, ends the start-up with 0.
    if (m_steps.loadTexts && !m_steps.loadTexts()) DebugTrace(0, "[STARTUP] text tables not loaded\n");
    if (m_stop.IsSet()) return finish(-1);
    if (m_steps.openImagePacks && !m_steps.openImagePacks()) DebugTrace(1, "[STARTUP] image packs not opened\n");
    if (m_stop.IsSet()) return finish(-1);
    if (m_steps.initSceneHandlers && !m_steps.initSceneHandlers()) {
        fail("screen parts", 0);
        return finish(0);
    }
    if (m_stop.IsSet()) return finish(-1);
    if (m_steps.addModules) m_steps.addModules(m_modules);
    // On 0, StartAll has already filled m_failure and stopped the started modules. On a stop-cut
    // 1, the flag test on the next line turns the result into -1.
    if (!m_modules.StartAll(m_stop, m_waits, &m_failure)) return finish(0);
    if (m_stop.IsSet()) return finish(-1);
    if (m_steps.resumeSavedRoute) m_steps.resumeSavedRoute();
    if (m_stop.IsSet()) return finish(-1);
    if (m_steps.loadFonts) m_steps.loadFonts();
    if (m_stop.IsSet()) return finish(-1);
    if (m_steps.uiInfoStartup) m_steps.uiInfoStartup();
    if (m_stop.IsSet()) return finish(-1);
    if (m_steps.createChapters) m_steps.createChapters();
    finish(1);
}
