/*
 * Quick-menu management. A list chapter lets the driver reorder, delete and save program entries.
 * An entry chapter browses folders for an executable and adds it under a typed name.
 * ProgramBrowser lists roots, folders and programs. Both chapters copy the store's table into
 * m_table when constructed, and edits touch only that copy until SetQuickMenu hands it back. The
 * list chapter saves on its save button or on current position, and reloads the store on back. The
 * entry chapter sets the store's changed flag so the list reloads its copy when it becomes active
 * again.
 */
#include "screens/places/quick_menu_screens.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "screens/places/place_parts.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/shell_services.h"
#include "shell/system_bridge.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"

using namespace places;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kImageProgram = 1099;
constexpr int32_t kImageFolder = 1100;
constexpr int32_t kImageUp = 1101;
// Rows whose first icon shows in every state.
constexpr uint16_t kRowIconAttr = 15;
constexpr char16_t kNoSelection[] = u"항목이 선택되어 있지 않습니다.";

// Yields null when no board host is active, so every caller checks the pointer before use.
NvControl* BoardControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

template <class T>
T* BoardControlAs(int32_t id) {
    // The cast also gives null for a control of another type, not only for a missing one.
    return dynamic_cast<T*>(BoardControl(id));
}

// Mount points of the real file systems (not the kernel's own views).
std::vector<std::string> MountedRoots() {
    // "/" is always the first root. Each later mount point is added at most once.
    std::vector<std::string> roots = {"/"};
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    static const char* const kVirtual[] = {"proc", "sysfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
                                          "tracefs", "mqueue", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs",
                                          "autofs", "binfmt_misc", "devtmpfs", "overlay", "nsfs"};
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        // Lines with fewer than three fields are skipped.
        if (!(fields >> device >> point >> type)) continue;
        if (std::find(std::begin(kVirtual), std::end(kVirtual), type) != std::end(kVirtual)) continue;
        // These are starts-with tests, so sub-mounts under these trees are dropped too, e.g.
        // "/proc/sys/fs/binfmt_misc".
        if (point == "/" || point.rfind("/proc", 0) == 0 || point.rfind("/sys", 0) == 0 || point.rfind("/dev", 0) == 0 ||
            point.rfind("/run", 0) == 0)
            continue;
        std::error_code ec;
        // The mounts file writes spaces and similar characters as backslash escapes, so such
        // points are skipped. Points that are not currently directories are skipped as well.
        if (point.find("\\") != std::string::npos || !fs::is_directory(point, ec)) continue;
        if (std::find(roots.begin(), roots.end(), point) == roots.end()) roots.push_back(point);
    }
    return roots;
}

}  // namespace

std::vector<std::string> ConfiguredProgramRoots() {
    SystemSettingsSource* source = SystemSettingsBridgeSource();
    std::u16string value;
    // A missing settings source, a failed read or an empty value gives no roots. The browser then
    // uses the mounted roots instead.
    if (!source || !source->ReadText(-1, "PROGRAMROOT", value) || value.empty()) return {};
    return {platform::ResolveUnder(platform::Utf16ToUtf8(DataRootFolder()), platform::Utf16ToUtf8(value))};
}

// ---- the browser ----------------------------------------------------------------------

ProgramBrowser::ProgramBrowser(std::vector<std::string> roots)
    : m_roots(std::move(roots)), m_givenRoots(!m_roots.empty()) {}

// This is an exact string match, so "/data" and "/data/" count as different folders.
bool ProgramBrowser::IsRoot(const std::string& folder) const {
    return std::find(m_roots.begin(), m_roots.end(), folder) != m_roots.end();
}

