/*
 * Edits one my-theme point, either a new one or, in chapter 58, a stored one, working on a copy of
 * the record handed over through CMgrConfigUIInfo. OnCreate takes the pending record and index and
 * empties the hand-over. OnBoardLoaded puts the name into a one-field input form. Before any press
 * is handled, the typed name is copied into the record. The icon, voice and folder buttons leave
 * pointers into the record for their pickers, and OnRefresh shows the pickers' changes on the next
 * activation. Save checks the name, its uniqueness and the store's capacity, then stores the item
 * and writes the store.
 */
#include "screens/places/edit_my_theme.h"

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/places/place_parts.h"
#include "screens/search/search_parts.h"
#include "search/module_sch.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/ui_format.h"
#include "uikit/image_resource.h"

using namespace places;

namespace {
constexpr int kTextNoIcon = 312;
// The icons are image resources from 1128 on: icon n is image 1127 + n.
constexpr int kIconImageBase = 1127;
}  // namespace

ChapterEditMyTheme::ChapterEditMyTheme(int32_t chapterId)
    : BaseChapterUICommon(chapterId),
      m_store(CMgrConfigUIDataMyTheme::Instance()),
      m_info(CMgrConfigUIInfo::Instance()) {
    InitBoard(42, 2, 3);
    AddButtonRule4(kIcon, nullptr, 0, 0, kEventIconPicker, 0);
    AddButtonRule4(kVoice, nullptr, 0, 0, kEventVoicePicker, 0);
    AddButtonRule4(kFolder, nullptr, 0, 0, kEventFolderPicker, 0);
}

int32_t ChapterEditMyTheme::OnCreate() {
    // The index is reset to 0 and the record to a default one, so a later dialog never reuses this
    // hand-over.
    m_storedIndex = m_info->PendingMyThemeIndex;
    m_record = m_info->PendingMyTheme;
    m_info->PendingMyThemeIndex = 0;
    m_info->PendingMyTheme = _tagUISTRUCT_MYTHEME{};
    return 0;
}

int32_t ChapterEditMyTheme::OnBoardLoaded() {
    m_form.AddField(0, kName, kKeyboard, nullptr);
    m_form.SetFieldMaxLength(kFieldChars, kName);
    // The field is capped at kFieldChars characters and starts with the stored name.
    m_form.SetFieldText(kName, FieldText(m_record.PosInfo.szName, kCourseNameUnits).c_str());
    m_form.Focus(0);
    return 0;
}

int32_t ChapterEditMyTheme::OnActivate() {
    OnRefresh();
    return 0;
}

void ChapterEditMyTheme::OnRefresh() {
    BoardHelper helper;
    helper.SetControlText(kTitle, IsModify() ? u"마이테마 수정" : u"마이테마 추가");
    // Icon n uses image 1127 + n, so icon 3 is image 1130. Icon 0, or an image the button refuses,
    // falls back to a text label.
    if (m_record.nIcon != 0 && helper.SetControlAltImages(kIcon, kIconImageBase + m_record.nIcon, 0) == 1) {
        // The icon stands in the middle of the button.
        if (NvControl* button = BoardHelper::Control(kIcon); button && button->m_images[4]) {
            NvRect& at = button->m_images[4]->m_rect;
            // Centres the image in the button: a 120-wide button with a 40-wide image puts the
            // image at x 40.
            at.x = (button->GetRect().width - at.width) / 2;
            at.y = (button->GetRect().height - at.height) / 2;
        }
        // The text is emptied so that only the image shows.
        helper.SetControlText(kIcon, u"");
    } else {
        helper.SetControlText(kIcon, m_record.nIcon != 0 ? FormatWide("아이콘 %d", m_record.nIcon).c_str()
                                                          : TableText(kTextNoIcon).c_str());
    }
    helper.SetControlText(kVoice, TableText(MyThemeVoiceTextId(m_record.nVoice)).c_str());
    helper.SetControlText(kFolder, FolderLabel(*m_store, m_record.nFolder).c_str());
    m_form.Refresh();
    helper.RedrawBoard(true);
}

int32_t ChapterEditMyTheme::OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) {
    // The typed name is taken first, so a picker or Save sees it.
    SetFieldText(m_record.PosInfo.szName, kCourseNameUnits, m_form.GetFieldText(kName));
    switch (controlId) {
        // Each picker button leaves a pointer into m_record and returns 0. Save and cancel handle
        // their press here and return 1.
        case kIcon: m_info->PickTargetIcon = &m_record.nIcon; return 0;
        case kVoice: m_info->PickTargetVoice = &m_record.nVoice; return 0;
        case kFolder: m_info->PickTargetFolder = &m_record.nFolder; return 0;
        case kSave: Save(); return 1;
        case kCancel: OnBack(0); return 1;
        default: break;
    }
    // Any other press, such as a keyboard key, goes to the form, and the name is read again
    // afterwards.
    m_form.OnControlEvent(controlId, value, action);
    SetFieldText(m_record.PosInfo.szName, kCourseNameUnits, m_form.GetFieldText(kName));
    return 0;
}

bool ChapterEditMyTheme::Save() {
    SetFieldText(m_record.PosInfo.szName, kCourseNameUnits, m_form.GetFieldText(kName));
    const std::u16string name = FieldText(m_record.PosInfo.szName, kCourseNameUnits);
    if (name.empty()) {
        Notice(u"이름을 입력하여 주십시오.");
        return false;
    }
    // A change leaves its own stored index out of the name search; an addition passes -1, so no
    // item is left out.
    if (m_store->FindOtherItemByName(name.c_str(), IsModify() ? m_storedIndex : -1) >= 0) {
        Notice(u"이미 동일한 이름의 지점이 존재합니다.\n이름을 변경하여 주십시오.");
        return false;
    }
    // The store holds at most 200 points: the 201st is refused, never
    // stored in place of the oldest.
    if (!IsModify() && m_store->GetItemCount() >= CMgrConfigUIDataMyTheme::kMaxItems) {
        Notice(u"등록 지점의 수량이 많아\n더 이상 등록 지점을 추가할 수 없습니다.");
        return false;
    }
    int stored = 0;
    if (IsModify()) {
        stored = m_store->SetStoredItem(m_storedIndex, m_record, 1);
    } else {
        ThemeItemFlags flags;
        // When the search module knows the theme id, the id is replaced by the first word of its
        // flags; otherwise the id stays as it was.
        if (CModuleSCH* module = CModuleSCH::Instance();
            module && module->GetThemeItemFlags(static_cast<uint32_t>(m_record.nThemeID), &flags) >= 0)
            m_record.nThemeID = static_cast<int32_t>(flags.firstWord);
        stored = m_store->AddItem(m_record, 1);
    }
    // The store is written only if the item went in. Either failure leaves the dialog open after
    // the notice.
    const int saved = stored == 1 ? m_store->Save(nullptr) : 0;
    DebugTrace(2, "[PLACES] chapter %d: theme point \"%s\" stored %d, saved %d\n", m_chapterId,
               platform::Utf16ToUtf8(name).c_str(), stored, saved);
    if (stored != 1 || saved != 1) {
        Notice(u"지점을 저장하지 못했습니다.");
        return false;
    }
    Notice(IsModify() ? u"마이테마가 수정되었습니다." : u"마이테마가 추가되었습니다.");
    // The dialog closes only after a successful save.
    OnBack(0);
    return true;
}
