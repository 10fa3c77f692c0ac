/*
 * Implements the GPS receiver screens and the helpers they share. StartGpsModuleAndWait restarts
 * the GPS module and polls it against a deadline, and CheckGpsPortAnswers reads a serial port
 * directly to look for "$GP" text. ShowGpsReport keeps the last report under a mutex. Each
 * screen's GpsPortSearch thread reports through GpsSearchReports::Callback into a locked queue,
 * which the screen drains in its update on the main thread. JobStarted and the final reports keep
 * a process-wide job count, so GpsScreensBusy can hold a scripted run's clock while any search or
 * test is still working.
 */
#include "screens/settings/gps_setting.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "platform/serial_port.h"
#include "positioning/gps_module.h"
#include "positioning/gps_port.h"
#include "screens/settings/gps_status.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/script_settle.h"
#include "shell/shell_services.h"
#include "shell/system_bridge.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_list.h"

namespace {

// Timeouts in ms for the one-button report boxes: 5 s for module, setting and initialisation
// reports, 2 s when a found port fails the answer check.
constexpr int kReportBoxMs = 5000;
constexpr int kFoundWrongBoxMs = 2000;

// Jobs asked of a search thread whose final report the screen has not
// taken yet, over all GPS screens.
std::atomic<int> g_jobsInFlight{0};

// Only these four codes end a job; progress codes such as kGpsSearchProbing never lower the job
// counts.
bool IsFinalCode(int code) {
    return code == kGpsSearchFound || code == kGpsSearchNotFound || code == kGpsSearchCheckOk ||
           code == kGpsSearchCheckFailed;
}

// Formats with snprintf and widens each ASCII byte to char16_t, which is enough for digits and a
// minus sign; 16 bytes hold any int, e.g. -38400 becomes u"-38400".
std::u16string Number(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return std::u16string(buffer, buffer + std::strlen(buffer));
}

// Returns the control with this id from the current board host only when its runtime class is T;
// it returns null when there is no host, no such control or another class.
template <class T>
T* ControlAs(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    NvControl* c = host ? host->GetControl(id) : nullptr;
    return c && c->IsKindOf(&T::kClass) ? static_cast<T*>(c) : nullptr;
}

// Guards g_lastMessage, which ShowGpsReport writes and GpsScreensLastMessage reads.
std::mutex g_lastMessageMutex;
std::u16string g_lastMessage;

void ShowReport(const char16_t* text, int timeoutMs) { ShowGpsReport(text, timeoutMs); }

// A failed read (negative result) gives 0, so a missing GPSPORT is treated as port 0.
int32_t ConditionOr0(int index) {
    int value = 0;
    if (GetConditionValue(index, &value) < 0) return 0;
    return value;
}

}  // namespace

// Port 3 at 9600 gives "Com3포트 9600bps 검색 중"; unlike the two texts below, no blanks surround the
// numbers.
std::u16string GpsSearchTryingText(int port, int baud) {
    return u"Com" + Number(port) + u"포트 " + Number(baud) + u"bps 검색 중";
}

std::u16string GpsSearchFoundText(int port, int baud) {
    return u"Com" + Number(port) + u" 포트 " + Number(baud) + u" bps 설정 완료";
}

std::u16string GpsTestPassedText(int port, int baud) {
    return u"Com" + Number(port) + u" 포트 " + Number(baud) + u" bps 설정";
}

