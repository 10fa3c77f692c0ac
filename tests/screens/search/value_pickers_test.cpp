// The folder pickers and the value choice screens on their demo boards:
// what they list and show as chosen, what a press writes into the asking
// screen's int, the event that takes them back, and the voice previews.
#include <gtest/gtest.h>

#include <memory>

#include "guidance/audio_sink.h"
#include "guidance/sound_manager.h"
#include "platform/clock.h"

#include "screens/search/folder_picker.h"
#include "screens/search/value_picker.h"
#include "settings/handover.h"
#include "settings/my_theme.h"
#include "settings/reg_dest.h"
#include "tests/screens/search/picker_fixture.h"
#include "tools/writers/voice_bank_writer.h"

namespace {

using pickertest::PickerScreenTest;
using Played = pickertest::VoiceLinks::Played;

_tagUISTRUCT_REGDEST Place(const char16_t* name, int32_t folder) {
    _tagUISTRUCT_REGDEST place;
    place.nFolder = folder;
    std::char_traits<char16_t>::copy(place.PosInfo.szName, name, std::char_traits<char16_t>::length(name));
    place.PosInfo.wcPosition = {66000000, 19700000};
    return place;
}

_tagUISTRUCT_FOLDERITEM Folder(const char16_t* name) {
    _tagUISTRUCT_FOLDERITEM folder;
    std::char_traits<char16_t>::copy(folder.szFolderName, name, std::char_traits<char16_t>::length(name));
    return folder;
}

class FolderPickerTest : public PickerScreenTest {
protected:
    void SetUp() override {
        PickerScreenTest::SetUp();
        Clear();
    }
    void TearDown() override {
        Clear();
        PickerScreenTest::TearDown();
    }
    static void Clear() {
        CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
        while (places->GetItemCount() > 0) places->DeleteItem(0, -1, 1, 1);
        places->ResetFolders();
        places->SetSearchText(u"", 0);
        places->SetFolderFlag(0);
        CMgrConfigUIInfo::Instance()->PickTargetFolder = nullptr;
    }
    // Folders stored as 기본폴더 (0), 회사 (1), 가족 (2), 친구 (3): listed by
    // name after the default folder. One place in the default folder, two
    // in 회사, none in 가족, one in 친구.
    static void FourFolders() {
        CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
        for (const char16_t* name : {u"회사", u"가족", u"친구"}) places->AddFolder(Folder(name), 1);
        places->AddItem(Place(u"집앞", 0), 1);
        places->AddItem(Place(u"본사", 1), 1);
        places->AddItem(Place(u"지사", 1), 1);
        places->AddItem(Place(u"민수네", 3), 1);
    }
    int32_t m_chosen = 99;
};

TEST_F(FolderPickerTest, ListsAllFoldersFirstAndWritesTheStoredIndex) {
    FourFolders();
    CMgrConfigUIInfo::Instance()->PickTargetFolder = &m_chosen;
    ChapterFolderPicker& picker = Open(std::make_unique<ChapterFolderPicker>(kChapterRegDestFolderPicker));
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->PickTargetFolder, nullptr);
    EXPECT_EQ(picker.TotalRows(), 5);
    // An empty folder shows its name alone; the others their count.
    const std::vector<std::string> rows = {"전체폴더 (4)", "기본폴더 (1)", "가족", "친구 (1)", "회사 (2)"};
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(RowText(ChapterFolderPicker::kList, static_cast<int>(i)), rows[i]);
    Golden("pickers_folder_list");

    struct Case {
        int row;
        int32_t written;
    };
    // The value is the folder's stored index, not its list position.
    for (const Case c : {Case{2, 2}, Case{4, 1}, Case{1, 0}, Case{0, -1}}) {
        SCOPED_TRACE(c.row);
        m_chosen = 99;
        PressRow(ChapterFolderPicker::kList, c.row);
        EXPECT_EQ(m_chosen, c.written);
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    }
}

