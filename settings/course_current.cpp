/*
 * Keeps a course as one start point, a fixed row of kCourseSlots point slots and its route
 * settings, and edits it. The edit methods (insert, append, shift, swap, move, reverse, clear) all
 * assume the valid slots sit at the front, so most of them call Compact first or after. When
 * bGoalUserPos is 1, the last valid slot is the destination. The current course adds a second,
 * routed course, two backups with an active index, and a saved destination. Save and Load share
 * one visitor of every file key, so both sides use the same key names and order.
 */
#include "settings/course_current.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/debug_trace.h"
#include "settings/name_field.h"
#include "settings/ui_setting.h"

namespace {

// When set, GetCourseDefaults returns this source's defaults and does not lock or read the UI
// setting manager.
std::atomic<CourseDefaultsSource> g_defaultsSource{nullptr};

// Compares the coordinates only; the name and the position type are ignored.
bool SamePos(const _tagUISTRUCT_COURSEPOS& p, int32_t x, int32_t y) {
    return p.PosInfo.wcPosition.x == x && p.PosInfo.wcPosition.y == y;
}

// Moves the valid slots down over the empty ones, keeping their order.
void CompactSlots(_tagUISTRUCT_COURSEINFO& body) {
    // Each empty slot takes the nearest later valid slot, and that slot is emptied. Example: [A,
    // -, B, -, C] becomes [A, B, -, -, C] at i = 1, then [A, B, C, -, -] at i = 2.
    for (int i = 0; i < kCourseSlots; ++i) {
        if (body.lCoursePosInfo[i].IsValid()) continue;
        for (int j = i + 1; j < kCourseSlots; ++j) {
            if (body.lCoursePosInfo[j].IsValid()) {
                body.lCoursePosInfo[i] = body.lCoursePosInfo[j];
                body.lCoursePosInfo[j] = _tagUISTRUCT_COURSEPOS();
                break;
            }
        }
    }
}

// Position types 1 and 2 trade places and any other type stays as it is; ReverseCourse applies
// this to each via point it moves.
void SwapInterchangeType(_tagUISTRUCT_COURSEPOS& p) {
    if (p.ePositionType == 1) {
        p.ePositionType = 2;
    } else if (p.ePositionType == 2) {
        p.ePositionType = 1;
    }
}

// ---- the keys of "\CourseCurrent.idt"

// One field of the file: an integer, a byte or a name.
struct KeyField {
    // Exactly one pointer is set for each key. Save tests integer, byte and word and takes
    // anything else as a name; Load tests name first.
    int32_t* integer = nullptr;
    uint8_t* byte = nullptr;
    char16_t* name = nullptr;
    uint32_t* word = nullptr;
};

// The keys are built one after another in a single buffer: a key is the
// text kept so far (its "base") followed by a field name, so no key costs a
// string of its own. Each visitor puts the buffer back as it found it.
class KeyBuffer {
public:
    // The buffer's text followed by field; the buffer holds that key until
    // the next call.
    const std::u16string& With(std::u16string_view field) {
        // The resize drops the field of the previous With, so the returned reference holds only
        // this key, and only until the next With or Push.
        m_key.resize(m_base);
        m_key += field;
        return m_key;
    }
    // field becomes part of the base; Pop takes it off again.
    size_t Push(std::u16string_view field) {
        // Example: Push(u"Routed.") then Push(u"lStartPosInfo") makes With(u".eRegionCheck") give
        // "Routed.lStartPosInfo.eRegionCheck". The returned mark is the old base, and Pop restores
        // it.
        const size_t mark = m_base;
        m_key.resize(m_base);
        m_key += field;
        m_base = m_key.size();
        return mark;
    }
    void Pop(size_t mark) { m_base = mark; }

private:
    std::u16string m_key;
    size_t m_base = 0;
};

template <typename Visit>
void VisitPosKeys(KeyBuffer& keys, _tagUISTRUCT_COURSEPOS& p, Visit& visit) {
    // The name field goes through the third pointer, so Save writes it as a string and Load reads
    // it with GetString.
    visit(keys.With(u".ePositionType"), KeyField{&p.ePositionType});
    visit(keys.With(u".eRegionCheck"), KeyField{&p.eRegionCheck});
    visit(keys.With(u".PosInfo.wcPosition.x"), KeyField{&p.PosInfo.wcPosition.x});
    visit(keys.With(u".PosInfo.wcPosition.y"), KeyField{&p.PosInfo.wcPosition.y});
    visit(keys.With(u".PosInfo.szName"), KeyField{nullptr, nullptr, p.PosInfo.szName});
}

// point(p, visitKeys) is called for each point with what visits its five
// keys, so that a reader can take a point whole.
template <typename Visit, typename Point>
void VisitBodyKeys(KeyBuffer& keys, std::u16string_view prefix, _tagUISTRUCT_COURSEINFO& body, Visit& visit,
                   Point& point) {
    // outer restores the caller's base at the end, so the second call with the "Routed." prefix
    // starts again from an empty base.
    const size_t outer = keys.Push(prefix);
    size_t mark = keys.Push(u"lStartPosInfo");
    point(body.lStartPosInfo, [&] { VisitPosKeys(keys, body.lStartPosInfo, visit); });
    keys.Pop(mark);
    for (int i = 0; i < kCourseSlots; ++i) {
        char digits[8];
        // The slot index is zero-padded to three digits, so slot 7 gives "lCoursePosInfo007". The
        // copy loop stops one unit short of the 24-unit array.
        std::snprintf(digits, sizeof digits, "%03d", i);
        char16_t slot[24] = u"lCoursePosInfo";
        size_t length = std::char_traits<char16_t>::length(slot);
        for (const char* d = digits; *d && length + 1 < std::size(slot); ++d) slot[length++] = static_cast<char16_t>(*d);
        mark = keys.Push(std::u16string_view(slot, length));
        // The point callback decides whether and how the five keys are visited; Load uses it to
        // empty a point whose keys came back damaged.
        point(body.lCoursePosInfo[i], [&] { VisitPosKeys(keys, body.lCoursePosInfo[i], visit); });
        keys.Pop(mark);
    }
    // The route settings are visited outside any point callback, so Load never drops them as a
    // whole.
    visit(keys.With(u"eRouteOption"), KeyField{&body.eRouteOption});
    visit(keys.With(u"bRouteWithPeloxWizard"), KeyField{&body.bRouteWithPeloxWizard});
    visit(keys.With(u"bRouteWithTPEG"), KeyField{&body.bRouteWithTPEG});
    visit(keys.With(u"bStartUserPos"), KeyField{&body.bStartUserPos});
    visit(keys.With(u"bGoalUserPos"), KeyField{&body.bGoalUserPos});
    keys.Pop(outer);
}

}  // namespace

