#pragma once
// The my-theme point dialog: a place added to the driver's own themes
// (chapter 55) or a stored one changed (chapter 58) on board 42: its name,
// icon, voice and folder. The twin of the register-place dialog for the
// my-theme store; the icon, voice and folder pickers write into the copy.
#include <cstdint>

#include "settings/my_theme.h"
#include "shell/chapter_base.h"
#include "shell/chapter_parts.h"

class CMgrConfigUIInfo;

class ChapterEditMyTheme : public BaseChapterUICommon {
public:
    enum Control : int32_t {
        kTitle = 4,
        kSave = 6,
        kCancel = 7,
        kName = 13,
        kIcon = 14,
        kVoice = 15,
        kFolder = 16,
        kKeyboard = 17,
    };
    static constexpr int kFieldChars = 16;

    explicit ChapterEditMyTheme(int32_t chapterId);

    int32_t OnCreate() override;
    int32_t OnBoardLoaded() override;
    int32_t OnActivate() override;
    int32_t OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) override;

    bool IsModify() const { return m_chapterId == 58; }
    const _tagUISTRUCT_MYTHEME& Record() const { return m_record; }
    bool Save();

private:
    void OnRefresh();

    CMgrConfigUIDataMyTheme* m_store;
    CMgrConfigUIInfo* m_info;
    int32_t m_storedIndex = -1;
    _tagUISTRUCT_MYTHEME m_record;
    ChapterInputForm m_form;
};
