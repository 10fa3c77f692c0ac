/*
 * Edits the list of point-of-interest categories chosen for map display on two pages that share
 * one selection rule. Page 98 toggles the top-level categories, and page 105 browses main and sub
 * categories in two scrolling lists. Both pages keep a PoiSelection of category ids, where each
 * id's parents are found by stripping two decimal digits at a time. Both fill the same slot icons
 * from it and write it into a CMgrConfigUISettingDlgPOI record. Page 98 hands its record to page
 * 105 through CMgrConfigUIInfo::m_pPOIRecord, so 105 starts from 98's unsaved choice. Apply stores
 * the record into the live setting under its lock and saves it.
 */
#include "screens/settings/poi_pages.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/critical_section.h"
#include "render/module_draw.h"
#include "screens/settings/setting_page.h"
#include "search/module_sch.h"
#include "settings/handover.h"
#include "settings/setting_snapshot.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_list.h"
#include "uikit/image_resource.h"

namespace {

// The boards the two pages build: 77 for page 98 and 78 for page 105.
constexpr int32_t kBoardPoiDisplay = 77;
constexpr int32_t kBoardPoiCategory = 78;
// Posted by page 98's more-categories button; the record is handed over first, so the page it
// opens starts from the current choice.
constexpr int32_t kEventCategoryPage = 103;
// Slot controls run from 12 upward, one per id the selection can hold, each showing a chosen id's
// icon in order.
constexpr int32_t kFirstSlot = 12;
constexpr int32_t kRemoveLast = 8;
constexpr int32_t kMoreCategories = 7;
constexpr int32_t kApply = 6;
// The category page's two lists and their scroll bars; the scroll bars' top index decides which
// rows the lists show.
constexpr int32_t kMainList = 20;
constexpr int32_t kMainScroll = 21;
constexpr int32_t kSubList = 22;
constexpr int32_t kSubScroll = 23;
// The images of a top-level button that is not chosen itself: below it
// some are chosen (1), none are (0).
constexpr int32_t kMarkSomeBelow = 581;
constexpr int32_t kMarkNone = 583;
// The main list leaves this category out.
constexpr int32_t kLeftOutMain = 24;

// When set, this hook replaces the search module as the source of categories; a function-local
// static is made on first use.
PoiCategoryLookup& Lookup() {
    static PoiCategoryLookup lookup;
    return lookup;
}

PoiSymbolLookup& SymbolLookup() {
    static PoiSymbolLookup lookup;
    return lookup;
}

// The draw module's symbol of a kind, copied: its pixels stay the module's.
std::unique_ptr<NvImageData> MapSymbol(int32_t kind) {
    // An installed symbol hook answers instead of the draw module; otherwise kinds of 0 or below
    // have no symbol.
    if (SymbolLookup()) return SymbolLookup()(kind);
    if (kind <= 0) return nullptr;
    CModuleDraw* draw = CModuleDraw::Instance();
    MneBitmapDesc desc;
    if (!draw || !draw->IsInitialized() || draw->GetPOISymbolImage(kind, &desc) != 1) return nullptr;
    // Only 16-bit bitmaps whose row length covers 2 bytes per pixel are copied; anything else
    // gives no symbol, and the caller falls back to the icon by code.
    if (!desc.bits || desc.bitsPixel != 16 || desc.width <= 0 || desc.height <= 0 || desc.widthBytes < 2 * desc.width)
        return nullptr;
    auto image = std::make_unique<NvImageData>();
    if (!image->CreateDib(desc.width, desc.height, false)) return nullptr;
    image->kind = RESOURCE_BMP;
    // Both are bottom-up 16-bit rows; only the padding may differ.
    const auto* from = static_cast<const uint8_t*>(desc.bits);
    // Each row is copied separately because the source's widthBytes and the new image's stride may
    // differ; only width*2 bytes of each row are pixels.
    for (int32_t row = 0; row < desc.height; ++row)
        std::memcpy(image->bits + static_cast<size_t>(row) * image->stride,
                    from + static_cast<size_t>(row) * static_cast<size_t>(desc.widthBytes),
                    static_cast<size_t>(desc.width) * 2);
    return image;
}

std::vector<PoiCategory> Categories(int32_t code, int level) {
    if (Lookup()) return Lookup()(code, level);
    std::vector<PoiCategory> out;
    SearchAroundCateRow rows[64];
    char16_t parent[28] = {};
    // At most 64 rows are asked for, and the loop below never reads past 64 even if the count is
    // larger.
    const int count = CModuleSCH::Instance()->GetAroundCateList(static_cast<uint32_t>(code), level, parent, rows, 64);
    for (int i = 0; i < count && i < 64; ++i) {
        const SearchAroundCateRow& row = rows[i];
        size_t length = 0;
        while (length < 28 && row.szName[length] != 0) ++length;
        out.push_back({static_cast<int32_t>(row.nCode), std::u16string(row.szName, length), row.wValue2});
    }
    return out;
}

// A parent is the id with two decimal digits removed, repeated down to zero. For example, 110203
// is below 1102 and below 11, but not below 110.
bool IsBelow(int32_t id, int32_t ancestor) {
    if (ancestor <= 0) return false;
    for (int32_t up = id / 100; up > 0; up /= 100)
        if (up == ancestor) return true;
    return false;
}

int32_t IconOf(int32_t id) { return UIIconMap().FacilityIcon(id); }

// Null when the control is missing or is not a list, so callers just skip drawing.
NvCtrlList* ListControl(int32_t id) {
    NvControl* c = BoardHelper::Control(id);
    return c && c->IsKindOf(&NvCtrlList::kClass) ? static_cast<NvCtrlList*>(c) : nullptr;
}

NvCtrlListScroll* ScrollControl(int32_t id) {
    NvControl* c = BoardHelper::Control(id);
    return c && c->IsKindOf(&NvCtrlListScroll::kClass) ? static_cast<NvCtrlListScroll*>(c) : nullptr;
}

// The decimal digits are ASCII, so widening each char gives the same text in UTF-16.
std::u16string Number(int value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

void Present() {
    if (NvBoardManager* host = ChapterBoardHost()) host->DrawFrame(true, true);
}

}  // namespace

void SetPoiCategoryLookup(PoiCategoryLookup lookup) { Lookup() = std::move(lookup); }

void SetPoiSymbolLookup(PoiSymbolLookup lookup) { SymbolLookup() = std::move(lookup); }

// ---- selection ---------------------------------------------------------------

int PoiSelection::StateOf(int32_t id, int* count) const {
    // Returns 2 when the id itself is chosen (count 0), 1 when at least one chosen id lies below
    // it (count holds how many), and 0 otherwise.
    int below = 0;
    for (int32_t chosen : m_ids) {
        if (chosen == id) {
            if (count) *count = 0;
            return 2;
        }
        if (IsBelow(chosen, id)) ++below;
    }
    if (count) *count = below;
    return below > 0 ? 1 : 0;
}

// A press toggles the id. Pressing an id that is chosen removes it. Pressing a parent with chosen
// children replaces those children with the parent. Pressing a new id drops dropMain if it is
// chosen whole. For example, with 11 chosen, pressing 1102 with dropMain 11 leaves only 1102.
void PoiSelection::Press(int32_t id, int32_t dropMain) {
    if (id <= 0) return;
    switch (StateOf(id)) {
        case 2: std::erase(m_ids, id); return;
        case 1: std::erase_if(m_ids, [id](int32_t chosen) { return IsBelow(chosen, id); }); break;
        default:
            if (dropMain > 0) std::erase(m_ids, dropMain);
            break;
    }
    // The new id goes last; the oldest ids are removed from the front until at most kMax remain.
    m_ids.push_back(id);
    while (m_ids.size() > kMax) m_ids.erase(m_ids.begin());
}

void PoiSelection::RemoveLast() {
    if (!m_ids.empty()) m_ids.pop_back();
}

// Zero marks an empty place in the record's array, so it is skipped wherever it appears.
void PoiSelection::LoadFrom(const int32_t (&ids)[8]) {
    m_ids.clear();
    for (int32_t id : ids)
        if (id != 0) m_ids.push_back(id);
}

// Every place past the chosen ids is zeroed, so an earlier, longer choice leaves nothing behind.
void PoiSelection::WriteTo(int32_t (&ids)[8]) const {
    std::fill(std::begin(ids), std::end(ids), 0);
    for (size_t i = 0; i < m_ids.size() && i < kMax; ++i) ids[i] = m_ids[i];
}

// ---- shared ------------------------------------------------------------------

PoiPageBase::PoiPageBase(int32_t chapterId, int32_t boardId, bool reloadHanded) : BaseChapterBoard(chapterId) {
    InitBoard(boardId, 2, 3);
    // A record handed over by the other page is taken. Page 105 keeps it as it is, while page 98
    // reloads it, and a page with none makes and owns its own record.
    m_record = TakeHandOver(CMgrConfigUIInfo::Instance()->m_pPOIRecord);
    if (m_record && !reloadHanded) return;
    if (!m_record) {
        m_own = std::make_unique<CMgrConfigUISettingDlgPOI>();
        m_record = m_own.get();
    }
    m_record->Load(nullptr, 1);
}

void PoiPageBase::Apply() {
    m_selection.WriteTo(m_record->nArrPOIID);
    CMgrConfigUISetting* live = CMgrConfigUISetting::Instance();
    {
        // The live record is written only while holding its lock. The file save comes after the
        // lock is released.
        MgrLock hold(*live->GetLock());
        m_record->Store(&live->Record(), 1);
    }
    live->SaveUISetting();
}

// Declining the prompt leaves everything as it is. Accepting clears backup 2, stores the choice
// and posts the home event; 0 is returned either way.
int32_t PoiPageBase::OnCurrentPosition() {
    if (ConfirmReturnToCurrentPosition() != 1) return 0;
    CMgrConfigUIInfoCourseCurrent::Instance()->ClearBackup(2);
    Apply();
    ChapterManager::PostChapterEvent(kChapterEventHome);
    return 0;
}

void PoiPageBase::DrawSlots() {
    if (!BoardHelper::Host()) return;
    BoardHelper helper;
    const std::vector<int32_t>& ids = m_selection.Ids();
    for (size_t i = 0; i < PoiSelection::kMax; ++i) {
        const int32_t slot = kFirstSlot + static_cast<int32_t>(i);
        if (i < ids.size()) {
            helper.ShowControl(slot, 1);
            helper.SetControlImage(slot, IconOf(ids[i]));
        } else {
            helper.ShowControl(slot, 0);
        }
    }
    NvControl* remove = BoardHelper::Control(kRemoveLast);
    // The dim state is set only when it differs from what the selection needs: dimmed with nothing
    // chosen, usable otherwise.
    if (remove && remove->IsDimmed() != ids.empty()) helper.SetControlDim(kRemoveLast, ids.empty() ? 1 : 0);
}

// ---- page 98 -----------------------------------------------------------------

ChapterPoiDisplayPage::ChapterPoiDisplayPage(int32_t chapterId) : PoiPageBase(chapterId, kBoardPoiDisplay, true) {
    m_topLevel = Categories(0, 0);
    // The board has 14 button pairs, so any top-level category past the fourteenth is not shown.
    if (m_topLevel.size() > 14) m_topLevel.resize(14);
}

ChapterPoiDisplayPage::~ChapterPoiDisplayPage() = default;

void ChapterPoiDisplayPage::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    // Page 105 may have changed the record (its apply); start from it.
    m_selection.LoadFrom(m_record->nArrPOIID);
    Draw();
}

