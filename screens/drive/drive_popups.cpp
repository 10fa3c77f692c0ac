/*
 * Builds, opens and answers the drive screens' popups: program launcher, frequent destinations,
 * quick-function menu, shortcuts, volume and brightness, and place information, plus the trip
 * report part. Each part lays out and fills a popup of board controls through BoardHelper and
 * keeps what it showed (program paths, destination rows, menu item ids, chapter or place id); its
 * OnControlEvent acts only while its popup is open and maps the touched layout id back to that
 * kept state. Popup and control ids depend on the chapter id, with chapter 31, chapters 33 and 96,
 * and all others each using their own set. A single Parts object, created on first use and never
 * deleted, holds every part, and InstallDrivePopupParts registers them as scene handlers and
 * installs the wake-up, status-bar and trip-summary hooks. Message boxes go through g_box, which
 * SetPopupMessageBox can replace.
 */
#include "screens/drive/drive_popups.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/status_bar.h"
#include "screens/settings/menu_functions.h"
#include "search/module_sch.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/module_svc.h"
#include "settings/quick_menu.h"
#include "settings/reg_dest.h"
#include "settings/repeat_dest.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/companion_link.h"
#include "shell/drive_service.h"
#include "shell/hw_control.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/image_resource.h"

namespace {

// Time-out for opened popups and for message boxes shown through Box.
constexpr int kPopupMs = 5000;
// The place information popup stays open twice as long as the others.
constexpr uint32_t kPlaceInfoOpenMs = 10000;
// Text resource ids for message boxes and row labels.
constexpr int kTextNoProgram = 189;
constexpr int kTextProgramMissing = 190;
constexpr int kTextHome = 109;
constexpr int kTextOffice = 197;
constexpr int kTextFindByName = 274;
constexpr int kTextSaved = 150;
// Registered-place categories for home and office.
constexpr int kCategoryHome = 1;
constexpr int kCategoryOffice = 2;

uint32_t ChapterBox(int type, int textId, int timeoutMs) {
    return ShowChapterMessageBoxById(type, textId, timeoutMs);
}
// The message-box function every Box call goes through; SetPopupMessageBox swaps it, for example
// for tests.
PopupMessageBox g_box = &ChapterBox;

uint32_t Box(int type, int textId) { return g_box(type, textId, kPopupMs); }

// A new menu object is made on each call; the menu counts as blocked only when the check returns
// exactly 1.
bool MenuBlocked() {
    CMgrConfigUIFunctionsMainMenu menu;
    return menu.CheckMenuBlocked() == 1;
}

UISettingRecord* Ui() {
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    return ui ? &ui->Record() : nullptr;
}

bool RouteGuided() {
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    return svc && svc->IsGuiding() == 1;
}

// A place is registered only when the item found for its category can be read back (result 1).
bool RegisteredPlace(int32_t category) {
    CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
    _tagUISTRUCT_REGDEST place;
    return places && places->GetStoredItem(places->FindItemByCategory(category), &place) == 1;
}

// The trip report on request: a guided route is summed up first.
void OpenTripReportOnRequest(int32_t chapterId) {
    TripReportPart& report = TheTripReport();
    // With a guided route the report is built first; without one, a report that is already ready
    // is opened as it stands.
    if (RouteGuided()) report.BuildTripReport(1);
    if (report.ReportReady == 1) report.Open(chapterId);
}

// Re-grids the popup for one column of count rows, then places its rows
// under one another from the origin control (where the re-gridded popup
// put it), the gap control's height apart; the rows past count are hidden.
// Each row control is followed by its label (row + 1).
void PlaceRows(int32_t popup, int32_t origin, int32_t gap, int32_t firstRow, int32_t rowCount, int count) {
    BoardHelper helper;
    // The popup is first re-gridded to one column of count rows, and the origin is read only after
    // that, so the rows follow the new layout.
    helper.ResizeDynamicPanel(popup, 1, count);
    int32_t ox = 0, oy = 0, gw = 0, gh = 0, rw = 0, rh = 0;
    helper.GetControlPos(origin, &ox, &oy, 0, 1);
    helper.GetControlSize(gap, &gw, &gh);
    helper.GetControlSize(firstRow, &rw, &rh);
    // Row controls step by 2 because each row's label follows it; for example, firstRow 373 and i
    // = 2 give row 377, label 378, at y = oy + 2 * (gh + rh).
    for (int i = 0; i < rowCount; ++i) {
        const int32_t row = firstRow + 2 * i;
        // Slots past count hide both the row and its label, so rows from an earlier, longer list
        // do not stay visible.
        if (i >= count) {
            helper.ShowControl(row, 0);
            helper.ShowControl(row + 1, 0);
            continue;
        }
        helper.SetControlPos(row, ox, oy + i * (gh + rh), 0);
        helper.MoveControlToControl(row + 1, row, 0);
        helper.ShowControl(row, 1);
        helper.ShowControl(row + 1, 1);
    }
}

}  // namespace