bool ProgramBrowser::List(const std::string& folder) {
    // Roots are found lazily on the first listing. m_givenRoots stays false for them, so their
    // labels are full paths.
    if (m_roots.empty()) m_roots = MountedRoots();
    std::vector<Entry> entries;
    // The empty folder stands for the top level, where each root is an entry whose name is its
    // full path.
    if (folder.empty()) {
        // Given roots show their own names, the machine's their paths.
        for (const std::string& root : m_roots)
            entries.push_back({root, true, m_givenRoots ? fs::path(root).filename().string() : root});
    } else {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // On failure, m_folder and m_entries are left as they were, because they are replaced only
        // at the end.
        if (ec) return false;
        std::vector<Entry> folders, programs;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) return false;
            const std::string name = it->path().filename().string();
            struct stat st;
            // stat follows symbolic links, so a link to a folder lists as a folder. Entries that
            // stat fails on are left out.
            if (stat(it->path().c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) folders.push_back({name, true, {}});
            else if (S_ISREG(st.st_mode) && access(it->path().c_str(), X_OK) == 0) programs.push_back({name, false, {}});
        }
        const auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(programs.begin(), programs.end(), byName);
        // ".." leads even in a root. FolderOf then turns it into the top-level listing.
        entries.push_back({"..", true, {}});
        entries.insert(entries.end(), folders.begin(), folders.end());
        entries.insert(entries.end(), programs.begin(), programs.end());
    }
    // The cut comes after folders, so in an oversized folder programs are lost before subfolders.
    if (entries.size() > static_cast<size_t>(kMaxEntries)) entries.resize(kMaxEntries);
    m_folder = folder;
    m_entries = std::move(entries);
    return true;
}

std::string ProgramBrowser::FolderOf(const Entry& entry) const {
    // At the top level an entry's name is already its full root path.
    if (m_folder.empty()) return entry.name;
    if (entry.name == "..") {
        if (IsRoot(m_folder)) return std::string();
        const fs::path parent = fs::path(m_folder).parent_path();
        // For example, ".." in "/usr/bin" goes to "/usr". An empty parent_path becomes "/".
        return parent.empty() ? std::string("/") : parent.string();
    }
    return PathOf(entry);
}

std::string ProgramBrowser::PathOf(const Entry& entry) const {
    if (m_folder.empty()) return entry.name;
    // This avoids a doubled slash: folder "/" with "bin" gives "/bin", not "//bin".
    return m_folder.back() == '/' ? m_folder + entry.name : m_folder + "/" + entry.name;
}

// ---- the list (13) ----------------------------------------------------------------------

ChapterMngQuickMenu::ChapterMngQuickMenu(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_store(CMgrConfigUIDataQMenu::Instance()) {
    InitBoard(49, 2, 3);
    m_store->GetQuickMenu(&m_table);
}

void ChapterMngQuickMenu::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    // Local unsaved edits survive re-activation unless the entry chapter flagged a change.
    // Clearing the flag keeps later activations from reloading again.
    if (m_store->IsChanged()) {
        m_store->SetChanged(false);
        m_store->GetQuickMenu(&m_table);
    }
    Fill();
    UpdateButtons();
}

void ChapterMngQuickMenu::Fill() {
    // The page and scroll reset only when the row count changed, e.g. after an add or a delete. An
    // unchanged count keeps the current page.
    if (m_table.nQMenuNum != m_rowCount) {
        m_rowCount = m_table.nQMenuNum;
        m_firstRow = 0;
        if (NvCtrlListScroll* scroll = BoardControlAs<NvCtrlListScroll>(kScroll)) {
            scroll->SetTotalCount(m_rowCount);
            scroll->SetTopIndex(0);
        }
    }
    NvCtrlList* list = BoardControlAs<NvCtrlList>(kList);
    std::string traced;
    for (int i = 0; i < m_table.nQMenuNum; ++i)
        traced += (i ? "|" : "") + platform::Utf16ToUtf8(m_table.Name(i));
    DebugTrace(2, "[PLACES] chapter 13: %d programs: %s\n", m_table.nQMenuNum, traced.c_str());
    if (!list) return;
    list->ClearRows();
    // Rows are bounded by the page size, the list's own row count and the table's entry count.
    for (int i = 0; i < kRowsPerPage && i < list->RowCount() && m_firstRow + i < m_table.nQMenuNum; ++i)
        list->SetRowText(i, std::u16string(m_table.Name(m_firstRow + i)).c_str(), false, false);
    // m_selected is a table index. It is highlighted only when it lies on the shown page, as an
    // offset from m_firstRow.
    if (ValidSelection() && m_selected >= m_firstRow && m_selected < m_firstRow + kRowsPerPage)
        list->SetCurSel(m_selected - m_firstRow);
    else
        list->ClearSelection();
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
}

void ChapterMngQuickMenu::UpdateButtons() {
    if (!ChapterBoardHost()) return;
    BoardHelper helper;
    for (int32_t id : {kMoveUp, kMoveDown, kDelete}) helper.SetControlDim(id, ValidSelection() ? 0 : 1);
    // Add dims once the count reaches kQuickMenuMaxItems, the same limit the add handler enforces.
    helper.SetControlDim(kAdd, m_table.nQMenuNum > kQuickMenuMaxItems - 1 ? 1 : 0);
}

