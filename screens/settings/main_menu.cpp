/*
 * Builds a paged menu screen driven by the UI settings. On activation it works out which tabs are
 * available. BuildTab then reads the current tab's stored command ids, background template and
 * per-page count, shows the matching button panel and calls DrawPage. DrawPage fills each slot
 * from the menu item info and binds a button rule holding the entry's dim flag and event. Tab and
 * page changes go through SelectTab, NextPage and PreviousPage, which rebuild or redraw; the
 * point-search subclass reuses all of this with its own layout, dim rules and command mode.
 */
#include "screens/settings/main_menu.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/debug_trace.h"
#include "foundation/mgr_text.h"
#include "platform/clock.h"
#include "search/module_sch.h"
#include "settings/global_data.h"
#include "settings/module_svc.h"
#include "settings/reg_dest.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_utils.h"
#include "uikit/image_resource.h"
#include "uikit/nv_object.h"

namespace {

constexpr int kBoxTimeoutMs = 5000;
constexpr int32_t kBackgroundId = 1;
constexpr int32_t kBackgroundImage = 1064;
// The tab-name image of tabs 0..4.
constexpr int32_t kTabImages[ChapterMainMenu::kTabs] = {1062, 1061, 1059, 1063, 1060};
constexpr int kTrafficTab = 3;

// The panels by buttons per page, and their buttons.
struct PanelLayout {
    int buttons;
    int32_t panelId;
    int32_t firstButtonId;
};
// Each row gives a per-page count, its panel id and its first button. A panel's buttons have
// consecutive ids, so the 8-button panel 21 uses controls 22 to 29.
constexpr PanelLayout kPanels[] = {{2, 2, 3}, {3, 5, 6}, {4, 9, 10}, {6, 14, 15}, {8, 21, 22}};

// A count missing from the table falls back to the 8-button panel.
const PanelLayout& PanelFor(int perPage) {
    for (const PanelLayout& p : kPanels)
        if (p.buttons == perPage) return p;
    return kPanels[4];
}

// A stored value other than 2, 3, 4 or 6 becomes 8, so a zero or out-of-range setting still gives
// a usable page size.
int PerPageOf(int32_t stored) {
    return stored == 2 || stored == 3 || stored == 4 || stored == 6 ? stored : 8;
}

// Overlay bits of a menu button: the entry's image over the normal face,
// its pressed image over the touched and active faces; a dimmed entry
// shows its dimmed image in every state.
constexpr uint16_t kOverlayNormal = 97;
constexpr uint16_t kOverlayDimmed = 15;
// An entry's label takes the bottom of its button; its image is centred
// in the space above.
constexpr int32_t kLabelBand = 58;

// Fields follow MainMenuLayout order: board, back, home, tab image, page text, next, previous,
// exit, am/pm, clock, five tab buttons and the point-search flag. The main menu has no back
// button; the point-search menu has no exit, clock or tab buttons.
constexpr MainMenuLayout kMainLayout = {35, -1, 32, 33, 36, 34, 35, 42, 30, 31, {37, 38, 39, 41, 40}, false};
constexpr MainMenuLayout kPointSearchLayout = {38, 30, 31, 32, 35, 33, 34, -1, -1, -1, {-1, -1, -1, -1, -1}, true};

bool HasRegisteredPlace(int category) {
    return CMgrConfigUIDataRegDest::Instance()->FindItemByCategory(category) >= 0;
}

bool HasRoute() { return CMgrConfigModuleSVC::Instance()->IsGuideDataPresent() == 1; }

// Loads an entry image into an overlay slot of a button, centred at the top.
void SetOverlay(int32_t buttonId, int slot, int32_t image) {
    NvControl* button = BoardHelper::Control(buttonId);
    if (!button) return;
    // An image id of 0, or a failed load, drops the slot's image, so no overlay from an earlier
    // page remains.
    if (image == 0 || !BoardHelper::Host()->LoadControlImage(buttonId, slot, image)) {
        button->m_images[slot].reset();
        return;
    }
    if (NvImageRsc* overlay = button->m_images[slot].get()) {
        // Images wider than the button are pinned to x 0. Vertically the image is centred in the
        // height above the label band and moved down 4: a 120-high button with a 40-high image
        // gives (120-58-40)/2+4 = 15.
        overlay->m_rect.x = std::max(0, (button->m_rect.width - overlay->m_rect.width) / 2);
        overlay->m_rect.y = std::max(0, (button->m_rect.height - kLabelBand - overlay->m_rect.height) / 2 + 4);
    }
}

}  // namespace

