#pragma once
// The status strip of the drive screens: the menu buttons, a rotating
// information line (where am I, the road sign ahead, distance and time
// left, the next target), two quick-menu buttons, the GPS or companion GPX
// lamp, the volume lamp and the mute button with the 12-hour clock. The
// half-map and eco screens use only the lamps, the clock and their own
// menu buttons.
#include <cstdint>
#include <functional>

#include "screens/drive/drive_guide_view.h"
#include "screens/drive/part_digits.h"
#include "screens/drive/scene_handler.h"

inline constexpr uint32_t kInfoLineModeMs = 5000;

// What the quick-menu buttons need of the menu screens: a command's two
// images, whether it needs guidance, running it (DoMenuCommand, point mode
// 2) and the chapter event it posts afterwards. Unset: the buttons stay
// hidden.
struct QuickMenuHooks {
    std::function<bool(int32_t command, int32_t* image0, int32_t* image1, int* needsGuidance)> describe;
    std::function<int(int32_t command)> run;           // the event to post afterwards (0 none)
    std::function<int()> menuBlocked;                 // CheckMenuBlocked
    std::function<int(int32_t placeIndex)> placeExists;  // registered place 1 or 2
    std::function<int()> tripReportHasContent;
    // The popups the strip opens: the quick-function menu, the volume and
    // brightness popup, and the trip report (each for the chapter).
    std::function<void(int32_t chapterId)> openQuickMenu;
    std::function<void(int32_t chapterId)> openVolume;
    std::function<void(int32_t chapterId)> openTripReport;
};
void SetQuickMenuHooks(QuickMenuHooks hooks);

// Control ids of one chapter's strip.
struct StatusBarIds {
    int32_t menu, quick, volume, gps, gpx, mute, hour, minute;
};
StatusBarIds StatusBarIdsFor(int32_t chapterId);

// The hour shown on the 12-hour clock (0 shows as 12).
inline int32_t TwelveHour(int32_t hour) { return hour % 12 == 0 ? 12 : hour % 12; }

class DriveStatusBar : public SceneHandler {
public:
    DriveStatusBar() : SceneHandler("DriveStatusBar") {}
    void Activate(int32_t chapterId) override;
    void OnDeactivate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;

    int32_t InfoMode() const { return m_infoMode; }
    int32_t QuickCount() const { return m_quickCount; }

private:
    void Lamps(const DriveGuideView& v);
    void Clock();
    void InfoLine(const DriveGuideView& v);
    void QuickButtons(const DriveGuideView& v);
    void NextInfoMode();
    bool QuickDisabled(int32_t command, const DriveGuideView& v) const;

    int32_t m_chapter = 16;
    StatusBarIds m_ids{};
    int32_t m_infoMode = 0;
    uint32_t m_infoTick = 0;
    int32_t m_quickCount = 0;
    int32_t m_quickIds[2] = {};
    PartImage m_clockDigits{2395};
    int32_t m_shown[5] = {-1, -1, -1, -1, -1};  // year, month, day, hour, minute
};
