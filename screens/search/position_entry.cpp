/*
 * Turns typed coordinates into map points and hands them to the map or the course, for two boards:
 * the latitude and longitude entry (board 55) with eight digit fields and a WGS-84 or Bessel
 * choice, and the map-book code entry (board 59), whose code is a ten-digit position code or a
 * four- or six-digit book code looked up under the data folder. Each pad key edits the entry,
 * redraws the board and dims the show and route buttons until the entry is complete. A show or
 * route press then forms the point, names it by its area or by the book item, and passes it on
 * with the point role read at activation. Typed angles and position codes must land within
 * 124..131 degrees east and 33..39 degrees north in WGS-84.
 */
#include "screens/search/position_entry.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "foundation/geodesy.h"
#include "platform/codepage.h"
#include "screens/search/search_parts.h"
#include "search/book_code.h"
#include "shell/board_helper.h"
#include "shell/route_point_helpers.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"

namespace {

constexpr int kBoxTimeoutMs = 5000;
constexpr char16_t kNotValid[] = u"정상적인 값이 아닙니다.";
constexpr char16_t kNoAreaName[] = u"행정구역명이 없습니다.";
constexpr char16_t kNotFound[] = u"검색된 결과가 없습니다.";
// The map level a shown place opens at.
constexpr int32_t kShowLevel = 13;
// Keys of the number pads.
constexpr int32_t kKeyClear = 10;
constexpr int32_t kKeyDelete = 11;

// Null when no board is shown; every caller skips the control then.
NvControl* BoardControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

void Refuse(const char16_t* text) { ShowChapterMessageBox(1, text, kBoxTimeoutMs); }

// The digits of a text as a number; false for an empty text, a character
// that is not a digit, or more than nine digits.
bool DigitsValue(std::u16string_view text, int32_t& out) {
    // Nine digits at most keep value * 10 within int32: 999999999 still fits.
    if (text.empty() || text.size() > 9) return false;
    int32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    out = value;
    return true;
}

// Only whole degrees are bounded, so 131 degrees 59 minutes passes and 132 degrees fails.
bool DegreesInRange(const DmsAngle& longitude, const DmsAngle& latitude) {
    return longitude.degrees >= 124 && longitude.degrees <= 131 && latitude.degrees >= 33 && latitude.degrees <= 39;
}

// WGS-84 degrees, minutes and seconds to a map point.
bool DmsToPoint(const DmsAngle& longitude, const DmsAngle& latitude, MapPoint& out) {
    // Each conversion step returns 1 on success; any other result refuses the point.
    double lonNmea = 0, latNmea = 0;
    return DmsToNmea(longitude, lonNmea) == 1 && DmsToNmea(latitude, latNmea) == 1 &&
           NmeaToMapPoint(lonNmea, latNmea, out) == 1;
}

// The area name of a place, or the notice that it has none (64 characters
// at most).
std::u16string AreaNameOf(const MapPoint& point) {
    std::u16string name;
    GetAreaNameOfPoint(point, name);
    // The notice itself becomes the place name, so a routed place still has a label.
    if (name.empty()) name = kNoAreaName;
    return FitText(name, kCourseNameUnits - 1);
}

// Shows the place on the map or puts it into the course.
void HandOver(const MapPoint& point, const std::u16string& name, bool route, int32_t pointRole) {
    DebugTrace(2, "[SEARCH] typed place %s at %d, %d (%s)\n", platform::Utf16ToUtf8(name).c_str(), point.x, point.y,
               route ? "route" : "show");
    // Showing opens the map at kShowLevel and stops; only routing builds a course point.
    if (!route) {
        ShowPlaceOnMap(name, point, kShowLevel);
        return;
    }
    CoursePointChoice choice;
    choice.position = point;
    const std::u16string fitted = FitText(name, kCourseNameUnits - 1);
    std::copy(fitted.begin(), fitted.end(), choice.name);
    // The point role that GetEntryMode gave when the board was activated.
    choice.mode = pointRole;
    SetSearchResultAsCoursePoint(choice);
}

}  // namespace

