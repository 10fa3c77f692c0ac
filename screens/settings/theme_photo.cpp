/*
 * Shows a theme item's photos, banner and description from image package 0, and offers route, map,
 * own-theme and nearby actions on the item. The constructor takes the item key handed over in
 * CMgrConfigUIInfo, clears it, and looks the item up. ActiveChapter then reads the photo and
 * banner numbers from the item's flags and loads the named photos, banner and description.
 * StepThemePhotos moves a thumbnail window and the selection, and Navigate redraws the thumbnails
 * and the large photo from m_photos, which owns the loaded images until deactivation or
 * destruction. A second chapter shows a fixed sample photo and description on the same board.
 */
#include "screens/settings/theme_photo.h"

#include <algorithm>
#include <memory>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/search_parts.h"
#include "search/module_sch.h"
#include "search/theme_description.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_list.h"
#include "uikit/image_resource.h"
#include "uikit/nv_text.h"
#include "uikit/renderer.h"

namespace {

// The theme image package is image package 0.
constexpr int kThemePackage = 0;
// kKeyColour is the background fill, which FittedImage treats as the transparent colour.
// kChosenFrame is the frame colour for a thumbnail's third image, kChosenFrameWidth pixels wide.
constexpr uint32_t kKeyColour = 0xFF00FF;
constexpr uint32_t kChosenFrame = 0xFF8C00;
constexpr int kChosenFrameWidth = 4;
// The level a shown item opens the map at.
constexpr int32_t kShowLevel = 13;

NvResourceLoaderEx* Pack() { return NvGetResourceLoaderEx(kThemePackage); }

NvControl* BoardControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

// Length stops at the first 0 or at capacity, whichever comes first.
std::u16string_view Terminated(const char16_t* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return {text, n};
}

// An image of the control's size in the transparent colour with the
// picture fitted into it, inset by border pixels on a frame of frameRgb.
std::unique_ptr<NvImageRsc> FittedImage(const NvControl* c, NvImageData* picture, int border = 0,
                                        uint32_t frameRgb = kKeyColour) {
    // Returns null when the control is too small for the border or no image can be created.
    // Without a picture the result is a plain fill, which ShowBanner uses as a canvas.
    if (!c || c->m_rect.width <= 2 * border || c->m_rect.height <= 2 * border) return nullptr;
    auto rsc = NvCreateImageRsc(c->m_rect.width, c->m_rect.height, false);
    if (!rsc || !rsc->Current()) return nullptr;
    rsc->Current()->Fill(NvColorToPixel(border > 0 ? frameRgb : kKeyColour));
    if (!picture) return rsc;
    // With no border the picture stretches over the whole image.
    if (border == 0) {
        NvStretchImage(rsc->Current(), picture);
        return rsc;
    }
    const int32_t w = c->m_rect.width - 2 * border, h = c->m_rect.height - 2 * border;
    NvImageData* inner = NvCreateImageData(w, h, kKeyColour, false);
    // If the inner image cannot be made, the frame fill alone is returned.
    if (!inner) return rsc;
    NvStretchImage(inner, picture);
    NvCopyImageRect(rsc->Current(), border, border, w, h, inner, 0, 0);
    NvReleaseImageData(inner);
    return rsc;
}

// Control 21 reaches down to the bottom of control 32 and gets a
// multi-line text of that size.
NvTextML* StretchedText() {
    NvControl* text = BoardControl(themephoto::kText);
    if (!text) return nullptr;
    if (NvControl* bottom = BoardControl(themephoto::kTextBottom)) {
        // Example: text at y 100 and a bottom control at y 300 with height 40 give a height of
        // 240; a non-positive result leaves the height unchanged.
        const int32_t h = bottom->m_rect.y + bottom->m_rect.height - text->m_rect.y;
        if (h > 0) text->m_rect.height = h;
    }
    // A fresh multi-line text sized to the stretched rect replaces the control's old one on each
    // call.
    text->SetTextML(std::make_unique<NvTextML>(text->m_rect));
    return text->GetTextML();
}

// Null unless the control is a ball scroll.
NvCtrlBallScroll* BallScroll() {
    NvControl* c = BoardControl(themephoto::kScroll);
    return c && c->IsKindOf(&NvCtrlBallScroll::kClass) ? static_cast<NvCtrlBallScroll*>(c) : nullptr;
}

// Sets the scroll's line count and rewinds it to the top.
void SetBall(int lines) {
    if (NvCtrlBallScroll* ball = BallScroll()) {
        ball->SetTotalCount(lines);
        ball->SetTopIndex(0);
        ball->SetUpdateFlag(true);
    }
}

}  // namespace