void ChapterPoiDisplayPage::DeActiveChapter() {
    // The choice so far goes into the record (not stored) for page 105.
    m_selection.WriteTo(m_record->nArrPOIID);
    BaseChapterBoard::DeActiveChapter();
}

void ChapterPoiDisplayPage::Draw() {
    DrawSlots();
    if (!BoardHelper::Host()) return;
    BoardHelper helper;
    for (int i = 0; i < 14; ++i) {
        // Pair i uses button 24+2i and its icon 25+2i. For example, the fourth category (i=3) uses
        // controls 30 and 31.
        const int32_t button = 24 + 2 * i;
        const int32_t icon = button + 1;
        if (i >= static_cast<int>(m_topLevel.size())) {
            helper.ShowControl(button, 0);
            helper.ShowControl(icon, 0);
            continue;
        }
        const PoiCategory& c = m_topLevel[static_cast<size_t>(i)];
        const int state = m_selection.StateOf(c.id);
        helper.SetControlText(button, c.name.c_str());
        // A chosen category shows as checked. Otherwise its image shows whether some ids below it
        // are chosen.
        if (state != 2) helper.SetControlImage(button, state == 1 ? kMarkSomeBelow : kMarkNone);
        SetControlChecked(button, state == 2);
        helper.SetControlImage(icon, IconOf(c.id));
    }
    Present();
}

