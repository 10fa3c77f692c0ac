#pragma once
// The two screens on which the driver types a place instead of searching
// for it:
//   chapter 84 (board 55): latitude and longitude in degrees, minutes,
//     seconds and tenths of seconds, on WGS-84 or on Bessel 1841;
//   chapter 85 (board 59): a map-book code (6 digits), a code of the
//     second code file (4 digits) or a ten-digit position code, read in
//     the order the program shows it (latitude half first).
// Both show the place on the map (event 42) or put it into the course in
// the screen's point role (events 12 or 16). Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/coords.h"
#include "shell/chapter_base.h"
#include "uikit/ctrl_button.h"

inline constexpr int32_t kChapterSchByLonLat = 84;
inline constexpr int32_t kChapterSchByBookCode = 85;

// What the typed values of a position come to.
enum class TypedPositionResult { kOk, kRefused };

// The typed fields of one angle: degrees, minutes, seconds and the
// decimals of the seconds ("25" is 0.25).
struct TypedAngle {
    std::u16string degrees;
    std::u16string minutes;
    std::u16string seconds;
    std::u16string decimals;
};

// The angle of typed fields; false when a field is empty or not digits,
// or the minutes or the seconds are 60 or more.
bool ReadTypedAngle(const TypedAngle& typed, DmsAngle& out);
// The place of a typed latitude and longitude: a Bessel position is first
// shifted to WGS-84; the WGS-84 degrees must lie in 33..39 and 124..131.
// False when refused.
bool TypedLatLonToPoint(const TypedAngle& latitude, const TypedAngle& longitude, bool bessel, MapPoint& out);
// A ten-digit position code as the program shows it (latitude half, then
// longitude half; blanks ignored) to a map point on WGS-84; false when the
// code is not ten digits, a half lies outside its range, or the place lies
// outside 124..131 E / 33..39 N.
bool PositionCodeToPoint(std::u16string_view code, MapPoint& out);

class ChapterSchByLonLat : public BaseChapterBoard {
public:
    // Layout ids of board 55.
    static constexpr int32_t kFirstField = 15;  // 15..18 latitude, 19..22 longitude
    static constexpr int kFieldCount = 8;
    static constexpr int32_t kWgs84 = 23;
    static constexpr int32_t kBessel = 24;
    static constexpr int32_t kKeypad = 25;
    static constexpr int32_t kRoute = 6;
    static constexpr int32_t kShow = 7;
    static constexpr int32_t kTitle = 4;

    explicit ChapterSchByLonLat(int32_t chapterId);

    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // One key of the keypad (0..8 the digits 1..9, 9 the digit 0, 10 clear,
    // 11 delete).
    void OnKey(int32_t key);
    const std::u16string& Field(int i) const { return m_fields[i]; }
    int Focused() const { return m_focused; }
    bool Complete() const;
    // The point of the typed fields (false: refused with the notice).
    bool FormPoint(MapPoint& point, std::u16string& name);

private:
    static int MaxDigits(int field) { return field == 4 ? 3 : 2; }
    void ShowFields();
    void Act(bool route);

    int32_t m_datum = kWgs84;
    std::u16string m_fields[kFieldCount];
    int m_focused = 0;
    int32_t m_pointRole = 0;
    NvRadioButtonGroup m_datumGroup;
};

class ChapterSchByBookCode : public BaseChapterBoard {
public:
    // Layout ids of board 59.
    static constexpr int32_t kShow = 6;
    static constexpr int32_t kRoute = 7;
    static constexpr int32_t kCodeBox = 11;
    static constexpr int32_t kKeypad = 12;
    static constexpr int kMaxDigits = 17;

    explicit ChapterSchByBookCode(int32_t chapterId);

    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    void OnKey(int32_t key);
    const std::u16string& Code() const { return m_code; }
    int32_t Caret() const { return m_caret; }
    // The place of the typed code (false: refused with the notice).
    bool LookUp(MapPoint& point, std::u16string& name);

private:
    bool CodeLengthValid() const;
    void ShowCode();
    void Act(bool route);

    std::u16string m_code;
    int32_t m_caret = 0;
    int32_t m_pointRole = 0;
};