// Resource names pad the photo number to nine digits. Example: number 5 gives I000000005_01 for
// photo 1, T000000005 for its description, and banner number 7 gives BAR_007.
std::u16string ThemePhotoName(uint32_t photoNumber, int n) { return FormatWide("I%09u_%02d", photoNumber, n); }
std::u16string ThemeBannerName(uint32_t bannerNumber) { return FormatWide("BAR_00%u", bannerNumber); }
std::u16string ThemeDescriptionName(uint32_t photoNumber) { return FormatWide("T%09u", photoNumber); }

// When the window can move in the direction asked, a selection on its edge slot (first, or first +
// 2) shifts the window, and the selection moves one either way. Otherwise only the selection
// moves, staying at or above 0, or at or below first + 2 and the last photo. A pick then selects
// that slot, clamped to the last photo. Example: count 5, first 0, selected 2, move 1 gives first
// 1, selected 3.
void StepThemePhotos(int count, int move, int pick, int* first, int* selected) {
    if (count <= 0 || !first || !selected) return;
    int& f = *first;
    int& s = *selected;
    if (move < 0) {
        if (f > 0) {
            if (s == f) --f;
            --s;
        } else if (s > 0) {
            --s;
        }
    } else if (move > 0) {
        if (f < count - kThemeThumbnails) {
            if (s == f + 2) ++f;
            ++s;
        } else if (s < f + 2 && s < count - 1) {
            ++s;
        }
    }
    if (pick >= 0 && pick < kThemeThumbnails) s = std::min(f + pick, count - 1);
}

// Returns DecodeThemeDescription's result, or 0 with the text left empty when the package or the
// entry is missing.
int LoadThemeDescription(uint32_t photoNumber, std::u16string* text) {
    if (text) text->clear();
    NvResourceLoaderEx* pack = Pack();
    if (!pack) return 0;
    int kind = 0;
    size_t size = 0;
    const uint8_t* data = pack->LoadDataByName(ThemeDescriptionName(photoNumber), &kind, &size);
    if (!data) return 0;
    return DecodeThemeDescription(data, size, text);
}

// ---- chapter 17 ------------------------------------------------------------------------

ChapterThemePhoto::ChapterThemePhoto(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kThemePhotoBoardId, 2, 3);
    // The theme screens and the drive screen's place popup hand over the
    // item's key; the screen takes it and clears it.
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    if (info->PhotoRecordId != 0) {
        m_byKey = true;
        m_key = info->PhotoRecordId;
        CModuleSCH* module = CModuleSCH::Instance();
        // m_haveItem is true only when the lookup returns 1; the item actions do nothing without
        // it.
        if (module) m_haveItem = module->FindThemeItemInfo(m_key, &m_item) == 1;
    }
    // Cleared even when no key was handed over, so the next construction starts from no key.
    info->PhotoRecordId = 0;
    info->PhotoIndex = 0;
}

ChapterThemePhoto::~ChapterThemePhoto() { FreePhotos(); }

void ChapterThemePhoto::FreePhotos() {
    for (NvImageData* image : m_photos) NvResourceLoaderEx::FreeImage(image);
    m_photos.clear();
}