// Null restores the chapter message box.
void SetPopupMessageBox(PopupMessageBox box) { g_box = box ? box : &ChapterBox; }

// ---- program launcher ---------------------------------------------------------------

int ProgramLauncherPart::StartProgram(const std::string& path) {
    // Only an absolute path to a regular executable file, started without
    // a shell; anything else is refused.
    if (path.empty() || path[0] != '/') {
        // A refused path returns 0, which OnControlEvent treats as a failed start.
        DebugTrace(1, "[POPUP] launcher entry %s is not an absolute path\n", path.c_str());
        return 0;
    }
    return SpawnDetachedProgram(path.c_str(), nullptr);
}

void ProgramLauncherPart::Open() {
    // Nothing opens while the menu is blocked or the launcher popup (370) is already open.
    if (MenuBlocked()) return;
    BoardHelper helper;
    if (helper.IsPopupOpen(370)) return;
    QuickMenuTable table;
    CMgrConfigUIDataQMenu::Instance()->GetQuickMenu(&table);
    // The entry count is clamped to 0..kMaxEntries, so m_paths and the row ids stay in range even
    // for a bad table count.
    m_count = std::clamp(table.nQMenuNum, 0, kMaxEntries);
    if (m_count == 0) {
        // With no entries a question box is shown instead, and only a Yes answer posts event 8 to
        // chapter 16.
        const uint32_t answer = Box(4, kTextNoProgram);
        DebugTrace(2, "[POPUP] no program registered: answer 0x%x\n", answer);
        if (answer == kMsgResultYes) CompanionLink::Instance().ResizeAndPostEvent(16, 8);
        return;
    }
    // Rows start at control 373, so each entry's label is 374 + 2 * i, which is where the names
    // are written below.
    PlaceRows(370, 371, 372, 373, kMaxEntries, m_count);
    for (int i = 0; i < m_count; ++i) {
        // The paths are kept in the part because the table is local and a later touch needs them.
        m_paths[i] = std::u16string(table.Path(i));
        const std::u16string name(table.Name(i));
        helper.SetControlText(374 + 2 * i, name.c_str());
    }
    helper.OpenPopup(370, 1, kPopupMs, 0);
}

int ProgramLauncherPart::OnControlEvent(const SceneEventRecord& record) {
    BoardHelper helper;
    // Only chapter 16 events that arrive while popup 370 is open are handled.
    if (record.chapterId != 16 || !helper.IsPopupOpen(370)) return 0;
    // Both a row button (even offset) and its label (odd offset) pick the same entry; for example,
    // layoutId 378 gives offset 5 and entry 2.
    const int32_t offset = record.layoutId - 373;
    if (offset < 0 || offset >= 2 * m_count) return 0;
    const int i = offset / 2;
    helper.ClosePopup(370);
    const std::string path = platform::Utf16ToUtf8(m_paths[i]);
    // Any result other than 1, including a refused path, shows the program-missing message.
    if (StartProgram(path) != 1) Box(1, kTextProgramMissing);
    return 0;
}

// ---- frequent destinations ------------------------------------------------------------

uint16_t RepeatDestPopupPart::TimeoutMs(int32_t seconds) {
    // The popup's time-out is a 16-bit count of milliseconds.
    const int64_t ms = static_cast<int64_t>(std::max(seconds, 0)) * 1000;
    // Negative seconds count as 0, and the product is capped at 0xFFFF; for example, 70 s gives
    // 70000 ms, which becomes 65535.
    return static_cast<uint16_t>(std::min<int64_t>(ms, 0xFFFF));
}

