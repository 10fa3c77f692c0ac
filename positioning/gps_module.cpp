/*
 * Starts, runs and stops the GPS receive pipeline, and passes fix pick-up, log replay and
 * route-simulator commands to their workers. Initialize makes the MODULEGPS worker, waits for it
 * to reach the waiting state and sends it the 12-byte start body. That worker's Run calls
 * StartPipeline, which opens the port (unless a log stands in for the receiver), creates the
 * receive, parser and replay threads, and seeds the block's match position from the last saved
 * fix. Uninitialize stops the worker first, then the pipeline threads and the port, all against
 * one real-time deadline. Every simulator command ends by writing the simulator's record into the
 * shared settings block.
 */
#include "positioning/gps_module.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "foundation/debug_trace.h"
#include "foundation/geodesy.h"
#include "foundation/nv_string.h"
#include "foundation/system_settings.h"
#include "platform/clock.h"
#include "platform/thread_util.h"
#include "positioning/gps_fix.h"
#include "positioning/gps_log.h"
#include "positioning/gps_parser.h"
#include "positioning/gps_parser_thread.h"
#include "positioning/gps_port.h"
#include "positioning/route_simulator.h"

namespace {

// The message code that starts the pipeline while the module thread is waiting; a message with
// code 0 ends the thread's loop instead.
constexpr uint32_t kStartMessage = 3;
// StartPipeline reads this setting; any value other than the binary protocol falls back to NMEA.
constexpr int kGpsTypeItem = 74;   // "GPSTYPE": the protocol mode

// Goes to the point distance metres along a route of total metres: the
// point-table entry distance x 100 / total and the metres beyond it.
void JumpSimulator(GpsRouteSimulatorSeam& simulator, int32_t distanceM, int32_t totalM) {
    if (totalM <= 0) return;   // a route without length has no point to go to
    // Example: 2500 of a total of 10000 gives entry 25; 1234 of 5000 gives 123400 / 5000 = 24.68,
    // which truncates to entry 24.
    const int64_t entry = static_cast<int64_t>(distanceM) * 100 / totalM;
    // The remainder is the distance minus the entry's share of the total: 1234 - 5000 x 24 / 100 =
    // 1234 - 1200 = 34 metres.
    const int64_t remainder = distanceM - static_cast<int64_t>(totalM) * entry / 100;
    simulator.GoToEntry(static_cast<int>(entry), static_cast<int>(remainder));
}

// Converts a UTF-16 setting or folder string to the UTF-8 that the std::string paths here use.
std::string Utf8(const std::u16string& s) { return NvString(std::u16string_view(s)).ToUtf8(); }

}  // namespace

// All four bounds are inclusive, so a point that lies exactly on an edge counts as inside.
bool IsInGpsServiceArea(int32_t x, int32_t y) {
    return x >= kGpsAreaMinX && x <= kGpsAreaMaxX && y >= kGpsAreaMinY && y <= kGpsAreaMaxY;
}

// NMEA gives ddmm.mmmm. Example: 3730.0 gives q = 37.3 and d = 37, so 0.3 / 0.6 = 0.5 and the
// angle is 37.5 degrees. Adding 0.5 before floor rounds half up and absorbs the tiny float error
// in q - d.
int32_t GpsNmeaToMapUnits(double nmea) {
    const double q = nmea / 100.0;
    const double d = std::trunc(q);
    const double degrees = d + (q - d) / 0.6;
    return static_cast<int32_t>(std::floor(degrees * kMapUnitsPerDegree + 0.5));
}

// ---------------------------------------------------------------------------

CModuleGPSThread::~CModuleGPSThread() { StopThread(CModuleGPS::kThreadStopMs); }

// Runs on the new thread. Without the settings block or an owning module it marks the block
// stopped and fails. Otherwise it registers the thread's name and enters the waiting state that
// Initialize polls for.
int CModuleGPSThread::InitInstance() {
    m_block = CMgrConfigModuleGPS::Instance();
    if (!m_block || !m_module) {
        if (m_block) m_block->SetState(kGpsStateStopped);
        return 0;
    }
    SetQuitFlag(0);
    if (!RegistThread()) return 0;
    m_block->SetState(kGpsStateWaiting);
    return 1;
}

// Unregisters the name so no more messages reach this thread, and leaves the block stopped.
int CModuleGPSThread::ExitInstance() {
    UnregistThread();
    if (m_block) m_block->SetState(kGpsStateStopped);
    return 0;
}

