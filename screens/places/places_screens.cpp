/*
 * Binds each place chapter id to a lambda that builds its chapter on demand. All three list
 * chapters use PlaceListChapter and differ only in the store source it takes ownership of. Each
 * add/modify pair and each new/modify folder pair shares one class, which is handed the id it was
 * built for. The quick-menu entry chapter gets a ProgramBrowser over the configured program roots.
 */
#include "screens/places/places_screens.h"

#include <memory>

#include "screens/places/alarm_time.h"
#include "screens/places/edit_my_theme.h"
#include "screens/places/edit_reg_loc.h"
#include "screens/places/folder_edit.h"
#include "screens/places/place_folders.h"
#include "screens/places/place_list.h"
#include "screens/places/place_parts.h"
#include "screens/places/quick_menu_screens.h"
#include "screens/places/safe_points.h"
#include "shell/chapter_manager.h"

using namespace places;

void RegisterPlacesScreens(ChapterFactory& factory) {
    // Each build creates a fresh source, so every list chapter instance owns its own filter and
    // order state in its store source.
    factory.Register(kChapterSchByRecLoc, [](int32_t id) {
        return std::make_unique<PlaceListChapter>(id, MakeRecentDestSource());
    });
    factory.Register(kChapterSchByRegLoc,
                     [](int32_t id) { return std::make_unique<PlaceListChapter>(id, MakeRegDestSource()); });
    factory.Register(kChapterSchByRegTheme,
                     [](int32_t id) { return std::make_unique<PlaceListChapter>(id, MakeMyThemeSource()); });
    // Both ids construct the same class. The chapterId passed in is the only thing that differs
    // between them.
    for (const int32_t id : {kChapterRegLocAdd, kChapterRegLocModify})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterEditRegLoc>(chapterId); });
    factory.Register(kChapterAlarmTime, [](int32_t id) { return std::make_unique<ChapterSetAlramTime>(id); });
    factory.Register(kChapterRegLocFolders, [](int32_t id) { return std::make_unique<ChapterMngRegLocFolder>(id); });
    factory.Register(kChapterThemeFolders, [](int32_t id) { return std::make_unique<ChapterMngRegThemeFolder>(id); });
    // The same pattern applies to the registered-place folder editor, and on the next lines to the
    // theme folder editor and the my-theme editor.
    for (const int32_t id : {kChapterRegLocFolderNew, kChapterRegLocFolderModify})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterEditRegLocFolder>(chapterId); });
    for (const int32_t id : {kChapterThemeFolderNew, kChapterThemeFolderModify})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterEditRegThemeFolder>(chapterId); });
    for (const int32_t id : {kChapterMyThemeAdd, kChapterMyThemeModify})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterEditMyTheme>(chapterId); });
    // The current-position safe-point id and the speed id also share one class.
    for (const int32_t id : {kChapterRegCurPosSafeLoc, kChapterSafeLocSpeed})
        factory.Register(id, [](int32_t chapterId) { return std::make_unique<ChapterRegCurPosSafeLoc>(chapterId); });
    factory.Register(kChapterMngRegSafeLoc, [](int32_t id) { return std::make_unique<ChapterMngRegSafeLoc>(id); });
    factory.Register(kChapterMngQuickMenu, [](int32_t id) { return std::make_unique<ChapterMngQuickMenu>(id); });
    // The roots are read from the settings each time this chapter is built. An empty result makes
    // the browser fall back to the mounted file systems when it first lists.
    factory.Register(kChapterEditQuickMenu, [](int32_t id) {
        return std::make_unique<ChapterEditQuickMenu>(id, ProgramBrowser(ConfiguredProgramRoots()));
    });
    factory.Register(kChapterEditRegSafeLoc, [](int32_t id) { return std::make_unique<ChapterEditRegSafeLoc>(id); });
}
