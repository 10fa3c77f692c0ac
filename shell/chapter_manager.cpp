/*
 * Runs the program's screens (chapters) as a table-driven stack machine. Events posted through the
 * main queue reach OnChapterEvent, which takes the first table row whose source is the current
 * chapter, whose event matches and whose guard passes. It carries out that row's replace, push or
 * pop action on a stack of at most kStackDepth saved entries, then runs the row's after-callback
 * and activates the current chapter. Chapter objects come from a factory keyed by id, which gives
 * placeholder chapters to table ids with no registered maker. Rows can also be parsed from text,
 * naming guards and after-callbacks from fixed lists.
 */
#include "shell/chapter_manager.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "foundation/debug_trace.h"
#include "foundation/system_settings.h"
#include "platform/clock.h"
#include "settings/ui_setting.h"
#include "shell/chapter_base.h"
#include "shell/chapter_shows.h"
#include "uikit/board_manager.h"
#include "shell/main_queue.h"
#include "shell/main_window.h"
#include "shell/placeholder_chapter.h"
#include "shell/run_record.h"
#include "shell/shell_services.h"

namespace {

// Set by each manager's constructor and cleared only by the destructor of the manager it points
// to, so Current() gives the most recently built manager, or null once that one is destroyed.
ChapterManager* g_liveManager = nullptr;

// value starts at 0, so a setting the call does not fill in reads as 0.
int SystemInt(int index) {
    int value = 0;
    GetSystemSettingInt(index, &value);
    return value;
}

// Linear search over indexes 0 to SYS_ITEM_COUNT inclusive; a key with no match gives 0, the same
// as a setting whose value is 0.
int SystemIntByKey(const char* key) {
    for (int i = 0; i < SYS_ITEM_COUNT + 1; ++i) {
        const char* name = GetSystemSettingKey(i);
        if (name && std::strcmp(name, key) == 0) return SystemInt(i);
    }
    return 0;
}

// ---- guards -----------------------------------------------------------------

template <int N>
int GuardOn(const ChapterManager& m, const ChapterEventContext&, BaseChapter*) {
    // Guards return nonzero to let a row through. This one looks only at saved stack entries,
    // never at the current chapter.
    return m.IsChapterOnStack(N);
}
template <int N>
int GuardNotOn(const ChapterManager& m, const ChapterEventContext&, BaseChapter*) {
    return m.IsChapterOnStack(N) ? 0 : 1;
}
template <int N>
int GuardPrev(const ChapterManager& m, const ChapterEventContext&, BaseChapter*) {
    // Passes when the entry just below the current chapter is N; with an empty stack it compares
    // the current chapter itself.
    return m.IsPreviousChapter(N);
}
template <int N>
int GuardNotPrev(const ChapterManager& m, const ChapterEventContext&, BaseChapter*) {
    return m.IsPreviousChapter(N) ? 0 : 1;
}
int GuardB1(const ChapterManager&, const ChapterEventContext& c, BaseChapter*) { return c.B == 1 ? 1 : 0; }
int GuardNotB1(const ChapterManager&, const ChapterEventContext& c, BaseChapter*) { return c.B != 1 ? 1 : 0; }

// ---- after-callbacks --------------------------------------------------------

void SetMode(BaseChapter* chapter, int32_t mode) {
    // After-callbacks get the chapter that is current after the action, which may be null; then
    // only the context fields change.
    if (chapter) chapter->SetEntryMode(mode);
}
void SetValue(BaseChapter* chapter, int32_t value) {
    if (chapter) chapter->SetEntryValue(value);
}

template <int N>
void AfterM(ChapterEventContext&, BaseChapter* ch) { SetMode(ch, N); }
void AfterMA(ChapterEventContext& c, BaseChapter* ch) { SetMode(ch, c.A); }
void AfterMB(ChapterEventContext& c, BaseChapter* ch) { SetMode(ch, c.B); }
void AfterMD(ChapterEventContext& c, BaseChapter* ch) { SetMode(ch, c.D); }
void AfterMAPlus1(ChapterEventContext& c, BaseChapter* ch) {
    // Only A of 0, 1 or 2 sets a mode, one higher (A = 2 gives mode 3); any other A leaves the
    // mode as it was.
    if (c.A >= 0 && c.A <= 2) SetMode(ch, c.A + 1);
}
template <int N>
void AfterVAM(ChapterEventContext& c, BaseChapter* ch) {
    SetValue(ch, c.A);
    SetMode(ch, N);
}
void AfterVAMC(ChapterEventContext& c, BaseChapter* ch) {
    SetValue(ch, c.A);
    SetMode(ch, c.C);
}
void AfterC0VAM0(ChapterEventContext& c, BaseChapter* ch) {
    c.C = 0;
    SetValue(ch, c.A);
    SetMode(ch, 0);
}
void AfterA0(ChapterEventContext& c, BaseChapter*) { c.A = 0; }
void AfterA1M1(ChapterEventContext& c, BaseChapter* ch) {
    c.A = 1;
    SetMode(ch, 1);
}
void AfterA2M2(ChapterEventContext& c, BaseChapter* ch) {
    c.A = 2;
    SetMode(ch, 2);
}
void AfterB0(ChapterEventContext& c, BaseChapter*) { c.B = 0; }
void AfterB1(ChapterEventContext& c, BaseChapter*) { c.B = 1; }
void AfterB2(ChapterEventContext& c, BaseChapter*) { c.B = 2; }
template <int N>
void AfterC(ChapterEventContext& c, BaseChapter*) { c.C = N; }
void AfterM0D0(ChapterEventContext& c, BaseChapter* ch) {
    SetMode(ch, 0);
    c.D = 0;
}
void AfterM1D1(ChapterEventContext& c, BaseChapter* ch) {
    SetMode(ch, 1);
    c.D = 1;
}

struct NamedGuard {
    const char* name;
    ChapterGuard guard;
};
// Guard names as written after '?' in a row. Names are compared whole, so "!on6" is its own entry,
// not a negation applied to "on6"; the parser keeps the '!' of "?!on6" in the guard name.
const NamedGuard kGuards[] = {
    {"demo", ChapterGuardDemo},     {"normal", ChapterGuardNormal}, {"hide", ChapterGuardHide},
    {"tpegA", ChapterGuardTpegA},   {"tpegB", ChapterGuardTpegB},   {"on6", GuardOn<6>},
    {"!on6", GuardNotOn<6>},        {"on21", GuardOn<21>},          {"!on21", GuardNotOn<21>},
    {"on30", GuardOn<30>},          {"!on30", GuardNotOn<30>},      {"on33", GuardOn<33>},
    {"!on33", GuardNotOn<33>},      {"prev19", GuardPrev<19>},      {"!prev19", GuardNotPrev<19>},
    {"prev31", GuardPrev<31>},      {"!prev31", GuardNotPrev<31>},  {"prev40", GuardPrev<40>},
    {"!prev40", GuardNotPrev<40>},  {"B1", GuardB1},                {"!B1", GuardNotB1},
};

// After-callback names, matched whole against the text after a row's '!'; a name not listed makes
// the row fail to parse.
struct NamedAfter {
    const char* name;
    ChapterAfter after;
};
// The program also has callbacks for modes 2, 5, 7, 8, 9, 11 and for B = 1
// that no row uses.
const NamedAfter kAfters[] = {
    {"m0", AfterM<0>},       {"m1", AfterM<1>},        {"m2", AfterM<2>},       {"m3", AfterM<3>},
    {"m4", AfterM<4>},       {"m5", AfterM<5>},        {"m6", AfterM<6>},       {"m7", AfterM<7>},
    {"m8", AfterM<8>},       {"m9", AfterM<9>},        {"m11", AfterM<11>},     {"mA", AfterMA},
    {"mB", AfterMB},         {"mD", AfterMD},          {"mA+1", AfterMAPlus1},  {"vA m0", AfterVAM<0>},
    {"vA m1", AfterVAM<1>},  {"vA m2", AfterVAM<2>},   {"vA mC", AfterVAMC},    {"C0 vA m0", AfterC0VAM0},
    {"A0", AfterA0},         {"A1 m1", AfterA1M1},     {"A2 m2", AfterA2M2},    {"B0", AfterB0},
    {"B1", AfterB1},         {"B2", AfterB2},          {"C0", AfterC<0>},       {"C1", AfterC<1>},
    {"C2", AfterC<2>},       {"m0 D0", AfterM0D0},     {"m1 D1", AfterM1D1},
};

// Accepts only 1 to 6 decimal digits with no sign, so the value is 0 to 999999 and atoi cannot
// overflow; empty or longer text fails.
bool ParseInt(const std::string& text, int32_t& out) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = static_cast<int32_t>(std::atoi(text.c_str()));
    return true;
}

}  // namespace

