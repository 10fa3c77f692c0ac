/*
 * Builds the GPS status screen and the text and geometry helpers it uses. About once a second,
 * Update calls RefreshStatus. RefreshStatus reads the config block's latest fix, passes it through
 * the GpsFixWatch repeat filter, places the satellite markers with SkyPlotPosition and writes the
 * formatted texts. The log panel and log list are popups over the board: OnMessage swallows
 * presses outside whichever one is open, and OnControlEvent routes button presses to Record, Stop,
 * Play, OpenLogList and ChooseLog. Those methods drive the module's logging and replay, then
 * redraw the panel through SetLogPanelControls. The log start tick, elapsed time, file name and
 * recording flag are kept in the shared UI-info object, not in the screen.
 */
#include "screens/settings/gps_status.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <thread>

#include "foundation/debug_trace.h"
#include "foundation/geodesy.h"
#include "foundation/system_settings.h"
#include "platform/codepage.h"
#include "positioning/gps_module.h"
#include "screens/settings/gps_setting.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "shell/chapter_manager.h"
#include "shell/system_bridge.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"

namespace {

// Display time in milliseconds passed to ShowGpsReport for every report box this screen shows.
constexpr int kBoxMs = 5000;
// How long the screen waits for the parser to open a log it asked for.
constexpr int kLogOpenWaitMs = 2000;

std::u16string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 160-byte buffer, so vsnprintf truncates longer output, then converts the UTF-8
// result to UTF-16. The format attribute lets the compiler check the arguments against the format.
std::u16string Printf(const char* format, ...) {
    char buffer[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return platform::Utf8ToUtf16(buffer);
}

// Returns the control only when the board host exists, the id resolves and IsKindOf confirms class
// T. Callers therefore get null both for a missing control and for a control of another kind.
template <class T>
T* ControlAs(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    NvControl* c = host ? host->GetControl(id) : nullptr;
    return c && c->IsKindOf(&T::kClass) ? static_cast<T*>(c) : nullptr;
}

void ShowReport(const char16_t* text) { ShowGpsReport(text, kBoxMs); }

// Only debug levels 1, 2 and 3 offer the log button; 0 and every other value hide it.
bool DebugLogOffered(int32_t debug) { return debug >= 1 && debug <= 3; }

// Keeps the part after the last '/' or '\' separator. A path with neither separator is returned
// whole, and a path ending in a separator yields an empty name.
std::u16string FileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return platform::Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Free bytes of the file system that holds the folder; false when unknown.
bool FreeBytes(const std::string& folder, uint64_t* out) {
    struct statvfs fs {};
    // A failing statvfs leaves out untouched, and the caller treats that as unknown space.
    if (statvfs(folder.c_str(), &fs) != 0) return false;
    *out = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    return true;
}

std::string DataRootNative() {
    char16_t root[260] = {};
    // Falls back to the module's parent folder when the setting cannot be read or is empty.
    if (GetSystemSettingString(SYS_ROOTPATH, root, 260) != 0 || root[0] == 0) {
        std::u16string parent;
        GetModuleParentFolder(parent);
        return platform::Utf16ToUtf8(parent);
    }
    return platform::Utf16ToUtf8(root);
}

}  // namespace

// ---------------------------------------------------------------- texts

std::u16string GpsTimeText(int hour, int minute, int second) {
    // A single subtraction folds hours 24 to 47 back into the day: for example, 25 shows as "01".
    if (hour >= 24) hour -= 24;
    return Printf("%02d:%02d:%02d", hour, minute, second);
}

std::u16string GpsDmsText(const DmsAngle& angle, bool longitude, bool valid) {
    int degrees = 0, minutes = 0, seconds = 0, hundredths = 0;
    if (valid) {
        degrees = angle.degrees;
        minutes = angle.minutes;
        seconds = static_cast<int>(angle.seconds);
        // Hundredths are truncated, not rounded: 12.345 s becomes 1234.5, then 1234, and 1234 %
        // 100 gives 34, shown as "12.34".
        hundredths = static_cast<int>(static_cast<int64_t>(angle.seconds * 100.0) % 100);
    }
    // Longitude gets a three-wide degree field because its degrees run past 99.
    return longitude ? Printf("%3d : %2d : %2d.%02d", degrees, minutes, seconds, hundredths)
                     : Printf("%2d : %2d : %2d.%02d", degrees, minutes, seconds, hundredths);
}

std::u16string GpsHdopText(int hdopX10, bool valid) {
    if (!valid) return kGpsReceiving;
    // Tenths of HDOP: 57 prints as "5.7". Negative values and values above 99 both show the
    // ceiling "9.9".
    if (hdopX10 < 0 || hdopX10 > 99) return u"9.9";
    return Printf("%1d.%1d", hdopX10 / 10, hdopX10 % 10);
}

std::u16string GpsAltitudeText(double metres, bool valid) {
    // A valid fix at or below 0 m also prints "0 m", the same as an invalid fix.
    if (valid && metres > 0.0) return Printf("%5.1f m", metres);
    return Printf("%1d m", 0);
}

std::u16string GpsPositionCodeText(const GpsFixRecord& fix) {
    DmsAngle lon, lat;
    // Converts the fix with datum code 1 before encoding. Any DmsToPositionCode result other than
    // 1 gives the all-zero placeholder.
    ConvertDatumDms(1, fix.longitude, fix.latitude, lon, lat);
    int32_t lonCode = 0, latCode = 0;
    if (DmsToPositionCode(lon, lat, lonCode, latCode) != 1) return u"000 000 0000";
    char digits[32];
    // Latitude code first, each padded to five characters. For example, 12345 and 67890 give
    // "1234567890", which is split 3/3/4 into " 123 456 7890".
    std::snprintf(digits, sizeof digits, "%5d%5d", latCode, lonCode);
    const std::string d(digits);
    return platform::Utf8ToUtf16(" " + d.substr(0, 3) + " " + d.substr(3, 3) + " " + d.substr(6, 4));
}

std::u16string GpsElapsedText(uint32_t elapsedMs) {
    // For example, 3,723,000 ms is 3723 s, which is 1 hour, 2 minutes and 3 seconds.
    const uint32_t s = elapsedMs / 1000;
    return Printf("%u 시 %u 분 %u 초 / 6시간", s / 3600, (s / 60) % 60, s % 60);
}

bool SkyPlotPosition(const SkyPlot& plot, const GpsSatelliteInView& satellite, int32_t* x, int32_t* y) {
    // A satellite below the horizon (negative elevation) has no place on the plot.
    if (satellite.elevationDeg > 90 || satellite.elevationDeg < 0 || satellite.prn == 0 || satellite.snr <= 0)
        return false;
    // Distance from the centre grows linearly as elevation drops: 90° lands at the centre and 0°
    // on the rim. For example, radius 100 and elevation 30 give 60*100/90 ≈ 66.7.
    const double d = static_cast<double>((90 - satellite.elevationDeg) * plot.radius) / 90.0;
    // Azimuth in radians. x uses sine and y subtracts cosine, so 0° points up (screen y grows
    // downward) and 90° lands d to the right of the centre.
    const double a = satellite.azimuthDeg * M_PI / 180.0;
    *x = static_cast<int32_t>(plot.centreX + std::sin(a) * d);
    *y = static_cast<int32_t>(plot.centreY - std::cos(a) * d);
    return true;
}

GpsFixRecord GpsFixWatch::Take(const GpsFixRecord& fix) {
    // Only the time of day is compared, so a receiver that keeps repeating one timestamp raises
    // the count even if other fields change.
    if (fix.hour == m_hour && fix.minute == m_minute && fix.second == m_second) {
        ++m_repeats;
    } else {
        m_hour = fix.hour;
        m_minute = fix.minute;
        m_second = fix.second;
        m_repeats = 0;
    }
    // A new time resets the count to 0, and each identical time adds one. The empty record is
    // returned once the count exceeds kMaxRepeats: with 10, that is the twelfth consecutive call
    // carrying the same time.
    return m_repeats > kMaxRepeats ? GpsFixRecord{} : fix;
}

std::vector<std::string> ListGpsLogs(const std::string& rootFolder) {
    std::vector<std::string> out;
    std::error_code ec;
    // Errors end the loop through ec rather than throwing, so an unreadable folder yields an empty
    // list. Only the top level is scanned.
    for (std::filesystem::directory_iterator it(rootFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        // Lower-cases the extension so ".GPS" and ".Gps" match as well.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".gps") out.push_back(it->path().string());
    }
    // Sorted by the full path string in byte order, which is the order the list rows show.
    std::sort(out.begin(), out.end());
    return out;
}

// ---------------------------------------------------------------- the screen

ChapterGpsStatus::ChapterGpsStatus(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kBoardId, 2, 3);
    // The three singletons are cached once. m_gpsBlock and m_module are null-checked wherever they
    // are used.
    m_gpsBlock = CMgrConfigModuleGPS::Instance();
    m_info = CMgrConfigUIInfo::Instance();
    m_module = CModuleGPS::Instance();
}

void ChapterGpsStatus::ActiveChapter() {
    // Clears the repeat count and the stored time so a stall counted on an earlier visit does not
    // blank the first fix.
    m_watch.Reset();
    BaseChapterBoard::ActiveChapter();
    BoardSection area;
    // Sky plot geometry comes from the sky area control: the centre of its rectangle, and half the
    // smaller side as radius, so the circle fits inside.
    m_helper.GetControlRect(kSkyArea, &area, 0);
    const int32_t width = area.right - area.left, height = area.bottom - area.top;
    m_plot.centreX = area.left + width / 2;
    m_plot.centreY = area.top + height / 2;
    m_plot.radius = std::min(width, height) / 2;
    static const struct {
        int32_t id;
        const char16_t* text;
    } kCaptions[] = {{kSetting, u"GPS 설정"}, {kReconnect, u"재연결"}, {kRegister, u"위치 등록"},
                     {kLogButton, u"로그"},   {kBackButton, u"닫기"},  {kRecord, u"저장"},
                     {kStop, u"중지"},        {kPlay, u"재생"},        {kOpen, u"열기"},
                     {kClose, u"닫기"},       {kLogListClose, u"닫기"}};
    for (const auto& c : kCaptions) m_helper.SetControlText(c.id, c.text);
    // The captions of the values 25 to 35.
    static const char16_t* const kValueCaptions[] = {u"시간", u"연결",      u"위도", u"경도",     u"위성 수",  u"HDOP",
                                                     u"속도", u"고도",      u"포트", u"통신 속도", u"위치 코드"};
    // Eleven captions go to the consecutive ids kFirstCaption to kFirstCaption+10, in the array's
    // order.
    for (int i = 0; i < 11; ++i) m_helper.SetControlText(kFirstCaption + i, kValueCaptions[i]);
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    m_helper.ShowControl(kLogButton, DebugLogOffered(global.m_debug) ? 1 : 0);
    // The link state decides which of reconnect and log is enabled before the first draw.
    SetReconnectControls();
    int port = 0, baud = 0;
    GetConditionValue(COND_GPSPORT, &port);
    GetConditionValue(COND_GPSBAUD, &baud);
    m_helper.SetControlText(kPort, Printf("%d", port).c_str());
    m_helper.SetControlText(kBaud, Printf("%d", baud).c_str());
    for (int i = 0; i < kMarkers; ++i)
        if (NvControl* marker = BoardHelper::Control(kFirstMarker + i)) marker->SetTextColor(0, 0, 0, 0, false);
    // Zeroing the remembered state means the first refresh that reads a nonzero GPX state sets the
    // icons.
    m_lastGpxState = 0;
    if (NvCtrlProgressbar* bar = ControlAs<NvCtrlProgressbar>(kGpxProgress)) bar->m_max = 26;
    if (global.m_gpx == 0) m_helper.ShowControl(kGpxProgress, 0);
    // Refreshes at once so the screen is filled before the first one-second tick. Both ticks then
    // start from now, so Update waits more than 1000 ms for the next refresh.
    RefreshStatus();
    m_lastRefreshTick = CurrentTickCount();
    m_lastDrawTick = m_lastRefreshTick;
    m_fullRedraw = true;
}

bool ChapterGpsStatus::PanelOpen() { return m_helper.IsPopupOpen(kLogPanel) == 1; }
bool ChapterGpsStatus::ListOpen() { return m_helper.IsPopupOpen(kLogList) == 1; }

int32_t ChapterGpsStatus::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    const bool panel = PanelOpen(), list = ListOpen();
    // Without a popup every message takes the board's normal path.
    if (!panel && !list) return BaseChapterBoard::OnMessage(message, wParam, lParam);
    // With a popup open only a press inside it reaches the board.
    if (message != kChapterMsgLButtonDown) return 0;
    // The press position is packed into lParam as two signed 16-bit halves: x low, y high.
    const int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
    const int32_t y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    int32_t bx = 0, by = 0;
    NvScreenToBoardPos(x, y, &bx, &by);
    // The panel is tested against its fixed board rectangle and the list against its control
    // rectangle. A press outside either returns 0 and never reaches the board's controls.
    if (panel) {
        if (bx < kPanelLeft || bx > kPanelRight || by < kPanelTop || by > kPanelBottom) return 0;
    } else {
        BoardSection r;
        m_helper.GetControlRect(kLogList, &r, 0);
        if (x < r.left || x > r.right || y < r.top || y > r.bottom) return 0;
    }
    return BaseChapterBoard::OnMessage(message, wParam, lParam);
}

