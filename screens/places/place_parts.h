#pragma once
// What the place screens share: their chapter ids and events, the one- and
// two-button boxes (5000 ms), the texts of a voice kind, the label of a
// folder, and the copy of a wide text into a record's fixed name field.
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

class CMgrConfigUIDataFolder;

namespace places {

// Chapter ids.
inline constexpr int32_t kChapterSchByRegTheme = 52;
inline constexpr int32_t kChapterMyThemeAdd = 55;
inline constexpr int32_t kChapterMyThemeModify = 58;
inline constexpr int32_t kChapterThemeFolders = 61;
inline constexpr int32_t kChapterThemeFolderNew = 62;
inline constexpr int32_t kChapterThemeFolderModify = 63;
inline constexpr int32_t kChapterRegLocAdd = 20;
inline constexpr int32_t kChapterSchByRegLoc = 73;
inline constexpr int32_t kChapterRegLocModify = 75;
inline constexpr int32_t kChapterRegLocFolders = 78;
inline constexpr int32_t kChapterAlarmTime = 79;
inline constexpr int32_t kChapterRegLocFolderNew = 80;
inline constexpr int32_t kChapterRegLocFolderModify = 81;
inline constexpr int32_t kChapterSchByRecLoc = 83;

// Chapter events.
inline constexpr int32_t kEventDetails = 11;
inline constexpr int32_t kEventRouteNow = 12;
inline constexpr int32_t kEventRegister = 15;
inline constexpr int32_t kEventFolders = 60;
inline constexpr int32_t kEventModify = 61;
inline constexpr int32_t kEventIconPicker = 62;
inline constexpr int32_t kEventVoicePicker = 63;
inline constexpr int32_t kEventFolderPicker = 64;
inline constexpr int32_t kEventFolderNew = 65;
inline constexpr int32_t kEventFolderModify = 66;
inline constexpr int32_t kEventAlarmTime = 75;
inline constexpr int32_t kEventTimePicker = 76;

inline constexpr int kBoxTimeoutMs = 5000;

// The one-button notice "확인".
void Notice(const char16_t* text);
// The two-button question "예" / "아니오": true only for "예" (not for the
// other button or the time-out).
bool AskYesNo(const char16_t* text);
// The two-button question "확인" / "아니오": true only for "확인".
bool AskOkNo(const char16_t* text);

// Text table 1 id of a registered place's voice kind (0..7); 0 for none.
int RegDestVoiceTextId(int32_t voice);
// Text table 1 id of a my-theme point's voice kind (0..5); 0 for none.
int MyThemeVoiceTextId(int32_t voice);
// Entry of text table 1, empty when the table has none.
std::u16string TableText(int textId);
// The name of the folder at a stored index, or text 345 for folder 0 and
// for an index that names no folder.
std::u16string FolderLabel(const CMgrConfigUIDataFolder& folders, int32_t storedIndex);

// The text of a fixed field (up to its terminator or its end).
std::u16string FieldText(const char16_t* field, int units);
// The text into a fixed field, cut to units - 1 and terminated.
void SetFieldText(char16_t* field, int units, std::u16string_view text);

}  // namespace places
