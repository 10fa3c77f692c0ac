/*
 * Runs the screens that pick one value from a row of buttons: the chapter id selects a fixed
 * layout, and the target int comes from the screen parameters. The settings value screen takes its
 * target in the constructor and clears it there; the icon and sound screens read theirs in
 * OnCreate and leave it set. OnBoardLoaded binds each value button to the target. OnActivate marks
 * the preview buttons and, for the theme icon screen, swaps in its pictures and hides the unused
 * buttons. OnPreLButtonDown plays a preview clip or swallows one control.
 */
#include "screens/search/value_picker.h"

#include <iterator>

#include "settings/handover.h"
#include "shell/periodic_links.h"
#include "uikit/board_manager.h"

namespace {

// Clip ids of the preview buttons.
constexpr ValuePreviewClip kPlaceSoundPreviews[] = {{13, 15}, {14, 110}, {15, 112}, {16, 111},
                                                    {17, 113}, {18, 14},  {19, 16}};
constexpr ValuePreviewClip kThemeSoundPreviews[] = {{11, 121}, {12, 120}, {13, 18}, {14, 17}, {15, 19}};

// Board 70 with buttons 5 to 32 holding values 0 to 27.
const ValuePickerLayout kPlaceIcon{70, 5, 28, 0, nullptr, 0};
// Buttons 5 to 12 hold values 0 to 7.
const ValuePickerLayout kPlaceSound{21, 5, 8, 0, kPlaceSoundPreviews,
                                    static_cast<int>(std::size(kPlaceSoundPreviews))};
// The same board 70 as the place icons, but only buttons 5 to 10 (values 0 to 5) are bound;
// buttons 11 to 32 are hidden in OnActivate.
const ValuePickerLayout kThemeIcon{70, 5, 6, 0, nullptr, 0};
const ValuePickerLayout kThemeSound{22, 5, 6, 0, kThemeSoundPreviews,
                                    static_cast<int>(std::size(kThemeSoundPreviews))};
// Buttons 6 to 18 hold values 1 to 13; firstValue 1 keeps button 6 at value 1.
const ValuePickerLayout kSettingValue{14, 6, 13, 1, nullptr, 0};

// The theme place icon screen shows five of the place icons on buttons 6
// to 10 and hides what board 70 has beyond its six buttons.
constexpr int32_t kThemeIconImages[] = {1128, 1130, 1129, 1131, 1133};
constexpr int32_t kThemeIconFirstImageButton = 6;
constexpr int32_t kThemeIconFirstHidden = 11;
constexpr int32_t kThemeIconLastHidden = 32;
// The settings value screen swallows presses of this control.
constexpr int32_t kSwallowedControl = 10000;
// Previews sound on the interface channel.
constexpr int kPreviewChannel = 1;

// Null when no board host is up, so callers must test the result.
NvControl* BoardControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

}  // namespace

// Returns a pointer to one of the static layouts, so it never dangles.
const ValuePickerLayout* ValuePickerLayoutOf(int32_t chapterId) {
    switch (chapterId) {
        case kChapterPlaceIconPicker: return &kPlaceIcon;
        case kChapterPlaceSoundPicker: return &kPlaceSound;
        case kChapterThemeIconPicker: return &kThemeIcon;
        case kChapterThemeSoundPicker: return &kThemeSound;
        case kChapterSettingValuePicker: return &kSettingValue;
        default: return nullptr;
    }
}

// An unknown chapter id falls back to the place icon layout; m_layout refers to a static object,
// so the reference stays valid.
ChapterValuePicker::ChapterValuePicker(int32_t chapterId)
    : BaseChapterUICommon(chapterId),
      m_layout(ValuePickerLayoutOf(chapterId) ? *ValuePickerLayoutOf(chapterId) : kPlaceIcon) {
    if (chapterId == kChapterSettingValuePicker) {
        CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
        m_target = info->PickTargetSettingValue;
        info->PickTargetSettingValue = nullptr;
    }
}

int32_t ChapterValuePicker::OnCreate() {
    InitBoard(m_layout.boardId, 2, 3);
    // The icon and sound targets stay set for the editing screen.
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // Only these four ids read a target here; for any other id the target stays as the constructor
    // left it.
    if (m_chapterId == kChapterPlaceIconPicker || m_chapterId == kChapterThemeIconPicker)
        m_target = info->PickTargetIcon;
    else if (m_chapterId == kChapterPlaceSoundPicker || m_chapterId == kChapterThemeSoundPicker)
        m_target = info->PickTargetVoice;
    return 0;
}

int32_t ChapterValuePicker::OnBoardLoaded() {
    // Without a target the buttons stay unbound and a press changes nothing.
    if (!m_target) return 0;
    // Button firstButton+i is bound to the value firstValue+i, so for the settings screen button 6
    // gets 1 and button 18 gets 13; a press checked equal to the target raises kChapterEventBack.
    for (int i = 0; i < m_layout.buttonCount; ++i)
        AddCheckBinding(m_layout.firstButton + i, m_target, 4, static_cast<uint32_t>(m_layout.firstValue + i),
                        kCheckModeEquals, nullptr, 0, 0, 0, kChapterEventBack, 0);
    return 0;
}

int32_t ChapterValuePicker::OnActivate() {
    // Preview buttons whose control is missing are skipped.
    for (int i = 0; i < m_layout.previewCount; ++i)
        if (NvControl* c = BoardControl(m_layout.previews[i].controlId)) {
            c->m_state = 1;
            c->SetUpdateFlag(true);
        }
    if (m_chapterId == kChapterThemeIconPicker) {
        if (NvBoardManager* host = ChapterBoardHost()) {
            int32_t id = kThemeIconFirstImageButton;
            for (int32_t image : kThemeIconImages) {
                // The new picture stands where the board put the old one.
                NvControl* button = host->GetControl(id);
                // The old position is read before the load because loading may replace the image
                // in slot 4.
                const bool placed = button && button->m_images[4];
                const int32_t x = placed ? button->m_images[4]->m_rect.x : 0;
                const int32_t y = placed ? button->m_images[4]->m_rect.y : 0;
                // The position is copied back only when the load succeeded and both the old and
                // the new image exist.
                if (host->LoadControlImage(id, 4, image) && placed && button->m_images[4]) {
                    button->m_images[4]->m_rect.x = x;
                    button->m_images[4]->m_rect.y = y;
                }
                ++id;
            }
            // Ids 11 to 32 are the place icon buttons beyond the six bound ones.
            for (int32_t hidden = kThemeIconFirstHidden; hidden <= kThemeIconLastHidden; ++hidden)
                if (NvControl* c = host->GetControl(hidden)) c->SetCullFlag(true);
        }
    }
    return 0;
}

int32_t ChapterValuePicker::OnPreLButtonDown(int32_t controlId, int32_t /*value*/, int32_t /*action*/) {
    // Returning 1 stops the press from going further; every other press returns 0 and goes on.
    if (m_chapterId == kChapterSettingValuePicker && controlId == kSwallowedControl) return 1;
    for (int i = 0; i < m_layout.previewCount; ++i)
        if (m_layout.previews[i].controlId == controlId) {
            // The clip is passed by address as a one-element list.
            const uint32_t clip = m_layout.previews[i].clipId;
            GetPeriodicLinks().PlayVoice(kPreviewChannel, 0, &clip, 1);
            return 0;
        }
    return 0;
}