// The state word advances on each message, whatever its code. Only in the waiting state does the
// code matter: there, only a start message does anything.
void CModuleGPSThread::Run() {
    uint8_t payload[kMgrModuleMaxPayload];
    while (!GetQuitFlag()) {
        uint32_t sender = 0, code = 0, length = 0;
        // Each wait lasts at most 500 ms, so the quit flag is checked again even when no messages
        // arrive.
        if (!GetThreadMessage(&sender, &code, payload, sizeof payload, &length, nullptr, 500)) continue;
        if (code == 0) break;
        switch (m_block->GetState()) {
            case kGpsStateCreated: m_block->SetState(kGpsStateWaiting); break;
            case kGpsStateWaiting:
                if (code == kStartMessage) {
                    GpsStartBody body;
                    // A body shorter than 12 bytes leaves all three fields at zero. StartPipeline
                    // then leaves the prediction factor unchanged, because 0 is outside 1..2000.
                    if (length >= 12) {
                        std::memcpy(&body.portNumber, payload, 4);
                        std::memcpy(&body.baudRate, payload + 4, 4);
                        std::memcpy(&body.predictionMs, payload + 8, 4);
                    }
                    const int result = m_module->StartPipeline(body);
                    // Stored before the state changes, so GetStartResult reflects this start on
                    // other threads.
                    m_startResult.store(result, std::memory_order_release);
                    if (result == 1) {
                        m_block->SetState(kGpsStateRunning);
                    } else {
                        DebugTrace(1, "CModuleGPS start failed: %d\r\n", result);
                        m_block->SetState(kGpsStateStartFailed);
                        // Leaves the message loop at once instead of waiting for a stop message.
                        return;
                    }
                }
                break;
            // While running, each further message flips the state between running and toggled.
            case kGpsStateToggled: m_block->SetState(kGpsStateRunning); break;
            case kGpsStateRunning: m_block->SetState(kGpsStateToggled); break;
            case kGpsStateStartFailed: m_block->SetState(kGpsStateStopping); break;
            case kGpsStateStopping: m_block->SetState(kGpsStateStopped); break;
            default: break;
        }
    }
}

// ---------------------------------------------------------------------------

CModuleGPS::CModuleGPS() : m_routeSimulator(std::make_unique<CMneSimulator>()) {}

CModuleGPS::~CModuleGPS() { Uninitialize(); }

// Tries NANDPATH, then ROOTPATH, then the program's parent folder. A setting counts only when the
// read returns 0 and the string is non-empty.
std::string CModuleGPS::LastFixPath() {
    char16_t folder[260] = {};
    std::string base;
    if (GetSystemSettingString(SYS_NANDPATH, folder, 260) == 0 && folder[0]) {
        base = Utf8(folder);
    } else if (GetSystemSettingString(SYS_ROOTPATH, folder, 260) == 0 && folder[0]) {
        base = Utf8(folder);
    } else {
        std::u16string parent;
        GetModuleParentFolder(parent);
        base = Utf8(parent);
    }
    return base + "/LastGPS.dat";
}

int CModuleGPS::Initialize(const GpsStartBody& body) {
    // Also refuses while a module thread object still exists, such as one kept after a stop that
    // did not end in time.
    if (m_initialised.load(std::memory_order_acquire) || m_moduleThread) return 0;
    m_block = CMgrConfigModuleGPS::Instance();
    if (!m_block) return 0;
    m_block->SetState(kGpsStateCreated);
    m_moduleThread = MakeWorker<CModuleGPSThread>(this);
    // The worker is dropped on failure, so a later Initialize can try again.
    if (!m_moduleThread->CreateThread(0, 0, 0)) {
        m_moduleThread.reset();
        return 0;
    }
    // Real time: a scripted run's clock stands still while the start-up
    // works, and the thread mostly gets there within a fraction of a
    // millisecond.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    // Gives up when the bound passes or the thread has already ended, for example when
    // InitInstance failed. Returning 0 here keeps m_moduleThread, so Initialize refuses until
    // Uninitialize clears it.
    for (platform::PollNaps naps; m_block->GetState() != kGpsStateWaiting; naps.Sleep()) {
        if (std::chrono::steady_clock::now() > until || !m_moduleThread->IsThreadRunning()) return 0;
    }
    // Set before the send, so Uninitialize treats the module as initialised while the start is
    // still running on the module thread.
    m_initialised.store(1, std::memory_order_release);
    uint8_t payload[12];
    // Uses the same byte layout that Run copies back out: port, baud and prediction at offsets 0,
    // 4 and 8.
    std::memcpy(payload, &body.portNumber, 4);
    std::memcpy(payload + 4, &body.baudRate, 4);
    std::memcpy(payload + 8, &body.predictionMs, 4);
    return CMgrWorkThread::SendThreadMessage(u"MODULEGPS", kStartMessage, payload, sizeof payload, 1000);
}