ChapterMainMenu::ChapterMainMenu(int32_t chapterId) : ChapterMainMenu(chapterId, kMainLayout) {}

ChapterMainMenu::ChapterMainMenu(int32_t chapterId, const MainMenuLayout& layout)
    : BaseChapterUICommon(chapterId), m_layout(layout) {
    InitBoard(layout.boardId, layout.backId, layout.homeId);
}

int32_t ChapterMainMenu::OnCreate() { return 0; }

int32_t ChapterMainMenu::OnBoardLoaded() {
    // Each tab button is checked while its tab is current and dimmed while
    // the tab is not available.
    for (int t = 0; t < kTabs; ++t) {
        const int32_t id = m_layout.tabButtonIds[t];
        // Layouts with -1 here, such as the point-search menu, get no binding.
        if (id < 0) continue;
        AddCheckBinding4(id, &m_tab, t, kCheckModeEquals, &m_tabAvailable[t], 0, 0, 0, id);
    }
    return 0;
}

// Availability is worked out before the tab is clamped. The bindings are then refreshed with the
// new tab and availability, and only then is the tab built and the clock drawn.
int32_t ChapterMainMenu::OnActivate() {
    BoardHelper helper;
    if (m_layout.amPmId >= 0) {
        // The traffic tab (41) carries no text of its own: its label is
        // part of its faces.
        helper.SetControlText(m_layout.tabButtonIds[kTrafficTab], u"");
        helper.SetControlText(m_layout.amPmId, u"");
        helper.SetControlText(m_layout.clockId, u"");
        // -1 matches no minute of the day, so the following UpdateClock always writes the time.
        m_clockMinute = -1;
    }
    CModuleSCH::Instance()->ReleaseSearchMemory();
    for (int t = 0; t < kTabs; ++t) m_tabAvailable[t] = 1;
    // The traffic tab is available only when the global m_tpeg value is 1; if it was current, the
    // next line moves the menu back to tab 0.
    m_tabAvailable[kTrafficTab] = CMgrConfigGlobalData::Instance().m_tpeg == 1 ? 1 : 0;
    if (m_layout.pointSearch || m_tabAvailable[m_tab] == 0) m_tab = 0;
    RefreshCheckBindings(nullptr);
    RefreshButtonRules(nullptr);
    BuildTab();
    UpdateClock();
    return 0;
}

int32_t ChapterMainMenu::OnUpdate() {
    UpdateClock();
    return 0;
}

// Rewrites the texts only when the minute of the day (hour*60+minute, 0 to 1439) changes. hour12
// maps hours 0 and 12 to 12, so 13:05 shows as 1:05.
void ChapterMainMenu::UpdateClock() {
    if (m_layout.clockId < 0) return;
    const platform::LocalDateTime now = platform::GetLocalTime();
    if (now.hour * 60 + now.minute == m_clockMinute) return;
    m_clockMinute = now.hour * 60 + now.minute;
    BoardHelper helper;
    helper.SetControlText(m_layout.amPmId, now.hour < 13 ? u"오전" : u"오후");
    const int hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", hour12, now.minute);
    // The formatted text is ASCII digits and a colon, so widening each char gives the same UTF-16
    // text.
    const std::u16string clock(text, text + std::char_traits<char>::length(text));
    helper.SetControlText(m_layout.clockId, clock.c_str());
    helper.RedrawControl(m_layout.amPmId);
    helper.RedrawControl(m_layout.clockId);
}

// Negative ids are skipped, so an absent tab never matches. tab may be null.
bool ChapterMainMenu::IsTabButton(int32_t controlId, int* tab) const {
    for (int t = 0; t < kTabs; ++t) {
        if (m_layout.tabButtonIds[t] >= 0 && m_layout.tabButtonIds[t] == controlId) {
            if (tab) *tab = t;
            return true;
        }
    }
    return false;
}

