/*
 * A gtest base fixture for picker screens. Suite setup builds one test root, shared by every test,
 * whose fonts cover the UI text tables plus extra Hangul glyphs. Each test then gets its own
 * config folder, a started board host, an emptied main queue and a voice recorder installed as the
 * periodic links. A test opens one screen with Open, drives it through Touch, Press, PressRow and
 * scripted box answers, and reads back control state, posted chapter events, played clips and
 * golden frame comparisons. TearDown releases the screen before unhooking the links and clearing
 * the queue.
 */
#pragma once
// The pickers on the demo boards: a board host with the demo UI, a config
// folder of their own for the stores, presses by layout id (list rows by
// row), the events the screen posted and the voice clips it played.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/nv_config.h"
#include "platform/codepage.h"
#include "shell/chapter_base.h"
#include "shell/main_queue.h"
#include "shell/periodic_links.h"
#include "support/temp_dir.h"
#include "tests/shell/shell_board_fixture.h"
#include "tests/uikit/golden_png.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_list.h"

namespace pickertest {

// Records the voice sentences the screens play.
class VoiceLinks : public PeriodicLinks {
public:
    // Appends one entry per clip id, so a call with count 3 adds three entries sharing the
    // channel. The second argument is not recorded, and every call reports 1.
    int PlayVoice(int channel, uint32_t, const uint32_t* ids, int count) override {
        for (int i = 0; i < count; ++i) played.push_back({channel, ids[i]});
        return 1;
    }
    struct Played {
        int channel;
        uint32_t clip;
        // The defaulted equality lets a test compare played against an expected vector with
        // EXPECT_EQ.
        bool operator==(const Played&) const = default;
    };
    std::vector<Played> played;
};

class PickerScreenTest : public shelltest::ShellBoardTest {
protected:
    // The shell's test root, with the glyphs of the places, areas and
    // categories the pickers list in the test fonts.
    static void SetUpTestSuite() {
        // The directory and the text manager are created once for the suite and shared by all of
        // its tests.
        s_dir = new testsupport::TempDir();
        std::string error;
        ASSERT_TRUE(WriteRoot(s_dir->Path(), &error)) << error;
        std::string extra;
        // These glyphs are converted to CP949 and appended to the table texts, so the generated
        // fonts can draw them.
        platform::Utf16ToCp949(u"전체폴더기본가족친구회사맛집국수나다라마바사아항목삭제모든하시겠습니까않았"
                               u"한빛로약국누리대병원청람카페루공새솔은행서울특별시전국음식점한충소주변검색"
                               u"지정선택되어있엔크린칼텍스현대오일뱅쌍용기타금융문화생활편의",
                               extra);
        std::string texts;
        for (const char* name : {"text_general.txt", "text_map.txt"}) {
            std::vector<uint8_t> table;
            // A table that cannot be read is skipped rather than failing the setup.
            if (platform::ReadWholeFile(s_dir->Path() + "/UI/" + name, table)) texts.append(table.begin(), table.end());
        }
        ASSERT_TRUE(uitest::MakeTestFonts(s_dir->Path(), texts + extra));
        s_texts = new MgrText();
        const std::string ui = s_dir->Path() + "/UI";
        s_texts->Init(std::u16string(ui.begin(), ui.end()).c_str(), 0);
        NvRegisterStandardControls();
    }

