// The route screens' place in the program: their chapters in the factory
// and the comparison panel among the screen parts.
#include <memory>

#include "screens/route/course_save.h"
#include "screens/route/route_compare.h"
#include "screens/route/route_info.h"
#include "screens/route/route_items.h"
#include "screens/route/route_point_list.h"
#include "screens/route/route_progress.h"
#include "shell/chapter_manager.h"

// Each registration maps a chapter id to a lambda that builds a new chapter object and hands it
// back through a unique_ptr, so each opened screen owns its own state. The factory passes the id
// on to the constructor, which lets one class serve more than one id: the category search screen
// in this document, for instance, picks its variant by the id it was given.
void RegisterRouteScreens(ChapterFactory& factory) {
    factory.Register(kRouteProgressChapter, [](int32_t id) { return std::make_unique<ChapterRouteProgress>(id); });
    factory.Register(kRouteInfoChapter, [](int32_t id) { return std::make_unique<ChapterRouteInfo>(id); });
    factory.Register(kRoutePointListChapter, [](int32_t id) { return std::make_unique<ChapterRoutePointList>(id); });
    factory.Register(kCourseICPointsChapter, [](int32_t id) { return std::make_unique<ChapterCourseICPoints>(id); });
    factory.Register(kRoutePointInsertChapter, [](int32_t id) { return std::make_unique<ChapterRoutePointInsert>(id); });
    factory.Register(kRoutePointOrderChapter, [](int32_t id) { return std::make_unique<ChapterRoutePointOrder>(id); });
    factory.Register(kChapterSaveCourse, [](int32_t id) { return std::make_unique<ChapterSaveCourse>(id); });
    factory.Register(kChapterBoard126, [](int32_t id) { return std::make_unique<ChapterBoard126>(id); });
    factory.Register(kRouteItemListChapter, [](int32_t id) { return std::make_unique<ChapterRouteItemList>(id); });
    factory.Register(kRouteDetourChapter, [](int32_t id) { return std::make_unique<ChapterRouteDetour>(id); });
    // The comparison panel is a screen part, not a chapter, so it goes through its own
    // registration call instead of the factory.
    RegisterRouteComparePanel();
}