// ---- guards of the first screen and the traffic screens ---------------------

int ChapterGuardDemo(const ChapterManager&, const ChapterEventContext&, BaseChapter*) {
    // For unchanged settings exactly one of Demo, Normal and Hide passes: a hidden start passes
    // only Hide, otherwise the demo flag chooses Demo (nonzero) or Normal (0).
    return !StartsHidden(SystemInt(SYS_HIDEMODE)) && SystemInt(SYS_DEMO) != 0 ? 1 : 0;
}

int ChapterGuardNormal(const ChapterManager&, const ChapterEventContext&, BaseChapter*) {
    return !StartsHidden(SystemInt(SYS_HIDEMODE)) && SystemInt(SYS_DEMO) == 0 ? 1 : 0;
}

int ChapterGuardHide(const ChapterManager&, const ChapterEventContext&, BaseChapter*) {
    return StartsHidden(SystemInt(SYS_HIDEMODE));
}

// Passes when all four TPEG keys read 0, or when YTN or SBS is 1 and the recorded eTPEGBS lies in
// 0 to 2. Example: KBS 1 with the others 0 gives 0, since neither branch applies.
int ChapterGuardTpegA(const ChapterManager&, const ChapterEventContext&, BaseChapter*) {
    const int ytn = SystemIntByKey("TPEGYTN"), kbs = SystemIntByKey("TPEGKBS");
    const int mbc = SystemIntByKey("TPEGMBC"), sbs = SystemIntByKey("TPEGSBS");
    if (ytn == 0 && kbs == 0 && mbc == 0 && sbs == 0) return 1;
    if (ytn == 1 || sbs == 1) {
        const int32_t bs = CMgrConfigUISetting::Instance()->Record().eTPEGBS;
        return bs >= 0 && bs <= 2 ? 1 : 0;
    }
    return 0;
}