// Returns 0 without trying when either singleton is missing. Uninitialize comes first so that
// Initialize always starts from a stopped module; the prediction value comes from the global
// settings.
int StartGpsModuleAndWait(int32_t port, int32_t baud, uint32_t maxWaitMs) {
    CModuleGPS* module = CModuleGPS::Instance();
    CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance();
    if (!module || !block) return 0;
    module->Uninitialize();
    GpsStartBody body;
    body.portNumber = port;
    body.baudRate = baud;
    body.predictionMs = CMgrConfigGlobalData::Instance().m_gpsPrediction;
    if (module->Initialize(body) != 1) {
        DebugTrace(0, "[GPS] the module did not accept the start on COM%d at %d\n", port, baud);
        return 0;
    }
    // Real time: a scripted run's clock stands still meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
    // IsStarted is checked before the stopped state and the deadline, so a module that is already
    // running succeeds even at the deadline. With the default 5000 ms the loop polls about 500
    // times.
    for (;;) {
        if (module->IsStarted()) {
            DebugTrace(1, "[GPS] the receiver runs on COM%d at %d\n", port, baud);
            return 1;
        }
        const int32_t state = block->GetState();
        // A stopped state means the port did not open; this leaves the loop for its own trace
        // instead of waiting out the deadline.
        if (state == kGpsStateStopped) break;
        if (std::chrono::steady_clock::now() >= until) {
            DebugTrace(0, "[GPS] the module did not run within %u ms\n", maxWaitMs);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DebugTrace(0, "[GPS] the module stopped: COM%d at %d does not open\n", port, baud);
    return 0;
}

// Reads the conditions on every call, so it starts on whatever was stored last, and uses the
// default wait.
int StartGpsModuleWithStoredValues() {
    return StartGpsModuleAndWait(ConditionOr0(COND_GPSPORT), ConditionOr0(COND_GPSBAUD));
}

// Opens the port with 8 data bits, parity 0 and 1 stop bit. Any open failure fails the check and
// traces the serial error.
bool CheckGpsPortAnswers(int32_t port, int32_t baud) {
    platform::SerialPort serial;
    std::string error;
    if (!serial.Open(GetSerialPortPath(port), baud, 8, 0, 1, &error)) {
        DebugTrace(1, "[GPS] COM%d does not open at %d: %s\n", port, baud, error.c_str());
        return false;
    }
    uint8_t buffer[GpsPortSearch::kProbeBytes];
    // The wait lambda sleeps kPollMs between rounds, and the read lambda reads from the open port
    // into the given place in the buffer; fill is the number of bytes collected.
    const size_t fill = ReadProbeRounds(
        GpsPortSearch::kPolls, buffer, sizeof buffer,
        [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(GpsPortSearch::kPollMs));
            return true;
        },
        [&](uint8_t* at, size_t n) { return serial.Read(at, n); });
    serial.Close();
    // Only the first fill bytes are searched, because the rest of the buffer is never written.
    const std::string_view text(reinterpret_cast<const char*>(buffer), fill);
    return text.find("$GP") != std::string_view::npos;
}

// Returns a copy taken under the lock, so the caller never shares the string with a writer.
std::u16string GpsScreensLastMessage() {
    std::lock_guard<std::mutex> lock(g_lastMessageMutex);
    return g_lastMessage;
}

// The message is stored and the lock is released before the box opens, so the box never runs while
// holding the mutex.
void ShowGpsReport(const char16_t* text, int timeoutMs) {
    DebugTrace(1, "[GPS] message: %s\n", platform::Utf16ToUtf8(text).c_str());
    {
        std::lock_guard<std::mutex> lock(g_lastMessageMutex);
        g_lastMessage = text;
    }
    ShowChapterMessageBox(1, text, timeoutMs);
}

// True while any job counted by JobStarted has neither received a final report nor been dropped by
// Clear. RegisterGpsScreens installs it as a script busy probe.
bool GpsScreensBusy() { return g_jobsInFlight.load(std::memory_order_acquire) > 0; }

// ---------------------------------------------------------------- reports

void GpsSearchReports::Callback(int code, int port, int rate, void* context) {
    // Runs on the search thread; context is the GpsSearchReports given to SetProgressCallback.
    // Every report is queued, but a final code lowers the counts only while m_jobs > 0, so an
    // extra final report cannot push the global count below what was added.
    auto* self = static_cast<GpsSearchReports*>(context);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_reports.push_back({code, port, rate});
    // The job is done; the next update shows its result.
    if (IsFinalCode(code) && self->m_jobs > 0) {
        --self->m_jobs;
        g_jobsInFlight.fetch_sub(1, std::memory_order_acq_rel);
    }
}

// Swapping under the lock empties the queue at once; the callback can keep pushing while the
// reports are traced outside the lock.
std::vector<GpsSearchReports::Report> GpsSearchReports::Take() {
    std::vector<Report> out;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        out.swap(m_reports);
    }
    for (const Report& r : out) DebugTrace(1, "[GPS] search report %d COM%d %d\n", r.code, r.port, r.rate);
    return out;
}

