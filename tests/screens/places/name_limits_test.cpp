// The name fields of the safety point, the quick-menu entry and the saved
// course take as many characters as their stored names hold, no more.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "screens/places/quick_menu_screens.h"
#include "screens/places/safe_points.h"
#include "screens/route/course_save.h"
#include "shell/board_helper.h"
#include "tests/shell/shell_board_fixture.h"
#include "uikit/ctrl_keyboard.h"

namespace {

class NameLimitsTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override { StartHost(); }
};

// Each case clears the field and then presses the first direct key 40 times, more than the largest
// limit of 31, so the field must end up holding exactly limit copies of 'Y' and no more.
TEST_F(NameLimitsTest, TypingStopsAtTheNamesLength) {
    struct Case {
        const char* what;
        // A fresh screen is made for each case, so nothing typed in one case carries over to the
        // next.
        std::function<std::unique_ptr<BaseChapterBoard>()> make;
        // These are the control ids of the name field and of the keyboard that types into it on
        // that screen.
        int32_t name, keyboard;
        size_t limit;
    } cases[] = {
        {"safety point", [] { return std::make_unique<ChapterEditRegSafeLoc>(150); }, ChapterEditRegSafeLoc::kName,
         ChapterEditRegSafeLoc::kKeyboard, 16},
        {"quick menu", [] { return std::make_unique<ChapterEditQuickMenu>(115); }, ChapterEditQuickMenu::kName,
         ChapterEditQuickMenu::kKeyboard, 31},
        {"saved course", [] { return std::make_unique<ChapterSaveCourse>(90); }, ChapterSaveCourse::kName,
         ChapterSaveCourse::kKeyboard, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<BaseChapterBoard> screen = c.make();
        screen->OnInitBoard();
        screen->ActiveChapter();
        // Clearing first makes the count start from an empty field, whatever name the screen
        // loaded.
        screen->OnControlEvent(c.keyboard, kTextKeyClear, kKeyboardActionKey);
        for (int i = 0; i < 40; ++i) screen->OnControlEvent(c.keyboard, kTextDirectKeyFirst, kKeyboardActionKey);
        NvControl* field = BoardHelper::Control(c.name);
        ASSERT_NE(field, nullptr);
        const char16_t* text = field->GetText(false);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text), std::u16string(c.limit, u'Y'));
        // The chapter is deactivated before the screen object is destroyed at the end of the loop
        // pass.
        screen->DeActiveChapter();
    }
}

}  // namespace