// Never passes unless MBC is 1. With MBC 1 and the other three 0 it passes; otherwise only when
// eTPEGBS is 4 (MBC 1, YTN 1, eTPEGBS 4 gives 1).
int ChapterGuardTpegB(const ChapterManager&, const ChapterEventContext&, BaseChapter*) {
    const int ytn = SystemIntByKey("TPEGYTN"), kbs = SystemIntByKey("TPEGKBS");
    const int mbc = SystemIntByKey("TPEGMBC"), sbs = SystemIntByKey("TPEGSBS");
    if ((ytn == 0 && kbs == 0 && mbc == 0 && sbs == 0) || mbc != 1) return 0;
    if (ytn == 0 && kbs == 0 && sbs == 0) return 1;
    return CMgrConfigUISetting::Instance()->Record().eTPEGBS == 4 ? 1 : 0;
}

// ---- rows -------------------------------------------------------------------

bool ParseChapterRow(int32_t fromId, const char* text, ChapterTransition& out) {
    // A row reads event, action, then an optional "?guard" and an optional "!after". Example
    // "12+40?on6!m1": the after part m1 is cut first, leaving "12+40?on6"; then guard on6, leaving
    // "12+40"; event 12; action +40 pushes chapter 40.
    if (!text) return false;
    std::string row(text);
    ChapterTransition t;
    t.fromId = fromId;
    // Split off the after-callback ("!name" not directly after '?') and the
    // guard ("?name" or "?!name").
    std::string guardName, afterName;
    // The '?' is found before the after part is cut off; the q < row.size() test drops a '?' that
    // lay inside that cut part.
    const size_t q = row.find('?');
    size_t bang = std::string::npos;
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i] == '!' && !(i > 0 && row[i - 1] == '?')) {
            bang = i;
            break;
        }
    if (bang != std::string::npos) {
        afterName = row.substr(bang + 1);
        row.resize(bang);
    }
    if (q != std::string::npos && q < row.size()) {
        guardName = row.substr(q + 1);
        row.resize(q);
    }
    // An empty name (a bare '?' or '!') leaves that slot unset; a non-empty name not in its list
    // rejects the whole row.
    if (!guardName.empty()) {
        for (const NamedGuard& g : kGuards)
            if (guardName == g.name) t.guard = g.guard;
        if (!t.guard) return false;
    }
    if (!afterName.empty()) {
        for (const NamedAfter& a : kAfters)
            if (afterName == a.name) t.after = a.after;
        if (!t.after) return false;
    }
    // The event: digits or "any".
    size_t at = 0;
    // An event written in digits must be nonzero; "any" makes the row match every event.
    if (row.compare(0, 3, "any") == 0) {
        t.event = kChapterAnyEvent;
        at = 3;
    } else {
        while (at < row.size() && row[at] >= '0' && row[at] <= '9') ++at;
        if (!ParseInt(row.substr(0, at), t.event) || t.event == 0) return false;
    }
    const std::string action = row.substr(at);
    // Actions: "=stay" replaces with the same id, which CarryOut treats as no change; "<" pops
    // back; "=N" replaces; "+N" pushes; "^^" pops all and "^^+N" then pushes N; "^N" pops down to
    // N, then "+M" pushes or "=M" replaces. "^^" is tested before "^" so it is not read as
    // pop-until.
    if (action == "=stay") {
        t.type = kRowReplace;
        t.toId = fromId;
    } else if (action == "<") {
        t.type = kRowBack;
    } else if (action.size() > 1 && action[0] == '=') {
        t.type = kRowReplace;
        if (!ParseInt(action.substr(1), t.toId)) return false;
    } else if (action.size() > 1 && action[0] == '+') {
        t.type = kRowPush;
        if (!ParseInt(action.substr(1), t.toId)) return false;
    } else if (action.compare(0, 2, "^^") == 0) {
        t.type = kRowPopAllPush;
        const std::string rest = action.substr(2);
        if (!rest.empty() && (rest[0] != '+' || !ParseInt(rest.substr(1), t.toId))) return false;
    } else if (action.size() > 1 && action[0] == '^') {
        // Pop-until needs digits right after '^': "^+5" fails because the id text is empty. "^5"
        // alone becomes a pop-until-push with toId 0, which only pops.
        size_t end = 1;
        while (end < action.size() && action[end] >= '0' && action[end] <= '9') ++end;
        if (!ParseInt(action.substr(1, end - 1), t.popUntilId)) return false;
        const std::string rest = action.substr(end);
        if (rest.empty()) {
            t.type = kRowPopUntilPush;
        } else if (rest[0] == '+') {
            t.type = kRowPopUntilPush;
            if (!ParseInt(rest.substr(1), t.toId)) return false;
        } else if (rest[0] == '=') {
            t.type = kRowPopUntilReplace;
            if (!ParseInt(rest.substr(1), t.toId)) return false;
        } else {
            return false;
        }
    } else {
        return false;
    }
    // out is written only on success, so a rejected row leaves it as it was.
    out = t;
    return true;
}