void RepeatDestPopupPart::Activate(int32_t chapterId) {
    // The popup shows only for chapter 16, and m_shown stops a second Activate from showing it
    // again.
    if (chapterId != 16 || m_shown) return;
    m_shown = true;
    Show();
}

void RepeatDestPopupPart::BuildRows() {
    m_rows.clear();
    const UISettingRecord* r = Ui();
    if (!r) return;
    const int limit = std::min<int>(kMaxRows, std::max(r->nRepeatDestPopupMaxLine, 0)) -
                      (r->bRepeatDestPopupFindName ? 1 : 0);
    std::vector<MapPoint> special;
    // Home and office come first, on buttons 350 and 352, each only when registered.
    if (r->bRepeatDestPopupHomeNOffice) {
        CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
        const int32_t cats[2] = {kCategoryHome, kCategoryOffice};
        const int texts[2] = {kTextHome, kTextOffice};
        for (int k = 0; k < 2 && static_cast<int>(m_rows.size()) < limit; ++k) {
            _tagUISTRUCT_REGDEST place;
            if (!places || places->GetStoredItem(places->FindItemByCategory(cats[k]), &place) != 1) continue;
            Row row;
            const char16_t* t = BoardHelper::GetText(2, texts[k]);
            row.text = t ? t : u"";
            row.kind = 1;
            row.button = 350 + 2 * k;
            row.label = row.button + 1;
            // A region check of 0 is stored as 1, here and for the repeat rows.
            row.point.eRegionCheck = place.eRegionCheck == 0 ? 1 : place.eRegionCheck;
            row.point.PosInfo = place.PosInfo;
            // The home and office positions are remembered so the same spots are not listed again
            // from the frequent list.
            special.push_back(place.PosInfo.wcPosition);
            m_rows.push_back(row);
        }
    }
    CMgrConfigUIDataRepeatDest* repeat = CMgrConfigUIDataRepeatDest::Instance();
    if (repeat) {
        repeat->SearchByName(u"", 0);
        const int n = repeat->GetCount(1);
        // Repeat buttons start at 354 and advance only for rows actually added, so skipped items
        // leave no gaps in the ids.
        int32_t button = 354;
        for (int i = 0; i < n && static_cast<int>(m_rows.size()) < limit; ++i) {
            _tagUISTRUCT_REPEATDEST item;
            if (repeat->GetItem(i, &item, -1) != 1) continue;
            const MapPoint p = item.PosInfo.wcPosition;
            // An entry with exactly the x and y of home or office is skipped.
            if (std::any_of(special.begin(), special.end(), [&](const MapPoint& s) { return s.x == p.x && s.y == p.y; }))
                continue;
            Row row;
            row.text = std::u16string(CoursePosName(MakeCoursePos(p.x, p.y, item.PosInfo.szName)));
            row.kind = 2;
            row.button = button;
            row.label = button + 1;
            button += 2;
            row.point.eRegionCheck = item.Region == 0 ? 1 : item.Region;
            row.point.PosInfo = item.PosInfo;
            m_rows.push_back(row);
        }
    }
    // The find-by-name row is always last, with fixed button 368 and label 369.
    if (r->bRepeatDestPopupFindName) {
        Row row;
        const char16_t* t = BoardHelper::GetText(2, kTextFindByName);
        row.text = t ? t : u"";
        row.kind = 3;
        row.button = 368;
        row.label = 369;
        m_rows.push_back(row);
    }
}