// ---- records

bool operator==(const _tagUISTRUCT_COURSEPOS& a, const _tagUISTRUCT_COURSEPOS& b) {
    // Compares every unit of the name array, including the units after the terminator.
    return a.ePositionType == b.ePositionType && a.eRegionCheck == b.eRegionCheck &&
           a.PosInfo.wcPosition == b.PosInfo.wcPosition &&
           std::equal(std::begin(a.PosInfo.szName), std::end(a.PosInfo.szName), std::begin(b.PosInfo.szName));
}

// Besides the points and flags, the course names are compared over their whole arrays.
bool operator==(const _tagUISTRUCT_COURSEINFO& a, const _tagUISTRUCT_COURSEINFO& b) {
    return a.lStartPosInfo == b.lStartPosInfo &&
           std::equal(std::begin(a.lCoursePosInfo), std::end(a.lCoursePosInfo), std::begin(b.lCoursePosInfo)) &&
           a.eRouteOption == b.eRouteOption && a.bRouteWithPeloxWizard == b.bRouteWithPeloxWizard &&
           a.bRouteWithTPEG == b.bRouteWithTPEG && a.bStartUserPos == b.bStartUserPos &&
           a.bGoalUserPos == b.bGoalUserPos &&
           std::equal(std::begin(a.szName), std::end(a.szName), std::begin(b.szName));
}

_tagUISTRUCT_COURSEPOS MakeCoursePos(int32_t x, int32_t y, std::u16string_view name, int32_t positionType,
                                     int32_t regionCheck) {
    _tagUISTRUCT_COURSEPOS p;
    p.ePositionType = positionType;
    p.eRegionCheck = regionCheck;
    p.PosInfo.wcPosition = {x, y};
    CopyNameField(p.PosInfo.szName, kCourseNameUnits, name);
    return p;
}

std::u16string_view CoursePosName(const _tagUISTRUCT_COURSEPOS& pos) {
    return NameFieldView(pos.PosInfo.szName, kCourseNameUnits);
}

void SetCourseDefaultsSource(CourseDefaultsSource source) { g_defaultsSource.store(source); }

// Without a source or a UI setting instance, the defaults stay as CourseDefaults
// default-constructs them. The lock is held only while the three values are copied.
CourseDefaults GetCourseDefaults() {
    if (CourseDefaultsSource source = g_defaultsSource.load()) return source();
    CourseDefaults defaults;
    if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) {
        MgrLock hold(*ui->GetLock());
        const UISettingRecord& record = ui->Record();
        defaults.eRouteOption = record.eDefaultRouteOption;
        defaults.bRouteWithPeloxWizard = record.bRouteWithPeloxWizard;
        defaults.bRouteWithTPEG = record.bRouteWithTPEG;
    }
    return defaults;
}