int32_t ChapterMainMenu::OnPreLButtonDown(int32_t controlId, int32_t /*value*/, int32_t /*action*/) {
    int tab = 0;
    // A dimmed tab is not chosen (its check binding would take the press).
    if (IsTabButton(controlId, &tab) && m_tabAvailable[tab] == 0) return 1;
    if (controlId == m_layout.nextPageId) {
        NextPage();
        return 1;
    }
    if (controlId == m_layout.previousPageId) {
        PreviousPage();
        return 1;
    }
    // exitId is tested against 0 first because the point-search layout uses -1. The box closes
    // after 5000 ms; only a yes answer posts the exit event, and the press is taken either way.
    if (m_layout.exitId >= 0 && controlId == m_layout.exitId) {
        if (ShowMenuMessageBox(4, kMainMenuExitQuestion, kBoxTimeoutMs) == kMsgResultYes)
            ChapterManager::PostChapterEvent(kChapterEventExit);
        return 1;
    }
    return 0;
}

// Tab buttons select their tab; any other control runs postCode as a menu command.
int32_t ChapterMainMenu::OnPostProcess(int32_t controlId, int32_t postCode) {
    int tab = 0;
    if (IsTabButton(controlId, &tab)) {
        SelectTab(tab);
        return 1;
    }
    RunEntry(postCode);
    return 1;
}

// The main menu runs commands for a point destination with mode 0; the point-search menu overrides
// this.
void ChapterMainMenu::RunEntry(int32_t menuId) { m_functions.DoMenuCommand(menuId, kMenuPointDestination, 0); }

// Home and office are dimmed while no registered place of category 1 or 2 exists. AV input is
// dimmed while m_avIn is 0, and the route commands from MENUID_RT_INFO to MENUID_RT_RETURN_TRIP
// while no guidance data is present.
bool ChapterMainMenu::IsEntryDimmed(int32_t menuId) const {
    switch (menuId) {
        case MENUID_SCH_HOME: return !HasRegisteredPlace(1);
        case MENUID_SCH_OFFICE: return !HasRegisteredPlace(2);
        case MENUID_EXT_AVIN: return CMgrConfigGlobalData::Instance().m_avIn == 0;
        default:
            return menuId >= MENUID_RT_INFO && menuId <= MENUID_RT_RETURN_TRIP && !HasRoute();
    }
}

void ChapterMainMenu::SelectTab(int tab) {
    if (tab < 0 || tab >= kTabs || m_tabAvailable[tab] == 0) return;
    // The point-search menu stays on tab 0 whatever tab is asked for.
    if (m_layout.pointSearch) tab = 0;
    m_tab = tab;
    m_page = 0;
    RefreshCheckBindings(nullptr);
    BuildTab();
}

int ChapterMainMenu::PageCount() const {
    const int c = static_cast<int>(m_entries.size());
    // Rounds up, so 9 entries at 4 per page give 3 pages. No entries give 0 pages, which NextPage
    // and PreviousPage treat as nothing to do.
    return (c + m_perPage - 1) / m_perPage;
}

void ChapterMainMenu::NextPage() {
    const int pages = PageCount();
    if (pages <= 0) return;
    // Wraps, so from the last of 3 pages it goes back to page 0.
    m_page = (m_page + 1) % pages;
    DrawPage();
}

void ChapterMainMenu::PreviousPage() {
    const int pages = PageCount();
    if (pages <= 0) return;
    // Adding pages before subtracting keeps the value non-negative, so page 0 wraps to the last
    // page.
    m_page = (m_page + pages - 1) % pages;
    DrawPage();
}

int32_t ChapterMainMenu::ButtonId(int slot) const { return PanelFor(m_perPage).firstButtonId + slot; }

void ChapterMainMenu::BuildTab() {
    BoardHelper helper;
    const UISettingRecord& settings = CMgrConfigUISetting::Instance()->Record();
    // Background image ids run on from 1064 by template index.
    m_templateIndex = settings.nArrMenuUITempleteIndex[m_tab];
    helper.SetControlImage(kBackgroundId, kBackgroundImage + m_templateIndex);
    helper.SetControlImage(m_layout.tabImageId, kTabImages[m_tab]);

    m_entries.clear();
    // Zero ids are empty slots and are dropped before the main-menu filter runs.
    for (int32_t id : settings.eArrMenuIDMainMenu[m_tab])
        if (id != 0) m_entries.push_back(id);
    CMgrConfigUIFunctionsMainMenu::FilterMenuIds(m_entries, kMenuKindMain);
    m_perPage = PerPageOf(settings.nArrMainMenuMaxPageItem[m_tab]);

    // Every panel is hidden before the matching one is shown, so a change of page size leaves no
    // old panel visible.
    for (const PanelLayout& p : kPanels) helper.ShowControl(p.panelId, 0);
    helper.ShowControl(PanelFor(m_perPage).panelId, 1);
    // The page buttons appear only when the entries do not fit on one page.
    const int paged = static_cast<int>(m_entries.size()) > m_perPage ? 1 : 0;
    helper.ShowControl(m_layout.nextPageId, paged);
    helper.ShowControl(m_layout.previousPageId, paged);
    if (m_layout.pointSearch) helper.ShowControl(m_layout.pageTextId, paged);
    DrawPage();
}