TEST_F(FolderPickerTest, WithoutFoldersOnlyTheAllRowAndNothingBelowIt) {
    CMgrConfigUIDataRegDest::Instance()->ClearFolders();
    CMgrConfigUIInfo::Instance()->PickTargetFolder = &m_chosen;
    Open(std::make_unique<ChapterFolderPicker>(kChapterRegDestFolderPicker));
    EXPECT_EQ(RowText(ChapterFolderPicker::kList, 0), "전체폴더");
    EXPECT_EQ(RowText(ChapterFolderPicker::kList, 1), "");
    // A row without a folder chooses nothing.
    PressRow(ChapterFolderPicker::kList, 1);
    EXPECT_EQ(m_chosen, 99);
    EXPECT_TRUE(PostedEvents().empty());
    PressRow(ChapterFolderPicker::kList, 0);
    EXPECT_EQ(m_chosen, -1);
    // Closing raises the folder list's flag word.
    m_screen->DeActiveChapter();
    EXPECT_EQ(CMgrConfigUIDataRegDest::Instance()->GetFolderFlag(), 1);
}

TEST_F(FolderPickerTest, ScrollingShowsTheNextPageAndAPressChoosesThere) {
    CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
    for (const char16_t* name : {u"가", u"나", u"다", u"라", u"마", u"바", u"사", u"아"})
        places->AddFolder(Folder(name), 1);
    CMgrConfigUIInfo::Instance()->PickTargetFolder = &m_chosen;
    ChapterFolderPicker& picker = Open(std::make_unique<ChapterFolderPicker>(kChapterRegDestFolderPicker));
    EXPECT_EQ(picker.TotalRows(), 10);
    // The board's list holds fewer rows than the picker's seven: a page is
    // the list's rows, none is lost between pages.
    const int rowsPerPage = List(ChapterFolderPicker::kList)->RowCount();
    ASSERT_LE(rowsPerPage, ChapterFolderPicker::kPageRows);
    auto* scroll = static_cast<NvCtrlListScroll*>(m_host->GetControl(ChapterFolderPicker::kScroll));
    scroll->SetTopIndex(rowsPerPage);
    m_screen->Update();
    EXPECT_EQ(picker.TopRow(), rowsPerPage);
    // Row r of the page is folder r + top - 1 by name: 가 is position 1.
    const char* byName[] = {"기본폴더", "가", "나", "다", "라", "마", "바", "사", "아"};
    EXPECT_EQ(RowText(ChapterFolderPicker::kList, 0), byName[rowsPerPage - 1]);
    PressRow(ChapterFolderPicker::kList, 0);
    EXPECT_EQ(m_chosen, rowsPerPage - 1);  // added in name order: the stored index equals the position
}

TEST_F(FolderPickerTest, ThemeFoldersCountTheThemePlaces) {
    CMgrConfigUIDataMyTheme* themes = CMgrConfigUIDataMyTheme::Instance();
    while (themes->GetItemCount() > 0) themes->DeleteItem(0, -1, 1, 1);
    themes->ResetFolders();
    themes->AddFolder(Folder(u"맛집"), 1);
    _tagUISTRUCT_MYTHEME place;
    place.nFolder = 1;
    std::char_traits<char16_t>::copy(place.PosInfo.szName, u"국수집", 3);
    themes->AddItem(place, 1);
    CMgrConfigUIInfo::Instance()->PickTargetFolder = &m_chosen;
    Open(std::make_unique<ChapterFolderPicker>(kChapterMyThemeFolderPicker));
    EXPECT_EQ(RowText(ChapterFolderPicker::kList, 0), "전체폴더 (1)");
    EXPECT_EQ(RowText(ChapterFolderPicker::kList, 2), "맛집 (1)");
    Golden("pickers_theme_folder_list");
    PressRow(ChapterFolderPicker::kList, 2);
    EXPECT_EQ(m_chosen, 1);
    m_screen->DeActiveChapter();
    EXPECT_EQ(themes->GetFolderFlag(), 1);
    while (themes->GetItemCount() > 0) themes->DeleteItem(0, -1, 1, 1);
    themes->ResetFolders();
}