// ---- course body

void CMgrConfigUIInfoCourse::Reset() {
    // Every point and both user flags are emptied; only the three route settings are refilled from
    // the defaults.
    m_body = _tagUISTRUCT_COURSEINFO();
    const CourseDefaults defaults = GetCourseDefaults();
    m_body.eRouteOption = defaults.eRouteOption;
    m_body.bRouteWithPeloxWizard = defaults.bRouteWithPeloxWizard;
    m_body.bRouteWithTPEG = defaults.bRouteWithTPEG;
}

// Counts valid slots anywhere in the row, gaps included.
int CMgrConfigUIInfoCourse::CountValidSlots() const {
    int n = 0;
    for (const auto& p : m_body.lCoursePosInfo) n += p.IsValid() ? 1 : 0;
    return n;
}

// The start counts only when bStartUserPos is 1, and without withGoal one slot is taken off as the
// destination. Example: 3 valid slots, a valid start with bStartUserPos 1 and withGoal 0 give 3 +
// 1 - 1 = 3. Without the start, withGoal 0 gives 2.
int CMgrConfigUIInfoCourse::GetValidPointCount(int withStart, int withGoal) const {
    const int n = CountValidSlots();
    if (withStart && m_body.lStartPosInfo.IsValid()) {
        return n + (m_body.bStartUserPos == 1 ? 1 : 0) - ((withGoal == 0 && n > 0) ? 1 : 0);
    }
    if (withGoal) return n;
    return n > 0 ? n - 1 : 0;
}

// Example: withStart 0, withGoal 1 and 3 valid slots give kCourseSlots - 3; withGoal 0 takes one
// more off the free count after the goal slot was already left out of the valid count.
int CMgrConfigUIInfoCourse::GetFreePointCount(int withStart, int withGoal) const {
    return kCourseSlots - GetValidPointCount(withStart, withGoal) + (withStart == 1 ? 1 : 0) -
           (withGoal != 1 ? 1 : 0);
}

// In mode 1, the destination slot is left out only when bGoalUserPos is set. Any other mode always
// leaves the last valid slot out.
int CMgrConfigUIInfoCourse::GetPointCount(int mode) const {
    if (mode == 1) {
        const int n = GetValidPointCount(0, 1);
        return (n > 0 && m_body.bGoalUserPos != 0) ? n - 1 : n;
    }
    return GetValidPointCount(0, 0);
}

// An empty row also returns 0, so callers must check that slot's validity.
int CMgrConfigUIInfoCourse::GetLastPointIndex() const {
    for (int i = kCourseSlots - 1; i >= 0; --i) {
        if (m_body.lCoursePosInfo[i].IsValid()) return i;
    }
    return 0;
}

_tagUISTRUCT_COURSEPOS* CMgrConfigUIInfoCourse::Slot(int slot) {
    // The const overload holds the slot-number rules; this one only drops the const.
    return const_cast<_tagUISTRUCT_COURSEPOS*>(std::as_const(*this).Slot(slot));
}

const _tagUISTRUCT_COURSEPOS* CMgrConfigUIInfoCourse::Slot(int slot) const {
    // The plain slots come first. kCourseSlotGoal stands for the last valid slot (slot 0 when none
    // is valid), and kCourseSlotStart for the start point; any other number gives null.
    if (slot >= 0 && slot < kCourseSlots) return &m_body.lCoursePosInfo[slot];
    if (slot == kCourseSlotGoal) return &m_body.lCoursePosInfo[GetLastPointIndex()];
    if (slot == kCourseSlotStart) return &m_body.lStartPosInfo;
    return nullptr;
}

// The point is not checked for validity. Through kCourseSlotGoal, it overwrites the current last
// valid slot.
int CMgrConfigUIInfoCourse::SetPoint(int slot, const _tagUISTRUCT_COURSEPOS& point) {
    _tagUISTRUCT_COURSEPOS* p = Slot(slot);
    if (!p) return 0;
    *p = point;
    // A record filled to its last unit still ends with its terminator.
    p->PosInfo.szName[kCourseNameUnits - 1] = u'\0';
    return 1;
}

// An empty slot counts as a failure here, so out is left untouched.
int CMgrConfigUIInfoCourse::GetPoint(int slot, _tagUISTRUCT_COURSEPOS* out) const {
    const _tagUISTRUCT_COURSEPOS* p = Slot(slot);
    if (!p || !p->IsValid()) return 0;
    if (out) *out = *p;
    return 1;
}