int32_t ChapterPoiDisplayPage::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    // Only the even controls 24 to 50 are category buttons. Control 30 maps to index (30-24)/2 =
    // 3.
    if (controlId >= 24 && controlId <= 50 && controlId % 2 == 0) {
        const size_t i = static_cast<size_t>((controlId - 24) / 2);
        if (i < m_topLevel.size()) m_selection.Press(m_topLevel[i].id);
    } else if (controlId == kRemoveLast) {
        m_selection.RemoveLast();
    } else if (controlId == kMoreCategories) {
        // The record carries the choice to page 105, which takes it from m_pPOIRecord in its
        // constructor; nothing is stored yet.
        m_selection.WriteTo(m_record->nArrPOIID);
        CMgrConfigUIInfo::Instance()->m_pPOIRecord = m_record;
        ChapterManager::PostChapterEvent(kEventCategoryPage);
        return 0;
    } else if (controlId == kApply) {
        Apply();
        OnBack(0);
        return 0;
    } else {
        return 0;
    }
    Draw();
    return 0;
}

// ---- page 105 ----------------------------------------------------------------

ChapterPoiCategoryPage::ChapterPoiCategoryPage(int32_t chapterId) : PoiPageBase(chapterId, kBoardPoiCategory, false) {
    // The choice page 98 had (its record, handed over) is this page's start.
    m_selection.LoadFrom(m_record->nArrPOIID);
    // Main categories come from level 1 under code 0, and category 24 is left out of the list.
    for (PoiCategory& c : Categories(0, 1))
        if (c.id != kLeftOutMain) m_main.push_back(std::move(c));
}

