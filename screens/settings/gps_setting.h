#pragma once
// The GPS receiver screens: the setting and test screen (chapter 10, board
// 32), the port auto search (15, board 31), the port list (11) and the baud
// list (12) on board 29, and the receiver initialisation (153, board 31).
// The port and rate live in the condition values "GPSPORT" and "GPSBAUD",
// the receiver kind in "GPSMODULE".
//
// The search and the single-port test run on the GpsPortSearch thread; its
// callback only queues what it reports, and the screen's update applies it
// to the controls on the main thread. Applying a port restarts the GPS
// module and waits a bounded time for it to run; a module that does not run
// is reported on the screen.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "positioning/gps_port_search.h"
#include "shell/chapter_base.h"
#include "uikit/ctrl_button.h"

inline constexpr int32_t kChapterGpsStatus = 9;
inline constexpr int32_t kChapterGpsSetting = 10;
inline constexpr int32_t kChapterGpsPortList = 11;
inline constexpr int32_t kChapterGpsBaudList = 12;
inline constexpr int32_t kChapterGpsPortSearch = 15;
inline constexpr int32_t kChapterGpsInit = 153;

inline constexpr int32_t kGpsListBoard = 29;
inline constexpr int32_t kGpsSearchBoard = 31;
inline constexpr int32_t kGpsSettingBoard = 32;

// The rates a driver can choose, in list order.
inline constexpr int32_t kGpsBaudTable[10] = {256000, 128000, 115200, 57600, 56000, 38400, 19200, 14400, 9600, 4800};

// Texts of the screens.
inline constexpr char16_t kGpsTextSearchTitle[] = u"GPS Port 검색";
inline constexpr char16_t kGpsTextSearchHint[] = u"하늘이 잘 보이는 곳에 GPS 수신 장치를 놓아주십시오";
inline constexpr char16_t kGpsTextNoPort[] = u"검색된 GPS Port가 없습니다.";
inline constexpr char16_t kGpsTextFoundWrong[] = u"검색된 값이 정확하지 않습니다.";
inline constexpr char16_t kGpsTextTest[] = u"테스트";
inline constexpr char16_t kGpsTextStop[] = u"중단";
inline constexpr char16_t kGpsTextSettingWrong[] = u"설정 값이 정확하지 않습니다.";
inline constexpr char16_t kGpsTextPortListTitle[] = u"GPS Port 설정";
inline constexpr char16_t kGpsTextBaudListTitle[] = u"GPS Baud Rate 설정";
inline constexpr char16_t kGpsTextInitStarted[] = u"GPS 초기화를 시작합니다.";
inline constexpr char16_t kGpsTextInitFailed[] = u"GPS 초기화에 실패했습니다.";
inline constexpr char16_t kGpsTextModuleFailed[] = u"GPS 수신기를 시작하지 못하였습니다.";

// "Com%d포트 %dbps 검색 중" and the others, formatted.
std::u16string GpsSearchTryingText(int port, int baud);
std::u16string GpsSearchFoundText(int port, int baud);
std::u16string GpsTestPassedText(int port, int baud);

// Starts the GPS module on a port and rate (stopping it first) and waits,
// in 10 ms steps and at most maxWaitMs of real time, until it runs or
// reports that it stopped. 1 when it runs.
int StartGpsModuleAndWait(int32_t port, int32_t baud, uint32_t maxWaitMs = 5000);
// The module with the stored "GPSPORT" and "GPSBAUD".
int StartGpsModuleWithStoredValues();

// The check of a found port: opens it at the rate (8N1), reads for up to
// ten rounds of 100 ms until 128 bytes are in, and passes when "$GP"
// occurs in them. The caller stops the GPS module first.
bool CheckGpsPortAnswers(int32_t port, int32_t baud);

// The text of the last report a GPS screen showed (also traced as
// "[GPS] message: ..."), empty before the first.
std::u16string GpsScreensLastMessage();
// Shows a report in the screen's one-button box (and keeps it as the last).
void ShowGpsReport(const char16_t* text, int timeoutMs);

// True while a port search or test of a GPS screen works on its thread: a
// scripted run's clock waits for it.
bool GpsScreensBusy();