bool ReadTypedAngle(const TypedAngle& typed, DmsAngle& out) {
    int32_t degrees = 0, minutes = 0, seconds = 0, decimals = 0;
    // All four parts must be digit strings, so an empty decimals field refuses the whole angle.
    if (!DigitsValue(typed.degrees, degrees) || !DigitsValue(typed.minutes, minutes) ||
        !DigitsValue(typed.seconds, seconds) || !DigitsValue(typed.decimals, decimals)) {
        return false;
    }
    // 37 degrees 75 minutes is no angle (it would be read as 38.25).
    if (degrees > 255 || minutes >= 60 || seconds >= 60) return false;
    // The decimals are divided by ten until below one: seconds 12 with decimals 25 give 12.25
    // seconds.
    double fraction = decimals;
    while (fraction >= 1.0) fraction /= 10.0;
    out.degrees = static_cast<uint8_t>(degrees);
    out.minutes = static_cast<uint8_t>(minutes);
    out.seconds = seconds + fraction;
    return true;
}

bool TypedLatLonToPoint(const TypedAngle& latitude, const TypedAngle& longitude, bool bessel, MapPoint& out) {
    DmsAngle lat, lon;
    if (!ReadTypedAngle(latitude, lat) || !ReadTypedAngle(longitude, lon)) return false;
    // The ranges are those of WGS-84: a Bessel position is shifted first,
    // as the position code is.
    DmsAngle wgsLon = lon, wgsLat = lat;
    // The range check and the conversion to a map point both work on WGS-84 values, so only the
    // Bessel entry is shifted.
    if (bessel) ConvertDatumDms(0, lon, lat, wgsLon, wgsLat);
    if (!DegreesInRange(wgsLon, wgsLat)) return false;
    return DmsToPoint(wgsLon, wgsLat, out);
}

bool PositionCodeToPoint(std::u16string_view code, MapPoint& out) {
    std::u16string digits;
    // Spaces are dropped, so a code typed in two groups of five still counts as ten digits.
    for (char16_t c : code)
        if (c != u' ') digits += c;
    int32_t latCode = 0, lonCode = 0;
    if (digits.size() != 10 || !DigitsValue(std::u16string_view(digits).substr(0, 5), latCode) ||
        !DigitsValue(std::u16string_view(digits).substr(5), lonCode)) {
        return false;
    }
    // The program shows the latitude half first (the route progress and
    // map screens); the code is read in that order.
    DmsAngle lon, lat, wgsLon, wgsLat;
    // PositionCodeToDms takes the longitude code first, the reverse of the text order.
    if (PositionCodeToDms(lonCode, latCode, lon, lat) != 1) return false;
    // A position code is always shifted with the same conversion as a Bessel entry.
    ConvertDatumDms(0, lon, lat, wgsLon, wgsLat);
    if (!DegreesInRange(wgsLon, wgsLat)) return false;
    return DmsToPoint(wgsLon, wgsLat, out);
}

// ---- the latitude and longitude entry -----------------------------------------------

ChapterSchByLonLat::ChapterSchByLonLat(int32_t chapterId) : BaseChapterBoard(chapterId) { InitBoard(55, 2, 3); }

void ChapterSchByLonLat::ActiveChapter() {
    // The role is read before the base activation; without a board host the datum group and fields
    // are left untouched.
    m_pointRole = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    // The group is rebuilt on each activation and the remembered datum selected again.
    m_datumGroup.Clear();
    m_datumGroup.AddById(kWgs84);
    m_datumGroup.AddById(kBessel);
    m_datumGroup.SelectById(m_datum, true);
    ShowFields();
}

bool ChapterSchByLonLat::Complete() const {
    // Route and show stay dimmed until none of the eight fields is empty.
    return std::all_of(std::begin(m_fields), std::end(m_fields), [](const std::u16string& f) { return !f.empty(); });
}

void ChapterSchByLonLat::ShowFields() {
    if (!ChapterBoardHost()) return;
    // Only the focused field shows a caret, placed after its last digit.
    for (int i = 0; i < kFieldCount; ++i) {
        NvControl* c = BoardControl(kFirstField + i);
        if (!c) continue;
        c->SetText(m_fields[i].c_str(), false, true);
        c->SetCaretEnable(i == m_focused);
        c->SetCaretShow(i == m_focused);
        c->SetCaretIndex(static_cast<uint16_t>(m_fields[i].size()), true);
        c->SetUpdateFlag(true);
    }
    BoardHelper helper;
    helper.SetControlDim(kRoute, Complete() ? 0 : 1);
    helper.SetControlDim(kShow, Complete() ? 0 : 1);
    m_fullRedraw = true;
}