void RepeatDestPopupPart::Show() {
    const UISettingRecord* r = Ui();
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // Nothing shows unless the popup setting is exactly 1, and nothing shows in UI mode 3.
    if (!r || r->bRepeatDestPopupUse != 1 || (info && info->m_nUIMode == 3)) return;
    BuildRows();
    if (m_rows.empty()) return;
    BoardHelper helper;
    // Every row control 350..369 is hidden first, so only the rows built now become visible.
    for (int32_t id = 350; id <= 369; ++id) helper.ShowControl(id, 0);
    helper.ResizeDynamicPanel(347, 1, static_cast<int32_t>(m_rows.size()));
    int32_t ox = 0, oy = 0, gw = 0, gh = 0, rw = 0, rh = 0;
    helper.GetControlPos(348, &ox, &oy, 0, 1);
    helper.GetControlSize(349, &gw, &gh);
    helper.GetControlSize(350, &rw, &rh);
    // Rows are placed by list position, not by button id; with no home or office, the first repeat
    // row (button 354) lands at position 0.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        helper.SetControlPos(row.button, ox, oy + static_cast<int32_t>(i) * (gh + rh), 0);
        helper.MoveControlToControl(row.label, row.button, 0);
        helper.ShowControl(row.button, 1);
        helper.ShowControl(row.label, 1);
        helper.SetControlText(row.label, row.text.c_str());
    }
    helper.OpenPopup(347, 1, TimeoutMs(r->nRepeatDestPopupTime), 0);
}

int RepeatDestPopupPart::OnControlEvent(const SceneEventRecord& record) {
    BoardHelper helper;
    if (record.chapterId != 16 || !helper.IsPopupOpen(347)) return 0;
    for (const Row& row : m_rows) {
        // A touch on a row's button or its label selects that row.
        if (record.layoutId != row.button && record.layoutId != row.label) continue;
        helper.ClosePopup(347);
        // The find-by-name row only posts event 44; the other rows make their point the new
        // destination and post event 12.
        if (row.kind == 3) {
            CompanionLink::Instance().ResizeAndPostEvent(16, 44);
            return 1;
        }
        CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
        course->SetDestination(row.point);
        course->m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeNewGoal;
        CompanionLink::Instance().ResizeAndPostEvent(16, 12);
        return 1;
    }
    return 0;
}

// ---- quick-function menu -----------------------------------------------------------------

QuickMenuPart::Ids QuickMenuPart::IdsFor(int32_t chapterId) {
    // Chapter 31, chapters 33 and 96, and every other chapter each have their own popup and
    // control ids.
    if (chapterId == 31) return {74, 75, 76, 77, 90};
    if (chapterId == 33 || chapterId == 96) return {251, 252, 253, 254, 267};
    return {330, 331, 332, 333, 346};
}

std::vector<int32_t> QuickMenuPart::ItemIds() {
    std::vector<int32_t> ids;
    if (const UISettingRecord* r = Ui()) {
        // The sub-menu the editor of chapter 121 keeps (the tool bar's two
        // ids are the status strip's own buttons).
        for (int i = 0; i < kUISubMenuItems; ++i)
            if (r->eArrMenuIDSubMenu[i] != 0) ids.push_back(r->eArrMenuIDSubMenu[i]);
    }
    // When the sub-menu has no items, the ids of menu group 7 are used instead, up to kMaxItems.
    if (ids.empty()) {
        NvArray<int32_t> group;
        CMgrConfigUISetting::AppendMenuGroupIds(7, &group);
        for (int i = 0; i < group.GetCount() && static_cast<int>(ids.size()) < kMaxItems; ++i)
            if (const int32_t* id = group.GetAt(i)) ids.push_back(*id);
    }
    // A sub-menu longer than kMaxItems is cut to that size.
    if (static_cast<int>(ids.size()) > kMaxItems) ids.resize(kMaxItems);
    return ids;
}