// Without compact == 1 a gap stays behind; AddViaPoint and InsertPoint compact before they insert.
int CMgrConfigUIInfoCourse::ClearPoint(int slot, int compact) {
    _tagUISTRUCT_COURSEPOS* p = Slot(slot);
    if (!p) return 0;
    *p = _tagUISTRUCT_COURSEPOS();
    if (compact == 1) Compact();
    return 1;
}

// Returns the length of out, which is 0 for an empty or unknown slot.
int CMgrConfigUIInfoCourse::GetPointName(NvString& out, int slot) const {
    _tagUISTRUCT_COURSEPOS p;
    if (GetPoint(slot, &p)) {
        out.SetString(CoursePosName(p));
    } else {
        out.SetString(std::u16string_view());
    }
    return out.GetLength();
}

int CMgrConfigUIInfoCourse::FindPointByPositionType(int mode, int* index, _tagUISTRUCT_COURSEPOS* out) const {
    // Mode 1 looks for type 1 and any other mode for type 2; the lowest slot that matches wins.
    const int32_t wanted = mode == 1 ? 1 : 2;
    for (int i = 0; i < kCourseSlots; ++i) {
        const _tagUISTRUCT_COURSEPOS& p = m_body.lCoursePosInfo[i];
        if (p.IsValid() && p.ePositionType == wanted) {
            if (index) *index = i;
            if (out) *out = p;
            return 1;
        }
    }
    return 0;
}

int CMgrConfigUIInfoCourse::GetDestination(_tagUISTRUCT_COURSEPOS* out) const {
    // With the goal flag set, the destination is the last valid slot.
    return m_body.bGoalUserPos == 1 ? GetPoint(kCourseSlotGoal, out) : 0;
}

int CMgrConfigUIInfoCourse::ClearViaPoints() {
    // Empties the first count slots, then compacts. With the goal flag, the compacted row [A, B,
    // G] gives count 2 and leaves [G, -, -].
    const int count = GetPointCount(1);
    for (int i = 0; i < count && i < kCourseSlots; ++i) m_body.lCoursePosInfo[i] = _tagUISTRUCT_COURSEPOS();
    Compact();
    return 1;
}

void CMgrConfigUIInfoCourse::Compact() { CompactSlots(m_body); }

// Opens slot a by moving a .. kCourseSlots - 2 up one place; from the start, the old start drops
// into the opened slot 0. Example: [A, B, C, -] with a = 1 gives [A, -, B, C]. The move runs from
// the top down, so each slot is empty before it receives its lower neighbour.
bool CMgrConfigUIInfoCourse::ShiftUp(int a) {
    const bool fromStart = a == kCourseSlotStart;
    const int first = fromStart ? 0 : a;
    if (first < 0 || (!fromStart && first >= kCourseSlots)) return false;
    // Nothing may fall off the end.
    if (m_body.lCoursePosInfo[kCourseSlots - 1].IsValid()) return false;
    for (int i = kCourseSlots - 2; i >= first; --i) {
        if (m_body.lCoursePosInfo[i].IsValid()) m_body.lCoursePosInfo[i + 1] = m_body.lCoursePosInfo[i];
        m_body.lCoursePosInfo[i] = _tagUISTRUCT_COURSEPOS();
    }
    if (fromStart) {
        m_body.lCoursePosInfo[0] = m_body.lStartPosInfo;
        m_body.lStartPosInfo = _tagUISTRUCT_COURSEPOS();
    }
    return true;
}

int CMgrConfigUIInfoCourse::AddViaPoint(const _tagUISTRUCT_COURSEPOS& point, int append) {
    // n counts valid slots, so once the row is compacted, last + 1 equals n and stays inside the
    // row.
    const int n = GetValidPointCount(0, 1);
    if (n >= kCourseSlots) return -1;
    // Points cleared without compaction would otherwise leave no room at
    // the end.
    Compact();
    int target = 0;
    if (n > 0) {
        const int last = GetLastPointIndex();
        if (append) {
            // Appending puts the point after the last slot. Otherwise the last point is shifted up
            // and the new point takes its place, so a destination stays last: [A, G] becomes [A,
            // P, G].
            target = last + 1;
        } else {
            if (!ShiftUp(last)) return -1;
            target = last;
        }
    }
    SetPoint(target, point);
    return target;
}

