/*
 * Keeps the saved courses in memory and in a key-value file with one key per field, named
 * "CourseNNN.field". Load empties the store, checks the count, rebuilds each course the file has
 * keys for by walking its keys through VisitCourseKeys, adds it with AddItem without ordering, and
 * orders the lists once at the end. Save walks the same keys in the same order, so a saved file
 * loads back field for field. m_items holds the courses oldest first; the three lists in m_lists
 * hold stored positions of the courses whose name matches the search text's initial-consonant key,
 * and each removal or refill keeps them in step with m_items.
 */
#include "settings/saved_course.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/debug_trace.h"
#include "settings/name_field.h"

namespace {

// With an empty field this gives the course's prefix alone, which VisitCourseKeys then extends
// field by field.
userdata::KeyText CourseKey(int course, std::string_view field) { return userdata::EntryKey("Course", course, field); }

// The keys of one course in file order: for each, visit(key, integer) or
// visit(key, name field). The keys are built one after another in a single
// buffer ("CourseNNN." followed by the field), so no key costs a string of
// its own; the key handed to visit lasts until the next one.
template <typename Visit>
void VisitCourseKeys(int course, _tagUISTRUCT_COURSEINFO& body, Visit&& visit) {
    // courseLength marks where the course prefix ends, so every field can be cut back to it and
    // appended anew.
    std::u16string key(CourseKey(course, "").View());
    const size_t courseLength = key.size();
    // Cuts the shared key back to base and appends the field, widening each byte to one char16_t
    // through unsigned char so that no byte sign-extends. The returned reference is the shared key
    // itself, valid only until the next call.
    const auto with = [&key](size_t base, std::string_view field) -> const std::u16string& {
        key.resize(base);
        for (const char c : field) key.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return key;
    };
    // base is taken before any field is appended, e.g. the length of "Course003.lStartPosInfo", so
    // the five fields of the position hang under that prefix.
    const auto point = [&](std::string_view prefix, _tagUISTRUCT_COURSEPOS& p) {
        const size_t base = with(courseLength, prefix).size();
        visit(with(base, ".ePositionType"), &p.ePositionType, nullptr);
        visit(with(base, ".eRegionCheck"), &p.eRegionCheck, nullptr);
        visit(with(base, ".PosInfo.wcPosition.x"), &p.PosInfo.wcPosition.x, nullptr);
        visit(with(base, ".PosInfo.wcPosition.y"), &p.PosInfo.wcPosition.y, nullptr);
        // A name is visited with a null integer pointer; the visitor tells the two kinds apart by
        // which pointer is null.
        visit(with(base, ".PosInfo.szName"), nullptr, p.PosInfo.szName);
    };
    point("lStartPosInfo", body.lStartPosInfo);
    for (int slot = 0; slot < kCourseSlots; ++slot) {
        char prefix[32];
        // %03d pads the slot to three digits: slot 7 gives "lCoursePosInfo007".
        std::snprintf(prefix, sizeof prefix, "lCoursePosInfo%03d", slot);
        point(prefix, body.lCoursePosInfo[slot]);
    }
    // The course-level fields come after all positions; this order is the order Save writes them
    // in.
    visit(with(courseLength, "eRouteOption"), &body.eRouteOption, nullptr);
    visit(with(courseLength, "bRouteWithPeloxWizard"), &body.bRouteWithPeloxWizard, nullptr);
    visit(with(courseLength, "bRouteWithTPEG"), &body.bRouteWithTPEG, nullptr);
    visit(with(courseLength, "bStartUserPos"), &body.bStartUserPos, nullptr);
    visit(with(courseLength, "bGoalUserPos"), &body.bGoalUserPos, nullptr);
    visit(with(courseLength, "szName"), nullptr, body.szName);
}

// The course number of a key "CourseNNN.field"; -1 for other keys.
int CourseNumberOfKey(std::u16string_view key) { return userdata::EntryNumberOfKey(key, "Course", true); }

}  // namespace

// The lists, the search and FindItemByName all read the name through this view, bounded to
// kCourseNameUnits.
std::u16string_view SavedCourseName(const _tagUISTRUCT_COURSEINFO& course) {
    return NameFieldView(course.szName, kCourseNameUnits);
}

CMgrConfigUIDataCourse::CMgrConfigUIDataCourse() {
    if (!Load(nullptr)) EmptyStore();
}

void CMgrConfigUIDataCourse::EmptyStore() {
    m_items.RemoveAll();
    for (NvArray<int>& list : m_lists) list.RemoveAll();
}

// ---- file