void ChapterMngQuickMenu::Update() {
    if (NvCtrlListScroll* scroll = BoardControlAs<NvCtrlListScroll>(kScroll);
        scroll && scroll->GetTopIndex() != m_firstRow) {
        // The scroll's top index is followed, clamped to the rows. With 3 rows and a top of 5,
        // m_firstRow becomes 2.
        m_firstRow = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_rowCount - 1));
        Fill();
    }
    BaseChapterBoard::Update();
}

namespace {

void SwapEntries(QuickMenuTable& table, int a, int b) {
    // Entry a is copied first because the next two calls overwrite it. Names and paths always move
    // together.
    const std::u16string nameA(table.Name(a)), pathA(table.Path(a));
    table.SetName(a, table.Name(b));
    table.SetPath(a, table.Path(b));
    table.SetName(b, nameA);
    table.SetPath(b, pathA);
}

}  // namespace

void ChapterMngQuickMenu::MoveUp() {
    if (!ValidSelection() || m_selected == 0) return;
    SwapEntries(m_table, m_selected, m_selected - 1);
    --m_selected;
}

void ChapterMngQuickMenu::MoveDown() {
    if (!ValidSelection() || m_selected >= m_table.nQMenuNum - 1) return;
    SwapEntries(m_table, m_selected, m_selected + 1);
    ++m_selected;
}

void ChapterMngQuickMenu::DeleteSelected() {
    if (!ValidSelection()) return;
    // Later entries shift down one place to close the gap.
    for (int i = m_selected; i + 1 < m_table.nQMenuNum; ++i) {
        m_table.SetName(i, m_table.Name(i + 1));
        m_table.SetPath(i, m_table.Path(i + 1));
    }
    --m_table.nQMenuNum;
    // The vacated slot keeps nothing that a later look-up could find.
    m_table.SetName(m_table.nQMenuNum, u"");
    m_table.SetPath(m_table.nQMenuNum, u"");
    // The page steps back one row unless it is already at the top. The selection is dropped after
    // every delete.
    if (m_firstRow != 0) --m_firstRow;
    m_selected = -1;
}

void ChapterMngQuickMenu::Save() {
    m_store->SetQuickMenu(m_table);
    // The save result is only traced. A failed save still lets the caller leave.
    const int saved = m_store->Save(nullptr);
    DebugTrace(2, "[PLACES] chapter 13: %d programs saved %d\n", m_table.nQMenuNum, saved);
}

int32_t ChapterMngQuickMenu::OnBack(int withSound) {
    // What was not saved is dropped.
    m_store->Load(nullptr);
    m_store->SetChanged(false);
    return BaseChapterBoard::OnBack(withSound);
}

int32_t ChapterMngQuickMenu::OnCurrentPosition() {
    // Leaving for the current position keeps the edits, unlike back.
    Save();
    return BaseChapterBoard::OnCurrentPosition();
}

int32_t ChapterMngQuickMenu::OnControlEvent(int32_t id, int32_t /*value*/, int32_t action) {
    switch (id) {
        case kList:
            // action is a row on the page. A negative row or one past the last entry clears the
            // selection.
            m_selected = action >= 0 && m_firstRow + action < m_table.nQMenuNum ? m_firstRow + action : -1;
            break;
        case kMoveUp:
        case kMoveDown:
            if (!ValidSelection()) {
                Notice(kNoSelection);
                return 1;
            }
            if (id == kMoveUp) MoveUp();
            else MoveDown();
            Fill();
            break;
        case kDelete:
            if (!ValidSelection()) {
                Notice(kNoSelection);
                return 1;
            }
            if (!AskYesNo(u"선택하신 항목을 삭제하시겠습니까?")) return 1;
            DeleteSelected();
            Fill();
            break;
        case kAdd:
            if (m_table.nQMenuNum >= kQuickMenuMaxItems) {
                DebugTrace(2, "[PLACES] chapter 13: the quick menu is full\n");
                Notice(FormatWide("퀵메뉴 최대등록개수는 %d개입니다.\n삭제 후 등록하십시오", kQuickMenuMaxItems).c_str());
                return 1;
            }
            // The store receives the unsaved reorders and deletions before the entry screen is
            // asked for, because the entry chapter reads its table from the store.
            m_store->SetQuickMenu(m_table);
            ChapterManager::PostChapterEvent(kEventAdd);
            return 1;
        case kSave:
            Save();
            // The list is saved before going back, so OnBack's reload then finds the saved data.
            ChapterManager::PostChapterEvent(kChapterEventBack);
            return 1;
        // Other controls return 0, and the final button update is skipped for them.
        default: return 0;
    }
    UpdateButtons();
    return 1;
}

