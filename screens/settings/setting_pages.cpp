/*
 * Registers every settings page with the chapter factory, each under its chapter id. The factory
 * hands that id back to the lambda, so each page is built with the id it is registered under.
 * Chapters 25 and 26 share ChapterRouteConditions, which reads its chapter id to pick its title
 * and search type.
 */
#include <memory>

#include "screens/settings/map_display_page.h"
#include "screens/settings/poi_pages.h"
#include "screens/settings/route_pages.h"
#include "screens/settings/setting_page.h"
#include "screens/settings/simple_pages.h"
#include "screens/settings/style_pages.h"
#include "screens/settings/voice_pages.h"
#include "screens/settings/volume_traffic_pages.h"
#include "shell/chapter_manager.h"

namespace {

// The lambda passes the factory's id on, so the constructors' default ids are not used here.
template <class Page>
void Add(ChapterFactory& factory, int32_t chapterId) {
    factory.Register(chapterId, [](int32_t id) { return std::make_unique<Page>(id); });
}

}  // namespace

void RegisterSettingPages(ChapterFactory& factory) {
    Add<ChapterRepeatDestPage>(factory, 87);
    Add<ChapterTimePicker>(factory, 82);
    Add<ChapterMapDisplayPage>(factory, 97);
    Add<ChapterPoiDisplayPage>(factory, 98);
    Add<ChapterItemDrawPage>(factory, 99);
    Add<ChapterDetailCrossPage>(factory, 100);
    Add<ChapterAutoZoomPage>(factory, 101);
    Add<ChapterAutoThemePage>(factory, 102);
    Add<ChapterRouteSettingPage>(factory, 103);
    Add<ChapterRouteWeightPage>(factory, 104);
    // Both ids make the same class; page 26 alone allows the keep choice and searches again from
    // the routed course.
    Add<ChapterRouteConditions>(factory, 25);
    Add<ChapterRouteConditions>(factory, 26);
    Add<ChapterPoiCategoryPage>(factory, 105);
    Add<ChapterVoiceGuidePage>(factory, 106);
    Add<ChapterHiwayVoicePage>(factory, 107);
    Add<ChapterNormalwayVoicePage>(factory, 108);
    Add<ChapterCameraDistancePage>(factory, 109);
    Add<ChapterSafeDriveItemPage>(factory, 110);
    Add<ChapterSpeedAlarmPage>(factory, 111);
    Add<ChapterEtcVoiceItemPage>(factory, 113);
    Add<ChapterVolumeBrightPage>(factory, 114);
    Add<ChapterScreenStylePage>(factory, 115);
    Add<ChapterMapStylePage>(factory, 116);
    Add<ChapterMenuStylePage>(factory, 117);
    Add<ChapterMenuOrderPage>(factory, 118);
    Add<ChapterTrafficSettingPage>(factory, 119);
    Add<ChapterSubMenuStylePage>(factory, 120);
    Add<ChapterCarTypePage>(factory, 127);
}
