/*
 * Shared helpers of the place screens. The three boxes call ShowChapterMessageBox with box kinds
 * 1, 4 and 2 and the shared timeout, and the questions compare its result with the yes or ok
 * result. Voice kinds map through fixed id tables into text table 1. Folder labels and the
 * fixed-field helpers convert between a store's char16_t arrays and std::u16string.
 */
#include "screens/places/place_parts.h"

#include <algorithm>

#include "settings/place_folder.h"
#include "shell/board_helper.h"
#include "shell/ui_utils.h"

namespace places {

namespace {
constexpr int kTextNoFolder = 345;
}  // namespace

void Notice(const char16_t* text) { ShowChapterMessageBox(1, text, kBoxTimeoutMs); }

bool AskYesNo(const char16_t* text) { return ShowChapterMessageBox(4, text, kBoxTimeoutMs) == kMsgResultYes; }

bool AskOkNo(const char16_t* text) { return ShowChapterMessageBox(2, text, kBoxTimeoutMs) == kMsgResultOk; }

int RegDestVoiceTextId(int32_t voice) {
    // 117 is not used.
    static constexpr int kIds[] = {116, 118, 119, 120, 121, 122, 123, 124};
    // An index outside 0..7 gives 0, which TableText turns into an empty string without looking
    // anything up.
    return voice >= 0 && voice < 8 ? kIds[voice] : 0;
}

int MyThemeVoiceTextId(int32_t voice) {
    static constexpr int kIds[] = {116, 120, 119, 118, 123, 124};
    // The order differs from the registered-place table: voice 1 gives 120 here but 118 there.
    return voice >= 0 && voice < 6 ? kIds[voice] : 0;
}

std::u16string TableText(int textId) {
    // Ids of 0 or below skip the table, and a null entry also yields an empty string.
    const char16_t* text = textId > 0 ? BoardHelper::GetText(1, textId) : nullptr;
    return text ? std::u16string(text) : std::u16string();
}

std::u16string FolderLabel(const CMgrConfigUIDataFolder& folders, int32_t storedIndex) {
    _tagUISTRUCT_FOLDERITEM folder;
    // Index 0 is never looked up. It and any GetFolder result other than 1 fall through to the
    // no-folder text.
    if (storedIndex != 0 && folders.GetFolder(storedIndex, &folder, CMgrConfigUIDataFolder::kModeStored) == 1)
        return FieldText(folder.szFolderName, _tagUISTRUCT_FOLDERITEM::kNameChars);
    return TableText(kTextNoFolder);
}

std::u16string FieldText(const char16_t* field, int units) {
    int n = 0;
    while (n < units && field[n] != 0) ++n;
    return std::u16string(field, static_cast<size_t>(n));
}

void SetFieldText(char16_t* field, int units, std::u16string_view text) {
    // For example, units 4 and text "abcdef" store "abc" followed by a zero. The whole field is
    // zeroed first, so no old characters remain after a shorter new text.
    const size_t n = std::min(text.size(), static_cast<size_t>(units - 1));
    std::fill(field, field + units, u'\0');
    std::copy(text.begin(), text.begin() + static_cast<long>(n), field);
}

}  // namespace places