void ChapterThemePhoto::ActiveChapter() {
    // Read on each activation: entry mode 2 disables the own-theme button, mode 1 hides the nearby
    // search button, and the value is passed as the role to route planning.
    m_entryMode = GetEntryMode();
    m_role = GetEntryValue();
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    BoardHelper helper;
    if (NvControl* c = BoardControl(themephoto::kOwnTheme)) NvSetControlDisable(c, m_entryMode == 2, true);
    helper.ShowControl(themephoto::kAround, m_entryMode == 1 ? 0 : 1);
    // Captions of the four action buttons, which follow kRoute consecutively.
    static const char16_t* const kCaptions[4] = {u"경로탐색", u"지도보기", u"마이테마", u"주변검색"};
    for (int i = 0; i < 4; ++i)
        if (NvControl* c = BoardControl(themephoto::kRoute + i)) c->SetText(kCaptions[i], false, true);
    // Order matters: LoadItem sets the numbers read by LoadPhotos, ShowBanner and ShowDescription,
    // and thumbnail visibility needs the loaded photo count.
    LoadItem();
    LoadPhotos();
    ShowBanner();
    m_thumbnails.Clear();
    for (int j = 0; j < kThemeThumbnails; ++j) {
        m_thumbnails.AddById(themephoto::kFirstThumbnail + j);
        helper.ShowControl(themephoto::kFirstThumbnail + j, j < PhotoCount() ? 1 : 0);
    }
    m_first = 0;
    m_selected = 0;
    // With no move and no pick, Navigate only draws the window at its reset position.
    Navigate(0, -1);
    ShowDescription();
    m_fullRedraw = true;
}