// Must come before the search or check is started (see StartOrStopTest and ActiveChapter), so that
// a quick final report finds m_jobs above 0.
void GpsSearchReports::JobStarted() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_jobs;
    g_jobsInFlight.fetch_add(1, std::memory_order_acq_rel);
}

// Returns all of this object's outstanding jobs to the global count (m_jobs 1 lowers it by 1), so
// a final report that will never arrive cannot keep GpsScreensBusy true.
void GpsSearchReports::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reports.clear();
    g_jobsInFlight.fetch_sub(m_jobs, std::memory_order_acq_rel);
    m_jobs = 0;
}

// ---------------------------------------------------------------- chapter 10

ChapterGpsSetting::ChapterGpsSetting(int32_t chapterId) : BaseChapterUICommon(chapterId) {
    // The stored port and rate read here are what OnBack restores, however often the screen is
    // activated.
    InitBoard(kGpsSettingBoard, 2, 3);
    m_storedPort = ConditionOr0(COND_GPSPORT);
    m_storedBaud = ConditionOr0(COND_GPSBAUD);
    CMgrConfigUIInfo::Instance()->m_bGpsTestOpen = 1;
}

// The thread is stopped before Clear so no callback can queue a report afterwards; the test flag
// is cleared only if it still reads 1.
ChapterGpsSetting::~ChapterGpsSetting() {
    m_search.StopThread();
    m_reports.Clear();
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    if (info->m_bGpsTestOpen == 1) info->m_bGpsTestOpen = 0;
}

// Working values are reread on every activation, so a value chosen in the port or baud list, which
// writes the condition itself, shows here on return. The callback is set before the thread starts
// so no report is lost.
int32_t ChapterGpsSetting::OnActivate() {
    m_workPort = ConditionOr0(COND_GPSPORT);
    m_workBaud = ConditionOr0(COND_GPSBAUD);
    BoardHelper helper;
    helper.SetControlText(kPortText, Number(m_workPort).c_str());
    helper.SetControlText(kBaudText, Number(m_workBaud).c_str());
    helper.SetControlText(kTest, kGpsTextTest);
    helper.SetControlText(kAutoSearch, u"자동 검색");
    helper.SetControlText(kApply, u"적용");
    helper.SetControlText(kAutomatic, u"자동");
    helper.SetControlText(kManual, u"수동");
    m_modeGroup.Clear();
    m_modeGroup.AddById(kAutomatic);
    m_modeGroup.AddById(kManual);
    m_testIdle = true;
    ShowMode();
    m_search.SetProgressCallback(&GpsSearchReports::Callback, &m_reports);
    m_search.StartThread();
    Redraw();
    return 0;
}

// A running check is cancelled before the thread stops; Clear then gives back its job count, since
// its final report may never come.
int32_t ChapterGpsSetting::OnDeactivate() {
    if (m_search.IsChecking()) m_search.CancelPortCheck();
    m_search.StopThread();
    m_search.SetProgressCallback(nullptr, nullptr);
    m_reports.Clear();
    m_testIdle = true;
    return 0;
}

// Automatic mode (1) dims port, rate and test and lights the auto search; manual mode (0) does the
// reverse.
void ChapterGpsSetting::ShowMode() {
    const bool automatic = m_mode == 1;
    m_modeGroup.SelectById(automatic ? kAutomatic : kManual, true);
    BoardHelper helper;
    helper.SetControlDim(kPortText, automatic);
    helper.SetControlDim(kBaudText, automatic);
    helper.SetControlDim(kTest, automatic);
    helper.SetControlDim(kAutoSearch, !automatic);
}

// kTest itself stays lit so it can stop the test; back and current position are dimmed too, so the
// screen cannot be left mid-test.
void ChapterGpsSetting::SetTestControls(bool testing) {
    BoardHelper helper;
    helper.SetControlText(kTest, testing ? kGpsTextStop : kGpsTextTest);
    for (int32_t id : {kPortText, kBaudText, kApply, m_backControlId, m_currentPositionControlId})
        helper.SetControlDim(id, testing);
}

