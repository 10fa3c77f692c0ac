// Every text of every demo board stands out from what is behind it, by day
// and by night: the colour of its font against the board as the toolkit
// draws it under the text's box, at a contrast of at least 4.5:1 (relative
// luminance as the web's accessibility rules define it). The boards are
// drawn without fonts, so the frame holds only what lies behind the texts.
// The texts of a popup, or of a panel that starts hidden, are checked over
// it as it shows; the buttons, toggles and tabs with a dimmed face also
// dimmed, in their dimmed caption colour.
// Also: no text box stands half under another part of its board.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo_ui_root.h"
#include "render/vector_font.h"
#include "support/temp_dir.h"
#include "tools/writers/ui_resource_writer.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_button.h"
#include "uikit/image_resource.h"
#include "uikit/presenter.h"
#include "uikit/renderer.h"
#include "uikit/ui_script.h"

namespace {

using testsupport::TempDir;

constexpr double kLeast = 4.5;
// The share of the pixels under a text it may ignore: an icon beside the
// text, the bevel of a face.
constexpr double kIgnoredShare = 0.2;
// The colour key of the pictures (magenta): never shown.
constexpr uint16_t kKey565 = 0xF81F;

double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(int red, int green, int blue) {
    return 0.2126 * Channel(red) + 0.7152 * Channel(green) + 0.0722 * Channel(blue);
}

// Every RGB565 value's luminance, worked once: a board's check reads
// hundreds of thousands of pixels.
double Luminance565(uint16_t pixel) {
    static const std::array<double, 65536> table = [] {
        std::array<double, 65536> values{};
        for (uint32_t p = 0; p < values.size(); ++p) {
            const int r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
            values[p] = Luminance((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
        }
        return values;
    }();
    return table[pixel];
}

double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(ContrastTest, RatiosWorkedByHand) {
    EXPECT_NEAR(Contrast(Luminance(0, 0, 0), Luminance(255, 255, 255)), 21.0, 1e-9);
    // #767676 on white is the lightest grey that passes 4.5:1; #777777 fails.
    EXPECT_NEAR(Contrast(Luminance(0x76, 0x76, 0x76), 1.0), 4.54, 0.01);
    EXPECT_LT(Contrast(Luminance(0x77, 0x77, 0x77), 1.0), kLeast);
    // White on the toolkit's button blue #3A6EA5.
    EXPECT_NEAR(Contrast(1.0, Luminance(0x3A, 0x6E, 0xA5)), 5.31, 0.01);
}

// The contrast the text reaches against all but kIgnoredShare of the
// pixels inside the box's rim (an eighth of its width and a fifth of its
// height on each side, as the toolkit takes a dimmed caption's ground).
double BoxContrast(const DibImage565& frame, int x, int y, int width, int height, double text) {
    x += width / 8;
    width = width * 3 / 4;
    y += height / 5;
    height = height * 3 / 5;
    std::vector<double> ratios;
    ratios.reserve(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)));
    for (int row = std::max(0, y); row < std::min(frame.Height(), y + height); ++row)
        for (int column = std::max(0, x); column < std::min(frame.Width(), x + width); ++column)
            if (frame.Pixel(column, row) != kKey565)
                ratios.push_back(Contrast(text, Luminance565(frame.Pixel(column, row))));
    if (ratios.empty())
        return 21.0;
    const auto at =
        ratios.begin() + static_cast<std::ptrdiff_t>(kIgnoredShare * static_cast<double>(ratios.size()));
    std::nth_element(ratios.begin(), at, ratios.end());
    return *at;
}

class DemoContrastTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        std::string text, error;
        ASSERT_TRUE(uiwriter::ReadDemoUiText(text, &error)) << error;
        s_source = new uiwriter::UiSource();
        ASSERT_TRUE(uiwriter::ParseUiSource(text, *s_source, &error)) << error;
        ASSERT_TRUE(uitest::WriteUiResourcesOnce(*s_source, text, s_dir->Path(), &error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_source;
        delete s_dir;
    }
    void TearDown() override {
        NvReleaseResourceLoader();
        NvGetImageDataPool()->Clear();
    }

    // The items of each board, by board id (both layout tables).
    static std::map<int, std::vector<const uiwriter::LayoutItem*>> Boards() {
        std::map<int, std::vector<const uiwriter::LayoutItem*>> boards;
        for (const auto& item : s_source->tables.layout1)
            boards[item.board].push_back(&item);
        for (const auto& item : s_source->tables.layout2[0])
            boards[item.board].push_back(&item);
        return boards;
    }

    static TempDir* s_dir;
    static uiwriter::UiSource* s_source;

    // The boards are drawn without fonts: every text asks for its font and
    // is refused. A font held for the whole test keeps the font pool up
    // between those asks, as the program's own fonts do, instead of the
    // pool being made and dropped again at each text.
    CMneVectorFont m_poolHolder;
};

TempDir* DemoContrastTest::s_dir = nullptr;
uiwriter::UiSource* DemoContrastTest::s_source = nullptr;

const uiwriter::FontRecord* FindFont(const uiwriter::ScriptTables& tables, int id, int colour) {
    const auto& fonts = id < 100 ? tables.fonts1 : tables.fonts2[colour];
    for (const auto& font : fonts)
        if (font.id == id)
            return &font;
    return nullptr;
}

bool StartsHidden(const NvControl* control) {
    return control->m_flags & (kNvFlagHidden | kNvFlagPopup);
}

// The item and its parents, up to the board. Parent 0 is the board
// itself, not its first item: an item without a parent shows whether or
// not item 0 (on the drive boards a hidden full-screen part) does.
std::vector<int> Chain(NvBoardManager& host, int layoutId) {
    std::vector<int> chain;
    for (int guard = 0; guard < 64 && layoutId >= 0; ++guard) {
        const NvControl* control = host.GetControl(layoutId);
        if (!control)
            break;
        chain.push_back(layoutId);
        if (control->m_parentLayoutId == layoutId || control->m_parentLayoutId == 0)
            break;
        layoutId = control->m_parentLayoutId;
    }
    return chain;
}

bool Overlaps(const NvRect& a, const NvRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Same(const NvRect& a, const NvRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool Holds(const NvRect& outer, const NvRect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

TEST_F(DemoContrastTest, EveryTextOfEveryBoardStandsOutByDayAndByNight) {
    const uiwriter::ScriptTables& tables = s_source->tables;
    std::map<int, const uiwriter::ControlRecord*> controls;
    for (const auto& control : tables.controls)
        controls[control.id] = &control;
    const auto boards = Boards();

    int checked = 0;
    std::set<int> failingBoards;
    std::ostringstream failures;
    const std::string ui = s_dir->Path() + "/UI";
    // The frames a board is checked against, kept from board to board so
    // that each copy of a frame goes into a buffer made before.
    std::vector<DibImage565> shots;
    for (int colour = 0; colour < 2; ++colour) {
        // One host for every board of a colour scheme, as the program keeps
        // one. Each board is loaded a second after the last (the host takes
        // a board's background for the screen at most once a second) and
        // drawn from a cleared back buffer, so no board shows through
        // another.
        NvHeadlessPresenter window(800, 480);
        NvBoardManager host(ui.c_str());
        ASSERT_TRUE(host.Start(&window, 800, 480, 0, 0, colour));
        for (const auto& [board, items] : boards) {
            NvToolkit().tick += 1000;
            ASSERT_TRUE(host.LoadBoard(board)) << "board " << board;
            NvBackBuffer()->Fill(0);
            // The board as it opens, and each hidden text over what shows
            // with it: the outermost hidden part that holds it (a popup, or a
            // panel a screen shows when it needs it), its parents and the
            // parts of that group before it whose box holds its box (the
            // faces shown behind it; a part with the very same box is one
            // the text is shown instead of). A text that starts hidden itself shows
            // in place of the group's parts its box runs into without
            // holding (the target block instead of the second turn): they
            // are hidden for it.
            host.DrawFrame(true, true);
            // The parts shown, and the parts hidden, for a text.
            using Scene = std::pair<std::set<int>, std::set<int>>;
            size_t taken = 0;
            const auto take = [&] {
                if (taken == shots.size())
                    shots.emplace_back();
                shots[taken] = window.Frame();
                return taken++;
            };
            std::map<Scene, size_t> frames;
            frames[{}] = take();
            std::vector<Scene> shownWith(items.size());
            std::vector<int> groupOf(items.size(), -1);
            for (size_t i = 0; i < items.size(); ++i)
                for (int id : Chain(host, items[i]->layoutId))
                    if (StartsHidden(host.GetControl(id)))
                        groupOf[i] = id;
            for (size_t i = 0; i < items.size(); ++i) {
                const NvControl* control = host.GetControl(items[i]->layoutId);
                if (!control || groupOf[i] < 0 || (items[i]->textId == 0 && items[i]->font == 0))
                    continue;
                std::set<int> shown;
                for (size_t j = 0; j <= i; ++j) {
                    const NvControl* under = host.GetControl(items[j]->layoutId);
                    if (!under || groupOf[j] != groupOf[i] ||
                        (j < i && (!StartsHidden(under) || !Holds(under->m_rect, control->m_rect) ||
                                   Same(under->m_rect, control->m_rect))))
                        continue;
                    for (int id : Chain(host, items[j]->layoutId))
                        if (StartsHidden(host.GetControl(id)))
                            shown.insert(id);
                }
                std::set<int> replaced;
                for (size_t j = 0; j < items.size() && StartsHidden(control); ++j) {
                    const NvControl* beside = host.GetControl(items[j]->layoutId);
                    if (beside && j != i && groupOf[j] == groupOf[i] && !StartsHidden(beside) &&
                        Overlaps(beside->m_rect, control->m_rect) && !Holds(beside->m_rect, control->m_rect))
                        replaced.insert(items[j]->layoutId);
                }
                const Scene scene{shown, replaced};
                shownWith[i] = scene;
                if (frames.count(scene))
                    continue;
                std::vector<std::pair<NvControl*, uint16_t>> saved;
                for (int id : shown) {
                    NvControl* part = host.GetControl(id);
                    saved.emplace_back(part, part->m_flags);
                    part->SetFlags(false, kNvFlagHidden | kNvFlagPopup);
                    part->LoadImagesAll(0);
                }
                for (int id : replaced) {
                    NvControl* part = host.GetControl(id);
                    saved.emplace_back(part, part->m_flags);
                    part->SetFlags(true, kNvFlagHidden);
                }
                host.DrawFrame(true, true);
                frames[scene] = take();
                for (auto& [part, flags] : saved)
                    part->m_flags = flags;
            }

            // The buttons, toggles and tabs that show with the board and have
            // a dimmed face, dimmed: their dimmed caption style against it.
            std::vector<bool> pressable(items.size());
            for (size_t i = 0; i < items.size(); ++i) {
                const auto found = controls.find(items[i]->control);
                const int kind = found == controls.end() ? 0 : found->second->kind;
                const bool dimmedFace = found != controls.end() && found->second->image[3].id != 0;
                pressable[i] =
                    shownWith[i].first.empty() && dimmedFace &&
                    (kind == kUiKindButton || kind == kUiKindCheckBox || kind == kUiKindRadioButton);
                if (pressable[i])
                    NvSetControlDisable(host.GetControl(items[i]->layoutId), true, false);
            }
            host.DrawFrame(true, true);
            const size_t dimmed = take();

            for (int state : {0, 3}) {
                for (size_t i = 0; i < items.size(); ++i) {
                    const uiwriter::LayoutItem& item = *items[i];
                    if ((item.textId == 0 && item.font == 0) || (state == 3 && !pressable[i]))
                        continue;
                    const auto found = controls.find(item.control);
                    if (found == controls.end())
                        continue;
                    const uiwriter::ControlRecord& control = *found->second;
                    if (control.kind == kUiKindMapPanel || control.kind == kUiKindKeyboard)
                        continue;
                    const uiwriter::FontRecord* font = FindFont(tables, item.font, colour);
                    ASSERT_NE(font, nullptr) << "board " << board << " item " << item.layoutId;
                    const uiwriter::TextStyle& style = font->style[state];
                    int x = 0, y = 0;
                    host.GetControlPos(item.layoutId, &x, &y, 0, true);
                    const double ratio =
                        BoxContrast(shots[state == 3 ? dimmed : frames.at(shownWith[i])], x, y, control.width,
                                    control.height, Luminance(style.red, style.green, style.blue));
                    ++checked;
                    if (ratio < kLeast) {
                        failingBoards.insert(board);
                        failures << (colour ? "night" : "day") << " board " << board << " item "
                                 << item.layoutId << " (control " << control.id << " " << control.name
                                 << ", font " << item.font << ", "
                                 << (state == 3             ? "dimmed"
                                     : shownWith[i].first.empty() ? "shown"
                                                            : "hidden")
                                 << "): " << ratio << "\n";
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_TRUE(failingBoards.empty()) << failingBoards.size() << " boards:\n" << failures.str();
}

bool Meets(const NvRect& a, const NvRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A text box with a face of its own lies wholly on another part of its
// board, holds it wholly, or stays clear of it: one standing half under
// another part's picture shows a cut rim and loses its text under it.
// Compared are the parts that can show together: not a part and its
// parents, not two parts of one parent (one screen part places them and
// shows them in turn), not a popup (it stands over its board on purpose),
// not two parts of different panels (a part with parts of its own) nor a
// part of a hidden panel with one off it (the screens show such panels in
// turn), not an area (it only carries text).
TEST_F(DemoContrastTest, NoTextBoxStandsHalfUnderAnotherPartOfItsBoard) {
    const uiwriter::ScriptTables& tables = s_source->tables;
    const auto boards = Boards();
    std::set<int> areas;
    for (const auto& image : s_source->images)
        if (image.generator == "area")
            areas.insert(image.id);
    std::map<int, int> pictureOf;
    for (const auto& control : tables.controls)
        pictureOf[control.id] = control.image[0].id;
    const auto shows = [&](const uiwriter::LayoutItem& item) {
        const int picture = pictureOf[item.control];
        return picture != 0 && !areas.count(picture);
    };

    const std::string ui = s_dir->Path() + "/UI";
    std::ostringstream faults;
    int compared = 0;
    NvHeadlessPresenter window(800, 480);
    NvBoardManager host(ui.c_str());
    ASSERT_TRUE(host.Start(&window, 800, 480, 0, 0, 0));
    for (const auto& [board, boardItems] : boards) {
        const auto& items = boardItems;   // a plain reference: the lambda below takes it
        ASSERT_TRUE(host.LoadBoard(board)) << "board " << board;
        std::map<int, const uiwriter::LayoutItem*> byId;
        std::set<int> parents;
        for (const auto* item : items) {
            byId[item->layoutId] = item;
            if (const NvControl* control = host.GetControl(item->layoutId))
                if (control->m_parentLayoutId != item->layoutId)
                    parents.insert(control->m_parentLayoutId);
        }
        // The innermost panel each item lies on (-1: none), whether that
        // panel starts hidden, and whether a popup holds the item.
        std::vector<std::vector<int>> chains(items.size());
        std::vector<int> panelOf(items.size(), -1);
        std::vector<bool> hiddenPanel(items.size()), inPopup(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            chains[i] = Chain(host, items[i]->layoutId);
            for (int id : chains[i]) {
                inPopup[i] = inPopup[i] || byId.at(id)->popup;
                if (panelOf[i] < 0 && id != 0 && parents.count(id))
                    panelOf[i] = id;
            }
            hiddenPanel[i] = panelOf[i] >= 0 && StartsHidden(host.GetControl(panelOf[i]));
        }
        const auto together = [&](size_t i, size_t j) {
            if (inPopup[i] || inPopup[j])
                return false;
            if (panelOf[i] != panelOf[j] &&
                ((panelOf[i] >= 0 && panelOf[j] >= 0) || hiddenPanel[i] || hiddenPanel[j]))
                return false;
            const auto& ci = chains[i];
            const auto& cj = chains[j];
            return std::find(ci.begin(), ci.end(), items[j]->layoutId) == ci.end() &&
                   std::find(cj.begin(), cj.end(), items[i]->layoutId) == cj.end();
        };
        for (size_t i = 0; i < items.size(); ++i) {
            const NvControl* text = host.GetControl(items[i]->layoutId);
            if (!text || (items[i]->textId == 0 && items[i]->font == 0) || !shows(*items[i]))
                continue;
            for (size_t j = 0; j < items.size(); ++j) {
                const NvControl* other = host.GetControl(items[j]->layoutId);
                if (i == j || !other || !shows(*items[j]) || other->m_parentLayoutId == text->m_parentLayoutId ||
                    !together(i, j))
                    continue;
                ++compared;
                const NvRect& a = text->m_rect;
                const NvRect& b = other->m_rect;
                if (Meets(a, b) && !Holds(a, b) && !Holds(b, a))
                    faults << "board " << board << " item " << items[i]->layoutId << " (" << a.x << "," << a.y
                           << " " << a.width << "x" << a.height << ") half under item " << items[j]->layoutId
                           << " (" << b.x << "," << b.y << " " << b.width << "x" << b.height << ")\n";
            }
        }
    }
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(faults.str(), "");
}

}  // namespace