int CMgrConfigUIInfoCourse::InsertPoint(int slot, const _tagUISTRUCT_COURSEPOS& point) {
    // Accepts slot numbers 0 .. kCourseSlotStart; a slot at or past the point count appends
    // instead.
    if (slot > kCourseSlotStart || slot < 0) return 0;
    const int n = GetValidPointCount(0, 1);
    if (slot >= n && slot < kCourseSlots) return AddViaPoint(point, 1) != -1 ? 1 : 0;
    if (slot == kCourseSlotStart && !m_body.lStartPosInfo.IsValid()) {
        // No old start to move into the list.
        SetPoint(kCourseSlotStart, point);
        return 1;
    }
    // A full course would push its destination out: refuse and keep it.
    if (n >= kCourseSlots) return 0;
    // Compaction makes slot a real position in the row before ShiftUp. For the start, ShiftUp
    // moves the old start into slot 0 and SetPoint puts the new one in its place.
    Compact();
    if (!ShiftUp(slot)) return 0;
    SetPoint(slot, point);
    return 1;
}

int CMgrConfigUIInfoCourse::SwapPoints(int a, int b) {
    // Both slots must be in range and valid; an empty neighbour makes a move a no-op.
    if (a < 0 || b < 0 || a >= kCourseSlots || b >= kCourseSlots) return 0;
    if (!m_body.lCoursePosInfo[a].IsValid() || !m_body.lCoursePosInfo[b].IsValid()) return 0;
    std::swap(m_body.lCoursePosInfo[a], m_body.lCoursePosInfo[b]);
    return 1;
}

int CMgrConfigUIInfoCourse::MovePointUp(int slot) {
    // Returns the slot the point ends in, or -1 for a bad or empty trailing slot. Slot 0 and the
    // start stay put, and the goal is first mapped to the last compacted slot n - 1.
    const int n = GetValidPointCount(0, 1);
    if (slot < 0 || slot > kCourseSlotStart || (slot >= n && slot < kCourseSlots)) return -1;
    if (slot == 0) return 0;
    if (slot == kCourseSlotStart) return kCourseSlotStart;
    if (slot == kCourseSlotGoal) slot = n - 1;
    return SwapPoints(slot, slot - 1) ? slot - 1 : slot;
}

int CMgrConfigUIInfoCourse::MovePointDown(int slot) {
    const int n = GetValidPointCount(0, 1);
    if (slot < 0 || slot > kCourseSlotStart || (slot >= n && slot < kCourseSlots)) return -1;
    // The start, the goal and the last valid slot cannot move down.
    if (slot == kCourseSlotStart || slot == kCourseSlotGoal || slot == GetLastPointIndex()) return slot;
    return SwapPoints(slot, slot + 1) ? slot + 1 : slot;
}

int CMgrConfigUIInfoCourse::RemoveTypedPoints() {
    // Every point of type 1 or 2 is emptied; the compaction closes the gaps they leave.
    for (int i = kCourseSlots - 1; i >= 0; --i) {
        _tagUISTRUCT_COURSEPOS& p = m_body.lCoursePosInfo[i];
        if (p.IsValid() && (p.ePositionType == 1 || p.ePositionType == 2)) p = _tagUISTRUCT_COURSEPOS();
    }
    Compact();
    return 1;
}

int CMgrConfigUIInfoCourse::ReverseCourse() {
    // The destination becomes the start, the via points come back in reverse order with types 1
    // and 2 swapped, and the old start becomes the last slot. Example: start S and [A, B, C]
    // become start C and [B, A, S].
    const int n = GetValidPointCount(0, 1);
    if (n < 1) {
        DebugTrace(3, "ReverseCourse() Fail!!!\n");
        return 0;
    }
    std::vector<_tagUISTRUCT_COURSEPOS> points;
    for (const auto& p : m_body.lCoursePosInfo) {
        if (p.IsValid()) points.push_back(p);
    }
    const _tagUISTRUCT_COURSEPOS oldStart = m_body.lStartPosInfo;
    // points holds exactly the n valid slots, so back() is the last point and points[n - 2 - i]
    // walks back from the one before it.
    m_body.lStartPosInfo = points.back();
    for (auto& slot : m_body.lCoursePosInfo) slot = _tagUISTRUCT_COURSEPOS();
    for (int i = 0; i + 1 < n; ++i) {
        m_body.lCoursePosInfo[i] = points[static_cast<size_t>(n - 2 - i)];
        SwapInterchangeType(m_body.lCoursePosInfo[i]);
    }
    m_body.lCoursePosInfo[n - 1] = oldStart;
    return 1;
}

// ---- current course

CMgrConfigUIInfoCourseCurrent::CMgrConfigUIInfoCourseCurrent() = default;