ChapterPoiCategoryPage::~ChapterPoiCategoryPage() = default;

void ChapterPoiCategoryPage::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    Draw();
}

void ChapterPoiCategoryPage::Update() {
    // The scroll bars move the lists.
    if (NvCtrlListScroll* scroll = ScrollControl(kMainScroll); scroll && scroll->GetTopIndex() != m_mainTop) {
        m_mainTop = scroll->GetTopIndex();
        Draw();
    }
    if (NvCtrlListScroll* scroll = ScrollControl(kSubScroll); scroll && scroll->GetTopIndex() != m_subTop) {
        m_subTop = scroll->GetTopIndex();
        Draw();
    }
    BaseChapterBoard::Update();
}

void ChapterPoiCategoryPage::ChooseMain(int index) {
    if (index < 0 || index >= static_cast<int>(m_main.size())) return;
    m_current = index;
    // Choosing a main category loads its subcategories and scrolls the sub list back to its top.
    m_sub = Categories(m_main[static_cast<size_t>(index)].id, 1);
    m_subTop = 0;
}

void ChapterPoiCategoryPage::PressSub(int index) {
    if (index < 0 || index >= static_cast<int>(m_sub.size())) return;
    // With a main category current, pressing a sub drops that main if it was chosen whole, so the
    // parent and child are never both kept.
    const int32_t main = m_current >= 0 ? m_main[static_cast<size_t>(m_current)].id : 0;
    m_selection.Press(m_sub[static_cast<size_t>(index)].id, main);
}

