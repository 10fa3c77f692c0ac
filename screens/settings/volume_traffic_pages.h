#pragma once
// The volume and brightness page (114): the player volumes during guidance,
// the touch sound and the automatic volume and brightness switches, stored
// on apply, and four buttons that change the device's volume and
// brightness at once (kept even when the page is left by back). The traffic
// page (119): how traffic is drawn and whether it re-routes, with the child
// page of the map screens traffic is drawn on.
#include "screens/settings/setting_page.h"

class ChapterVolumeBrightPage : public RecordPage<CMgrConfigUISettingDlgVolBri> {
public:
    explicit ChapterVolumeBrightPage(int32_t chapterId = 114);

protected:
    void DeclareBindings() override;
    void HideMissing() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;
};

class ChapterTrafficSettingPage : public RecordPage<CMgrConfigUISettingDlgTPEG> {
public:
    explicit ChapterTrafficSettingPage(int32_t chapterId = 119);

protected:
    void DeclareBindings() override;
    int32_t OnUpdate() override;
    void FillTexts() override;
    int32_t OnPagePress(int32_t controlId, int32_t value, int32_t action) override;

private:
    void MarkRerouteTime();
};
