#include "screens/settings/settings_screens.h"

#include <memory>

#include "screens/settings/building_info.h"
#include "screens/settings/gps_setting.h"
#include "screens/settings/info_screens.h"
#include "screens/settings/main_menu.h"
#include "screens/settings/menu_editors.h"
#include "screens/settings/setting_page.h"
#include "screens/settings/theme_photo.h"
#include "shell/chapter_manager.h"

// Registers the settings, menu and information screens by chapter id, then the setting pages and
// the GPS screens. Most ids are plain numbers; four screens use named chapter constants.
void RegisterSettingsScreens(ChapterFactory& factory) {
    factory.Register(6, [](int32_t id) { return std::make_unique<ChapterMainMenu>(id); });
    factory.Register(42, [](int32_t id) { return std::make_unique<ChapterPointSearchMenu>(id); });
    factory.Register(49, [](int32_t id) { return std::make_unique<ChapterThemeMenu>(id); });
    factory.Register(121, [](int32_t id) { return std::make_unique<ChapterSubMenuEditor>(id); });
    factory.Register(123, [](int32_t id) { return std::make_unique<ChapterToolBarEditor>(id); });
    factory.Register(125, [](int32_t id) { return std::make_unique<ChapterVersionInfo>(id); });
    // Boards without actions of their own.
    for (int32_t id : {122, 124, 159, 160})
        factory.Register(id, [](int32_t chapter) { return std::make_unique<ChapterPlainBoard>(chapter, 56); });
    factory.Register(kChapterShowBuildingInfo, [](int32_t id) { return std::make_unique<ChapterShowBuildingInfo>(id); });
    factory.Register(kChapterThemePhoto, [](int32_t id) { return std::make_unique<ChapterThemePhoto>(id); });
    factory.Register(kChapterThemePhotoSample, [](int32_t id) { return std::make_unique<ChapterThemePhotoSample>(id); });
    factory.Register(155, [](int32_t id) { return std::make_unique<ChapterSampleIndex>(id); });
    factory.Register(158, [](int32_t id) { return std::make_unique<ChapterSampleKeyword>(id); });
    factory.Register(157, [](int32_t id) { return std::make_unique<ChapterSamplePanel>(id); });
    // The setting pages and GPS screens are registered after the screens above, in this call.
    RegisterSettingPages(factory);
    RegisterGpsScreens(factory);
}