// The module is stopped in both branches so the check has the port to itself. Stopping only
// cancels: m_testIdle stays false until a check report reaches ApplyReports.
void ChapterGpsSetting::StartOrStopTest() {
    if (CModuleGPS* module = CModuleGPS::Instance()) module->Uninitialize();
    if (m_testIdle) {
        m_testIdle = false;
        SetTestControls(true);
        m_reports.JobStarted();
        m_search.StartPortCheck(m_workPort, m_workBaud);
    } else {
        m_search.CancelPortCheck();
    }
    CMgrConfigUIInfo::Instance()->m_bGpsTestOpen = 1;
    Redraw();
}

// Ignores every code but the two check results; each one ends the test, restores the controls and
// records 1 for passed or 2 for failed for OnUpdate.
void ChapterGpsSetting::ApplyReports() {
    for (const GpsSearchReports::Report& r : m_reports.Take()) {
        if (r.code != kGpsSearchCheckOk && r.code != kGpsSearchCheckFailed) continue;
        m_testIdle = true;
        SetTestControls(false);
        ShowMode();
        m_result = r.code == kGpsSearchCheckOk ? 1 : 2;
        Redraw();
    }
}

// m_result is reset as soon as it is read, so each result is shown once: a pass writes the port
// and rate into the test button, a failure opens the 5 s box.
int32_t ChapterGpsSetting::OnUpdate() {
    ApplyReports();
    if (m_result != 0) {
        const int32_t result = m_result;
        m_result = 0;
        CMgrConfigUIInfo::Instance()->m_bGpsTestOpen = 0;
        if (result == 1) {
            BoardHelper().SetControlText(kTest, GpsTestPassedText(m_workPort, m_workBaud).c_str());
            DebugTrace(1, "[GPS] test passed: COM%d at %d\n", m_workPort, m_workBaud);
            Redraw();
        } else {
            ShowReport(kGpsTextSettingWrong, kReportBoxMs);
        }
    }
    return 0;
}

// The module must run on the working values before they are stored; on failure the conditions keep
// their old values and 0 is returned.
int32_t ChapterGpsSetting::OnApply() {
    if (StartGpsModuleAndWait(m_workPort, m_workBaud) != 1) {
        ShowReport(kGpsTextModuleFailed, kReportBoxMs);
        return 0;
    }
    SetConditionValue(COND_GPSPORT, m_workPort);
    SetConditionValue(COND_GPSBAUD, m_workBaud);
    return 1;
}

int32_t ChapterGpsSetting::OnBack(int withSound) {
    // Resetting the working values makes OnApply restart the receiver on the values read at
    // construction.
    m_workPort = m_storedPort;
    m_workBaud = m_storedBaud;
    // The port list stores its choice at once: put the stored values back
    // also when the receiver does not start on them.
    SetConditionValue(COND_GPSPORT, m_storedPort);
    SetConditionValue(COND_GPSBAUD, m_storedBaud);
    OnApply();
    return BaseChapterUICommon::OnBack(withSound);
}

