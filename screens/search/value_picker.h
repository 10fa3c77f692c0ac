#pragma once
// The value choice screens: one value out of a row of buttons for an
// editing screen, written into the int the editing screen left in the
// screen parameters; the button of the current value shows as chosen.
//   76  the icon of a registered place (board 70, 28 buttons, values 0-27)
//   77  its sound (board 21, 8 buttons, values 0-7, preview buttons 13-19)
//   59  the icon of an own theme place (board 70, 6 buttons, values 0-5)
//   60  its sound (board 22, 6 buttons, values 0-5, preview buttons 11-15)
//   112 a settings value of 1 to 13 (board 14, buttons 6-18)
// A preview button plays one voice clip and changes nothing.
#include <cstdint>

#include "shell/chapter_base.h"

inline constexpr int32_t kChapterPlaceIconPicker = 76;
inline constexpr int32_t kChapterPlaceSoundPicker = 77;
inline constexpr int32_t kChapterThemeIconPicker = 59;
inline constexpr int32_t kChapterThemeSoundPicker = 60;
inline constexpr int32_t kChapterSettingValuePicker = 112;

// A preview button and the voice clip it plays.
struct ValuePreviewClip {
    int32_t controlId;
    uint32_t clipId;
};

// What one value screen is made of.
struct ValuePickerLayout {
    int32_t boardId = 0;
    int32_t firstButton = 0;  // the value buttons' first layout id
    int32_t buttonCount = 0;
    int32_t firstValue = 0;   // the value of the first button
    const ValuePreviewClip* previews = nullptr;
    int previewCount = 0;
};

// The layout of a chapter id; null for an id that is not a value screen.
const ValuePickerLayout* ValuePickerLayoutOf(int32_t chapterId);

class ChapterValuePicker : public BaseChapterUICommon {
public:
    // The settings value screen takes and clears its target here.
    explicit ChapterValuePicker(int32_t chapterId);

    int32_t OnCreate() override;
    int32_t OnBoardLoaded() override;
    int32_t OnActivate() override;
    int32_t OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) override;

    int32_t* Target() const { return m_target; }

private:
    const ValuePickerLayout& m_layout;
    int32_t* m_target = nullptr;
};