void ChapterGpsStatus::Update() {
    const uint32_t now = CurrentTickCount();
    // Unsigned subtraction keeps the interval right across a tick counter wrap.
    if (now - m_lastRefreshTick > 1000) {
        RefreshStatus();
        m_lastRefreshTick = now;
        // Elapsed time is updated on every refresh from the stored start tick, but it is only
        // shown while the recording flag is 1.
        m_info->GpsLogElapsedMs = now - m_info->GpsLogStartTick;
        if (m_info->GpsLogRecording == 1)
            m_helper.SetControlText(kLogElapsed, GpsElapsedText(m_info->GpsLogElapsedMs).c_str());
    }
    if (NvCtrlListScroll* scroll = ControlAs<NvCtrlListScroll>(kLogListScroll);
        scroll && ListOpen() && scroll->GetTopIndex() != m_logTop) {
        m_logTop = scroll->GetTopIndex();
        FillLogList();
    }
    BaseChapterBoard::Update();
}

void ChapterGpsStatus::RefreshStatus() {
    GpsFixRecord raw;
    // Without the config block the default-constructed record is used, which shows as no fix.
    if (m_gpsBlock) m_gpsBlock->GetFix(&raw);
    const GpsFixRecord fix = m_watch.Take(raw);
    // Only status 'A' counts as a valid fix; every other status shows zeros or the receiving
    // texts.
    const bool valid = fix.status == 'A';
    NvBoardManager* host = ChapterBoardHost();
    int32_t drawn = 0;
    int count = fix.satellitesInView;
    // More satellites than markers hides every marker and plots none. A count of 0 also ends with
    // all markers hidden, through the trailing loop.
    if (count > kMarkers) {
        for (int i = 0; i < kMarkers; ++i) m_helper.ShowControl(kFirstMarker + i, 0);
        count = 0;
    } else {
        for (int i = 0; i < count; ++i) {
            const int32_t id = kFirstMarker + i;
            // Each marker is hidden first so a satellite that SkyPlotPosition rejects leaves no
            // stale marker from the last refresh.
            m_helper.ShowControl(id, 0);
            const GpsSatelliteInView& sat = fix.satellites[i];
            int32_t x = 0, y = 0;
            if (!SkyPlotPosition(m_plot, sat, &x, &y)) continue;
            // Searches only the first min(satellitesUsed, 12) PRNs of usedPrn, so unused trailing
            // entries cannot match.
            const bool used = std::find(std::begin(fix.usedPrn), std::begin(fix.usedPrn) + std::min<int>(fix.satellitesUsed, 12),
                                        sat.prn) != std::begin(fix.usedPrn) + std::min<int>(fix.satellitesUsed, 12);
            int32_t w = 0, h = 0;
            m_helper.GetControlSize(id, &w, &h);
            if (host) {
                host->LoadControlImage(id, 0, used ? kUsedImage : kUnusedImage);
                // Offsets by half the marker's size so the marker is centred on the plotted point.
                host->MoveControl(id, x - w / 2, y - h / 2, false);
            }
            m_helper.ShowControl(id, 1);
            m_helper.SetControlText(id, Printf("%d", sat.snr).c_str());
            DebugTrace(2, "[GPS] satellite %d at %d,%d %s\n", sat.prn, x, y, used ? "used" : "unused");
            ++drawn;
        }
        for (int i = count; i < kMarkers; ++i) m_helper.ShowControl(kFirstMarker + i, 0);
    }
    // The satellite count shown is the number of markers drawn, not satellitesInView.
    m_plotted = drawn;
    // texts and ids are parallel arrays: entry i of each must describe the same control.
    const std::u16string texts[] = {GpsTimeText(fix.hour, fix.minute, fix.second),
                                    valid ? kGpsLinkUp : kGpsLinkDown,
                                    GpsDmsText(fix.latitude, false, valid),
                                    GpsDmsText(fix.longitude, true, valid),
                                    Printf("%d", drawn),
                                    GpsHdopText(fix.hdopX10, valid),
                                    Printf("%d km/h", fix.speedKmh),
                                    GpsAltitudeText(fix.altitudeM, valid),
                                    GpsPositionCodeText(fix)};
    const int32_t ids[] = {kTime, kLink, kLatitude, kLongitude, kSatCount, kHdop, kSpeed, kAltitude, kPositionCode};
    std::string trace;
    for (size_t i = 0; i < std::size(ids); ++i) {
        m_helper.SetControlText(ids[i], texts[i].c_str());
        trace += (i ? "|" : "") + platform::Utf16ToUtf8(texts[i]);
    }
    DebugTrace(2, "[GPS] status %s\n", trace.c_str());
    NvControl* reg = BoardHelper::Control(kRegister);
    // The control is dimmed exactly when its state disagrees with the fix, so it is only toggled
    // then: a valid fix enables registering and an invalid fix dims it.
    if (reg && reg->IsDimmed() == valid) m_helper.SetControlDim(kRegister, valid ? 0 : 1);
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    if (global.m_gpx != 0) {
        m_helper.SetGaugePos(kGpxProgress, 0);
        int state = 0;
        // Icons change only when the read succeeds and the state differs. State 1 shows icon 2,
        // state 2 shows icon 3, and anything else shows icon 1.
        if (GetConditionValue(COND_GPXSTATE, &state) >= 0 && state != m_lastGpxState) {
            m_lastGpxState = state;
            m_helper.ShowControl(kGpxIcon1, state != 1 && state != 2);
            m_helper.ShowControl(kGpxIcon2, state == 1);
            m_helper.ShowControl(kGpxIcon3, state == 2);
        }
    } else {
        for (int32_t id : {kGpxIcon1, kGpxIcon2, kGpxIcon3}) m_helper.ShowControl(id, 0);
    }
    // Each refresh asks for a full redraw of the board.
    m_fullRedraw = true;
}