    void SetUp() override {
        // Config paths point into this test's own folder, so stores written by one test do not
        // reach the next.
        NvFilePath::SetFolders(NvString::FromUtf8(m_config.File("config")), NvString::FromUtf8(m_config.Path()));
        StartHost();
        MainQueue::Instance().Clear();
        SetPeriodicLinks(&m_voice);
    }
    void TearDown() override {
        // The screen is released first, while the links and the host it was opened on are still in
        // place.
        m_screen.reset();
        SetPeriodicLinks(nullptr);
        MainQueue::Instance().Clear();
        ShellBoardTest::TearDown();
        NvFilePath::SetFolders(NvString(), NvString());
    }
    static std::vector<int32_t> PostedEvents() {
        std::vector<int32_t> events;
        MainMessage m;
        // Drains the whole queue and drops every message that is not a chapter event, so a second
        // call sees only events posted since the first.
        while (MainQueue::Instance().TryTake(m))
            if (m.message == kWmChapterEvent) events.push_back(static_cast<int32_t>(m.wParam));
        return events;
    }
    template <class Screen>
    Screen& Open(std::unique_ptr<Screen> screen, int32_t entryMode = 0) {
        // The entry mode is set before ActiveChapter. The fixture keeps ownership, so opening
        // another screen destroys the previous one.
        screen->SetEntryMode(entryMode);
        screen->ActiveChapter();
        Screen& ref = *screen;
        m_screen = std::move(screen);
        return ref;
    }
    void Touch(int32_t x, int32_t y) {
        m_screen->OnMessage(kChapterMsgLButtonDown, 0, NvMakePoint(x, y));
        // Each touch is followed by a frame update at the source's current time, so the screen's
        // changes are visible before the next query.
        m_host->UpdateFrame(m_source.Now());
    }
    void Press(int32_t layoutId) {
        NvControl* c = m_host->GetControl(layoutId);
        ASSERT_NE(c, nullptr) << layoutId;
        const NvRect& r = c->GetRect();
        Touch(r.x + r.width / 2, r.y + r.height / 2);
    }
    // The centre of a message box's child (1 and 2 the buttons of a
    // two-button box, 4 the single button).
    uint32_t BoxButton(int child) {
        const tagUISCRIPT_CONTROL* box = m_host->Script()->GetControl(779);
        const tagUISCRIPT_CONTROL* button = m_host->Script()->GetControl(780 + child);
        // The box is centred on 400, 240. For a 480 x 240 box, a button at image offset 20, 150
        // with size 100 x 60 gets its centre at 230, 300.
        return NvMakePoint(400 - box->width / 2 + button->image[0].x + button->width / 2,
                           240 - box->height / 2 + button->image[0].y + button->height / 2);
    }
    // Answers the next boxes with these children, each 100 ms after the
    // last.
    void Answer(std::initializer_list<int> children) {
        // Each answer is a press at that button's centre, followed by a 0x113 message carrying
        // 1026. Both are queued 100 ms after the previous event.
        m_source.m_script.clear();
        for (int child : children) {
            m_source.Add(100, kNvWmLButtonDown, 0, BoxButton(child));
            m_source.Add(100, 0x113, 1026);
        }
    }
    NvCtrlList* List(int32_t layoutId) {
        NvControl* c = m_host->GetControl(layoutId);
        // Returns null for a control that is not a list, so PressRow's assertion fails on a wrong
        // id.
        return c && c->IsKindOf(&NvCtrlList::kClass) ? static_cast<NvCtrlList*>(c) : nullptr;
    }
    void PressRow(int32_t listId, int row) {
        NvCtrlList* list = List(listId);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->Row(row), nullptr) << row;
        const NvRect& r = list->Row(row)->GetRect();
        Touch(r.x + r.width / 2, r.y + r.height / 2);
    }
    std::string RowText(int32_t listId, int row, bool sub = false) {
        NvCtrlList* list = List(listId);
        // A missing list or row yields an empty string instead of failing.
        if (!list || !list->Row(row)) return "";
        const char16_t* t = list->Row(row)->GetText(sub);
        return platform::Utf16ToUtf8(t ? t : u"");
    }
    std::string Text(int32_t layoutId, bool sub = false) {
        NvControl* c = m_host->GetControl(layoutId);
        const char16_t* t = c ? c->GetText(sub) : nullptr;
        return platform::Utf16ToUtf8(t ? t : u"");
    }
    bool Shown(int32_t layoutId) {
        NvControl* c = m_host->GetControl(layoutId);
        return c && !c->IsHidden();
    }
    bool Dimmed(int32_t layoutId) {
        NvControl* c = m_host->GetControl(layoutId);
        return c && c->IsDimmed();
    }
    bool Checked(int32_t layoutId) {
        NvControl* c = m_host->GetControl(layoutId);
        auto* press = dynamic_cast<NvCtrlPress*>(c);
        return press && press->m_checked != 0;
    }
    void Golden(const std::string& name) {
        m_screen->Update();
        m_host->DrawFrame(true, true);
        const int differ = uitest::CompareGolden(m_window->Frame(), name);
        EXPECT_GE(differ, 0) << "golden missing";
        // A negative result means the golden image is missing. Up to 768 differences are
        // tolerated, which is one in 500 of an 800 x 480 frame.
        EXPECT_LE(differ, 800 * 480 / 500);
    }

    testsupport::TempDir m_config;
    VoiceLinks m_voice;
    std::unique_ptr<BaseChapter> m_screen;
};

}  // namespace pickertest