std::u16string ChapterPoiCategoryPage::MainText(int index) const {
    if (index < 0 || index >= static_cast<int>(m_main.size())) return {};
    const PoiCategory& c = m_main[static_cast<size_t>(index)];
    int count = 0;
    switch (m_selection.StateOf(c.id, &count)) {
        // A main category chosen whole reads "(All)". With two of its subs chosen, it reads the
        // name, a line break, then "(2)".
        case 2: return c.name + u"\r(All)  ";
        case 1: return c.name + u"\r(" + Number(count) + u")  ";
        default: return c.name;
    }
}

std::u16string ChapterPoiCategoryPage::SubText(int index) const {
    if (index < 0 || index >= static_cast<int>(m_sub.size())) return {};
    const PoiCategory& c = m_sub[static_cast<size_t>(index)];
    int count = 0;
    switch (m_selection.StateOf(c.id, &count)) {
        case 2: return c.name + u"\r(v)  ";
        case 1: return c.name + u"\r(" + Number(count) + u")  ";
        default: return c.name;
    }
}

void ChapterPoiCategoryPage::Draw() {
    DrawSlots();
    if (!BoardHelper::Host()) return;
    BoardHelper helper;
    auto fill = [&helper](int32_t listId, int32_t scrollId, int32_t firstIcon, const std::vector<PoiCategory>& rows,
                          int top, auto text, int current) {
        NvCtrlList* list = ListControl(listId);
        if (!list) return;
        NvBoardManager* host = BoardHelper::Host();
        // Row r shows entry top+r. Rows past the end get empty text, are culled and have their
        // icon hidden.
        for (int r = 0; r < list->RowCount(); ++r) {
            const int at = top + r;
            const bool has = at < static_cast<int>(rows.size());
            list->SetRowText(r, has ? text(at).c_str() : u"", false, true);
            // Rows past the end of the list are not shown.
            if (NvCtrlRadioButton* button = list->Row(r); button && button->IsHidden() == has) {
                button->SetCullFlag(!has);
                button->SetUpdateFlag(true);
            }
            // The icon: the category's map symbol, else its icon by code,
            // else none.
            bool shown = false;
            if (has) {
                const PoiCategory& c = rows[static_cast<size_t>(at)];
                std::unique_ptr<NvImageData> symbol = MapSymbol(c.symbol);
                // The image data goes to the control only on success. After that the control owns
                // it, so it is released instead of freed.
                if (symbol && host && host->SetControlImageData(firstIcon + r, 0, symbol.get())) {
                    (void)symbol.release();  // the control owns it now
                    shown = true;
                } else if (const int32_t icon = IconOf(c.id); icon > 0) {
                    helper.SetControlImage(firstIcon + r, icon);
                    shown = true;
                }
            }
            helper.ShowControl(firstIcon + r, shown ? 1 : 0);
        }
        // The current main row is highlighted only while it is scrolled into view. The sub list
        // passes -1 and is never highlighted.
        const int row = current - top;
        if (current >= 0 && row >= 0 && row < list->RowCount()) list->SetCurSel(row);
        else list->ClearSelection();
        if (NvCtrlListScroll* scroll = ScrollControl(scrollId)) {
            scroll->SetTotalCount(static_cast<int32_t>(rows.size()));
            scroll->SetTopIndex(top);
        }
    };
    fill(kMainList, kMainScroll, 24, m_main, m_mainTop, [this](int i) { return MainText(i); }, m_current);
    fill(kSubList, kSubScroll, 30, m_sub, m_subTop, [this](int i) { return SubText(i); }, -1);
    Present();
}

int32_t ChapterPoiCategoryPage::OnControlEvent(int32_t controlId, int32_t value, int32_t action) {
    switch (controlId) {
        // The list reports the pressed row within the visible window as its action, so the scroll
        // top is added to get the entry index.
        case kMainList: ChooseMain(m_mainTop + action); break;
        case kSubList: PressSub(m_subTop + action); break;
        case kMainScroll: m_mainTop = std::max(0, value); break;
        case kSubScroll: m_subTop = std::max(0, value); break;
        case kRemoveLast: m_selection.RemoveLast(); break;
        case kApply:
            Apply();
            OnBack(0);
            return 0;
        default: return 0;
    }
    Draw();
    return 0;
}