// Returns 1 when the press is handled here, 0 to pass it on. While a test runs every other control
// is swallowed. kApply leaves through the base OnBack, skipping this class's restore, and it
// leaves even when OnApply failed.
int32_t ChapterGpsSetting::OnPreLButtonDown(int32_t controlId, int32_t, int32_t) {
    if (!m_testIdle && controlId != kTest) return 1;   // only the stop reaches a running test
    BoardHelper helper;
    switch (controlId) {
        case kTest:
            if (helper.Control(kTest) && helper.Control(kTest)->IsDimmed()) return 1;
            StartOrStopTest();
            return 1;
        case kApply:
            OnApply();
            BaseChapterUICommon::OnBack(0);
            return 1;
        case kAutomatic:
        case kManual:
            m_mode = controlId == kAutomatic ? 1 : 0;
            ShowMode();
            Redraw();
            return 1;
        case kAutoSearch:
            // The auto search works only in automatic mode and the lists only in manual mode,
            // matching the dimming in ShowMode.
            if (m_mode == 1) ChapterManager::PostChapterEvent(kEventSearch);
            return 1;
        case kPortText:
            if (m_mode == 0) ChapterManager::PostChapterEvent(kEventPortList);
            return 1;
        case kBaudText:
            if (m_mode == 0) ChapterManager::PostChapterEvent(kEventBaudList);
            return 1;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- chapter 15

ChapterGpsPortSearch::ChapterGpsPortSearch(int32_t chapterId) : BaseChapterBoard(chapterId) {
    // The home control is this screen's "apply and to the map": it is
    // handled as an ordinary control.
    InitBoard(kGpsSearchBoard, 2, -1);
}

// Same order as the setting screen: stop the thread, then drop its queue and job count.
ChapterGpsPortSearch::~ChapterGpsPortSearch() {
    m_search.StopThread();
    m_reports.Clear();
}

// The receiver is stopped so the search can open the ports. Both apply buttons stay dimmed until a
// port is found, and m_applied is reset so leaving restarts the stored values.
void ChapterGpsPortSearch::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    BoardHelper helper;
    helper.SetControlText(kTitle, kGpsTextSearchTitle);
    helper.SetControlText(kHint, kGpsTextSearchHint);
    helper.SetControlText(kStatus, u"");
    helper.SetControlText(kApplyToMap, u"적용 후 지도");
    helper.SetControlText(kApply, u"적용");
    helper.SetControlText(kCancel, u"취소");
    SetFoundControls(false);
    helper.ShowControl(kAnimation, 1);
    m_applied = false;
    m_foundPort = 0;
    m_foundBaud = 0;
    if (CModuleGPS* module = CModuleGPS::Instance()) module->Uninitialize();
    m_search.SetProgressCallback(&GpsSearchReports::Callback, &m_reports);
    m_search.StartThread();
    m_reports.JobStarted();
    m_search.StartSearch();
    m_fullRedraw = true;
}

// Cancelling, stopping the thread and removing the callback come before Clear, so no late report
// lands in the emptied queue.
void ChapterGpsPortSearch::DeActiveChapter() {
    if (m_search.IsSearching()) m_search.CancelSearch();
    m_search.StopThread();
    m_search.SetProgressCallback(nullptr, nullptr);
    m_reports.Clear();
    // Left some other way than its own buttons (the home event, a key):
    // the receiver runs again on the stored values.
    RestartIfNotApplied();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterGpsPortSearch::SetFoundControls(bool found) {
    BoardHelper helper;
    helper.SetControlDim(kApply, !found);
    helper.SetControlDim(kApplyToMap, !found);
}

// A Found report keeps its port and rate for the apply buttons and stops the animation, as
// NotFound does. Every report, even a skipped probing one, asks for a full redraw.
void ChapterGpsPortSearch::ApplyReports() {
    BoardHelper helper;
    for (const GpsSearchReports::Report& r : m_reports.Take()) {
        switch (r.code) {
            case kGpsSearchProbing:
                if (r.rate == 0) break;   // the announcement before the first rate
                helper.SetControlText(kStatus, GpsSearchTryingText(r.port, r.rate).c_str());
                break;
            case kGpsSearchFound:
                m_foundPort = r.port;
                m_foundBaud = r.rate;
                helper.SetControlText(kStatus, GpsSearchFoundText(r.port, r.rate).c_str());
                SetFoundControls(true);
                helper.ShowControl(kAnimation, 0);
                break;
            case kGpsSearchNotFound:
                helper.SetControlText(kStatus, kGpsTextNoPort);
                SetFoundControls(false);
                helper.ShowControl(kAnimation, 0);
                break;
            default:
                break;
        }
        m_fullRedraw = true;
    }
}

void ChapterGpsPortSearch::Update() {
    ApplyReports();
    BaseChapterBoard::Update();
}

// m_applied makes this run at most once per activation: kApply calls it, and the DeActiveChapter
// that follows finds the flag set. The flag is set before the start, so a failed start is not
// retried.
void ChapterGpsPortSearch::RestartIfNotApplied() {
    if (m_applied) return;
    m_applied = true;
    if (m_search.IsSearching()) m_search.CancelSearch();
    if (StartGpsModuleWithStoredValues() != 1) DebugTrace(0, "[GPS] the receiver did not start again on the stored port\n");
}

int32_t ChapterGpsPortSearch::OnBack(int withSound) {
    RestartIfNotApplied();
    return BaseChapterBoard::OnBack(withSound);
}

int32_t ChapterGpsPortSearch::OnCurrentPosition() {
    RestartIfNotApplied();
    return BaseChapterBoard::OnCurrentPosition();
}

// Dimmed controls are ignored, so neither apply button acts before a Found report.
int32_t ChapterGpsPortSearch::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    BoardHelper helper;
    NvControl* control = helper.Control(controlId);
    if (control && control->IsDimmed()) return 0;
    switch (controlId) {
        // The found port must first answer with "$GP" text and then start the module; only then
        // are the values stored and m_applied set, so leaving does not restart the old values.
        case kApplyToMap: {
            if (CModuleGPS* module = CModuleGPS::Instance()) module->Uninitialize();
            if (!CheckGpsPortAnswers(m_foundPort, m_foundBaud)) {
                ShowReport(kGpsTextFoundWrong, kFoundWrongBoxMs);
                return 0;
            }
            if (StartGpsModuleAndWait(m_foundPort, m_foundBaud) != 1) {
                ShowReport(kGpsTextModuleFailed, kReportBoxMs);
                return 0;
            }
            SetConditionValue(COND_GPSPORT, m_foundPort);
            SetConditionValue(COND_GPSBAUD, m_foundBaud);
            m_applied = true;
            ChapterManager::PostChapterEvent(kChapterEventHome);
            return 0;
        }
        case kApply:
            // Stored for the next start; the module runs again on them now.
            SetConditionValue(COND_GPSPORT, m_foundPort);
            SetConditionValue(COND_GPSBAUD, m_foundBaud);
            RestartIfNotApplied();
            // Leaves through the base OnBack; this class's OnBack would only call
            // RestartIfNotApplied again, which is now a no-op.
            return BaseChapterBoard::OnBack(0);
        case kCancel:
            // Goes through this class's OnBack, so the receiver restarts on the stored values.
            return OnBack(0);
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- chapters 11 and 12

ChapterGpsValueList::ChapterGpsValueList(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kGpsListBoard, 2, 3);
}

// One class serves both lists, and the chapter id chooses which. Ports are the serial port numbers
// found (at most kMaxPorts); rates come from kGpsBaudTable. Without a list control the row count
// falls back to 6.
void ChapterGpsValueList::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    BoardHelper helper;
    const bool ports = m_chapterId == kChapterGpsPortList;
    helper.SetControlText(kTitle, ports ? kGpsTextPortListTitle : kGpsTextBaudListTitle);
    helper.SetControlDim(m_currentPositionControlId, 1);
    if (ports)
        m_values = [] {
            const std::vector<int> found = EnumerateSerialPorts(kMaxPorts);
            return std::vector<int32_t>(found.begin(), found.end());
        }();
    else
        m_values.assign(std::begin(kGpsBaudTable), std::end(kGpsBaudTable));
    NvCtrlList* list = ControlAs<NvCtrlList>(kList);
    m_rows = list ? list->RowCount() : 6;
    m_top = 0;
    FillRows();
}

// Shows at most m_rows values starting at m_top and stops at the end. With 10 rates, 6 rows and
// top 4, rows 0 to 5 show 56000 down to 4800.
void ChapterGpsValueList::FillRows() {
    NvCtrlList* list = ControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    list->ClearSelection();
    const int32_t count = static_cast<int32_t>(m_values.size());
    if (NvCtrlListScroll* scroll = ControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(count);
        scroll->SetTopIndex(m_top);
    }
    const bool ports = m_chapterId == kChapterGpsPortList;
    for (int row = 0; row < m_rows && m_top + row < count; ++row) {
        const int32_t value = m_values[static_cast<size_t>(m_top + row)];
        const std::u16string text = ports ? u"COM:" + Number(value) : Number(value);
        list->SetRowText(row, text.c_str(), false, false);
    }
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
}

// Follows the scroll bar and refills only when its top index differs from m_top.
void ChapterGpsValueList::Update() {
    if (NvCtrlListScroll* scroll = ControlAs<NvCtrlListScroll>(kScroll); scroll && scroll->GetTopIndex() != m_top) {
        m_top = scroll->GetTopIndex();
        FillRows();
    }
    BaseChapterBoard::Update();
}

// action is the pressed row inside the visible window: with top 4 and row 1, index 5 gives 38400.
// The value is stored in the condition at once, and the setting screen picks it up when it is
// activated again.
int32_t ChapterGpsValueList::OnControlEvent(int32_t controlId, int32_t, int32_t action) {
    if (controlId != kList) return 0;
    const int32_t index = m_top + action;
    // A press on an empty row chooses nothing.
    if (action < 0 || index >= static_cast<int32_t>(m_values.size())) return 0;
    const int32_t value = m_values[static_cast<size_t>(index)];
    SetConditionValue(m_chapterId == kChapterGpsPortList ? COND_GPSPORT : COND_GPSBAUD, value);
    return OnBack(0);
}

// ---------------------------------------------------------------- chapter 153

ChapterGpsInit::ChapterGpsInit(int32_t chapterId) : BaseChapterBoard(chapterId) { InitBoard(kGpsSearchBoard, 2, 3); }

// Reuses the search board: the status and animation are hidden, and control 3 is relabelled as the
// current position.
void ChapterGpsInit::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    BoardHelper helper;
    helper.SetControlText(ChapterGpsPortSearch::kTitle, u"GPS 초기화");
    helper.SetControlText(ChapterGpsPortSearch::kHint, u"GPS 수신기를 처음 상태로 초기화합니다");
    // The search's own parts have no use here; 3 is the home control.
    for (int32_t id : {ChapterGpsPortSearch::kStatus, ChapterGpsPortSearch::kAnimation}) helper.ShowControl(id, 0);
    helper.SetControlText(ChapterGpsPortSearch::kApplyToMap, u"현위치");
    helper.ShowControl(kCancel, 1);
    helper.ShowControl(kInitialise, 1);
    helper.SetControlText(kInitialise, u"초기화");
    helper.SetControlText(kCancel, u"취소");
    m_fullRedraw = true;
}