void ChapterSchByLonLat::OnKey(int32_t key) {
    if (key >= 0 && key <= 9) {
        // Keys 0..8 give the digits 1..9 and key 9 gives 0, through (key + 1) % 10.
        const char16_t digit = static_cast<char16_t>(u'0' + (key + 1) % 10);
        // With a full field the digit goes to the next field and focus moves there; in the last
        // field it is dropped.
        if (static_cast<int>(m_fields[m_focused].size()) >= MaxDigits(m_focused)) {
            // A full field passes the digit on to the next one.
            if (m_focused + 1 >= kFieldCount) return;
            ++m_focused;
            // If the next field is full as well, the digit is dropped but the focus stays moved.
            if (static_cast<int>(m_fields[m_focused].size()) >= MaxDigits(m_focused)) return;
        }
        m_fields[m_focused] += digit;
    } else if (key == kKeyClear) {
        for (std::u16string& f : m_fields) f.clear();
        m_focused = 0;
    } else if (key == kKeyDelete) {
        // Deleting in an empty field steps back and removes the last digit of the previous one.
        if (m_fields[m_focused].empty() && m_focused > 0) --m_focused;
        if (!m_fields[m_focused].empty()) m_fields[m_focused].pop_back();
    }
    ShowFields();
}

bool ChapterSchByLonLat::FormPoint(MapPoint& point, std::u16string& name) {
    // Fields 0..3 are latitude degrees, minutes, seconds and decimals; fields 4..7 are the same
    // for longitude.
    const TypedAngle lat{m_fields[0], m_fields[1], m_fields[2], m_fields[3]};
    const TypedAngle lon{m_fields[4], m_fields[5], m_fields[6], m_fields[7]};
    if (!TypedLatLonToPoint(lat, lon, m_datum == kBessel, point)) {
        DebugTrace(2, "[SEARCH] chapter 84: %s %s %s.%s / %s %s %s.%s refused\n",
                   platform::Utf16ToUtf8(m_fields[0]).c_str(), platform::Utf16ToUtf8(m_fields[1]).c_str(),
                   platform::Utf16ToUtf8(m_fields[2]).c_str(), platform::Utf16ToUtf8(m_fields[3]).c_str(),
                   platform::Utf16ToUtf8(m_fields[4]).c_str(), platform::Utf16ToUtf8(m_fields[5]).c_str(),
                   platform::Utf16ToUtf8(m_fields[6]).c_str(), platform::Utf16ToUtf8(m_fields[7]).c_str());
        Refuse(kNotValid);
        return false;
    }
    // The name is taken only after the point is formed, since it comes from the point.
    name = AreaNameOf(point);
    return true;
}

void ChapterSchByLonLat::Act(bool route) {
    if (!Complete()) return;
    MapPoint point;
    std::u16string name;
    if (FormPoint(point, name)) HandOver(point, name, route, m_pointRole);
}

int32_t ChapterSchByLonLat::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    // Touching a field focuses it, so the following digits go there.
    if (id >= kFirstField && id < kFirstField + kFieldCount) {
        m_focused = id - kFirstField;
        ShowFields();
        return 1;
    }
    switch (id) {
        case kWgs84:
        case kBessel:
            // The datum is only stored here; it takes effect at the next show or route press.
            m_datum = id;
            m_datumGroup.SelectById(id, true);
            return 1;
        case kKeypad:
            // The pad's mode keys do nothing here.
            if (action == kKeyboardActionKey) OnKey(value);
            return 1;
        case kRoute: Act(true); return 1;
        case kShow: Act(false); return 1;
        default: return 0;
    }
}

// ---- the map-book code entry ------------------------------------------------------------

ChapterSchByBookCode::ChapterSchByBookCode(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(59, 2, 3);
}

bool ChapterSchByBookCode::CodeLengthValid() const {
    // Four digits are a Jeju book code, six another book code, ten a position code; the buttons
    // stay dimmed for any other length.
    return m_code.size() == 4 || m_code.size() == 6 || m_code.size() == 10;
}

void ChapterSchByBookCode::ActiveChapter() {
    m_pointRole = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    ShowCode();
}