// Returns kCourseSlotStart, a slot number or -1. The loop covers the first n - 1 slots, and the
// destination, as the last valid slot, is tried only with checkGoal. exceptSlot skips one place,
// and kCourseSlotGoal skips the destination.
int CMgrConfigUIInfoCourseCurrent::FindPointAt(int32_t x, int32_t y, int exceptSlot, int checkStart,
                                               int checkGoal) const {
    const int n = GetValidPointCount(0, 1);
    if (checkStart && exceptSlot != kCourseSlotStart && SamePos(m_body.lStartPosInfo, x, y)) return kCourseSlotStart;
    for (int i = 0; i < n - 1; ++i) {
        if (i != exceptSlot && SamePos(m_body.lCoursePosInfo[i], x, y)) return i;
    }
    if (checkGoal && n > 0) {
        const int last = GetLastPointIndex();
        if (exceptSlot != kCourseSlotGoal && exceptSlot != last && SamePos(m_body.lCoursePosInfo[last], x, y)) {
            return last;
        }
    }
    return -1;
}

int CMgrConfigUIInfoCourseCurrent::GetPointTypeAt(int32_t x, int32_t y, int exceptSlot) const {
    // A match in the last slot reports kCourseSlotGoal only when the goal flag is set; any other
    // matched slot reports 0.
    const int found = FindPointAt(x, y, exceptSlot, 1, 1);
    if (found == kCourseSlotStart) return kCourseSlotStart;
    if (found < 0) return -1;
    if (found == GetLastPointIndex() && m_body.bGoalUserPos == 1) return kCourseSlotGoal;
    return 0;
}

int CMgrConfigUIInfoCourseCurrent::SetStartPoint(const _tagUISTRUCT_COURSEPOS& point, int userFlag) {
    // userFlag can only set bStartUserPos; a zero leaves the flag as it was.
    if (userFlag) m_body.bStartUserPos = 1;
    return SetPoint(kCourseSlotStart, point);
}

int CMgrConfigUIInfoCourseCurrent::SetDestination(const _tagUISTRUCT_COURSEPOS& point) {
    // An existing destination is overwritten in place. Otherwise the point is appended and becomes
    // the destination only when the append succeeds.
    if (m_body.bGoalUserPos == 1) return SetPoint(kCourseSlotGoal, point);
    if (AddViaPoint(point, 1) == -1) return 0;
    m_body.bGoalUserPos = 1;
    return 1;
}

int CMgrConfigUIInfoCourseCurrent::AddWayPoint(const _tagUISTRUCT_COURSEPOS& point) {
    // With a destination the point goes before it, and without one at the end.
    return AddViaPoint(point, m_body.bGoalUserPos != 1 ? 1 : 0) != -1 ? 1 : 0;
}

int CMgrConfigUIInfoCourseCurrent::ClearDestination() {
    if (m_body.bGoalUserPos != 1) return 0;
    // The destination is the last valid slot, so clearing it leaves no gap and needs no
    // compaction.
    ClearPoint(GetLastPointIndex(), 0);
    return 1;
}

int CMgrConfigUIInfoCourseCurrent::ReverseCurrentCourse() {
    // Works on a copy of the routed course, not on the edited current one; m_nViaIndex restarts at
    // 0.
    if (m_routed.GetValidPointCount(0, 1) < 1) return 0;
    m_nViaIndex = 0;
    AssignFrom(m_routed);
    return ReverseCourse();
}

int CMgrConfigUIInfoCourseCurrent::BackupCourse(int index) {
    // Index 0 or 1 names one backup and 2 names both. The first backup taken becomes the active
    // one, with index 2 making it 0.
    if (index < 0 || index > 2) return 0;
    for (int i = 0; i < 2; ++i) {
        if (index == 2 || index == i) {
            m_backups[i].Assign(m_body);
            m_backupUsed[i] = 1;
        }
    }
    if (m_activeBackup == -1) m_activeBackup = index == 2 ? 0 : index;
    return 1;
}

int CMgrConfigUIInfoCourseCurrent::IsBackupUsed(int index) const {
    // Index 2 asks whether either backup is used.
    if (index == 0 || index == 1) return m_backupUsed[index] == 1 ? 1 : 0;
    if (index == 2) return (m_backupUsed[0] == 1 || m_backupUsed[1] == 1) ? 1 : 0;
    return 0;
}

