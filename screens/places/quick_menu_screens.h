#pragma once
// The quick menu's screens: the list of at most six programs the drive
// screens start (chapter 13, board 49: move up, move down, delete, add,
// save) and the entry of a new one (chapter 14, board 50: a name and a
// program chosen in a browser over this machine's file systems). Changes
// stay in the list screen's working table until it saves "\QuickMenu.udt";
// back drops them. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "settings/quick_menu.h"
#include "shell/chapter_base.h"
#include "uikit/text_input.h"

inline constexpr int32_t kChapterMngQuickMenu = 13;
inline constexpr int32_t kChapterEditQuickMenu = 14;

// The browser of programs: with an empty folder the roots (the root "/"
// and the mounted file systems); in a folder ".." first, then its
// sub-folders, then its executable regular files, each group by name,
// names as they are, at most 512 entries.
class ProgramBrowser {
public:
    static constexpr int kMaxEntries = 512;
    struct Entry {
        std::string name;  // UTF-8, as the file system has it (a root: its path)
        bool folder = false;
        std::string label;  // what the row shows, when not the name
    };

    // roots: the folders the empty listing shows (empty: "/" and the mount
    // points of /proc/self/mounts that are real folders).
    explicit ProgramBrowser(std::vector<std::string> roots = {});

    // Lists a folder ("" the roots); false (and nothing changed) when it
    // cannot be read.
    bool List(const std::string& folder);
    // The folder an entry leads to: ".." goes up, and from a root back to
    // the roots (""); a folder entry goes down.
    std::string FolderOf(const Entry& entry) const;
    // The full path of an entry of the current folder.
    std::string PathOf(const Entry& entry) const;

    const std::string& Folder() const { return m_folder; }
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    bool IsRoot(const std::string& folder) const;

    std::vector<std::string> m_roots;
    bool m_givenRoots = false;
    std::string m_folder;
    std::vector<Entry> m_entries;
};

// The roots the program browser shows: "PROGRAMROOT" of "System.ini" (a
// folder under the data root) when set, else none (the file systems of
// the machine).
std::vector<std::string> ConfiguredProgramRoots();

class ChapterMngQuickMenu : public BaseChapterBoard {
public:
    static constexpr int32_t kMoveUp = 5;
    static constexpr int32_t kMoveDown = 6;
    static constexpr int32_t kDelete = 7;
    static constexpr int32_t kAdd = 8;
    static constexpr int32_t kSave = 9;
    static constexpr int32_t kList = 14;
    static constexpr int32_t kScroll = 15;
    static constexpr int32_t kRowsPerPage = 6;
    static constexpr int32_t kEventAdd = 9;

    explicit ChapterMngQuickMenu(int32_t chapterId);

    void ActiveChapter() override;
    void Update() override;
    int32_t OnBack(int withSound) override;
    int32_t OnCurrentPosition() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    const QuickMenuTable& Table() const { return m_table; }
    int32_t Selected() const { return m_selected; }
    // The list's actions on the working table.
    void Select(int32_t entry) { m_selected = entry; }
    void MoveUp();
    void MoveDown();
    // Removes the selected entry (after the question on the screen); the
    // vacated last slot is emptied.
    void DeleteSelected();

private:
    bool ValidSelection() const { return m_selected >= 0 && m_selected < m_table.nQMenuNum; }
    void Fill();
    void UpdateButtons();
    void Save();

    CMgrConfigUIDataQMenu* m_store;
    QuickMenuTable m_table;
    int32_t m_firstRow = 0;
    int32_t m_selected = -1;
    int32_t m_rowCount = -1;
};

class ChapterEditQuickMenu : public BaseChapterBoard {
public:
    static constexpr int32_t kName = 5;
    static constexpr int32_t kList = 6;
    static constexpr int32_t kScroll = 7;
    static constexpr int32_t kRegister = 9;
    static constexpr int32_t kKeyboard = 11;
    static constexpr int32_t kRowsPerPage = 5;
    static constexpr int32_t kNameChars = 31;

    explicit ChapterEditQuickMenu(int32_t chapterId, ProgramBrowser browser = ProgramBrowser());

    void OnInitBoard() override;
    void ActiveChapter() override;
    void Update() override;
    int32_t OnBack(int withSound) override;
    int32_t OnCurrentPosition() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // A row of the browser pressed (its entry index).
    void ChooseEntry(int32_t entry);
    // The register checks in order; true when the table was handed over.
    bool Register();
    void SetName(const std::u16string& name);
    std::u16string Name();
    const QuickMenuTable& Table() const { return m_table; }
    const ProgramBrowser& Browser() const { return m_browser; }

private:
    void Fill();
    void ShowName();

    CMgrConfigUIDataQMenu* m_store;
    QuickMenuTable m_table;
    NvTextInput m_name;
    ProgramBrowser m_browser;
    int32_t m_firstRow = 0;
    int32_t m_selected = -1;
};