void QuickMenuPart::Open() {
    const Ids ids = IdsFor(m_chapterId);
    BoardHelper helper;
    if (helper.IsPopupOpen(ids.popup)) return;
    m_items = ItemIds();
    const int n = static_cast<int>(m_items.size());
    // One column for 0 or 1 items, otherwise two; the row count rounds up, so 5 items give 2
    // columns and 3 rows.
    const int columns = n < 2 ? 1 : 2;
    const int rows = (n + 1) / 2;
    helper.ResizeDynamicPanel(ids.popup, columns, rows);
    int32_t ox = 0, oy = 0, gx = 0, gy = 0, iw = 0, ih = 0;
    helper.GetControlPos(ids.origin, &ox, &oy, 0, 1);
    helper.GetControlSize(ids.gap, &gx, &gy);
    helper.GetControlSize(ids.first, &iw, &ih);
    _tagUISTRUCT_REGDEST place;
    CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
    const bool home = places && places->GetStoredItem(places->FindItemByCategory(kCategoryHome), &place) == 1;
    const bool office = places && places->GetStoredItem(places->FindItemByCategory(kCategoryOffice), &place) == 1;
    const bool guided = RouteGuided();
    // Slots run up to kMaxItems but stop at the popup's last control id; slots without an item are
    // hidden.
    for (int j = 0; j < kMaxItems; ++j) {
        const int32_t id = ids.first + j;
        if (id > ids.last) break;
        if (j >= n) {
            helper.ShowControl(id, 0);
            continue;
        }
        // Even items go in the left column and odd ones in the right; rows are counted from the
        // far end, so with 3 rows items 0 and 1 get y = oy + 2 * (gy + ih) and item 4 gets oy.
        const int r = j / 2;
        const int32_t x = ox + (j % 2) * (gx + iw);
        const int32_t y = oy + (rows - 1 - r) * (gy + ih);
        helper.SetControlPos(id, x, y, 0);
        helper.ShowControl(id, 1);
        UIMenuItemInfo info;
        CMgrConfigUIFunctionsMainMenu::GetMenuItemInfo(m_items[j], &info);
        helper.SetControlTextRes(id, 1, info.nTextId);
        if (info.nToolBarImage) helper.SetControlStateImages(id, info.nToolBarImage, info.nToolBarImagePressed);
        // An item that needs a route is dimmed while none is guided; some ids have their own rules
        // as well.
        bool dim = info.bNeedRoute && !guided;
        // The pass-via-point item is dimmed when the guided route's next route point is not a via
        // point of the course.
        if (m_items[j] == 60020 && !NextViaPointPassable(CurrentDriveGuideView())) dim = true;
        if (m_items[j] == 12010 && !home) dim = true;
        if (m_items[j] == 12020 && !office) dim = true;
        // Item 21090 is always dimmed in chapter 31; elsewhere it is dimmed only with no guided
        // route and no ready trip report.
        if (m_items[j] == 21090 && (m_chapterId == 31 || (!guided && TheTripReport().ReportReady != 1))) dim = true;
        helper.SetControlDim(id, dim ? 1 : 0);
    }
    helper.OpenPopup(ids.popup, 1, kPopupMs, 0);
    std::string shown;
    // The shown ids are traced as a comma-separated list.
    for (int32_t id : m_items) shown += (shown.empty() ? "" : ",") + std::to_string(id);
    DebugTrace(2, "[POPUP] quick menu of chapter %d: %s\n", m_chapterId, shown.c_str());
}

int QuickMenuPart::OnControlEvent(const SceneEventRecord& record) {
    // The ids come from the event's chapter, not from the chapter kept by Open.
    const Ids ids = IdsFor(record.chapterId);
    BoardHelper helper;
    if (!helper.IsPopupOpen(ids.popup)) return 0;
    const int j = record.layoutId - ids.first;
    // The offset indexes m_items; touches past the item count or above the last control are
    // ignored.
    if (j < 0 || j >= static_cast<int>(m_items.size()) || record.layoutId > ids.last) return 0;
    helper.ClosePopup(ids.popup);
    const int32_t id = m_items[j];
    // Item 21090 posts event 0 and then opens the trip report itself, returning 2.
    if (id == 21090) {
        CompanionLink::Instance().ResizeAndPostEvent(record.chapterId, 0);
        OpenTripReportOnRequest(record.chapterId);
        return 2;
    }
    CMgrConfigUIFunctionsMainMenu menu;
    menu.DoMenuCommand(id, 2, 0);
    // Item 60030 confirms with a saved message, except in chapter 33.
    if (id == 60030 && record.chapterId != 33) Box(1, kTextSaved);
    UIMenuItemInfo info;
    CMgrConfigUIFunctionsMainMenu::GetMenuItemInfo(id, &info);
    int32_t event = info.nEvent;
    // These ids post event 0 whatever their menu entry says, and 51040 does so outside chapter 31;
    // the result is 5 when an event is posted and 2 otherwise.
    if (id == 51010 || id == 51020 || id == 51030 || (id == 51040 && record.chapterId != 31)) event = 0;
    CompanionLink::Instance().ResizeAndPostEvent(record.chapterId, event);
    return event != 0 ? 5 : 2;
}