// ---- the entry (14) -----------------------------------------------------------------------

ChapterEditQuickMenu::ChapterEditQuickMenu(int32_t chapterId, ProgramBrowser browser)
    : BaseChapterBoard(chapterId), m_store(CMgrConfigUIDataQMenu::Instance()), m_browser(std::move(browser)) {
    InitBoard(50, 2, 3);
    m_name.SetMaxLength(kNameChars);
    m_store->GetQuickMenu(&m_table);
}

// Browsing starts at the top-level roots. ActiveChapter does not re-list, so a return to this
// chapter shows the last folder from its first page.
void ChapterEditQuickMenu::OnInitBoard() { m_browser.List(""); }

void ChapterEditQuickMenu::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    m_firstRow = 0;
    if (NvCtrlListScroll* scroll = BoardControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(static_cast<int32_t>(m_browser.Entries().size()));
        scroll->SetTopIndex(0);
    }
    if (NvCtrlKeyboard* kb = BoardControlAs<NvCtrlKeyboard>(kKeyboard)) kb->SetMode(0, true);
    ShowName();
    Fill();
}

void ChapterEditQuickMenu::Fill() {
    const std::vector<ProgramBrowser::Entry>& entries = m_browser.Entries();
    DebugTrace(2, "[PLACES] chapter 14: \"%s\" %d entries\n", m_browser.Folder().c_str(),
               static_cast<int>(entries.size()));
    NvCtrlList* list = BoardControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    for (int i = 0; i < kRowsPerPage && i < list->RowCount(); ++i) {
        const int32_t at = m_firstRow + i;
        if (at >= static_cast<int32_t>(entries.size())) break;
        const ProgramBrowser::Entry& e = entries[static_cast<size_t>(at)];
        // ".." gets the up icon, other folders the folder icon and files the program icon.
        list->SetRowIconRsc(i, 0, e.name == ".." ? kImageUp : e.folder ? kImageFolder : kImageProgram, false);
        list->SetRowIconPos(i, 0, 8, 15, false);
        // Only top-level roots from given roots carry a label. Every other entry shows its name.
        list->SetRowText(i, platform::Utf8ToUtf16(e.label.empty() ? e.name : e.label).c_str(), false, false);
    }
    list->SetRowAttr(kRowIconAttr);
    if (m_selected >= m_firstRow && m_selected < m_firstRow + kRowsPerPage) list->SetCurSel(m_selected - m_firstRow);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
}

void ChapterEditQuickMenu::ShowName() {
    if (NvControl* c = BoardControl(kName)) {
        c->SetText(m_name.GetDisplayText(), false, true);
        c->SetCaretEnable(true);
        c->SetCaretShow(true);
        c->SetCaretIndex(static_cast<uint16_t>(m_name.GetLength()), true);
        c->SetUpdateFlag(true);
    }
}

void ChapterEditQuickMenu::SetName(const std::u16string& name) {
    // The name is cut to kNameChars before it reaches the text input.
    m_name.SetText(name.substr(0, kNameChars).c_str());
    ShowName();
}

std::u16string ChapterEditQuickMenu::Name() { return m_name.GetDisplayText(); }

void ChapterEditQuickMenu::Update() {
    if (NvCtrlListScroll* scroll = BoardControlAs<NvCtrlListScroll>(kScroll);
        scroll && scroll->GetTopIndex() != m_firstRow) {
        // There is no upper clamp here. Fill stops at the last entry and leaves the remaining rows
        // blank.
        m_firstRow = std::max(0, scroll->GetTopIndex());
        Fill();
    }
    BaseChapterBoard::Update();
}

