/*
 * Runs the category search screen in two variants chosen by chapter id: an area search by
 * category, and an around search centred on the car, the routed course or the routed destination.
 * The constructor takes the category from the shared picker request or the pending category and
 * seeds the request. ApplyAroundMode sets the search kind, radius option and default radius
 * together. ActiveChapter brings the kind back in line with the mode before the base class runs.
 * PrepareRequest and DetailText replace the centre and the shown distance in destination mode.
 */
#include "screens/search/category_search.h"

#include "foundation/coords.h"
#include "settings/course_current.h"
#include "settings/handover.h"
#include "shell/chapter_manager.h"
#include "shell/route_point_helpers.h"
#include "shell/ui_format.h"

namespace {

// Radii in metres, one per radius label in RadiusLabels; index 0 pairs with the first label ("전체"
// or "경로상") and holds 0.
constexpr uint32_t kAroundRadius[5] = {0, 1000, 5000, 10000, 20000};
constexpr uint32_t kRouteRadius[5] = {0, 200, 1000, 5000, 10000};

SearchBoardLayout CateLayout() {
    SearchBoardLayout layout;
    layout.boardId = kSearchCateBoard;
    layout.keyword = -1;
    layout.keyboard = -1;
    layout.category = 20;
    layout.panel = 24;
    layout.details = -1;
    layout.firstSubPlace = -100;
    layout.parentLabel = -1;
    layout.orderFirst = 13;
    layout.radiusFirst = 15;
    layout.wordFirst = -1;
    return layout;
}

}  // namespace

ChapterSchByCate::ChapterSchByCate(int32_t chapterId)
    : SearchChapterBase(chapterId, chapterId == kChapterSchByCateArea ? kSearchKindCate : kSearchKindAroundCate,
                        chapterId == kChapterSchByCateArea ? kDlgSearchCate : kDlgSearchAroundCate, CateLayout()) {
    // The category: where the picker that opened this screen wrote it, else
    // what a picker opened without a request left.
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // A set result pointer means a picker wrote the category there; the whole request is then
    // reset so the pointer is not reused later.
    CMgrConfigUIInfo::CategoryPickRequest& pick = info->m_CategoryPick;
    if (pick.pFirstResult) {
        m_request.nSubCode = *pick.pFirstResult;
        pick = CMgrConfigUIInfo::CategoryPickRequest{};
    } else {
        m_request.nSubCode = info->PendingCategory;
    }
    // Cleared in both branches so the next opening of the screen does not pick up this category.
    info->PendingCategory = 0;
    // The around variant starts in current-position mode with order option 14 and order 1; the
    // area variant uses options 13 and 15, the layout's orderFirst and radiusFirst.
    if (chapterId == kChapterSchByCateAround) {
        m_request.uAreaCode = 0;
        m_orderOption = 14;
        m_request.eOrderBy = 1;
        ApplyAroundMode(kAroundCurrent);
    } else {
        m_orderOption = 13;
        m_radiusOption = 15;
    }
    m_sentRequest = m_request;
}

void ChapterSchByCate::ApplyAroundMode(int32_t mode) {
    m_aroundMode = mode;
    // Route mode searches along the route with radius 0 under option 15; the other modes default
    // to 5000 m under option 17.
    if (m_aroundMode == kAroundRoute) {
        m_request.SearchKindID = kSearchKindPathCate;
        m_radiusOption = 15;
        m_request.nRadius = 0;
    } else {
        m_request.SearchKindID = kSearchKindAroundCate;
        m_radiusOption = 17;
        m_request.nRadius = 5000;
    }
}