// ---- shortcut popup ------------------------------------------------------------------------

int32_t ShortcutPopupPart::PopupFor(int32_t chapterId) {
    // Popup id for each chapter group; its buttons are the five controls right after it.
    if (chapterId == 31) return 97;
    if (chapterId == 33 || chapterId == 96) return 300;
    return 324;
}

void ShortcutPopupPart::Open(int32_t chapterId) {
    m_chapterId = chapterId;
    BoardHelper helper;
    helper.OpenPopup(PopupFor(chapterId), 1, kPopupMs, 0);
}

int ShortcutPopupPart::OnControlEvent(const SceneEventRecord& record) {
    const int32_t popup = PopupFor(record.chapterId);
    BoardHelper helper;
    if (!helper.IsPopupOpen(popup)) return 0;
    static const int32_t kEvents[5] = {126, 20, 132, 133, 117};
    // The button index is the layout id minus popup minus 1; for example, chapter 31 (popup 97)
    // and layoutId 99 give index 1 and event 20.
    const int i = record.layoutId - popup - 1;
    if (i < 0 || i >= 5) return 0;
    helper.ClosePopup(popup);
    CompanionLink::Instance().ResizeAndPostEvent(record.chapterId, kEvents[i]);
    return 5;
}

// ---- volume and brightness -------------------------------------------------------------------

VolumePopupPart::Ids VolumePopupPart::IdsFor(int32_t chapterId) {
    if (chapterId == 31) return {91, 92, 94};
    if (chapterId == 33 || chapterId == 96) return {294, 295, 297};
    return {416, 417, 419};
}

void VolumePopupPart::Activate(int32_t chapterId) {
    m_chapterId = chapterId;
    const Ids ids = IdsFor(chapterId);
    BoardHelper helper;
    // The two volume buttons have their button sound switched off; OnControlEvent plays the touch
    // volume sound for them instead.
    helper.SetButtonSoundFlag(ids.first, 0);
    helper.SetButtonSoundFlag(ids.first + 1, 0);
}

void VolumePopupPart::RefreshMute() {
    const Ids ids = IdsFor(m_chapterId);
    int muted = 0;
    CMgrHWControl::Instance().GetMute(&muted);
    BoardHelper helper;
    // The muted and unmuted states each use their own pair of normal and pressed images.
    if (muted) helper.SetControlStateImages(ids.mute, 2169, 2171);
    else helper.SetControlStateImages(ids.mute, 2168, 2170);
}

void VolumePopupPart::Open(int32_t chapterId) {
    m_chapterId = chapterId;
    // Only while the system setting "SNDBRI" is 1.
    if (CMgrConfigGlobalData::Instance().m_soundBrightness != 1) return;
    BoardHelper helper;
    helper.OpenPopup(IdsFor(chapterId).popup, 1, kPopupMs, 0);
    RefreshMute();
}

void VolumePopupPart::Update(const SceneDrawRecord& record) {
    m_chapterId = record.chapterId;
    BoardHelper helper;
    // The mute image is refreshed on every draw while the popup is open, so a mute change made
    // elsewhere shows up.
    if (helper.IsPopupOpen(IdsFor(record.chapterId).popup)) RefreshMute();
}

int VolumePopupPart::OnControlEvent(const SceneEventRecord& record) {
    const Ids ids = IdsFor(record.chapterId);
    BoardHelper helper;
    if (!helper.IsPopupOpen(ids.popup)) return 0;
    CMgrHWControl& hw = CMgrHWControl::Instance();
    // The offset from the first id picks the action: 0 volume up, 1 volume down, 2 mute toggle, 3
    // brightness up, 4 brightness down.
    switch (record.layoutId - ids.first) {
        case 0:
            PlayTouchVolumeSound();
            hw.VolumeUp();
            return 1;
        case 1:
            PlayTouchVolumeSound();
            hw.VolumeDown();
            return 1;
        case 2: {
            int muted = 0;
            hw.GetMute(&muted);
            // The current mute state is read and the opposite is set.
            hw.SetMute(muted ? 0 : 1, 1);
            m_chapterId = record.chapterId;
            RefreshMute();
            return 1;
        }
        case 3:
            hw.BrightUp();
            return 1;
        case 4:
            hw.BrightDown();
            return 1;
        default:
            return 0;
    }
}

