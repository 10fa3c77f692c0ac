#pragma once
// The voice guidance pages: the voice guidance page (106) and its six child
// pages, each editing one child of the page's record in place: highway
// guidance (107) and normal-road guidance (108) as 5 x 4 grids whose first
// row switches its column, the camera announcement distances (109), the
// safe-driving items (110), the speed alarm (111, with a sample sentence
// for each alarm kind) and the other voice items (113).
#include "screens/settings/setting_page.h"

// The fixed patterns of the grids and the camera distances (rows 0-4, four
// columns each; the distances as two groups of eight).
struct VoiceGridPreset {
    int32_t cells[5][4];
};
extern const VoiceGridPreset kHiwayDefault, kHiwayPresetA, kHiwayPresetB;
extern const VoiceGridPreset kNormalwayDefault, kNormalwayPresetA, kNormalwayPresetB;
extern const int32_t kCameraDistanceDefault[16], kCameraDistancePresetA[16], kCameraDistancePresetB[16];

// The grid rules, applied before the pressed cell toggles: turning a
// column's master (row 0) off clears the column's rows 1-4; turning on a
// cell of rows 1-4 turns its column's master on.
void ApplyVoiceGridRule(int32_t (&grid)[5][4], int row, int column);

class ChapterVoiceGuidePage : public RecordPage<CMgrConfigUISettingDlgVoiceGuide> {
public:
    explicit ChapterVoiceGuidePage(int32_t chapterId = 106);

protected:
    void DeclareBindings() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;
};

// Pages 107 and 108 over their record's grid.
template <class GridRecord>
class ChapterVoiceGridPage : public RecordPage<GridRecord> {
public:
    ChapterVoiceGridPage(int32_t chapterId, int32_t boardId, GridRecord* handed, int32_t (GridRecord::*grid)[5][4],
                         const VoiceGridPreset* presetA, const VoiceGridPreset* presetB);

    int32_t (&Grid())[5][4] { return this->m_record->*m_grid; }
    // A cell pressed: the rules, then the toggle.
    void PressCell(int row, int column);

protected:
    void DeclareBindings() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;

private:
    int32_t (GridRecord::*m_grid)[5][4];
    const VoiceGridPreset* m_presetA;
    const VoiceGridPreset* m_presetB;
};

class ChapterHiwayVoicePage : public ChapterVoiceGridPage<CMgrConfigUISettingDlgVoiceGuideHiway> {
public:
    explicit ChapterHiwayVoicePage(int32_t chapterId = 107);
};

class ChapterNormalwayVoicePage : public ChapterVoiceGridPage<CMgrConfigUISettingDlgVoiceGuideNormalway> {
public:
    explicit ChapterNormalwayVoicePage(int32_t chapterId = 108);
};

class ChapterCameraDistancePage : public RecordPage<CMgrConfigUISettingDlgSafeVoiceGuideDist> {
public:
    explicit ChapterCameraDistancePage(int32_t chapterId = 109);
    // Value n (0-15) of the sixteen, in the order of the controls.
    int32_t& Value(int n);

protected:
    void DeclareBindings() override;
    void FillTexts() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;
};

class ChapterSafeDriveItemPage : public RecordPage<CMgrConfigUISettingDlgSafeDriveGuideItem> {
public:
    explicit ChapterSafeDriveItemPage(int32_t chapterId = 110);

protected:
    void DeclareBindings() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;
};

class ChapterSpeedAlarmPage : public RecordPage<CMgrConfigUISettingDlgSpeedOverAlram> {
public:
    explicit ChapterSpeedAlarmPage(int32_t chapterId = 111);

protected:
    void DeclareBindings() override;
    void HideMissing() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;
};

class ChapterEtcVoiceItemPage : public RecordPage<CMgrConfigUISettingDlgEtcVoiceGuideItem> {
public:
    explicit ChapterEtcVoiceItemPage(int32_t chapterId = 113);

protected:
    void DeclareBindings() override;
};