int CMgrConfigUIDataCourse::Load(const char16_t* file) {
    // A null file means the store's own file; OpenFile is told whether that is the case.
    const NvString path = FilePathFor(file, NV_FILE_REG_COURSE);
    if (!OpenFile(path, file == nullptr)) return 0;
    // A second load replaces the courses; adding to them would double them.
    EmptyStore();
    int count = 0;
    int toVisit = 0;
    // A file without a count holds no courses. A count outside 0..200 is
    // damage: the file is set aside whole (the driver is told) and the
    // courses it holds are taken, the newest 200 as AddItem keeps them, so
    // the next save loses none that the err copy does not keep.
    if (const char* rejected =
            CheckCountedFile({u"nItemCount", kMaxItems, CourseNumberOfKey, nullptr, "nItemCount outside 0..200", true},
                             &count, &toVisit)) {
        // A non-null answer names why the file is not used; the parsed keys are cleared and the
        // store stays empty.
        DebugTrace(1, "[CFG] %s: %s; not taken\n", path.ToUtf8().c_str(), rejected);
        m_configFile.Clear();
        return 0;
    }

    for (const int course : EntriesWithKeys(CourseNumberOfKey, toVisit)) {
        _tagUISTRUCT_COURSEINFO body;
        // The missing-key count before this course lets EntryDamaged judge only the reads of this
        // course.
        const int missingBefore = m_configFile.MissingKeyCount();
        int present = 0;
        VisitCourseKeys(course, body, [&](const std::u16string& key, int32_t* integer, char16_t* name) {
            if (integer) {
                // present counts the keys found, so a course with none of its keys is told apart
                // from one with some.
                present += m_configFile.GetInt(key.c_str(), integer, 1);
                return;
            }
            std::u16string_view text;
            if (m_configFile.GetString(key.c_str(), text, 1)) {
                ++present;
                // CopyNameField bounds the file's text to the name field's kCourseNameUnits.
                CopyNameField(name, kCourseNameUnits, text);
            }
        });
        // A course the file holds no key of is not made up.
        if (present == 0 || EntryDamaged(missingBefore)) continue;
        // rebuild 0: the lists are ordered once after the loop, not per course; AddItem's cap of
        // 200 drops the oldest when the file holds more.
        AddItem(body, 0);
    }
    // Only ordering is needed: AddItem already put each matching course into the lists.
    RebuildLists(0);
    return FinishLoad();
}

int CMgrConfigUIDataCourse::Save(const char16_t* file) {
    // Each write is folded in with &=, so one failed write fails the save while the rest are still
    // written.
    int ok = StartSave(file, NV_FILE_REG_COURSE);
    // The courses are written as 0..n-1 in stored order, so the numbers they had in the loaded
    // file are not kept.
    ok &= m_configFile.SetInt(u"nItemCount", m_items.GetCount());
    for (int i = 0; i < m_items.GetCount(); ++i) {
        VisitCourseKeys(i, *m_items.GetAt(i), [&](const std::u16string& key, int32_t* integer, char16_t* name) {
            if (integer) {
                ok &= m_configFile.SetInt(key.c_str(), *integer);
                return;
            }
            ok &= userdata::WriteText(m_configFile, key, name, kCourseNameUnits);
        });
    }
    return FinishSave(ok);
}

// ---- courses

void CMgrConfigUIDataCourse::RemoveStored(int stored) {
    // When the position is not there the lists are left as they are.
    if (!m_items.RemoveAt(stored)) return;
    for (NvArray<int>& list : m_lists) userdata::DropStoredPosition(list, stored);
}

int CMgrConfigUIDataCourse::AddItem(const _tagUISTRUCT_COURSEINFO& course, int rebuild) {
    while (m_items.GetCount() >= kMaxItems) RemoveStored(0);
    _tagUISTRUCT_COURSEINFO copy = course;
    // The last unit of each name is set to null so that a name copied from the caller ends within
    // its field.
    copy.szName[kCourseNameUnits - 1] = u'\0';
    copy.lStartPosInfo.PosInfo.szName[kCourseNameUnits - 1] = u'\0';
    for (_tagUISTRUCT_COURSEPOS& p : copy.lCoursePosInfo) p.PosInfo.szName[kCourseNameUnits - 1] = u'\0';
    const int at = m_items.Add(copy);
    if (at < 0) return 0;
    const NvString key = m_searchText.MakeChosungKey();
    if (NvString(SavedCourseName(copy)).MatchChosungKey(key)) {
        // The new course joins all three lists at their end; only ordering (rebuild 1 or a later
        // RebuildLists) puts it in its place in the by-name and newest lists.
        m_lists[1].Add(at);
        m_lists[2].Add(at);
        m_lists[0].Add(at);
    }
    if (rebuild == 1) OrderLists();
    return 1;
}

