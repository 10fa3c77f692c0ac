#pragma once
// The photos of a theme item (chapter 17, board 82): up to twelve photos
// with three thumbnails, a banner picture and the item's scrollable
// description, all entries of the theme image package named after the
// item's photo number ("I%09u_%02d", "BAR_00%d", "T%09u"); the item used as
// a course point, shown on the map, added to the driver's own themes or
// searched around. Chapter 156 is a fixed sample of the same board.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_records.h"
#include "shell/chapter_base.h"
#include "uikit/ctrl_button.h"

class NvImageData;

inline constexpr int32_t kChapterThemePhoto = 17;
inline constexpr int32_t kChapterThemePhotoSample = 156;
inline constexpr int32_t kThemePhotoBoardId = 82;
inline constexpr int kThemePhotoMax = 12;
inline constexpr int kThemeThumbnails = 3;

namespace themephoto {
inline constexpr int32_t kRoute = 5;
inline constexpr int32_t kShowOnMap = 6;
inline constexpr int32_t kOwnTheme = 7;
inline constexpr int32_t kAround = 8;
inline constexpr int32_t kFrame = 12;
inline constexpr int32_t kPhoto = 13;
inline constexpr int32_t kBanner = 14;
inline constexpr int32_t kPrevious = 15;
inline constexpr int32_t kNext = 16;
inline constexpr int32_t kFirstThumbnail = 17;  // 17..19
inline constexpr int32_t kTitle = 20;
inline constexpr int32_t kText = 21;
inline constexpr int32_t kTextBottom = 32;
inline constexpr int32_t kScroll = 33;
// Chapter events.
inline constexpr int32_t kEventShowOnMap = 42;
inline constexpr int32_t kEventOwnTheme = 57;
inline constexpr int32_t kEventAround = 56;
}  // namespace themephoto

// Entry names in the theme image package.
std::u16string ThemePhotoName(uint32_t photoNumber, int n);
std::u16string ThemeBannerName(uint32_t bannerNumber);
std::u16string ThemeDescriptionName(uint32_t photoNumber);

// One step of the photo strip: move -1 previous, +1 next, 0 none; pick a
// thumbnail slot (0..2) or -1. first is the photo in the first thumbnail,
// selected the photo shown large. Counted in int, so that a strip of fewer
// than three photos never scrolls.
void StepThemePhotos(int count, int move, int pick, int* first, int* selected);

class ChapterThemePhoto : public BaseChapterBoard {
public:
    explicit ChapterThemePhoto(int32_t chapterId = kChapterThemePhoto);
    ~ChapterThemePhoto() override;

    void ActiveChapter() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // What tests read.
    int PhotoCount() const { return static_cast<int>(m_photos.size()); }
    int FirstShown() const { return m_first; }
    int SelectedPhoto() const { return m_selected; }
    bool HasDescription() const { return m_hasDescription; }
    const SearchThemeRow& Item() const { return m_item; }

private:
    void LoadItem();
    void LoadPhotos();
    void ShowBanner();
    void ShowDescription();
    void Navigate(int move, int pick);
    void FreePhotos();

    int32_t m_entryMode = 0;
    int32_t m_role = 0;
    bool m_byKey = false;
    uint32_t m_key = 0;
    SearchThemeRow m_item;
    bool m_haveItem = false;
    uint32_t m_photoNumber = 0;
    uint32_t m_bannerNumber = 0;
    std::vector<NvImageData*> m_photos;
    int m_first = 0;
    int m_selected = 0;
    bool m_hasDescription = false;
    NvRadioButtonGroup m_thumbnails;
};

// The fixed sample of board 82 (chapter 156): the first photo of item
// 11010001 in the first thumbnail and its description as plain text.
class ChapterThemePhotoSample : public BaseChapterBoard {
public:
    explicit ChapterThemePhotoSample(int32_t chapterId = kChapterThemePhotoSample);
    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    static constexpr uint32_t kSampleNumber = 11010001;
};

// The photos "I%09u_%02d" of a photo number from 1 on, up to the first one
// the package does not hold (at most 12), appended to photos (the caller
// frees them); their count.
int LoadThemePhotos(uint32_t photoNumber, std::vector<NvImageData*>* photos);
// The description entry of a photo number from the theme image package as
// text (1), or 0 without one.
int LoadThemeDescription(uint32_t photoNumber, std::u16string* text);