void ChapterSchByCate::ActiveChapter() {
    // The around mode comes with the transition that opened the screen.
    if (m_chapterId == kChapterSchByCateAround && !m_modeTaken) {
        m_modeTaken = true;
        const int32_t mode = GetEntryMode();
        // A mode outside current..destination, or equal to the present one, leaves the request
        // untouched.
        if (mode != m_aroundMode && mode >= kAroundCurrent && mode <= kAroundDestination) {
            ApplyAroundMode(mode);
            m_sentRequest = m_request;
        }
    }
    // The picker may have changed the around mode: the kind follows it.
    if (m_chapterId == kChapterSchByCateAround) {
        const uint32_t kind = m_aroundMode == kAroundRoute ? kSearchKindPathCate : kSearchKindAroundCate;
        // m_sentMode is negative until a request has been prepared; a kind or mode that differs
        // from what was last prepared clears m_sentFlag.
        if (kind != m_request.SearchKindID || (m_sentMode >= 0 && m_sentMode != m_aroundMode)) {
            m_request.SearchKindID = kind;
            m_sentFlag = 0;
        }
    }
    SearchChapterBase::ActiveChapter();
}

std::u16string ChapterSchByCate::TitleText() const {
    if (m_chapterId == kChapterSchByCateArea) return u"분류검색";
    switch (m_aroundMode) {
        case kAroundRoute: return u"경로 주변검색";
        case kAroundDestination: return u"목적지 주변검색";
        default: return u"현위치 주변검색";
    }
}

std::vector<std::u16string> ChapterSchByCate::RadiusLabels() const {
    if (m_chapterId == kChapterSchByCateAround && m_aroundMode == kAroundRoute)
        return {u"경로상", u"200m", u"1km", u"5km", u"10km"};
    return {u"전체", u"1km", u"5km", u"10km", u"20km"};
}

const uint32_t* ChapterSchByCate::RadiusMetres() const {
    return m_chapterId == kChapterSchByCateAround && m_aroundMode == kAroundRoute ? kRouteRadius : kAroundRadius;
}

bool ChapterSchByCate::PrepareRequest() {
    // Remembered here so ActiveChapter can tell whether the mode changed since this request.
    m_sentMode = m_aroundMode;
    if (m_chapterId == kChapterSchByCateAround && m_aroundMode == kAroundDestination) {
        _tagUISTRUCT_COURSEPOS goal;
        // GetDestination must return 1 and give a valid point; otherwise false is returned and no
        // search runs.
        if (CMgrConfigUIInfoCourseCurrent::Instance()->GetRoutedCourse().GetDestination(&goal) != 1 || !goal.IsValid())
            return false;  // no routed destination: nothing to search around
        m_request.ptCenter = {static_cast<uint32_t>(goal.PosInfo.wcPosition.x),
                              static_cast<uint32_t>(goal.PosInfo.wcPosition.y)};
        return true;
    }
    return SearchChapterBase::PrepareRequest();
}

std::u16string ChapterSchByCate::DetailText(const SearchResult& result) {
    if (m_chapterId == kChapterSchByCateAround && m_aroundMode == kAroundDestination) {
        // The result's distance is from the destination; the driver reads
        // the distance from where the car is.
        SearchResult fromHere = result;
        // A copy is changed so the caller's result keeps its own distance. Example: a place 300 m
        // from the destination but 12 km from the car shows 12 km.
        const MapPoint here = CurrentSearchPosition();
        const MapPoint place{static_cast<int32_t>(result.pt.x), static_cast<int32_t>(result.pt.y)};
        fromHere.nDistance = static_cast<uint32_t>(GetDistanceUTM(here, place));
        return SearchChapterBase::DetailText(fromHere);
    }
    return SearchChapterBase::DetailText(result);
}

void ChapterSchByCate::OnCategoryButton() {
    if (m_chapterId == kChapterSchByCateAround) {
        // The nearby categories, without a whole-category row, three levels
        // down; the category index goes into the request, the mode stays
        // the screen's own.
        CMgrConfigUIInfo::CategoryPickRequest& pick = CMgrConfigUIInfo::Instance()->m_CategoryPick;
        // Reset first so fields left by an earlier pick do not carry over; the picker then writes
        // straight into this screen's request and returns with event 43.
        pick = CMgrConfigUIInfo::CategoryPickRequest{};
        pick.pFirstResult = &m_request.nSubCode;
        pick.nReturnEvent = 43;
        pick.bWholeRow = 0;
        pick.nSource = 1;
        pick.nDepthLimit = 3;
        ChapterManager::PostChapterEvent(kEventCategoryPicker);
        return;
    }
    // The area variant keeps the base class's picker.
    SearchChapterBase::OnCategoryButton();
}