class ValuePickerTest : public PickerScreenTest {
protected:
    void TearDown() override {
        CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
        info->PickTargetIcon = info->PickTargetVoice = info->PickTargetSettingValue = nullptr;
        PickerScreenTest::TearDown();
    }
    int32_t m_value = 0;
};

// Each screen shows the button of the current value as chosen, writes the
// pressed button's value and goes back.
TEST_F(ValuePickerTest, ShowsTheCurrentValueAndWritesThePressedOne) {
    struct Case {
        int32_t chapter;
        int32_t start;
        int32_t chosenButton;  // 0: none shows as chosen
        int32_t pressed;
        int32_t written;
    };
    const Case cases[] = {
        {kChapterPlaceIconPicker, 3, 8, 32, 27},
        {kChapterPlaceIconPicker, 30, 0, 5, 0},  // 30 has no button
        {kChapterPlaceSoundPicker, 7, 12, 5, 0},
        {kChapterThemeIconPicker, 0, 5, 10, 5},
        {kChapterThemeSoundPicker, 2, 7, 9, 4},
        {kChapterSettingValuePicker, 13, 18, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        m_value = c.start;
        CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
        info->PickTargetIcon = info->PickTargetVoice = info->PickTargetSettingValue = &m_value;
        Open(std::make_unique<ChapterValuePicker>(c.chapter));
        const ValuePickerLayout& layout = *ValuePickerLayoutOf(c.chapter);
        for (int i = 0; i < layout.buttonCount; ++i)
            EXPECT_EQ(Checked(layout.firstButton + i), layout.firstButton + i == c.chosenButton) << i;
        Press(c.pressed);
        EXPECT_EQ(m_value, c.written);
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
        EXPECT_TRUE(Checked(c.pressed));
        m_screen.reset();
    }
    // The settings value screen took and cleared its target; the icon and
    // sound targets stay for the editing screen.
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->PickTargetSettingValue, nullptr);
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->PickTargetIcon, &m_value);
}

TEST_F(ValuePickerTest, PreviewButtonsPlayTheirClipAndChangeNothing) {
    struct Case {
        int32_t chapter;
        int32_t button;
        uint32_t clip;
    };
    const Case cases[] = {
        {kChapterPlaceSoundPicker, 13, 15},  {kChapterPlaceSoundPicker, 14, 110}, {kChapterPlaceSoundPicker, 15, 112},
        {kChapterPlaceSoundPicker, 16, 111}, {kChapterPlaceSoundPicker, 17, 113}, {kChapterPlaceSoundPicker, 18, 14},
        {kChapterPlaceSoundPicker, 19, 16},  {kChapterThemeSoundPicker, 11, 121}, {kChapterThemeSoundPicker, 12, 120},
        {kChapterThemeSoundPicker, 13, 18},  {kChapterThemeSoundPicker, 14, 17},  {kChapterThemeSoundPicker, 15, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.chapter << " button " << c.button);
        m_value = 1;
        m_voice.played.clear();
        CMgrConfigUIInfo::Instance()->PickTargetVoice = &m_value;
        Open(std::make_unique<ChapterValuePicker>(c.chapter));
        Press(c.button);
        EXPECT_EQ(m_voice.played, (std::vector<Played>{{1, c.clip}}));
        EXPECT_EQ(m_value, 1);
        EXPECT_TRUE(PostedEvents().empty());
        m_screen.reset();
    }
}

