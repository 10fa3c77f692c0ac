#pragma once
// The register-place dialog: a place stored as a registered place (chapter
// 20) or a stored one changed (chapter 75) on board 48. The dialog works on
// a copy of the place handed over by the opener (with its stored index for a
// change), lets the driver name it, write a memo, mark it as home or office,
// and open the icon, voice, folder and alarm-time pickers, which write into
// the copy; only save writes the copy into the store and its file.
#include <cstdint>

#include "settings/reg_dest.h"
#include "shell/chapter_base.h"
#include "shell/chapter_parts.h"

class CMgrConfigUIInfo;

class ChapterEditRegLoc : public BaseChapterUICommon {
public:
    // Controls of board 48.
    enum Control : int32_t {
        kTitle = 4,
        kName = 13,
        kHome = 14,
        kOffice = 15,
        kOther = 16,
        kIcon = 17,
        kVoice = 18,
        kFolder = 19,
        kAlarmOn = 20,
        kAlarmOff = 21,
        kAlarmTime = 22,
        kMemo = 23,
        kSave = 24,
        kCancel = 26,
        kKeyboard = 27,
    };
    static constexpr int kFieldChars = 16;

    explicit ChapterEditRegLoc(int32_t chapterId);

    int32_t OnCreate() override;
    int32_t OnBoardLoaded() override;
    int32_t OnActivate() override;
    int32_t OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) override;

    const _tagUISTRUCT_REGDEST& Record() const { return m_record; }
    bool IsModify() const { return m_chapterId == 75; }

    // The save checks in order; true when the place was stored and saved.
    bool Save();

private:
    void OnRefresh();
    void TakeFieldTexts();

    CMgrConfigUIDataRegDest* m_store;
    CMgrConfigUIInfo* m_info;
    // Stored index of the place being changed (chapter 75).
    int32_t m_storedIndex = -1;
    _tagUISTRUCT_REGDEST m_record;
    ChapterInputForm m_form;
};