// Negative results name the failing step: -1 no block or port object, -2 port open, -4 receive
// thread, -3 parser thread or its registration, -5 replay thread. Threads made before a failure
// stay in their members for StopPipeline.
int CModuleGPS::StartPipeline(const GpsStartBody& body) {
    CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance();
    if (!block) return -1;
    m_rxThread = MakeWorker<CGPSRxThread>();
    m_parserThread = MakeWorker<CGPSParserThread>();
    m_fileThread = MakeWorker<CGPSFileThread>();
    m_port = CGPSPort::Instance();
    if (!m_port) return -1;
    // Example: 500 ms gives a factor of 0.5.
    if (body.predictionMs >= 1 && body.predictionMs <= 2000) SetGpsPredictionFactor(body.predictionMs / 1000.0);
    int protocol = kGpsProtocolNmea;
    GetSystemSettingInt(kGpsTypeItem, &protocol);
    SetGpsProtocolMode(protocol == kGpsProtocolBinary ? kGpsProtocolBinary : kGpsProtocolNmea);
    // With a replayed log in the receiver's place, neither the port nor the receive thread is
    // started.
    if (!m_replayReceiver && !m_port->Open(body.portNumber, body.baudRate, 8, 0, 1)) return -2;
    const std::string lastFixPath = LastFixPath();
    m_parserThread->SetLastFixPath(lastFixPath);
    if (!m_replayReceiver && !m_rxThread->CreateThread(0, 0, 0)) return -4;
    if (!m_parserThread->CreateThread(0, 0, 0)) return -3;
    // The parser registers its name on its own thread; the module counts as
    // running only once messages to "GPSPARSER" (replay, log) can reach it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    for (platform::PollNaps naps; !m_parserThread->IsRegistered(); naps.Sleep()) {
        if (std::chrono::steady_clock::now() > until || !m_parserThread->IsThreadRunning()) return -3;
    }
    m_fileThread->SetPacedByCaller(m_replayPaced);
    if (!m_fileThread->CreateThread(0, 0, 0)) return -5;

    // The block starts from the fixed initial position. A last fix that loads and converts
    // replaces it, heading included.
    m_routeSimulator->Reset();
    tagMAPMATCHINFO match;
    match.x = CMgrConfigModuleGPS::kInitialX;
    match.y = CMgrConfigModuleGPS::kInitialY;
    GpsFixRecord last;
    bool lastTaken = false;
    if (LoadLastGpsFix(lastFixPath, last)) {
        MapPoint p;
        if (NmeaToMapPoint(last.longitudeNmea, last.latitudeNmea, p)) {
            match.x = p.x;
            match.y = p.y;
            match.headingDeg = last.headingDeg;
            lastTaken = true;
        }
    }
    block->SetMatchInfo(match);
    // Consumed once, by the next ProcessNewFix.
    m_startWithoutLastFix.store(lastTaken ? 0 : 1, std::memory_order_release);
    // Set last, so PipelineStarted turns true only after every step above has succeeded.
    m_started.store(1, std::memory_order_release);
    return 1;
}

// The module thread makes the pipeline's threads when the start message
// comes; the replay calls of other threads touch them only once that start
// has finished.
bool CModuleGPS::PipelineStarted() const {
    return m_initialised.load(std::memory_order_acquire) && m_started.load(std::memory_order_acquire);
}

// Unlike PipelineStarted, this reads the state word. It is false while the state is toggled, which
// a later message can bring about.
int CModuleGPS::IsStarted() const {
    return m_initialised.load(std::memory_order_acquire) && m_block && m_block->GetState() == kGpsStateRunning;
}

namespace {

// What is left of a bound that ends at until (real time), in ms.
uint32_t LeftMs(std::chrono::steady_clock::time_point until) {
    // Clamps to 0 once the deadline has passed, so stops later in a chain get no wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
}

}  // namespace