void ChapterGpsStatus::SetReconnectControls() {
    // A log replayed in the receiver's place counts as the link: the panel
    // then shows that replay and can stop it, and a reconnect would end it.
    const bool open = m_module && m_module->IsReceiverLinkOpen() == 1;
    m_helper.SetControlDim(kReconnect, open ? 1 : 0);
    m_helper.SetControlDim(kLogButton, open ? 0 : 1);
}

void ChapterGpsStatus::Reconnect() {
    // The controls are refreshed whatever the outcome. Only a start result other than 1 raises the
    // failure report.
    const int started = StartGpsModuleWithStoredValues();
    SetReconnectControls();
    if (started != 1) ShowReport(kGpsTextModuleFailed);
    m_fullRedraw = true;
}

void ChapterGpsStatus::RegisterPosition() {
    _tagUISTRUCT_REGDEST record{};
    // Uses the matched position, or a default MapPoint when there is no config block.
    record.PosInfo.wcPosition = m_gpsBlock ? m_gpsBlock->GetMatchedPosition() : MapPoint{};
    std::u16string name;
    GetAreaNameOfPoint(record.PosInfo.wcPosition, name);
    // The name is cut to at most 63 code units. The value-initialised record keeps zeros in szName
    // past the copy.
    name = name.substr(0, std::min<size_t>(name.size(), 63));
    std::copy(name.begin(), name.end(), record.PosInfo.szName);
    // The record is handed over through the shared UI-info object before the register event is
    // posted.
    m_info->PendingRegDest = record;
    ChapterManager::PostChapterEvent(kEventRegister);
}