// The command is sent only when the module exists, GPSMODULE was read and the kind lies in [0,
// kCommandCount). Every press of the button shows a report and leaves the screen, whether or not
// the command was sent.
int32_t ChapterGpsInit::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    if (controlId == kCancel) return OnBack(0);
    if (controlId != kInitialise) return 0;
    CModuleGPS* module = CModuleGPS::Instance();
    int kind = 0;
    const bool read = GetConditionValue(COND_GPSMODULE, &kind) >= 0;
    const int sent = module && read && kind >= 0 && kind < CGPSPort::kCommandCount ? module->SendReceiverCommand(kind) : 0;
    DebugTrace(1, "[GPS] receiver initialisation kind %d: %s\n", kind, sent ? "sent" : "failed");
    ShowReport(sent ? kGpsTextInitStarted : kGpsTextInitFailed, kReportBoxMs);
    return OnBack(0);
}

// ---------------------------------------------------------------- registration

void RegisterGpsScreens(ChapterFactory& factory) {
    // The port and baud lists both create ChapterGpsValueList, which tells them apart by the
    // chapter id it receives.
    factory.Register(kChapterGpsStatus, [](int32_t id) { return std::make_unique<ChapterGpsStatus>(id); });
    factory.Register(kChapterGpsSetting, [](int32_t id) { return std::make_unique<ChapterGpsSetting>(id); });
    factory.Register(kChapterGpsPortSearch, [](int32_t id) { return std::make_unique<ChapterGpsPortSearch>(id); });
    factory.Register(kChapterGpsPortList, [](int32_t id) { return std::make_unique<ChapterGpsValueList>(id); });
    factory.Register(kChapterGpsBaudList, [](int32_t id) { return std::make_unique<ChapterGpsValueList>(id); });
    factory.Register(kChapterGpsInit, [](int32_t id) { return std::make_unique<ChapterGpsInit>(id); });
    // Lets scripted runs wait while any GPS screen has a job in flight.
    AddScriptBusyProbe(&GpsScreensBusy);
}