// ---- factory ----------------------------------------------------------------

ChapterFactory& ChapterFactory::Instance() {
    // Built once on first use and never freed; every id named in the program's table gets a
    // placeholder maker at that point, which a later Register for the same id overwrites.
    static ChapterFactory* factory = [] {
        auto* f = new ChapterFactory();
        f->AddTableIds(ChapterTransitionTable());
        return f;
    }();
    return *factory;
}

void ChapterFactory::Register(int32_t chapterId, Maker maker) {
    // Ids at or below kChapterStartId and empty makers are ignored; a valid call replaces any
    // earlier entry, placeholder or not, and marks it real.
    if (chapterId <= kChapterStartId || !maker) return;
    m_makers[chapterId] = Entry{std::move(maker), false};
}

void ChapterFactory::AddTableIds(const ChapterTransition* table) {
    if (!table) return;
    std::set<int32_t> ids;
    // Walks rows up to the one with fromId 0 and collects every nonzero from, to and pop-until id
    // once.
    for (const ChapterTransition* row = table; row->fromId != 0; ++row) {
        ids.insert(row->fromId);
        if (row->toId != 0) ids.insert(row->toId);
        if (row->popUntilId != 0) ids.insert(row->popUntilId);
    }
    for (int32_t id : ids) {
        // Skips ids at or below kChapterStartId and ids that already have a maker, so real makers
        // registered earlier are kept.
        if (id <= kChapterStartId || m_makers.count(id)) continue;
        m_makers[id] = Entry{[](int32_t chapterId) -> std::unique_ptr<BaseChapter> {
                                 return std::make_unique<PlaceholderChapter>(chapterId);
                             },
                             true};
    }
}