void ChapterGpsStatus::SetLogPanelControls() {
    m_helper.SetControlText(kLogName, m_info->GpsLogFileName.c_str());
    // Replay state from the module, or 0 without a module. Writing counts only when IsNMEALogging
    // returns 1.
    const int replay = m_module ? m_module->GetReplayState() : 0;
    const bool writing = m_module && m_module->IsNMEALogging() == 1;
    std::string logPath;
    if (writing) m_module->GetNmeaLogName(&logPath);
    // set(id, true) undims a control and set(id, false) dims it.
    const auto set = [this](int32_t id, bool enabled) { m_helper.SetControlDim(id, enabled ? 0 : 1); };
    const auto clearTexts = [this] {
        for (int32_t id : {kLogName, kLogElapsed, kLogStatus}) m_helper.SetControlText(id, u"");
    };
    // Debug level 1 shows only Record and Stop, and changes their state only while replay is 0;
    // other replay values leave them as they were.
    if (CMgrConfigGlobalData::Instance().m_debug == 1) {
        m_helper.ShowControl(kRecord, 1);
        m_helper.ShowControl(kStop, 1);
        m_helper.ShowControl(kPlay, 0);
        m_helper.ShowControl(kOpen, 0);
        if (replay == 0) {
            if (writing) {
                m_info->GpsLogStatusText = kGpsLogSaving;
                m_helper.SetControlText(kLogStatus, kGpsLogSaving);
                m_helper.SetControlText(kLogName, FileNamePart(logPath).c_str());
                set(kRecord, false);
                set(kStop, true);
            } else {
                clearTexts();
                set(kRecord, true);
                set(kStop, false);
            }
        }
    } else {
        for (int32_t id : {kRecord, kStop, kPlay, kOpen}) m_helper.ShowControl(id, 1);
        // Writing during replay state 0 or 2 allows only Stop. Idle states 0, 2 and 5 allow Record
        // and Open, state 1 allows Play and Open, and state 3 allows only Stop. Any other state
        // leaves the dims untouched.
        if ((replay == 0 || replay == 2) && writing) {
            m_helper.SetControlText(kLogElapsed, GpsElapsedText(m_info->GpsLogElapsedMs).c_str());
            m_info->GpsLogStatusText = kGpsLogSaving;
            m_helper.SetControlText(kLogStatus, kGpsLogSaving);
            m_helper.SetControlText(kLogName, FileNamePart(logPath).c_str());
            set(kRecord, false), set(kPlay, false), set(kStop, true), set(kOpen, false);
        } else if (replay == 0 || replay == 2 || replay == 5) {
            clearTexts();
            set(kRecord, true), set(kPlay, false), set(kStop, false), set(kOpen, true);
        } else if (replay == 1) {
            set(kRecord, false), set(kPlay, true), set(kStop, false), set(kOpen, true);
        } else if (replay == 3) {
            m_info->GpsLogStatusText = kGpsLogPlaying;
            m_helper.SetControlText(kLogStatus, kGpsLogPlaying);
            set(kRecord, false), set(kPlay, false), set(kStop, true), set(kOpen, false);
        }
    }
    DebugTrace(2, "[GPS] log panel: replay %d, writing %d\n", replay, writing ? 1 : 0);
    m_fullRedraw = true;
}

