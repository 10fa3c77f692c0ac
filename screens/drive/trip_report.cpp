// The trip report: twelve texts from the guidance services' trip record.
#include <string>

#include "guidance/module_svc.h"
#include "guidance/trip_info.h"
#include "platform/codepage.h"
#include "screens/drive/drive_popups.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/ui_format.h"

namespace {

// The report popup stays open for this many milliseconds; the value is passed to OpenPopup as its
// timeout.
constexpr int kTripReportMs = 20000;
constexpr int kTextWon = 219;

std::u16string Dash() { return u" - "; }

// Takes the hours and minutes of a packed hhmmss value and drops the seconds, so 143005 shows as
// 14:30.
std::u16string TimeText(int32_t hhmmss) {
    return FormatWide("%02d:%02d", static_cast<int>(hhmmss / 10000), static_cast<int>(hhmmss / 100 % 100));
}

}  // namespace

void TripReportPart::BuildTripReport(const TripRecord& trip, int partial, int32_t oilPrice) {
    const std::u16string start(trip.startName);
    const std::u16string dest(trip.destName);
    m_texts[0] = start.empty() ? Dash() : start;
    m_texts[1] = partial || dest.empty() ? Dash() : dest;
    // A trip counts as arrived when either the arrival time or the arrival date is nonzero;
    // otherwise the start time shows a dash.
    const bool arrived = trip.arrivalTime != 0 || trip.arrivalDate != 0;
    if (arrived) {
        // The start: the arrival less the driving time, on the clock.
        const int32_t t = trip.arrivalTime;
        // The arrival in seconds of the day, less the driving time, wrapped into one day. Arrival
        // 083000 with 5400 s of driving gives 25200, which is 07:00. Arrival 003000 with 3600 s
        // gives -1800, which wraps to 84600, which is 23:30.
        int64_t s = (t / 10000) * 3600 + (t / 100 % 100) * 60 + t % 100 - trip.drivingS;
        s = ((s % 86400) + 86400) % 86400;
        m_texts[2] = TimeText(static_cast<int32_t>(s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60));
    } else {
        m_texts[2] = Dash();
    }
    // Shows a dash for a partial report, a missing destination or an arrival hour below 8.
    m_texts[3] = partial || dest.empty() || trip.arrivalTime / 10000 < 8 ? Dash() : TimeText(trip.arrivalTime);
    const std::string distance = platform::Utf16ToUtf8(FormatDistanceKm(trip.drivenM));
    const std::string duration = platform::Utf16ToUtf8(FormatDurationHoursMinutes(trip.drivingS));
    m_texts[4] = FormatWide("%s (%s 소요)", distance.c_str(), duration.c_str());
    // How far the drive differed from the planned course, in km.
    const double v = (trip.drivenM - trip.courseValue) / 1000.0;
    // Only an exact zero prints without a sign. For example, 12400 m driven on a 12000 m course
    // prints + 0.4 km.
    if (v == 0) m_texts[5] = FormatWide("%.01f km", v);
    else if (v > 0) m_texts[5] = FormatWide("+ %.01f km", v);
    else m_texts[5] = FormatWide("- %.01f km", -v);
    m_texts[6] = FormatDistanceKm(trip.courseValue);
    const double economy = TripFuelEconomy(trip);
    m_texts[7] = economy == 0 ? Dash() : FormatWide("%.01f km/L", economy);
    m_texts[8] = FormatWide("%d km/h", static_cast<int>(trip.maxSpeedKmh));
    if (economy == 0) {
        m_texts[9] = Dash();
    } else {
        // Litres are the kilometres divided by km/L, and the cost is truncated to a whole number.
        // For example, 150000 m at 12.5 km/L is 12.0 L, and at price 1800 the cost is 21600.
        const double litres = trip.drivenM * 0.001 / economy;
        const char16_t* won = BoardHelper::GetText(2, kTextWon);
        const std::string unit = platform::Utf16ToUtf8(won ? won : u"");
        m_texts[9] = FormatWide("%.01f L (%d%s)", litres, static_cast<int>(litres * oilPrice), unit.c_str());
    }
    m_texts[10] = FormatWide("%d km/h", static_cast<int>(trip.avgSpeedKmh));
    m_texts[11] = FormatWide("%d g/km", static_cast<int>(trip.economy[kEcoCo2GPerKm]));
    // Open shows the popup only after this flag has been set.
    ReportReady = 1;
}

void TripReportPart::BuildTripReport(int partial) {
    CModuleSVC* svc = CModuleSVC::Instance();
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    const UISettingRecord* r = ui ? &ui->Record() : nullptr;
    // Without the guidance service nothing is built and ReportReady keeps its value. Without the
    // UI settings the oil price is 0, so the cost reads 0.
    if (!svc) return;
    BuildTripReport(svc->GetTripRecord(), partial, r ? r->lEcoDriveOption.nOilPrice : 0);
}

void TripReportPart::Open(int32_t chapterId) {
    // Any other chapter is ignored, and so is a report that was never built.
    if (ReportReady != 1 || (chapterId != 16 && chapterId != 33)) return;
    m_chapterId = chapterId;
    BoardHelper helper;
    const int32_t popup = chapterId == 33 ? 268 : 385;
    const int32_t first = chapterId == 33 ? 271 : 388;
    helper.OpenPopup(popup, 1, kTripReportMs, 0);
    // Text i goes to control first + 2i, so the texts fill every second control of the popup.
    for (int i = 0; i < kTexts; ++i) helper.SetControlText(first + 2 * i, m_texts[i].c_str());
}

int TripReportPart::OnControlEvent(const SceneEventRecord& record) {
    const int32_t popup = record.chapterId == 33 ? 268 : 385;
    BoardHelper helper;
    if (!helper.IsPopupOpen(popup)) return 0;
    // Only the control right after the popup id closes the popup. The event is never reported as
    // handled.
    if (record.layoutId == popup + 1) helper.ClosePopup(popup);
    return 0;
}

