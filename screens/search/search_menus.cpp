/*
 * Backs the three small search menus. The chapter id picks the board, activation resets or dims
 * buttons, and a button press either posts the next chapter event at once or first fills a shared
 * picker request in the UI settings and then posts the picker's event. The picker requests hold
 * pointers to this object's m_areaCode, m_areaPosition and m_category fields, so the picker's
 * results land there. Every picker is told to return with event 43, which leads on to the search
 * screen.
 */
#include "screens/search/search_menus.h"

#include "settings/course_current.h"
#include "settings/handover.h"
#include "shell/chapter_manager.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_button.h"

namespace {

constexpr int32_t kAddrMenuBoard = 53;
constexpr int32_t kAroundMenuBoard = 72;
constexpr int32_t kPhoneCorpMenuBoard = 65;
// The picker's return event that leads on to the search screen.
constexpr int32_t kLeadOnEvent = 43;

// Any chapter id other than the address and nearby menus gets the telephone and company board, so
// an unexpected id still builds a board.
int32_t BoardOf(int32_t chapterId) {
    switch (chapterId) {
        case kChapterAddrSearchMenu: return kAddrMenuBoard;
        case kChapterAroundSearchMenu: return kAroundMenuBoard;
        default: return kPhoneCorpMenuBoard;
    }
}

// Does nothing when there is no board host or no control with that id.
void Dim(int32_t id, bool dim) {
    NvBoardManager* host = ChapterBoardHost();
    if (NvControl* c = host ? host->GetControl(id) : nullptr) NvSetControlDisable(c, dim, true);
}

}  // namespace

ChapterSearchMenu::ChapterSearchMenu(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(BoardOf(chapterId), 2, 3);
}

void ChapterSearchMenu::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    // Each activation of the address menu clears the last picked position, so an earlier area does
    // not carry into the next pick.
    if (m_chapterId == kChapterAddrSearchMenu) m_areaPosition = MapPoint{};
    if (m_chapterId == kChapterAroundSearchMenu) {
        // Along the route and around the destination need a routed course
        // with a destination.
        _tagUISTRUCT_COURSEPOS goal;
        // Needs both a successful destination read (result 1) and a valid destination; otherwise
        // buttons 6 and 7 are dimmed.
        const bool hasGoal =
            CMgrConfigUIInfoCourseCurrent::Instance()->GetRoutedCourse().GetDestination(&goal) == 1 && goal.IsValid();
        Dim(6, !hasGoal);
        Dim(7, !hasGoal);
    }
    m_fullRedraw = true;
}

void ChapterSearchMenu::OpenRegionPicker(int32_t source, int32_t event) {
    CMgrConfigUIInfo::RegionPickRequest& pick = CMgrConfigUIInfo::Instance()->m_RegionPick;
    // The shared request is reset to its defaults first, so no field from an earlier pick
    // survives.
    pick = CMgrConfigUIInfo::RegionPickRequest{};
    pick.pResultCode = &m_areaCode;
    pick.pResultPos = &m_areaPosition;
    pick.bWholeRow = 0;
    pick.nReturnEvent = kLeadOnEvent;
    pick.nDepthLimit = 4;
    // Source 0 is the lot-number areas (button 5) and 1 the road-name areas (button 7).
    pick.nSource = source;
    ChapterManager::PostChapterEvent(event);
}

void ChapterSearchMenu::OpenAroundPicker(int32_t event) {
    CMgrConfigUIInfo::CategoryPickRequest& pick = CMgrConfigUIInfo::Instance()->m_CategoryPick;
    pick = CMgrConfigUIInfo::CategoryPickRequest{};
    // The picker writes its two category levels into m_category; its depth limit is 3, against 4
    // for the region picker.
    pick.pFirstResult = &m_category[0];
    pick.pSecondResult = &m_category[1];
    pick.nSource = 1;
    pick.nReturnEvent = kLeadOnEvent;
    pick.bWholeRow = 0;
    pick.nDepthLimit = 3;
    ChapterManager::PostChapterEvent(event);
}

int32_t ChapterSearchMenu::OnControlEvent(int32_t controlId, int32_t /*value*/, int32_t /*action*/) {
    NvBoardManager* host = ChapterBoardHost();
    NvControl* pressed = host ? host->GetControl(controlId) : nullptr;
    // A dimmed button is reported as not handled (0), so buttons 6 and 7 of the nearby menu do
    // nothing without a routed destination.
    if (pressed && pressed->IsDimmed()) return 0;
    // Returns 1 for a button the menu handles, 0 for any other id.
    switch (m_chapterId) {
        case kChapterAddrSearchMenu:
            switch (controlId) {
                case 5: OpenRegionPicker(0, 47); return 1;
                case 6: ChapterManager::PostChapterEvent(48); return 1;
                case 7: OpenRegionPicker(1, 49); return 1;
                case 8: ChapterManager::PostChapterEvent(50); return 1;
                default: return 0;
            }
        case kChapterAroundSearchMenu:
            switch (controlId) {
                case 5: OpenAroundPicker(36); return 1;
                case 6: OpenAroundPicker(72); return 1;
                case 7: OpenAroundPicker(73); return 1;
                default: return 0;
            }
        default:
            switch (controlId) {
                case 5: ChapterManager::PostChapterEvent(67); return 1;
                case 6: ChapterManager::PostChapterEvent(68); return 1;
                default: return 0;
            }
    }
}