bool CModuleGPS::StopPipeline(std::chrono::steady_clock::time_point until) {
    // The parser closes an open NMEA log as it ends, so the log is complete
    // once it has stopped.
    if (m_rxThread) m_rxThread->StopThread(LeftMs(until));
    // Each stop gets only what is left of the shared deadline, so a slow receive thread shortens
    // the parser's wait.
    if (m_parserThread) m_parserThread->StopThread(LeftMs(until));
    if (m_fileThread) m_fileThread->StopThread(LeftMs(until));
    if (m_port) m_port->Close();
    // A thread that did not end keeps its object (it may still touch it).
    bool ended = true;
    for (auto* thread : {static_cast<CMgrWorkThread*>(m_rxThread.get()), static_cast<CMgrWorkThread*>(m_parserThread.get()),
                         static_cast<CMgrWorkThread*>(m_fileThread.get())}) {
        if (thread && thread->IsThreadRunning()) ended = false;
    }
    // Only threads that ended are released. m_started is cleared either way, so replay calls no
    // longer reach the threads that were kept.
    if (m_rxThread && !m_rxThread->IsThreadRunning()) m_rxThread.reset();
    if (m_parserThread && !m_parserThread->IsThreadRunning()) m_parserThread.reset();
    if (m_fileThread && !m_fileThread->IsThreadRunning()) m_fileThread.reset();
    m_started.store(0, std::memory_order_release);
    return ended;
}

int CModuleGPS::Uninitialize(uint32_t timeoutMs) {
    // A start that gave up may have left the module thread running: it is
    // stopped too.
    if (!m_initialised.load(std::memory_order_acquire) && !m_moduleThread) return 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (m_block) m_block->SetState(kGpsStateStopping);
    // The module thread first: it builds the receive, parser and replay
    // threads and opens the port when the start message comes, so a stop
    // during the start must not touch them until it has ended. Then those
    // threads and the port, all within the one bound. A module thread that
    // did not end keeps what it was building.
    bool ended = true;
    if (m_moduleThread) m_moduleThread->StopThread(LeftMs(until));
    // If the module thread outlives the bound, the pipeline is left untouched and the result is
    // -1.
    if (m_moduleThread && m_moduleThread->IsThreadRunning()) {
        ended = false;
    } else {
        m_moduleThread.reset();
        ended = StopPipeline(until);
    }
    // The block is marked stopped and the module uninitialised even when a thread was kept. A kept
    // module thread still makes Initialize refuse.
    if (m_block) m_block->SetState(kGpsStateStopped);
    m_initialised.store(0, std::memory_order_release);
    if (!ended) DebugTrace(0, "[GPS] a thread of the module did not end within %u ms\n", timeoutMs);
    return ended ? 1 : -1;
}

// Returns -2 rather than 0 for a missing or closed port, the same failure code IsReceiverLinkOpen
// uses in replay mode.
int CModuleGPS::IsPortOpen() const { return m_port && m_port->IsOpen() ? 1 : -2; }

int CModuleGPS::IsReceiverLinkOpen() const {
    if (m_replayReceiver) return PipelineStarted() ? 1 : -2;
    return IsPortOpen();
}

int CModuleGPS::ProcessNewFix() {
    CMgrConfigModuleGPS* block = m_block ? m_block : CMgrConfigModuleGPS::Instance();
    if (!block) return 2;
    // The consume tick is stamped before looking for a fix, so RunPendingCommand's one-second
    // spacing counts from this call even when no fix was new.
    const uint32_t now = platform::GetTickCount();
    block->SetConsumeTick(now);
    GpsFixRecord fix;
    if (!block->TakeNewFix(&fix)) return 2;

    m_lastPickupTick.store(now, std::memory_order_release);
    // The matcher and the tunnel watch live on the main thread: they are
    // made and bound with the first pick-up.
    if (!m_pickup) {
        auto pickup = std::make_unique<CGpsPickup>();
        // A failed bind keeps nothing; the next pick-up tries again.
        if (!pickup->Init(nullptr, block, nullptr)) return 0;
        m_pickup = std::move(pickup);
    }
    // The exchange to -1 makes a start's flag apply to exactly one pick-up.
    const int startWithoutLastFix = m_startWithoutLastFix.exchange(-1, std::memory_order_acq_rel);
    if (startWithoutLastFix >= 0) m_pickup->ShowRawUntilMatched(startWithoutLastFix == 1);
    const int result = m_pickup->Process(fix, now, block);
    // Only a non-zero tunnel tick is copied, so HasElapsedSince keeps measuring from the last
    // tunnel seen.
    if (m_pickup->LastTunnelTick()) m_lastTunnelTick.store(m_pickup->LastTunnelTick(), std::memory_order_release);
    return result;
}