void ChapterMainMenu::DrawPage() {
    BoardHelper helper;
    const int n = m_perPage;
    const int c = static_cast<int>(m_entries.size());
    // Clamps a page left past the end after the entries shrink: 5 entries at 4 per page put page 3
    // back to page 1. With no entries the page is 0.
    if (m_page * n >= c) m_page = std::max(0, (c - 1) / n);
    // The rules of the last page go; each shown entry gets its own.
    for (const PanelLayout& p : kPanels)
        for (int i = 0; i < p.buttons; ++i) RemoveButtonRule(p.firstButtonId + i);
    // Slots past the last entry are hidden. m_dim holds one flag per slot, up to 8.
    for (int i = 0; i < n; ++i) {
        const int32_t buttonId = ButtonId(i);
        const int entry = m_page * n + i;
        if (entry >= c) {
            helper.ShowControl(buttonId, 0);
            continue;
        }
        helper.ShowControl(buttonId, 1);
        UIMenuItemInfo info;
        CMgrConfigUIFunctionsMainMenu::GetMenuItemInfo(m_entries[static_cast<size_t>(entry)], &info);
        // The button rule below keeps a pointer to m_dim[i], so the flag is set before the rule is
        // added.
        m_dim[i] = IsEntryDimmed(info.eMenuId) ? 1 : 0;
        const char16_t* label = info.nTextId != 0 ? GetMgrText(1, info.nTextId) : nullptr;
        helper.SetControlText(buttonId, label ? label : u"");
        if (NvControl* button = BoardHelper::Control(buttonId)) {
            // The dimmed face is used only when the entry has a dimmed image; otherwise a dimmed
            // entry keeps its normal and pressed overlays.
            if (m_dim[i] && info.nImageDimmed != 0) {
                SetOverlay(buttonId, 4, info.nImageDimmed);
                SetOverlay(buttonId, 5, 0);
                button->m_attr1 = kOverlayDimmed;
            } else {
                SetOverlay(buttonId, 4, info.nImage);
                SetOverlay(buttonId, 5, info.nImagePressed);
                button->m_attr1 = kOverlayNormal;
            }
        }
        // Home and office post their route event from the course setter,
        // and only when the place was taken.
        const bool setterPosts = info.eMenuId == MENUID_SCH_HOME || info.eMenuId == MENUID_SCH_OFFICE;
        AddButtonRule4(buttonId, &m_dim[i], 1, 0, setterPosts ? 0 : info.nEvent, info.eMenuId);
        SetControlDim(buttonId, m_dim[i] != 0, true);
        helper.RedrawControl(buttonId);
    }
    char text[32];
    // With no entries the text reads (1/0), because the page number is forced to 1 while PageCount
    // is 0.
    std::snprintf(text, sizeof text, "(%d/%d)", c == 0 ? 1 : m_page + 1, PageCount());
    const std::u16string pageText(text, text + std::char_traits<char>::length(text));
    helper.SetControlText(m_layout.pageTextId, pageText.c_str());
    helper.RedrawControl(m_layout.pageTextId);
    Redraw();
}

// ---------------------------------------------------------------- point-search menu

ChapterPointSearchMenu::ChapterPointSearchMenu(int32_t chapterId) : ChapterMainMenu(chapterId, kPointSearchLayout) {}

bool ChapterPointSearchMenu::IsEntryDimmed(int32_t menuId) const {
    // Route points and courses are always dimmed here and AV input never is; every other entry
    // follows the main menu's rules.
    if (menuId == MENUID_SCH_ROUTE_POINTS || menuId == MENUID_SCH_COURSES) return true;
    if (menuId == MENUID_EXT_AVIN) return false;
    return ChapterMainMenu::IsEntryDimmed(menuId);
}

void ChapterPointSearchMenu::RunEntry(int32_t menuId) {
    // Passes the course-point mode together with the value of GetEntryMode.
    m_functions.DoMenuCommand(menuId, kMenuPointCoursePoint, GetEntryMode());
}