// The same previews through the program's links to the sound unit: each
// clip is heard on channel 1 (a tone of its own length in small banks).
TEST_F(ValuePickerTest, PreviewsAreHeardOnTheSoundUnitsSecondChannel) {
    struct Case {
        int32_t chapter;
        int32_t button;
        uint32_t clip;
        size_t samples;
    };
    const Case cases[] = {
        {kChapterPlaceSoundPicker, 13, 15, 900},
        {kChapterPlaceSoundPicker, 15, 112, 1100},
        {kChapterThemeSoundPicker, 11, 121, 1300},
    };
    testsupport::TempDir banks;
    std::vector<writers::BankClip> clips;
    for (const Case& c : cases) {
        std::vector<int16_t> tone(c.samples);
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i % 40 < 20 ? 6000 : -6000);
        clips.emplace_back();
        ASSERT_TRUE(writers::MakeBankClip(c.clip, 0, tone, clips.back()));
    }
    std::string error;
    ASSERT_TRUE(writers::WriteVoiceBanks(banks.Path(), clips, &error)) << error;
    platform::FakeClock clock(5000);
    platform::ScopedClock scoped(clock);
    CaptureAudioSink* sinks[2] = {};
    MgrSoundManager& sound = MgrSoundManager::Instance();
    ASSERT_EQ(sound.Init(banks.Path(), {},
                         [&](int channel) {
                             auto sink = std::make_unique<CaptureAudioSink>();
                             sinks[channel] = sink.get();
                             return sink;
                         }),
              1);
    SetPeriodicLinks(&ProgramPeriodicLinks());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        const size_t before = sinks[1]->SoundCount();
        m_value = 1;
        CMgrConfigUIInfo::Instance()->PickTargetVoice = &m_value;
        Open(std::make_unique<ChapterValuePicker>(c.chapter));
        Press(c.button);
        for (int i = 0; i < 100 && sinks[1]->SoundCount() == before; ++i) sinks[1]->Written().Wait(100);
        ASSERT_EQ(sinks[1]->SoundCount(), before + 1);
        EXPECT_EQ(sinks[1]->Sounds().back().pcm.size(), c.samples * 2);
        EXPECT_EQ(m_value, 1);
        // Played out before the next.
        for (int i = 0; i < 100 && sound.IsPlaying(1); ++i) {
            clock.Advance(1000);
            sound.Unit(1)->Settled().Wait(100);
        }
        m_screen.reset();
    }
    EXPECT_EQ(sinks[0]->SoundCount(), 0u);
    SetPeriodicLinks(&m_voice);
    sound.Release();
}

TEST_F(ValuePickerTest, SettingsValueWithoutTargetChangesNothing) {
    Open(std::make_unique<ChapterValuePicker>(kChapterSettingValuePicker));
    Press(10);
    EXPECT_TRUE(PostedEvents().empty());
    for (int id = 6; id <= 18; ++id) EXPECT_FALSE(Checked(id)) << id;
}

TEST_F(ValuePickerTest, ThemeIconScreenShowsSixIconsOnly) {
    m_value = 2;
    CMgrConfigUIInfo::Instance()->PickTargetIcon = &m_value;
    Open(std::make_unique<ChapterValuePicker>(kChapterThemeIconPicker));
    for (int id = 5; id <= 10; ++id) EXPECT_TRUE(Shown(id)) << id;
    for (int id = 11; id <= 32; ++id) EXPECT_FALSE(Shown(id)) << id;
    Golden("pickers_theme_icon");
}

TEST_F(ValuePickerTest, Goldens) {
    struct Case {
        int32_t chapter;
        int32_t value;
        const char* golden;
    };
    for (const Case& c : {Case{kChapterPlaceIconPicker, 4, "pickers_place_icon"},
                          Case{kChapterPlaceSoundPicker, 2, "pickers_place_sound"},
                          Case{kChapterThemeSoundPicker, 0, "pickers_theme_sound"},
                          Case{kChapterSettingValuePicker, 7, "pickers_setting_value"}}) {
        SCOPED_TRACE(c.golden);
        m_value = c.value;
        CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
        info->PickTargetIcon = info->PickTargetVoice = info->PickTargetSettingValue = &m_value;
        Open(std::make_unique<ChapterValuePicker>(c.chapter));
        Golden(c.golden);
        m_screen.reset();
    }
}

}  // namespace
