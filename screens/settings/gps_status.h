#pragma once
// The GPS status screen (chapter 9, board 30): what the receiver delivers
// once a second (time, position, satellites on a sky plot, precision, speed,
// altitude, position code), reconnecting the receiver, registering the
// position as a place, and on devices with "DEBUG" 1 to 3 the log panel
// that records the receiver's sentences or replays a log of the data root.
// The log state lives in the UI-info object, so a recording started here
// goes on when the screen is left.
#include <cstdint>
#include <string>
#include <vector>

#include "settings/module_gps.h"
#include "shell/board_helper.h"
#include "shell/chapter_base.h"
#include "shell/shell_services.h"

// Texts of the status screen and its log panel.
inline constexpr char16_t kGpsLinkUp[] = u"연결완료";
inline constexpr char16_t kGpsLinkDown[] = u"연결안됨";
inline constexpr char16_t kGpsReceiving[] = u"수신중";
inline constexpr char16_t kGpsLogSaving[] = u"로그파일 저장 중..";
inline constexpr char16_t kGpsLogPlaying[] = u"로그파일 재생 중..";
inline constexpr char16_t kGpsLogNoSpace[] = u"로그파일을 저장하기 위한 공간이 부족합니다.";
inline constexpr char16_t kGpsLogSaveFailed[] = u"로그파일을 저장하지 못하였습니다.";
inline constexpr char16_t kGpsLogStopSaveFailed[] = u"저장중인 로그파일을 중지하지 못하였습니다.";
inline constexpr char16_t kGpsLogStopPlayFailed[] = u"재생중인 로그파일을 중지하지 못하였습니다.";
inline constexpr char16_t kGpsLogPlayFailed[] = u"로그파일을 실행하지 못하였습니다.";
inline constexpr char16_t kGpsLogOpenFailed[] = u"로그파일을 열지 못하였습니다.";
inline constexpr char16_t kGpsLogListTitle[] = u"GPS 로그파일";
inline constexpr char16_t kGpsLogListEmpty[] = u"로그파일이 없습니다.";

// The least free space, in bytes, for a new log.
inline constexpr uint64_t kGpsLogMinFreeBytes = 7168;

// ---- the texts of one refresh (pure; tests hold them to the rules)

// "%2d:%2d:%2d", the hour reduced by 24 when it is 24 or more.
std::u16string GpsTimeText(int hour, int minute, int second);
// Degrees, minutes, whole seconds and hundredths ("%02d" hundredths):
// latitude "%2d : %2d : %2d.%02d", longitude "%3d : ...". All zero when the
// fix is not valid.
std::u16string GpsDmsText(const DmsAngle& angle, bool longitude, bool valid);
// "9.9" above 9.9, else "%1d.%1d"; "수신중" without a valid fix.
std::u16string GpsHdopText(int hdopX10, bool valid);
// "%5.1f m" for a valid fix above 0 m, else "0 m".
std::u16string GpsAltitudeText(double metres, bool valid);
// " ddd ddd dddd" of the Bessel position code, "000 000 0000" when the
// position has none.
std::u16string GpsPositionCodeText(const GpsFixRecord& fix);
// "%d 시 %d 분 %d 초 / 6시간".
std::u16string GpsElapsedText(uint32_t elapsedMs);

// Where a satellite sits on the sky plot (centre of its marker): north up,
// azimuth clockwise; false for a satellite that is not plotted (elevation
// outside 0..90, PRN 0, no signal).
struct SkyPlot {
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t radius = 0;
};
bool SkyPlotPosition(const SkyPlot& plot, const GpsSatelliteInView& satellite, int32_t* x, int32_t* y);

// The fix as the screen shows it: the repeat watch zeroes a fix whose time
// stands still for more than ten refreshes.
class GpsFixWatch {
public:
    static constexpr int kMaxRepeats = 10;
    // The record to show for this refresh.
    GpsFixRecord Take(const GpsFixRecord& fix);
    void Reset() { m_repeats = 0; m_hour = m_minute = m_second = 0; }
    int Repeats() const { return m_repeats; }

private:
    uint8_t m_hour = 0, m_minute = 0, m_second = 0;
    int m_repeats = 0;
};

// The GPS logs offered for replay: the ".gps" files of the data root's
// folder, by name. Native paths.
std::vector<std::string> ListGpsLogs(const std::string& rootFolder);

class CModuleGPS;
class CMgrConfigUIInfo;

class ChapterGpsStatus : public BaseChapterBoard {
public:
    static constexpr int32_t kBoardId = 30;
    // Controls of board 30.
    static constexpr int32_t kSetting = 5, kReconnect = 6, kRegister = 7, kLogButton = 8, kBackButton = 9;
    static constexpr int32_t kTime = 25, kLink = 26, kLatitude = 27, kLongitude = 28, kSatCount = 29, kHdop = 30;
    static constexpr int32_t kFirstCaption = 10;
    static constexpr int32_t kSpeed = 31, kAltitude = 32, kPort = 33, kBaud = 34, kPositionCode = 35;
    static constexpr int32_t kGpxIcon1 = 36, kGpxIcon2 = 37, kGpxIcon3 = 38, kGpxProgress = 39;
    static constexpr int32_t kSkyArea = 40, kFirstMarker = 41, kMarkers = 32;
    static constexpr int32_t kLogPanel = 73, kLogName = 77, kLogElapsed = 78, kLogStatus = 79;
    static constexpr int32_t kRecord = 80, kStop = 81, kPlay = 82, kOpen = 83, kClose = 84;
    // The list of logs that takes the file dialog's place.
    static constexpr int32_t kLogList = 85, kLogListRows = 86, kLogListScroll = 87, kLogListClose = 88;
    static constexpr int32_t kLogListTitle = 89;
    // The panel's rectangle on a board centred in the window.
    static constexpr int32_t kPanelLeft = 221, kPanelRight = 578, kPanelTop = 163, kPanelBottom = 314;
    static constexpr int32_t kUsedImage = 0x410, kUnusedImage = 0x411;
    static constexpr int32_t kEventSetting = 5, kEventRegister = 15;

    explicit ChapterGpsStatus(int32_t chapterId = 9);

    void ActiveChapter() override;
    int32_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // The status from the module's latest fix (every second and once on activation).
    void RefreshStatus();
    // The log panel's controls from the module's recording and replay state.
    void SetLogPanelControls();
    // The log actions of the panel.
    void Record();
    void Stop();
    void Play();
    void OpenLogList();
    // Replays the log of the list's row (a native path); 1 when prepared.
    int ChooseLog(const std::string& path);
    void Reconnect();
    void RegisterPosition();

    int32_t PlottedCount() const { return m_plotted; }
    const SkyPlot& Plot() const { return m_plot; }

private:
    void SetReconnectControls();
    void FillLogList();
    bool PanelOpen();
    bool ListOpen();

    CModuleGPS* m_module = nullptr;
    CMgrConfigModuleGPS* m_gpsBlock = nullptr;
    CMgrConfigUIInfo* m_info = nullptr;
    CMgrModuleStarter m_starter;
    BoardHelper m_helper;
    uint32_t m_lastRefreshTick = 0;
    uint32_t m_lastDrawTick = 0;
    SkyPlot m_plot;
    GpsFixWatch m_watch;
    int32_t m_plotted = 0;
    int32_t m_lastGpxState = 0;
    std::vector<std::string> m_logs;
    int32_t m_logTop = 0;
    int32_t m_logRows = 4;
};