void ChapterEditQuickMenu::ChooseEntry(int32_t at) {
    const std::vector<ProgramBrowser::Entry>& entries = m_browser.Entries();
    // An empty row chooses nothing; the choice stays.
    if (at < 0 || at >= static_cast<int32_t>(entries.size())) return;
    m_selected = at;
    // The entry is copied because List replaces the entries vector, which would leave a reference
    // dangling.
    const ProgramBrowser::Entry entry = entries[static_cast<size_t>(at)];
    if (entry.folder) {
        if (!m_browser.List(m_browser.FolderOf(entry))) {
            // A failed listing keeps the old folder and entries, but m_selected now points at the
            // folder row that failed.
            Notice(u"유효하지 않은 폴더입니다.");
            return;
        }
        m_firstRow = 0;
        // The selection is cleared because its index referred to the old listing.
        m_selected = -1;
        if (NvCtrlListScroll* scroll = BoardControlAs<NvCtrlListScroll>(kScroll)) {
            scroll->SetTotalCount(static_cast<int32_t>(m_browser.Entries().size()));
            scroll->SetTopIndex(0);
        }
        Fill();
        return;
    }
    // A program proposes its own name.
    SetName(platform::Utf8ToUtf16(entry.name));
}

bool ChapterEditQuickMenu::Register() {
    const std::vector<ProgramBrowser::Entry>& entries = m_browser.Entries();
    // The selection must index the current listing, and it must be a program rather than a folder.
    if (m_selected < 0 || m_selected >= static_cast<int32_t>(entries.size())) {
        Notice(kNoSelection);
        return false;
    }
    const std::u16string name = Name();
    if (name.empty()) {
        Notice(u"퀵메뉴 이름을 입력해 주십시요.");
        return false;
    }
    const ProgramBrowser::Entry& entry = entries[static_cast<size_t>(m_selected)];
    if (entry.folder) {
        Notice(u"실행파일을 선택하여 등록하십시오.");
        return false;
    }
    // The program's real path, which must fit its field whole.
    const std::u16string path = platform::Utf8ToUtf16(m_browser.PathOf(entry));
    // The length is counted in UTF-16 units. A path that is too long is refused rather than cut.
    if (path.size() > static_cast<size_t>(kQuickMenuPathChars)) {
        Notice(u"경로가 너무 깁니다.");
        return false;
    }
    int same = -1;
    // If several entries carry the name, the last one is overwritten in place, keeping its
    // position.
    for (int i = 0; i < m_table.nQMenuNum; ++i)
        if (m_table.Name(i) == name) same = i;
    if (same >= 0) {
        if (!AskYesNo(u"기존 데이터 중 동일한 명칭이 존재합니다.\n덮어씌우시겠습니까?")) return false;
        m_table.SetName(same, name);
        m_table.SetPath(same, path);
    } else {
        // A full table refuses the new entry without a notice.
        if (m_table.nQMenuNum >= kQuickMenuMaxItems) return false;
        m_table.SetName(m_table.nQMenuNum, name);
        m_table.SetPath(m_table.nQMenuNum, path);
        ++m_table.nQMenuNum;
    }
    m_store->SetQuickMenu(m_table);
    // The changed flag makes the list chapter reload this table when it becomes active again.
    m_store->SetChanged(true);
    DebugTrace(2, "[PLACES] chapter 14: \"%s\" is %s\n", platform::Utf16ToUtf8(name).c_str(),
               platform::Utf16ToUtf8(path).c_str());
    return true;
}

int32_t ChapterEditQuickMenu::OnBack(int withSound) { return BaseChapterBoard::OnBack(withSound); }

int32_t ChapterEditQuickMenu::OnCurrentPosition() {
    // The store is saved directly, including anything Register handed to it.
    m_store->Save(nullptr);
    return BaseChapterBoard::OnCurrentPosition();
}

int32_t ChapterEditQuickMenu::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    switch (id) {
        case kName:
            // The text input's caret follows where the driver touched the name field.
            if (NvControl* c = BoardControl(kName)) m_name.SetCaretPos(c->GetCaretIndex());
            ShowName();
            return 1;
        case kKeyboard:
            // Actions 1 to 4 choose keyboard modes 0 to 3. A key action types into the name.
            if (action >= 1 && action <= 4) {
                if (NvCtrlKeyboard* kb = BoardControlAs<NvCtrlKeyboard>(kKeyboard)) kb->SetMode(action - 1, true);
            } else if (action == kKeyboardActionKey) {
                m_name.PressKey(value);
            }
            ShowName();
            return 1;
        case kList:
            // A negative row becomes -1, which ChooseEntry ignores.
            ChooseEntry(action >= 0 ? m_firstRow + action : -1);
            return 1;
        case kRegister:
            // The chapter returns to the list only after a successful registration. A refusal
            // stays on this screen.
            if (Register()) ChapterManager::PostChapterEvent(kChapterEventBack);
            return 1;
        default: return 0;
    }
}