void ChapterGpsStatus::Record() {
    // The start tick is stamped before the checks, so a failed attempt also moves the elapsed-time
    // origin.
    m_info->GpsLogStartTick = CurrentTickCount();
    const std::string root = DataRootNative();
    uint64_t free = 0;
    // Unknown free space is treated as too little. The panel closes after the report.
    if (!FreeBytes(root, &free) || free < kGpsLogMinFreeBytes) {
        ShowReport(kGpsLogNoSpace);
        m_helper.ClosePopup(kLogPanel);
        m_fullRedraw = true;
        return;
    }
    // A refused request keeps the panel open with its controls unchanged.
    if (!m_module || m_module->OpenNmeaLog() != 1) {
        ShowReport(kGpsLogSaveFailed);
        return;
    }
    // The parser opens the log on its own thread: the screen believes the
    // module's logging state, not the request.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLogOpenWaitMs);
    // Polls every 5 ms for at most kLogOpenWaitMs (2000 ms) until the module reports logging.
    while (m_module->IsNMEALogging() != 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (m_module->IsNMEALogging() != 1) {
        ShowReport(kGpsLogSaveFailed);
        SetLogPanelControls();
        return;
    }
    std::string path;
    m_module->GetNmeaLogName(&path);
    DebugTrace(1, "[GPS] recording into %s\n", path.c_str());
    // The flag is set only after logging is confirmed. Leaving the chapter does not stop the log.
    m_info->GpsLogRecording = 1;
    ChapterManager::PostChapterEvent(kChapterEventBack);
}

void ChapterGpsStatus::Stop() {
    // The flag is cleared first, so the elapsed text stops updating even when stopping fails.
    m_info->GpsLogRecording = 0;
    // An active log is closed. Otherwise Stop is taken to mean stopping a replay, and a missing
    // module reports a replay-stop failure.
    if (m_module && m_module->IsNMEALogging() == 1) {
        if (m_module->CloseNmeaLog() == 1) {
            m_helper.ClosePopup(kLogPanel);
        } else {
            ShowReport(kGpsLogStopSaveFailed);
        }
    } else if (!m_module || m_module->StopReplay() != 1) {
        ShowReport(kGpsLogStopPlayFailed);
    }
    SetLogPanelControls();
}

void ChapterGpsStatus::Play() {
    // A started replay leaves the screen. A failure keeps the panel open and only reports.
    if (m_module && m_module->StartReplay() == 1) {
        ChapterManager::PostChapterEvent(kChapterEventBack);
        return;
    }
    ShowReport(kGpsLogPlayFailed);
}

void ChapterGpsStatus::OpenLogList() {
    // The list is rebuilt from the data root on each opening and starts at the top.
    m_logs = ListGpsLogs(DataRootNative());
    m_logTop = 0;
    m_helper.ClosePopup(kLogPanel);
    m_helper.SetControlText(kLogListTitle, m_logs.empty() ? kGpsLogListEmpty : kGpsLogListTitle);
    NvCtrlList* list = ControlAs<NvCtrlList>(kLogListRows);
    // Uses four rows when the row control is missing or of another kind.
    m_logRows = list ? list->RowCount() : 4;
    m_helper.OpenPopup(kLogList, 0, 0, 0);
    FillLogList();
}

void ChapterGpsStatus::FillLogList() {
    NvCtrlList* list = ControlAs<NvCtrlList>(kLogListRows);
    if (!list) return;
    list->ClearRows();
    list->ClearSelection();
    if (NvCtrlListScroll* scroll = ControlAs<NvCtrlListScroll>(kLogListScroll)) {
        scroll->SetTotalCount(static_cast<int32_t>(m_logs.size()));
        scroll->SetTopIndex(m_logTop);
    }
    // Fills visible rows from m_logTop until either the rows or the logs run out; later rows stay
    // cleared.
    for (int row = 0; row < m_logRows && m_logTop + row < static_cast<int32_t>(m_logs.size()); ++row)
        list->SetRowText(row, FileNamePart(m_logs[static_cast<size_t>(m_logTop + row)]).c_str(), false, false);
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
}

int ChapterGpsStatus::ChooseLog(const std::string& path) {
    // The file name is stored before PrepareReplay, so a failed preparation still leaves it in
    // UI-info.
    m_info->GpsLogFileName = FileNamePart(path);
    if (!m_module || m_module->PrepareReplay(path) != 1) {
        ShowReport(kGpsLogOpenFailed);
        return 0;
    }
    DebugTrace(1, "[GPS] replay prepared: %s\n", path.c_str());
    m_helper.SetControlText(kLogName, m_info->GpsLogFileName.c_str());
    SetLogPanelControls();
    return 1;
}

int32_t ChapterGpsStatus::OnControlEvent(int32_t controlId, int32_t, int32_t action) {
    NvControl* control = BoardHelper::Control(controlId);
    // Presses on dimmed controls are ignored, which is how the panel's dim states block actions.
    if (control && control->IsDimmed()) return 0;
    switch (controlId) {
        case kSetting: ChapterManager::PostChapterEvent(kEventSetting); return 0;
        case kReconnect: Reconnect(); return 0;
        case kRegister: RegisterPosition(); return 0;
        case kBackButton: ChapterManager::PostChapterEvent(kChapterEventBack); return 0;
        case kLogButton:
            if (!PanelOpen()) {
                SetLogPanelControls();
                m_helper.OpenPopup(kLogPanel, 0, 0, 0);
                m_fullRedraw = true;
            }
            return 0;
        case kRecord: Record(); return 0;
        case kStop: Stop(); return 0;
        case kPlay: Play(); return 0;
        case kOpen: OpenLogList(); return 0;
        case kClose:
            m_helper.ClosePopup(kLogPanel);
            m_fullRedraw = true;
            return 0;
        case kLogListClose:
            // Closing the list returns to the log panel with freshly set controls.
            m_helper.ClosePopup(kLogList);
            SetLogPanelControls();
            m_helper.OpenPopup(kLogPanel, 0, 0, 0);
            return 0;
        case kLogListRows: {
            // action is the row within the visible page, so the log index adds m_logTop: top 4,
            // row 1 is log 5. Negative rows and rows past the end are ignored.
            const int32_t index = m_logTop + action;
            if (action < 0 || index >= static_cast<int32_t>(m_logs.size())) return 0;
            m_helper.ClosePopup(kLogList);
            ChooseLog(m_logs[static_cast<size_t>(index)]);
            m_helper.OpenPopup(kLogPanel, 0, 0, 0);
            m_fullRedraw = true;
            return 0;
        }
        default: return 0;
    }
}