void ChapterSchByBookCode::ShowCode() {
    if (!ChapterBoardHost()) return;
    if (NvControl* c = BoardControl(kCodeBox)) {
        c->SetText(m_code.c_str(), false, true);
        c->SetCaretEnable(true);
        c->SetCaretShow(true);
        c->SetCaretIndex(static_cast<uint16_t>(m_caret), true);
        c->SetUpdateFlag(true);
    }
    BoardHelper helper;
    helper.SetControlDim(kShow, CodeLengthValid() ? 0 : 1);
    helper.SetControlDim(kRoute, CodeLengthValid() ? 0 : 1);
    m_fullRedraw = true;
}

void ChapterSchByBookCode::OnKey(int32_t key) {
    // The caret is clamped before the split, so the code is cut at a valid index and digits go in
    // at the caret, not the end.
    m_caret = std::clamp<int32_t>(m_caret, 0, static_cast<int32_t>(m_code.size()));
    std::u16string left = m_code.substr(0, static_cast<size_t>(m_caret));
    const std::u16string right = m_code.substr(static_cast<size_t>(m_caret));
    if (key == kKeyClear) {
        m_code.clear();
        m_caret = 0;
        ShowCode();
        return;
    }
    if (key == kKeyDelete) {
        if (!left.empty()) {
            left.pop_back();
            --m_caret;
        }
    } else if (key >= 0 && key <= 9) {
        // A full code ignores further digits, while delete and clear still work.
        if (static_cast<int>(m_code.size()) >= kMaxDigits) return;
        left += static_cast<char16_t>(u'0' + (key + 1) % 10);
        ++m_caret;
    } else {
        // Other keys change nothing and skip the redraw.
        return;
    }
    m_code = left + right;
    ShowCode();
}

bool ChapterSchByBookCode::LookUp(MapPoint& point, std::u16string& name) {
    // A ten-digit code takes the position-code path and is named by its area.
    if (m_code.size() == 10) {
        if (!PositionCodeToPoint(m_code, point)) {
            Refuse(kNotValid);
            return false;
        }
        name = AreaNameOf(point);
        return true;
    }
    if (m_code.size() != 4 && m_code.size() != 6) {
        Refuse(kNotValid);
        return false;
    }
    int32_t code = 0;
    // The keypad only inserts digits, and six of them fit int32.
    for (char16_t c : m_code) code = code * 10 + (c - u'0');
    BookCodeLookup lookup(platform::Utf16ToUtf8(DataRootFolder()));
    BookCodeItem item;
    // Four digits search the Jeju table, six the other table; only a result of 1 counts as found.
    const int found = m_code.size() == 4 ? lookup.FindJejuCodeItem(code, item) : lookup.FindCodeItem430(code, item);
    if (found != 1) {
        Refuse(kNotFound);
        return false;
    }
    std::u16string itemName;
    // The item name is CP949 and bounded by the field size, as it need not end in a terminator.
    platform::Cp949ToUtf16(std::string_view(item.name, strnlen(item.name, sizeof item.name)), itemName);
    DmsAngle lon{item.lonDeg, item.lonMin, item.lonSec};
    DmsAngle lat{item.latDeg, item.latMin, item.latSec};
    DmsAngle wgsLon, wgsLat;
    // Book coordinates are shifted like a position code, but no range check follows.
    ConvertDatumDms(0, lon, lat, wgsLon, wgsLat);
    if (!DmsToPoint(wgsLon, wgsLat, point)) {
        Refuse(kNotValid);
        return false;
    }
    name = FitText(itemName, kCourseNameUnits - 1);
    return true;
}

void ChapterSchByBookCode::Act(bool route) {
    if (!CodeLengthValid()) return;
    MapPoint point;
    std::u16string name;
    if (LookUp(point, name)) HandOver(point, name, route, m_pointRole);
}

int32_t ChapterSchByBookCode::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    switch (id) {
        case kCodeBox:
            if (NvControl* c = BoardControl(kCodeBox))
                m_caret = std::min<int32_t>(c->GetCaretIndex(), static_cast<int32_t>(m_code.size()));
            ShowCode();
            return 1;
        case kKeypad:
            if (action == kKeyboardActionKey) OnKey(value);
            return 1;
        case kShow: Act(false); return 1;
        case kRoute: Act(true); return 1;
        default: return 0;
    }
}