void CModuleGPS::NotifyRouteChanged() {
    if (m_initialised.load(std::memory_order_acquire) && m_pickup) m_pickup->Matcher().SetRouteChanged();
}

void CModuleGPS::ResetRouteMatch() {
    if (m_pickup) m_pickup->Matcher().ResetRouteMatch();
}

int CModuleGPS::PrepareReplay(const std::string& nativePath) {
    if (!PipelineStarted() || !m_fileThread) return -1;
    // The path goes to the replay thread first; the parser is then told to accept serial data.
    // Either failure gives -1.
    if (!m_fileThread->Prepare(nativePath.c_str(), 1000)) return -1;
    return CMgrWorkThread::SendThreadMessage(u"GPSPARSER", kGpsMsgAcceptSerial, nullptr, 0, 1000) ? 1 : -1;
}

int CModuleGPS::StartReplay() {
    if (!PipelineStarted() || !m_fileThread) return 0;
    // The parser switches to replay data before the first step posts any:
    // the other order would drop the log's first second.
    CMgrWorkThread::SendThreadMessage(u"GPSPARSER", kGpsMsgAcceptReplay, nullptr, 0, 1000);
    return m_fileThread->Start();
}

int CModuleGPS::StopReplay() {
    // Returns 1 even when there was nothing to stop.
    if (PipelineStarted() && m_fileThread) m_fileThread->Stop();
    return 1;
}

int CModuleGPS::GetReplayState() { return PipelineStarted() && m_fileThread ? m_fileThread->GetState() : 0; }

int CModuleGPS::StepReplayNow(uint32_t settleMs) {
    if (!PipelineStarted() || !m_fileThread || !m_parserThread) return 0;
    const int running = m_fileThread->StepNow();
    // The program's clock may stand still meanwhile: the bound is real time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleMs);
    platform::Event nap;
    // Counts only grow, so lines posted by earlier steps that the parser has not taken yet keep
    // this loop waiting too.
    while (m_parserThread->GetReplayTakenCount() < m_fileThread->GetPostedCount() &&
           std::chrono::steady_clock::now() < until) {
        nap.Wait(1);
    }
    return running;
}

int CModuleGPS::OpenNmeaLog() {
    return CMgrWorkThread::SendThreadMessage(u"GPSPARSER", kGpsMsgOpenLog, nullptr, 0, 1000);
}

int CModuleGPS::CloseNmeaLog() {
    return CMgrWorkThread::SendThreadMessage(u"GPSPARSER", kGpsMsgCloseLog, nullptr, 0, 1000);
}

int CModuleGPS::GetNmeaLogName(std::string* out) {
    CGPSNMEAStore* store = CGPSNMEAStore::Instance();
    return store ? store->GetFileName(out, 1) : 0;
}

int CModuleGPS::IsNMEALogging() {
    CGPSNMEAStore* store = CGPSNMEAStore::Instance();
    return store ? store->IsLogging(1) : 0;
}

int CModuleGPS::SendReceiverCommand(int index) {
    // Falls back to the port singleton, so a command can be sent before the pipeline has set
    // m_port.
    CGPSPort* port = m_port ? m_port : CGPSPort::Instance();
    return port ? port->SendCommand(index, 1) : 0;
}

int CModuleGPS::HasElapsedSince(uint32_t ms) const {
    // Unsigned subtraction keeps the difference correct across tick wrap-around. With no tunnel
    // seen the stored tick is 0, so the time counts from tick 0.
    return platform::GetTickCount() - m_lastTunnelTick.load(std::memory_order_acquire) > ms ? 1 : 0;
}

GpsRouteSimulatorSeam* CModuleGPS::Simulator() {
    // Uses the test's simulator when one is set, else the module's own.
    return m_simulator ? m_simulator : m_routeSimulator.get();
}