// What the search thread reports, queued for the screen's update.
class GpsSearchReports {
public:
    struct Report {
        int code;
        int port;
        int rate;
    };
    static void Callback(int code, int port, int rate, void* context);
    // The reports since the last call, oldest first.
    std::vector<Report> Take();
    // A job was asked for: busy until its final report arrives.
    void JobStarted();
    void Clear();

private:
    std::mutex m_mutex;
    std::vector<Report> m_reports;
    int m_jobs = 0;   // asked for, final report not in yet
};

// ---- chapter 10

class ChapterGpsSetting : public BaseChapterUICommon {
public:
    static constexpr int32_t kTest = 5;
    static constexpr int32_t kAutoSearch = 6;
    static constexpr int32_t kApply = 7;
    static constexpr int32_t kPortText = 19;
    static constexpr int32_t kBaudText = 20;
    static constexpr int32_t kAutomatic = 21;
    static constexpr int32_t kManual = 22;
    static constexpr int32_t kEventSearch = 10;
    static constexpr int32_t kEventPortList = 6;
    static constexpr int32_t kEventBaudList = 7;

    explicit ChapterGpsSetting(int32_t chapterId = kChapterGpsSetting);
    ~ChapterGpsSetting() override;

    int32_t OnActivate() override;
    int32_t OnDeactivate() override;
    int32_t OnUpdate() override;
    int32_t OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) override;
    int32_t OnBack(int withSound) override;
    int32_t OnApply() override;

    int32_t Mode() const { return m_mode; }
    int32_t WorkingPort() const { return m_workPort; }
    int32_t WorkingBaud() const { return m_workBaud; }

private:
    void ShowMode();
    void StartOrStopTest();
    void ApplyReports();
    void SetTestControls(bool testing);

    int32_t m_storedPort = 0;
    int32_t m_storedBaud = 0;
    int32_t m_workPort = 0;
    int32_t m_workBaud = 0;
    int32_t m_mode = 1;
    bool m_testIdle = true;
    int32_t m_result = 0;
    GpsPortSearch m_search;
    GpsSearchReports m_reports;
    NvRadioButtonGroup m_modeGroup;
};

// ---- chapter 15

class ChapterGpsPortSearch : public BaseChapterBoard {
public:
    static constexpr int32_t kApplyToMap = 3;
    static constexpr int32_t kTitle = 4;
    static constexpr int32_t kCancel = 6;
    static constexpr int32_t kApply = 7;
    static constexpr int32_t kStatus = 10;
    static constexpr int32_t kHint = 11;
    static constexpr int32_t kAnimation = 13;

    explicit ChapterGpsPortSearch(int32_t chapterId = kChapterGpsPortSearch);
    ~ChapterGpsPortSearch() override;

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    int32_t OnCurrentPosition() override;
    int32_t OnBack(int withSound) override;

    int32_t FoundPort() const { return m_foundPort; }
    int32_t FoundBaud() const { return m_foundBaud; }

private:
    void ApplyReports();
    void SetFoundControls(bool found);
    // Leaving without a value applied: the module runs again on the stored values.
    void RestartIfNotApplied();

    GpsPortSearch m_search;
    GpsSearchReports m_reports;
    int32_t m_foundPort = 0;
    int32_t m_foundBaud = 0;
    bool m_applied = false;
};

// ---- chapters 11 and 12

class ChapterGpsValueList : public BaseChapterBoard {
public:
    static constexpr int32_t kTitle = 4;
    static constexpr int32_t kList = 7;
    static constexpr int32_t kScroll = 8;
    static constexpr int kMaxPorts = 50;

    explicit ChapterGpsValueList(int32_t chapterId);

    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    const std::vector<int32_t>& Values() const { return m_values; }
    int32_t TopIndex() const { return m_top; }

private:
    void FillRows();

    std::vector<int32_t> m_values;
    int32_t m_top = 0;
    int32_t m_rows = 6;
};

// ---- chapter 153

class ChapterGpsInit : public BaseChapterBoard {
public:
    static constexpr int32_t kCancel = 6;
    static constexpr int32_t kInitialise = 7;

    explicit ChapterGpsInit(int32_t chapterId = kChapterGpsInit);
    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
};

void RegisterGpsScreens(class ChapterFactory& factory);