int CMgrConfigUIInfoCourseCurrent::IsSameAsBackup(int index) const {
    // Without an active backup the course counts as unchanged. Index 2 means the active backup.
    if (m_activeBackup == -1) return 1;
    const int which = index == 2 ? m_activeBackup : index;
    if (which != 0 && which != 1) return 0;
    const _tagUISTRUCT_COURSEINFO& b = m_backups[which].Body();
    // Only the start flag, the start point (when bStartUserPos is 1) and the slots are compared;
    // route settings and names are not.
    if (b.bStartUserPos != m_body.bStartUserPos) return 0;
    if (m_body.bStartUserPos == 1 && !(b.lStartPosInfo == m_body.lStartPosInfo)) return 0;
    return std::equal(std::begin(b.lCoursePosInfo), std::end(b.lCoursePosInfo), std::begin(m_body.lCoursePosInfo))
               ? 1
               : 0;
}

int CMgrConfigUIInfoCourseCurrent::RestoreBackup(int index) {
    if (index < 0 || index > 2) return 0;
    // Index 2 restores the active backup.
    const int which = index == 2 ? m_activeBackup : index;
    int restored = 0;
    // A backup never written holds a reset course: restoring it would
    // throw the current course away.
    if ((which == 0 || which == 1) && m_backupUsed[which] == 1) {
        Assign(m_backups[which].Body());
        restored = 1;
    }
    // The named backups are dropped whether or not one was restored.
    ClearBackup(index);
    return restored;
}

int CMgrConfigUIInfoCourseCurrent::ClearBackup(int index) {
    if (index < 0 || index > 2) return 0;
    // After clearing one backup, the first one still used becomes active. Example: both used and
    // ClearBackup(0) leaves backup 1 active; index 2 leaves none.
    m_activeBackup = -1;
    for (int i = 0; i < 2; ++i) {
        if (index == 2 || index == i) {
            m_backups[i].Reset();
            m_backupUsed[i] = 0;
        }
    }
    if (index != 2) {
        for (int i = 0; i < 2; ++i) {
            if (m_backupUsed[i] == 1) {
                m_activeBackup = i;
                break;
            }
        }
    }
    return 1;
}

int CMgrConfigUIInfoCourseCurrent::SaveRoutedDestination() {
    _tagUISTRUCT_COURSEPOS goal;
    // Succeeds only when the routed course has its goal flag set and a valid last slot.
    if (!m_routed.GetDestination(&goal)) return 0;
    m_savedDestination = goal;
    return 1;
}

int CMgrConfigUIInfoCourseCurrent::GetSavedDestination(_tagUISTRUCT_COURSEPOS* out) const {
    if (!m_savedDestination.IsValid()) return 0;
    if (out) *out = m_savedDestination;
    return 1;
}

// ---- file

namespace {

// Visits every key of the file in file order (the keys of each point
// through point, as VisitBodyKeys).
template <typename Visit, typename Point>
void VisitFileKeys(_tagUISTRUCT_COURSEINFO& current, _tagUISTRUCT_COURSEINFO& routed, int32_t& wizardOption,
                   int32_t& routeType, int32_t& viaIndex, RouteRequest& request, int32_t& drivingDistance,
                   Visit& visit, Point& point) {
    // The current course's keys have no prefix and the routed course's keys start with "Routed.";
    // the route request and other scalars follow.
    KeyBuffer keys;
    VisitBodyKeys(keys, u"", current, visit, point);
    VisitBodyKeys(keys, u"Routed.", routed, visit, point);
    visit(keys.With(u"m_nResultRouteWizardOption"), KeyField{&wizardOption});
    visit(keys.With(u"m_eRouteType"), KeyField{&routeType});
    visit(keys.With(u"m_nViaIndex"), KeyField{&viaIndex});
    // uRouteMode goes through the word pointer and the sPref fields through the byte pointer, and
    // each type picks its own conversion in Save and Load.
    visit(keys.With(u"m_lRPInputData.uRouteMode"), KeyField{nullptr, nullptr, nullptr, &request.uRouteMode});
    visit(keys.With(u"m_lRPInputData.sOption.eGoalType"), KeyField{&request.sOption.eGoalType});
    visit(keys.With(u"m_lRPInputData.sOption.bIsGoalDir"), KeyField{&request.sOption.bIsGoalDir});
    visit(keys.With(u"m_lRPInputData.sOption.bTP"), KeyField{&request.sOption.bTP});
    visit(keys.With(u"m_lRPInputData.sOption.bRTM"), KeyField{&request.sOption.bRTM});
    visit(keys.With(u"m_lRPInputData.sOption.bShortTurn"), KeyField{&request.sOption.bShortTurn});
    visit(keys.With(u"m_lRPInputData.sPref.yHighWay"), KeyField{nullptr, &request.sPref.yHighWay});
    visit(keys.With(u"m_lRPInputData.sPref.yCityHighWay"), KeyField{nullptr, &request.sPref.yCityHighWay});
    visit(keys.With(u"m_lRPInputData.sPref.yTollRoad"), KeyField{nullptr, &request.sPref.yTollRoad});
    visit(keys.With(u"m_lRPInputData.sPref.yLane3"), KeyField{nullptr, &request.sPref.yLane3});
    visit(keys.With(u"m_lRPInputData.sPref.yAlley"), KeyField{nullptr, &request.sPref.yAlley});
    visit(keys.With(u"m_lRPInputData.sPref.yDetourUturn"), KeyField{nullptr, &request.sPref.yDetourUturn});
    visit(keys.With(u"m_lRPInputData.sPref.yDetourLeft"), KeyField{nullptr, &request.sPref.yDetourLeft});
    visit(keys.With(u"m_lRPInputData.routeType"), KeyField{&request.routeType});
    visit(keys.With(u"m_nDrivingDistance"), KeyField{&drivingDistance});
}

}  // namespace