void CModuleGPS::StoreSimulatorRecord(bool tick) {
    GpsRouteSimulatorSeam* sim = Simulator();
    CMgrConfigModuleGPS* block = m_block ? m_block : CMgrConfigModuleGPS::Instance();
    tagMAPMATCHINFO record;
    // Without a record, the block keeps its last match and gets no new-data mark.
    if (block && sim->GetRecord(&record)) {
        block->SetMatchInfo(record);
        // A new simulated position (a step, a jump, the start) for guidance
        // to step on once.
        block->SetNewMatchData();
    }
    if (tick) sim->SetStepTick(platform::GetTickCount());
}

void CModuleGPS::StartRouteSimulation(int speedKmh) {
    GpsRouteSimulatorSeam* sim = Simulator();
    sim->LoadRoute();
    sim->SetSpeedKmh(speedKmh);
    sim->GoToStart();
    // Clears any pending request. A total of 1 restores the member's non-zero default.
    m_pendingCommand = 0;
    m_pendingDistance = 0;
    m_pendingTotal = 1;
    if (CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance()) block->SetSimulatorSpeedKmh(speedKmh);
    StoreSimulatorRecord(true);
}

void CModuleGPS::RequestJump(int32_t distanceM, int32_t totalM) {
    m_pendingDistance = distanceM;
    m_pendingTotal = totalM;
    // Runs at the next RunPendingCommand that gets past the spacing; a later request before then
    // replaces it.
    m_pendingCommand = 3;
}

void CModuleGPS::StepAtSpeed(int speedKmh) {
    GpsRouteSimulatorSeam* sim = Simulator();
    sim->AdvanceStep();
    sim->SetSpeedKmh(speedKmh);
    if (CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance()) block->SetSimulatorSpeedKmh(speedKmh);
    StoreSimulatorRecord(true);
}

void CModuleGPS::SkipForward() {
    GpsRouteSimulatorSeam* sim = Simulator();
    sim->MoveToNextPoint();
    StoreSimulatorRecord(true);
}

void CModuleGPS::SkipBack() {
    GpsRouteSimulatorSeam* sim = Simulator();
    sim->MoveToPreviousPoint();
    StoreSimulatorRecord(true);
}

void CModuleGPS::JumpTo(int32_t distanceM, int32_t totalM) {
    GpsRouteSimulatorSeam* sim = Simulator();
    JumpSimulator(*sim, distanceM, totalM);
    StoreSimulatorRecord(true);
}

void CModuleGPS::RestartPaused() {
    GpsRouteSimulatorSeam* sim = Simulator();
    sim->GoToStart();
    sim->SetPaused(true);
    // No tick here, so the step clock is left alone while the simulator is paused; Resume restarts
    // it.
    StoreSimulatorRecord(false);
}

void CModuleGPS::StepAndPause() {
    GpsRouteSimulatorSeam* sim = Simulator();
    sim->AdvanceStep();
    sim->SetPaused(true);
    StoreSimulatorRecord(false);
}

void CModuleGPS::Resume() {
    GpsRouteSimulatorSeam* sim = Simulator();
    // Does nothing unless paused; the step clock restarts before the simulator unpauses.
    if (!sim->IsPaused()) return;
    sim->RestartStepClock();
    sim->SetPaused(false);
}

void CModuleGPS::RewindRouteSimulator() {
    Simulator()->GoToStart();
}

int CModuleGPS::RunPendingCommand() {
    CMgrConfigModuleGPS* block = m_block ? m_block : CMgrConfigModuleGPS::Instance();
    if (!block) return 2;
    const uint32_t now = platform::GetTickCount();
    // Example: with a consume tick of 5000 and now at 5800, 800 < 1000 gives 2 and nothing runs.
    // ProcessNewFix stamps the same tick, so each call also delays the other.
    if (now - block->GetConsumeTick() < 1000) return 2;
    block->SetConsumeTick(now);
    // Read and cleared before it runs, so each request runs at most once.
    const int command = m_pendingCommand;
    m_pendingCommand = 0;
    GpsRouteSimulatorSeam* sim = Simulator();
    switch (command) {
        case 1: sim->MoveToPreviousPoint(); break;
        case 2: sim->MoveToNextPoint(); break;
        case 3: JumpSimulator(*sim, m_pendingDistance, m_pendingTotal); break;
        case 4:
            sim->GoToStart();
            sim->SetPaused(true);
            break;
        default: break;
    }
    // Every call that gets past the spacing advances one step after its command, even with no
    // command pending.
    sim->AdvanceStep();
    StoreSimulatorRecord(true);
    return 1;
}