// ---- place information -------------------------------------------------------------------------


PlaceInfoPopupPart::Ids PlaceInfoPopupPart::IdsFor(int32_t chapterId) {
    // Chapter 19 has its own ids; every other chapter uses the second set.
    if (chapterId == 19) return {40, 41, 42, 48, 49};
    return {286, 287, 288, 294, 295};
}

bool PlaceFacilityIconShown(const ThemeItemFlags& flags, int icon) {
    // Icons 0-4: the five facility bits of the second flag byte; icon 5:
    // the flag byte.
    if (icon < 0 || icon >= kPlaceFacilityIcons) return false;
    // The last icon shows when the whole flag byte is nonzero; icons 0..4 each test one bit of
    // flag2, so icon 3 shows when flag2 has 0x08 set.
    if (icon == kPlaceFacilityIcons - 1) return flags.flag != 0;
    return (flags.flag2 >> icon & 1) != 0;
}

std::string PlaceInfoPopupPart::PictureName(int32_t placeId) {
    char name[32];
    // The place id is zero-padded to nine digits with suffix 01; for example, 1234 gives
    // "I000001234_01".
    std::snprintf(name, sizeof name, "I%09d_%02d", static_cast<int>(placeId), 1);
    return name;
}

void PlaceInfoPopupPart::Open(int32_t chapterId, int32_t placeId) {
    m_chapterId = chapterId;
    m_placeId = placeId;
    const Ids ids = IdsFor(chapterId);
    BoardHelper helper;
    // A junction view over the whole screen leaves no map to point at.
    if (ActiveGuidePanelMode() == CGuidePanelMode::kJunction2Full) {
        helper.ClosePopup(ids.popup);
        return;
    }
    // Without its picture the place has nothing to show.
    const int32_t picture = NvFindImageId(PictureName(placeId));
    // An image id of 0 or less means no picture was found; the popup is closed.
    if (picture <= 0) {
        DebugTrace(2, "[POPUP] place %d has no picture\n", placeId);
        helper.ClosePopup(ids.popup);
        return;
    }
    // The popup is opened first and then filled.
    helper.OpenPopup(ids.popup, 1, kPlaceInfoOpenMs, 0);
    helper.SetControlImage(ids.picture, picture);
    // The place's name and facility icons from the search module; a place
    // it does not know shows its number and no icon.
    CModuleSCH* search = CModuleSCH::Instance();
    SearchThemeRow row;
    const bool known = search && search->FindThemeItemInfo(static_cast<uint32_t>(placeId), &row) == 1;
    const std::u16string name = known ? std::u16string(row.szName) : std::u16string();
    // An unknown place, or one with an empty name, shows its number instead.
    helper.SetControlText(ids.name, name.empty() ? FormatWide("%d", static_cast<int>(placeId)).c_str() : name.c_str());
    ThemeItemFlags flags;
    const int flagged = search ? search->GetThemeItemFlags(static_cast<uint32_t>(placeId), &flags) : -1;
    for (int i = 0; i < kPlaceFacilityIcons; ++i) {
        // When the flags cannot be read (negative result, or no search module), every icon is
        // hidden.
        const bool on = flagged >= 0 && PlaceFacilityIconShown(flags, i);
        helper.ShowControl(ids.firstIcon + i, on ? 1 : 0);
    }
    DebugTrace(2, "[POPUP] place %d shown\n", placeId);
}

int PlaceInfoPopupPart::OnControlEvent(const SceneEventRecord& record) {
    const Ids ids = IdsFor(record.chapterId);
    BoardHelper helper;
    if (!helper.IsPopupOpen(ids.popup) || record.layoutId != ids.detail) return 0;
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // In UI mode 3 the touch is used up without opening the photo screen.
    if (info && info->m_nUIMode == 3) return 1;
    // The photo screen shows the place of this popup.
    if (info) info->PhotoRecordId = static_cast<uint32_t>(m_placeId);
    // The place id is stored before chapter event 11 is posted, so it is already set when the
    // event is posted.
    ChapterManager::PostChapterEvent(11);
    return 1;
}