bool ChapterFactory::Knows(int32_t chapterId) const { return m_makers.count(chapterId) != 0; }

std::unique_ptr<BaseChapter> ChapterFactory::Create(int32_t chapterId) const {
    auto it = m_makers.find(chapterId);
    // An unknown id or a failed allocation gives null, which CreateChapter treats as a chapter
    // that cannot be made; other exceptions pass through.
    if (it == m_makers.end()) return nullptr;
    try {
        return it->second.maker(chapterId);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::vector<int32_t> ChapterFactory::PlaceholderIds() const {
    std::vector<int32_t> ids;
    for (const auto& [id, entry] : m_makers)
        if (entry.placeholder) ids.push_back(id);
    return ids;
}

// ---- manager ----------------------------------------------------------------

ChapterManager::ChapterManager(const ChapterTransition* table, int32_t initialId, const ChapterFactory* factory)
    : m_table(table ? table : ChapterTransitionTable()),
      m_factory(factory ? factory : &ChapterFactory::Instance()),
      m_lastSwitchTick(platform::GetTickCount()) {
    m_current.id = initialId;
    g_liveManager = this;
}

ChapterManager::~ChapterManager() {
    // Each pop deletes the current chapter and brings the entry below back, so after PopAll only
    // the bottom entry is left to delete.
    PopAll();
    DeleteChapter(m_current);
    if (g_liveManager == this) g_liveManager = nullptr;
}

ChapterManager* ChapterManager::Current() { return g_liveManager; }

int ChapterManager::PostChapterEvent(int32_t event) {
    // Clearing the context happens at once, not through the queue, and reports 1 even with no live
    // manager.
    if (event == kChapterEventClearContext) {
        if (g_liveManager) g_liveManager->m_context = ChapterEventContext{};
        return 1;
    }
    MainMessage message;
    message.message = kWmChapterEvent;
    // The event goes through uint32_t so a negative value keeps its 32 bits in wParam (-1 becomes
    // 0xFFFFFFFF) instead of being sign-extended.
    message.wParam = static_cast<uint64_t>(static_cast<uint32_t>(event));
    return MainQueue::Instance().Post(message) ? 1 : 0;
}

void ChapterManager::OnChapterEvent(int32_t event) {
    if (m_table) {
        // Rows are tried in table order and only the first that matches id, event and guard is
        // used; the scan stops there even when its action fails, so later rows are no fallback.
        for (const ChapterTransition* row = m_table; row->fromId != 0; ++row) {
            if (row->fromId != m_current.id) continue;
            if (row->event != kChapterAnyEvent && row->event != event) continue;
            if (row->guard && row->guard(*this, m_context, m_current.chapter.get()) == 0) continue;
            bool activate = true;
            // The after-callback runs only on success and sees the chapter that is current
            // afterwards.
            if (CarryOut(*row, &activate)) {
                if (row->after) row->after(m_context, m_current.chapter.get());
            }
            // Activation follows every matched row unless CarryOut cleared the flag; after a
            // failed push this reactivates the restored chapter, which PushAndCreate had
            // deactivated.
            if (activate) Activate(m_current);
            break;
        }
    }
    // The switch tick moves only when the current id differs from the one seen after the previous
    // event.
    if (m_current.id != m_lastSeenId) {
        m_lastSeenId = m_current.id;
        m_lastSwitchTick = platform::GetTickCount();
    }
}

bool ChapterManager::CarryOut(const ChapterTransition& row, bool* activate) {
    // Returns whether the action succeeded; *activate is cleared when the current chapter must not
    // be activated again.
    const int32_t target = row.toId;
    switch (row.type) {
        case kRowReplace:
            // Replacing a chapter with itself ("=stay") leaves it running untouched, but still
            // counts as success so the row's after-callback runs.
            if (target == m_current.id) {
                *activate = false;
                return true;
            }
            // CreateChapter deletes the old chapter only after the new one is made, so on failure
            // the old one was never deactivated.
            if (CreateChapter(target) != 1) {
                *activate = false;  // the screen it was on stays, still active
                return false;
            }
            return true;
        case kRowPush:
            return PushAndCreate(target);
        case kRowBack:
            // With an empty stack PopChapter does nothing and the current chapter is activated
            // again.
            PopChapter();
            return true;
        case kRowPopUntilPush:
            PopUntil(row.popUntilId);
            // A target that is 0 or already current after popping is not pushed; the popped-to
            // entry is just activated.
            if (target != 0 && target != m_current.id) return PushAndCreate(target);
            return true;
        case kRowPopUntilReplace:
            PopUntil(row.popUntilId);
            // On failure the popped-to chapter stays current and is activated, since activate is
            // left set.
            return CreateChapter(target) == 1;
        case kRowPopAllPush:
            PopAll();
            if (target != 0 && target != m_current.id) return PushAndCreate(target);
            return true;
        default:
            DebugTrace(1, "[CHAPTER] row %d/%d: unknown type %d\n", row.fromId, row.event, row.type);
            *activate = false;
            return false;
    }
}

bool ChapterManager::PushAndCreate(int32_t chapterId) {
    if (m_depth >= kStackDepth) {
        // A full stack takes no 17th entry: the current chapter stays
        // current and the new one replaces it (the driver's touch still
        // leads somewhere).
        DebugTrace(1, "[CHAPTER] stack full: %d replaced by %d\n", m_current.id, chapterId);
        return CreateChapter(chapterId) == 1;
    }
    // The current chapter is deactivated before it is saved, so a later pop back to it can
    // activate it again.
    Deactivate(m_current);
    PushChapter();
    if (CreateChapter(chapterId) == 1) return true;
    // Nothing was made: the pushed chapter comes back as it was.
    --m_depth;
    m_current = std::move(m_stack[m_depth]);
    m_stack[m_depth] = Entry{};
    return false;
}

int32_t ChapterManager::DispatchInput(uint32_t message, uint64_t wParam, int64_t lParam) {
    // 0 when the current entry has no chapter object, as right after construction.
    if (!m_current.chapter) return 0;
    return m_current.chapter->OnMessage(message, wParam, lParam);
}

void ChapterManager::UpdateCurrent() {
    // A question asked inside an update runs a message loop of its own,
    // whose timer would run the update again inside the first one.
    if (!m_current.chapter || m_updating) return;
    m_updating = true;
    m_current.chapter->Update();
    // Every screen's popups time out and leave the picture, also on a
    // screen whose update draws its own map and not the board.
    if (NvBoardManager* host = ChapterBoardHost()) host->KeepUp(CurrentTickCount());
    m_updating = false;
}

int ChapterManager::IsChapterOnStack(int32_t chapterId) const {
    // Only saved entries count; the current chapter is not on the stack.
    for (int i = 0; i < m_depth; ++i)
        if (m_stack[i].id == chapterId) return 1;
    return 0;
}

int ChapterManager::IsPreviousChapter(int32_t chapterId) const {
    if (m_depth == 0) return m_current.id == chapterId ? 1 : 0;
    return m_stack[m_depth - 1].id == chapterId ? 1 : 0;
}

int32_t ChapterManager::StackIdAt(int index) const {
    // Index 0 is the bottom entry; out-of-range indexes give 0, which is also the id of an empty
    // entry.
    return index >= 0 && index < m_depth ? m_stack[index].id : 0;
}

int ChapterManager::PushChapter() {
    // A full stack returns 0 and leaves the current entry in place; otherwise current is left
    // empty (id 0, no object) for the caller to fill.
    if (m_depth >= kStackDepth) return 0;
    m_stack[m_depth++] = std::move(m_current);
    m_current = Entry{};
    return 1;
}

void ChapterManager::PopChapter() {
    // Also without a current object, so that popping always ends.
    if (m_depth == 0) return;
    // Deleting deactivates first; the entry brought back is left inactive for the caller to
    // activate.
    DeleteChapter(m_current);
    --m_depth;
    m_current = std::move(m_stack[m_depth]);
    m_stack[m_depth] = Entry{};
}

void ChapterManager::PopUntil(int32_t chapterId) {
    // Always pops at least once, then stops at the first entry with the id or at the bottom.
    // Example: stack [1, 5, 9] below current 12, PopUntil(5) pops to 9, then to 5, leaving [1]; an
    // id not on the stack ends on entry 1.
    PopChapter();
    while (m_depth > 0 && m_current.id != chapterId) PopChapter();
}

void ChapterManager::PopAll() {
    while (m_depth > 0) PopChapter();
}

int ChapterManager::CreateChapter(int32_t chapterId) {
    // The new object is made before the old one is deleted, so a failure leaves the current
    // chapter untouched and returns 0.
    std::unique_ptr<BaseChapter> made = m_factory ? m_factory->Create(chapterId) : nullptr;
    if (!made) {
        DebugTrace(1, "[CHAPTER] chapter %d cannot be made; the screen stays\n", chapterId);
        return 0;
    }
    DeleteChapter(m_current);
    m_current.id = chapterId;
    m_current.chapter = std::move(made);
    // A new chapter starts inactive; OnChapterEvent activates it only after the row's
    // after-callback has set its entry mode and value.
    m_current.active = false;
    return 1;
}

void ChapterManager::DeleteChapter(Entry& entry) {
    // Deactivating first lets DeActiveChapter run while the object still exists; the id is reset
    // so the entry reads as empty.
    Deactivate(entry);
    entry.chapter.reset();
    entry.id = 0;
}

void ChapterManager::Deactivate(Entry& entry) {
    // Only an active chapter is deactivated, so repeated calls run DeActiveChapter once; each real
    // deactivation bumps the toolkit's screenSerial.
    if (entry.chapter && entry.active) {
        entry.active = false;
        entry.chapter->DeActiveChapter();
        ++NvToolkit().screenSerial;
    }
}

namespace {

std::mutex g_showsLock;
// Activation count per chapter id; g_showsLock is held for every read and write.
std::map<int, uint32_t> g_shows;

void CountChapterShown(int id) {
    std::lock_guard<std::mutex> hold(g_showsLock);
    ++g_shows[id];
}

}  // namespace

uint32_t TimesChapterShown(int id) {
    std::lock_guard<std::mutex> hold(g_showsLock);
    const auto it = g_shows.find(id);
    // An id never shown gives 0.
    return it == g_shows.end() ? 0 : it->second;
}

void ChapterManager::Activate(Entry& entry) {
    // There is no check for an already active entry, so activating again calls ActiveChapter again
    // and counts another show.
    if (!entry.chapter) return;
    entry.active = true;
    DebugTrace(2, "[CHAPTER] chapter %d shown\n", entry.id);
    runrecord::Chapter(entry.id);
    CountChapterShown(entry.id);
    entry.chapter->ActiveChapter();
}