int CMgrConfigUIDataCourse::MapPosition(int position, int mode) const {
    // Positions are checked against the number of courses, not against the list's length.
    if (position < 0 || position >= m_items.GetCount()) return -1;
    if (mode < kModeStored || mode > kModeNewest) return position;
    // Mode 1 maps through m_lists[0], mode 3 through m_lists[2].
    return userdata::StoredPositionAt(m_lists[mode - 1], position, m_items.GetCount());
}

int CMgrConfigUIDataCourse::GetStoredIndex(int position, int mode) {
    return MapPosition(position, FollowSortMode(m_sortMode, mode));
}

int CMgrConfigUIDataCourse::DeleteItem(int position, int mode, int rebuild) {
    const int stored = GetStoredIndex(position, mode);
    if (stored < 0) return 0;
    RemoveStored(stored);
    // rebuild 1 refills the lists from the stored search text and orders them.
    if (rebuild == 1) RebuildLists(1);
    return 1;
}

int CMgrConfigUIDataCourse::GetItem(int position, _tagUISTRUCT_COURSEINFO* buffer, int mode) {
    return CopyItemAt(m_items, m_sortMode, position, buffer, mode,
                      [this](int p, int m) { return GetStoredIndex(p, m); });
}

int CMgrConfigUIDataCourse::CopyToCourse(int position, int mode, CMgrConfigUIInfoCourse& course) {
    _tagUISTRUCT_COURSEINFO body;
    if (!GetItem(position, &body, mode)) return 0;
    // The name is cleared before the body goes into the course, so the current course carries no
    // saved name.
    std::fill(std::begin(body.szName), std::end(body.szName), u'\0');
    course.Assign(body);
    return 1;
}

int CMgrConfigUIDataCourse::GetCount(int mode) const {
    return mode == kModeStored ? m_lists[0].GetCount() : m_items.GetCount();
}

int CMgrConfigUIDataCourse::FindItemByName(const char16_t* name) const {
    // A null name is compared as the empty name.
    const std::u16string_view wanted(name ? name : u"");
    for (int i = 0; i < m_items.GetCount(); ++i) {
        if (CompareNamesNoCase(SavedCourseName(*m_items.GetAt(i)), wanted) == 0) return i;
    }
    return -1;
}

// ---- lists

std::vector<_tagUISTRUCT_COURSEINFO> CMgrConfigUIDataCourse::CopyCourses() const {
    std::vector<_tagUISTRUCT_COURSEINFO> out;
    for (int i = 0; i < m_items.GetCount(); ++i) out.push_back(*m_items.GetAt(i));
    return out;
}

void CMgrConfigUIDataCourse::RestoreCourses(const std::vector<_tagUISTRUCT_COURSEINFO>& courses) {
    // The courses go straight into m_items without AddItem's cap or name ending; the lists are
    // then filled and ordered as after a search.
    m_items.RemoveAll();
    for (const _tagUISTRUCT_COURSEINFO& c : courses) m_items.Add(c);
    FillLists();
    OrderLists();
}

void CMgrConfigUIDataCourse::FillLists() {
    // Every list is emptied first; each matching course then goes into all three in stored order,
    // and OrderLists sorts them afterwards.
    for (NvArray<int>& list : m_lists) list.RemoveAll();
    const NvString key = m_searchText.MakeChosungKey();
    for (int i = 0; i < m_items.GetCount(); ++i) {
        if (!NvString(SavedCourseName(*m_items.GetAt(i))).MatchChosungKey(key)) continue;
        for (NvArray<int>& list : m_lists) list.Add(i);
    }
}

void CMgrConfigUIDataCourse::OrderLists() {
    userdata::OrderStoredNamedNewest(m_lists, m_items.GetCount(),
                                     [this](int i) { return SavedCourseName(*m_items.GetAt(i)); });
}

int CMgrConfigUIDataCourse::SearchByName(const char16_t* text) {
    const std::u16string_view wanted(text ? text : u"");
    // A null text is taken as empty; the same text again leaves the lists untouched and answers 0.
    if (wanted == m_searchText.View()) return 0;
    m_searchText = NvString(wanted);
    FillLists();
    OrderLists();
    return 1;
}

int CMgrConfigUIDataCourse::RebuildLists(int refill) {
    // refill 0 keeps the list members and only orders them, as Load does after AddItem has filled
    // them.
    if (refill == 1) FillLists();
    OrderLists();
    return 1;
}