// ---- the part table ---------------------------------------------------------------------------

namespace {

struct Parts {
    ProgramLauncherPart launcher;
    RepeatDestPopupPart repeat;
    QuickMenuPart quick;
    ShortcutPopupPart shortcut;
    VolumePopupPart volume;
    PlaceInfoPopupPart place;
    TripReportPart trip;
};

Parts& TheParts() {
    // Allocated once and never deleted, so the parts handed to scene handlers and hooks stay valid
    // until the program exits.
    static Parts* parts = new Parts();
    return *parts;
}

void WakeUpPopup() {
    // The frequent-destinations part is armed and then activated for chapter 16.
    TheParts().repeat.Arm();
    TheParts().repeat.Activate(16);
}

// The drive status strip's quick buttons and popups.
QuickMenuHooks StatusBarHooks() {
    QuickMenuHooks hooks;
    // The outputs are written only when the menu item's info is found (result 1); otherwise false
    // is returned.
    hooks.describe = [](int32_t command, int32_t* image0, int32_t* image1, int* needsGuidance) {
        UIMenuItemInfo info;
        if (CMgrConfigUIFunctionsMainMenu::GetMenuItemInfo(command, &info) != 1) return false;
        *image0 = info.nToolBarImage;
        *image1 = info.nToolBarImagePressed;
        *needsGuidance = info.bNeedRoute;
        return true;
    };
    hooks.run = [](int32_t command) {
        CMgrConfigUIFunctionsMainMenu menu;
        menu.DoMenuCommand(command, 2, 0);
        UIMenuItemInfo info;
        CMgrConfigUIFunctionsMainMenu::GetMenuItemInfo(command, &info);
        return static_cast<int>(info.nEvent);
    };
    hooks.menuBlocked = [] { return MenuBlocked() ? 1 : 0; };
    // Index 1 asks for home and any other index asks for office.
    hooks.placeExists = [](int32_t index) { return RegisteredPlace(index == 1 ? kCategoryHome : kCategoryOffice) ? 1 : 0; };
    // The trip report has content while a route is guided or once a report is ready.
    hooks.tripReportHasContent = [] { return RouteGuided() || TheTripReport().ReportReady == 1 ? 1 : 0; };
    hooks.openQuickMenu = [](int32_t chapterId) { OpenQuickMenu(chapterId); };
    hooks.openVolume = [](int32_t chapterId) { OpenVolumePopup(chapterId); };
    hooks.openTripReport = &OpenTripReportOnRequest;
    return hooks;
}

}  // namespace

TripReportPart& TheTripReport() { return TheParts().trip; }

void OpenShortcutPopup(int32_t chapterId) { TheParts().shortcut.Open(chapterId); }
void OpenProgramLauncher() { TheParts().launcher.Open(); }
void OpenQuickMenu(int32_t chapterId) {
    // Activate with the chapter comes before Open, which takes its ids from m_chapterId.
    TheParts().quick.Activate(chapterId);
    TheParts().quick.Open();
}
void OpenVolumePopup(int32_t chapterId) { TheParts().volume.Open(chapterId); }
void OpenPlaceInformation(int32_t chapterId, int32_t placeId) { TheParts().place.Open(chapterId, placeId); }
void UpdatePlaceInformation(const SceneDrawRecord& record) { TheParts().place.Update(record); }
int PlaceInformationEvent(const SceneEventRecord& record) { return TheParts().place.OnControlEvent(record); }

void InstallDrivePopupParts() {
    Parts& p = TheParts();
    // All seven parts replace their scene handlers.
    for (SceneHandler* h : std::initializer_list<SceneHandler*>{&p.launcher, &p.repeat, &p.quick, &p.shortcut,
                                                                &p.volume, &p.place, &p.trip})
        ReplaceSceneHandler(h);
    SetWakeupPopupHook(&WakeUpPopup);
    SetQuickMenuHooks(StatusBarHooks());
    // A route cancelled from another screen refreshes the trip report's
    // texts (the trip ended there).
    SetTripSummaryRefreshHook([](int partial) { TheTripReport().BuildTripReport(partial); });
}
