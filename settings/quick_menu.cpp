#include "settings/quick_menu.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/debug_trace.h"
#include "settings/course_current.h"
#include "settings/name_field.h"

namespace {

// "sztQMenuName%02d" / "sztQMenuPath%02d".
userdata::KeyText EntryKey(const char* field, int entry) {
    char number[16];
    const int digits = std::snprintf(number, sizeof number, "%02d", entry);
    userdata::KeyText key;
    key.Append("sztQMenu").Append(field).Append(std::string_view(number, static_cast<size_t>(digits)));
    return key;
}

int ClampCount(int count) { return std::clamp(count, 0, kQuickMenuMaxItems); }

bool InRange(int entry) { return entry >= 0 && entry < kQuickMenuMaxItems; }

}  // namespace

// ---- table

std::u16string_view QuickMenuTable::Path(int entry) const {
    return InRange(entry) ? NameFieldView(sztQMenuPath[entry], kQuickMenuPathChars + 1) : std::u16string_view();
}

std::u16string_view QuickMenuTable::Name(int entry) const {
    return InRange(entry) ? NameFieldView(sztQMenuName[entry], kQuickMenuNameChars + 1) : std::u16string_view();
}

void QuickMenuTable::SetPath(int entry, std::u16string_view path) {
    if (InRange(entry)) CopyNameField(sztQMenuPath[entry], kQuickMenuPathChars + 1, path);
}

void QuickMenuTable::SetName(int entry, std::u16string_view name) {
    if (InRange(entry)) CopyNameField(sztQMenuName[entry], kQuickMenuNameChars + 1, name);
}

bool operator==(const QuickMenuTable& a, const QuickMenuTable& b) {
    if (a.nQMenuNum != b.nQMenuNum) return false;
    for (int i = 0; i < ClampCount(a.nQMenuNum); ++i) {
        if (a.Name(i) != b.Name(i) || a.Path(i) != b.Path(i)) return false;
    }
    return true;
}

// ---- store

CMgrConfigUIDataQMenu::CMgrConfigUIDataQMenu() {
    if (!Load(nullptr)) Clear();
}

void CMgrConfigUIDataQMenu::Clear() { m_table = QuickMenuTable{}; }

void CMgrConfigUIDataQMenu::GetQuickMenu(QuickMenuTable* out) const {
    if (out) *out = m_table;
}

void CMgrConfigUIDataQMenu::SetQuickMenu(const QuickMenuTable& table) {
    m_table = table;
    m_table.nQMenuNum = ClampCount(table.nQMenuNum);
    // A table built without the setters may fill a field to its end.
    for (int i = 0; i < kQuickMenuMaxItems; ++i) {
        m_table.sztQMenuPath[i][kQuickMenuPathChars] = u'\0';
        m_table.sztQMenuName[i][kQuickMenuNameChars] = u'\0';
    }
}

int CMgrConfigUIDataQMenu::Load(const char16_t* file) {
    const NvString path = FilePathFor(file, NV_FILE_QUICK_MENU);
    // A file that does not parse is set aside by the file object itself.
    if (!OpenFile(path, file == nullptr)) return 0;
    Clear();
    int version = 0;
    m_configFile.GetInt(u"nVersion", &version, 0);
    // The rows the file holds a name or a path of.
    int held = 0;
    for (int i = 0; i < kQuickMenuMaxItems; ++i) {
        std::u16string_view text;
        if (m_configFile.GetString(EntryKey("Name", i).c_str(), text, 0) ||
            m_configFile.GetString(EntryKey("Path", i).c_str(), text, 0)) {
            held = i + 1;
        }
    }
    const bool damaged = m_configFile.IsDamaged();
    int count = 0;
    const bool haveCount = m_configFile.GetInt(u"nQMenuNum", &count, 0) != 0;
    if (haveCount && count != ClampCount(count)) {
        // The table has six rows; a count outside 0..6 (one that overflowed
        // reads as -1) takes the rows the file holds.
        DebugTrace(1, "[CFG] %s: nQMenuNum %d held to the %d rows the file holds\n", path.ToUtf8().c_str(), count,
                   held);
        count = held;
    } else if (!haveCount && damaged) {
        count = held;  // the count's line was the damaged one
    }
    for (int i = 0; i < count; ++i) {
        std::u16string_view name;
        std::u16string_view program;
        const bool haveName = m_configFile.GetString(EntryKey("Name", i).c_str(), name, 0) != 0;
        const bool havePath = m_configFile.GetString(EntryKey("Path", i).c_str(), program, 0) != 0;
        // In a damaged file a row that lost its name or path is left out
        // (the err copy keeps it); the rows after it move up.
        if (damaged && !(haveName && havePath)) continue;
        const int row = m_table.nQMenuNum++;
        m_table.SetName(row, name);
        m_table.SetPath(row, program);
    }
    m_configFile.Clear();
    // A damaged own file was set aside: what was taken of it goes back.
    if (damaged && file == nullptr) Save(nullptr);
    return 1;
}

int CMgrConfigUIDataQMenu::Save(const char16_t* file) {
    int ok = StartSave(file, NV_FILE_QUICK_MENU);
    ok &= m_configFile.SetInt(u"nQMenuNum", m_table.nQMenuNum);
    for (int i = 0; i < m_table.nQMenuNum; ++i) {
        // Texts that a settings line cannot hold are made to fit, so one odd
        // name never loses the whole file.
        ok &= m_configFile.SetValue(EntryKey("Name", i).c_str(), NameForFile(m_table.Name(i)).c_str(),
                                    kNvConfigTypeString);
        ok &= m_configFile.SetValue(EntryKey("Path", i).c_str(), NameForFile(m_table.Path(i)).c_str(),
                                    kNvConfigTypeString);
    }
    return FinishSave(ok);
}