void ChapterThemePhoto::DeActiveChapter() {
    FreePhotos();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterThemePhoto::LoadItem() {
    m_photoNumber = 0;
    m_bannerNumber = 0;
    CModuleSCH* module = CModuleSCH::Instance();
    // Without a module or a key both numbers stay 0, which makes the photo, banner and description
    // loads skip.
    if (!module || !m_byKey) return;
    ThemeItemFlags flags;
    if (module->GetThemeItemFlags(m_key, &flags) < 0) return;
    m_photoNumber = flags.firstWord;
    m_bannerNumber = flags.flag2;
}

// Loads photos 1, 2, and so on until the first name the package lacks or kThemePhotoMax, so a gap
// ends the list. The appended images are the caller's to free.
int LoadThemePhotos(uint32_t photoNumber, std::vector<NvImageData*>* photos) {
    NvResourceLoaderEx* pack = Pack();
    if (!pack || !photos || photoNumber == 0) return 0;
    int count = 0;
    for (int n = 1; n <= kThemePhotoMax; ++n) {
        NvImageData* image = pack->LoadImageByName(ThemePhotoName(photoNumber, n));
        if (!image) break;
        photos->push_back(image);
        ++count;
    }
    return count;
}

void ChapterThemePhoto::LoadPhotos() {
    // Earlier photos are freed first, so reloading does not keep old images.
    FreePhotos();
    LoadThemePhotos(m_photoNumber, &m_photos);
    DebugTrace(2, "[THEME] photos of %u: %d\n", m_photoNumber, PhotoCount());
}

void ChapterThemePhoto::ShowBanner() {
    NvControl* c = BoardControl(themephoto::kBanner);
    NvResourceLoaderEx* pack = Pack();
    if (!c) return;
    // The banner is looked up only when the item has a photo number.
    NvImageData* banner = pack && m_photoNumber != 0 ? pack->LoadImageByName(ThemeBannerName(m_bannerNumber)) : nullptr;
    // A banner the package does not hold is skipped: the board's own
    // picture stays in its place.
    if (m_photoNumber != 0) DebugTrace(2, "[THEME] banner %u: %s\n", m_bannerNumber, banner ? "shown" : "missing");
    if (!banner) return;
    // The banner is copied unscaled into a canvas of the control's size and cropped at its edges;
    // the loaded banner is freed after the copy.
    if (auto image = FittedImage(c, nullptr)) {
        NvCopyImageRect(image->Current(), 0, 0, std::min(banner->width, c->m_rect.width),
                        std::min(banner->height, c->m_rect.height), banner, 0, 0);
        c->m_images[0] = std::move(image);
    }
    NvResourceLoaderEx::FreeImage(banner);
    c->SetUpdateFlag(true);
}

void ChapterThemePhoto::ShowDescription() {
    std::u16string text;
    // A description counts only when the item has a photo number and decoding returns 1.
    m_hasDescription = m_photoNumber != 0 && LoadThemeDescription(m_photoNumber, &text) == 1;
    NvTextML* ml = StretchedText();
    // The title stays empty unless the markup fills it, so the title control is cleared for an
    // item without a description.
    char16_t title[NvTextML::kTitleChars + 1] = {};
    if (m_hasDescription && ml) ml->SetMarkupText(text.c_str(), title);
    if (NvControl* c = BoardControl(themephoto::kTitle)) c->SetText(title, false, true);
    SetBall(m_hasDescription && ml ? ml->LineCount() : 0);
    DebugTrace(2, "[THEME] description of %u: %d lines\n", m_photoNumber, m_hasDescription && ml ? ml->LineCount() : 0);
}

void ChapterThemePhoto::Navigate(int move, int pick) {
    const int count = PhotoCount();
    if (count == 0) return;
    StepThemePhotos(count, move, pick, &m_first, &m_selected);
    // Each visible slot j gets the photo at m_first + j: images 0 and 1 are the plain fit, and
    // image 2 carries the frame.
    for (int j = 0; j < std::min(kThemeThumbnails, count); ++j) {
        NvControl* c = BoardControl(themephoto::kFirstThumbnail + j);
        NvImageData* photo = m_photos[static_cast<size_t>(m_first + j)];
        if (!c) continue;
        c->m_images[0] = FittedImage(c, photo);
        c->m_images[1] = FittedImage(c, photo);
        c->m_images[2] = FittedImage(c, photo, kChosenFrameWidth, kChosenFrame);
        c->SetUpdateFlag(true);
    }
    if (m_selected < count) {
        // The selected photo's slot in the window is marked, and that photo fills the large
        // control.
        m_thumbnails.SelectById(themephoto::kFirstThumbnail + m_selected - m_first, true);
        if (NvControl* large = BoardControl(themephoto::kPhoto)) {
            large->m_images[0] = FittedImage(large, m_photos[static_cast<size_t>(m_selected)]);
            large->SetUpdateFlag(true);
        }
        if (NvControl* banner = BoardControl(themephoto::kBanner)) banner->SetUpdateFlag(true);
    }
    DebugTrace(2, "[THEME] photo %d of %d, thumbnails from %d\n", m_selected + 1, count, m_first + 1);
    m_fullRedraw = true;
}

int32_t ChapterThemePhoto::OnControlEvent(int32_t id, int32_t, int32_t) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    const std::u16string name(Terminated(m_item.szName, kSchNameChars));
    const MapPoint position{static_cast<int32_t>(m_item.pt.x), static_cast<int32_t>(m_item.pt.y)};
    switch (id) {
        case themephoto::kRoute: {
            // Each action returns 1 whether or not an item is present; without one it does
            // nothing.
            if (!m_haveItem) return 1;
            SearchResult place;
            place.pt = m_item.pt;
            std::copy(name.begin(), name.end(), place.szName);
            RouteToPlace(place, name, m_role);
            return 1;
        }
        case themephoto::kShowOnMap:
            if (m_haveItem) ShowPlaceOnMap(name, position, kShowLevel);
            return 1;
        case themephoto::kOwnTheme:
            // Own theme is refused in entry mode 2, matching the disabled button.
            if (!m_haveItem || m_entryMode == 2) return 1;
            // The pending theme is reset before it is filled, then the theme page is opened by an
            // event.
            info->PendingMyTheme = _tagUISTRUCT_MYTHEME{};
            info->PendingMyThemeIndex = 0;
            info->PendingMyTheme.nThemeID = static_cast<int32_t>(m_item.nThemeKey);
            info->PendingMyTheme.PosInfo = MakeCoursePos(position.x, position.y, name).PosInfo;
            ChapterManager::PostChapterEvent(themephoto::kEventOwnTheme);
            return 1;
        case themephoto::kAround: {
            if (!m_haveItem) return 1;
            info->ThemeAroundCentre = position;
            // The name buffer is zeroed first and the fitted name is at most kThemeNameUnits - 1
            // units, so a terminator remains.
            std::fill(std::begin(info->m_szThemeName), std::end(info->m_szThemeName), u'\0');
            const std::u16string fitted = FitText(name, CMgrConfigUIInfo::kThemeNameUnits - 1);
            std::copy(fitted.begin(), fitted.end(), info->m_szThemeName);
            ChapterManager::PostChapterEvent(themephoto::kEventAround);
            return 1;
        }
        case themephoto::kPrevious:
            Navigate(-1, -1);
            return 1;
        case themephoto::kNext:
            Navigate(1, -1);
            return 1;
        case themephoto::kFirstThumbnail:
        case themephoto::kFirstThumbnail + 1:
        case themephoto::kFirstThumbnail + 2:
            // A thumbnail with no photo behind it is ignored.
            if (id - themephoto::kFirstThumbnail < PhotoCount()) Navigate(0, id - themephoto::kFirstThumbnail);
            return 1;
        case themephoto::kScroll:
            // The text follows the ball scroll's top line, only when a description was loaded.
            if (m_hasDescription) {
                NvControl* text = BoardControl(themephoto::kText);
                NvCtrlBallScroll* ball = BallScroll();
                if (text && ball && text->GetTextML()) {
                    text->GetTextML()->SetTopLine(ball->GetTopIndex());
                    text->SetUpdateFlag(true);
                }
                m_fullRedraw = true;
            }
            return 1;
        default: break;
    }
    return 0;
}