int CMgrConfigUIInfoCourseCurrent::Save(const char16_t* path) {
    // entered is ANDed with each write result, so one failed key makes FinishSave get 0.
    int entered = StartSave(path, NV_FILE_COURSE_CURRENT);
    auto put = [&](const std::u16string& key, const KeyField& f) {
        int ok = 1;
        if (f.integer) {
            ok = m_configFile.SetInt(key.c_str(), *f.integer);
        } else if (f.byte) {
            ok = m_configFile.SetInt(key.c_str(), *f.byte);
        } else if (f.word) {
            ok = m_configFile.SetInt(key.c_str(), static_cast<int>(*f.word));
        } else {
            // The name is written from its field view, as converted by NameForFile, as a string
            // value.
            const std::u16string text = NameForFile(NameFieldView(f.name, kCourseNameUnits));
            ok = m_configFile.SetValue(key.c_str(), text.c_str(), kNvConfigTypeString);
        }
        entered &= ok;
    };
    // Save takes every point as it is and visits all its keys.
    auto everyKey = [](_tagUISTRUCT_COURSEPOS&, auto&& visitKeys) { visitKeys(); };
    VisitFileKeys(m_body, m_routed.Body(), m_nResultRouteWizardOption, m_eRouteType, m_nViaIndex, m_lRPInputData,
                  m_nDrivingDistance, put, everyKey);
    return FinishSave(entered);
}

int CMgrConfigUIInfoCourseCurrent::Load(const char16_t* path) {
    // A file that will not open returns 0 before Reset, so the course in memory is left unchanged.
    const NvString file = FilePathFor(path, NV_FILE_COURSE_CURRENT);
    // A damaged file (set aside) gives what its good lines hold, as the
    // other stores take theirs; a point is taken whole or not at all.
    if (!OpenFile(file, path == nullptr)) return 0;
    // Resetting first leaves default values in every key the file lacks.
    Reset();
    int version = 0;
    m_configFile.GetInt(u"nVersion", &version, 1);
    // A key that is absent leaves its field at the reset value; a byte field keeps only the low 8
    // bits of the stored integer.
    auto get = [&](const std::u16string& key, const KeyField& f) {
        if (f.name) {
            NvString text;
            if (m_configFile.GetString(key.c_str(), text, 1)) CopyNameField(f.name, kCourseNameUnits, text.View());
            return;
        }
        int value = 0;
        if (!m_configFile.GetInt(key.c_str(), &value, 1)) return;
        if (f.integer) {
            *f.integer = value;
        } else if (f.byte) {
            *f.byte = static_cast<uint8_t>(value);
        } else if (f.word) {
            *f.word = static_cast<uint32_t>(value);
        }
    };
    bool dropped = false;
    auto wholePoint = [&](_tagUISTRUCT_COURSEPOS& p, auto&& visitKeys) {
        // The count of missing keys before the point's keys is what EntryDamaged compares against
        // after they are read.
        const int missingBefore = m_configFile.MissingKeyCount();
        visitKeys();
        // Half a point (its other keys are in the err copy) would put a
        // place at a made-up position: it stays empty.
        if (EntryDamaged(missingBefore)) {
            p = _tagUISTRUCT_COURSEPOS();
            dropped = true;
        }
    };
    VisitFileKeys(m_body, m_routed.Body(), m_nResultRouteWizardOption, m_eRouteType, m_nViaIndex, m_lRPInputData,
                  m_nDrivingDistance, get, wholePoint);
    // The points keep their order without a gap where one was dropped.
    if (dropped) {
        // Both courses are compacted, since a dropped point in either would otherwise leave a gap
        // that the slot logic above does not expect.
        CompactSlots(m_body);
        CompactSlots(m_routed.Body());
    }
    // A file from an older version, lacking keys, is written again
    // complete.
    return FinishLoad();
}