// ---- chapter 156 -----------------------------------------------------------------------

ChapterThemePhotoSample::ChapterThemePhotoSample(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kThemePhotoBoardId, 2, 3);
}

void ChapterThemePhotoSample::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    if (NvControl* c = BoardControl(themephoto::kFirstThumbnail)) {
        NvResourceLoaderEx* pack = Pack();
        // The sample uses photo 1 of kSampleNumber; the image is freed once it has been fitted.
        NvImageData* photo = pack ? pack->LoadImageByName(ThemePhotoName(kSampleNumber, 1)) : nullptr;
        if (photo) {
            c->m_images[0] = FittedImage(c, photo);
            NvResourceLoaderEx::FreeImage(photo);
            c->SetUpdateFlag(true);
        }
    }
    std::u16string text;
    const bool described = LoadThemeDescription(kSampleNumber, &text) == 1;
    NvTextML* ml = StretchedText();
    // Plain text here, whereas the item page uses markup with a title.
    if (described && ml) ml->SetText(text.c_str());
    SetBall(described && ml ? ml->LineCount() : 0);
    m_fullRedraw = true;
}

int32_t ChapterThemePhotoSample::OnControlEvent(int32_t id, int32_t, int32_t) {
    // Only the scroll control is handled; other ids return 0.
    if (id != themephoto::kScroll) return 0;
    NvControl* text = BoardControl(themephoto::kText);
    NvCtrlBallScroll* ball = BallScroll();
    if (text && ball && text->GetTextML()) text->GetTextML()->SetTopLine(ball->GetTopIndex());
    BoardHelper helper;
    // Frame, text and scroll are redrawn together after scrolling.
    for (int32_t c : {themephoto::kFrame, themephoto::kText, themephoto::kScroll}) helper.RedrawControl(c);
    m_fullRedraw = true;
    return 1;
}
