/*
 * Edits one registered place, either a new one or, in the modify chapter, a stored one, working on
 * a copy of the record handed over through CMgrConfigUIInfo. The constructor binds the home,
 * office and other boxes to the record's category, and the alarm boxes to its alarm flag.
 * OnRefresh redraws these bindings together with the icon, voice and folder labels. The pickers
 * and the alarm-time screen receive pointers into the record and write into it directly. Save
 * validates the capacity and the name and asks before taking home or office from another place. If
 * storing or writing fails, it restores the whole store.
 */
#include "screens/places/edit_reg_loc.h"

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/places/place_parts.h"
#include "screens/search/search_parts.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_format.h"

using namespace places;

namespace {

constexpr int kTextNoIcon = 312;
// The icons are image resources from 461 on: icon n is image n + 460.
constexpr int kIconImageBase = 460;
constexpr int kMaxPlaces = CMgrConfigUIDataRegDest::kMaxItems;

// Called only for category 1 or 2. Category 1, the value bound to kHome, gets the home question,
// and any other category gets the office one.
const char16_t* CategoryQuestion(int32_t category) {
    return category == 1 ? u"이미 집으로 등록한 지점이 존재합니다.\n현재 지점을 새로운 집으로\n등록하시겠습니까?"
                         : u"이미 회사로 등록한 지점이 존재합니다.\n현재 지점을 새로운 회사로\n등록하시겠습니까?";
}

}  // namespace

ChapterEditRegLoc::ChapterEditRegLoc(int32_t chapterId)
    : BaseChapterUICommon(chapterId),
      m_store(CMgrConfigUIDataRegDest::Instance()),
      m_info(CMgrConfigUIInfo::Instance()) {
    InitBoard(48, 2, 3);
    // The record starts cleared because the bindings below keep pointers to its fields. OnCreate
    // later assigns into this same object, so those pointers stay valid.
    CMgrConfigUIDataRegDest::ClearItemRecord(m_record);
    // Each box is checked when eCate equals its value: 1 for home, 2 for office and 0 for other.
    AddCheckBinding4(kHome, &m_record.eCate, 1, kCheckModeEquals, nullptr, 0, 0, 0, 0);
    AddCheckBinding4(kOffice, &m_record.eCate, 2, kCheckModeEquals, nullptr, 0, 0, 0, 0);
    AddCheckBinding4(kOther, &m_record.eCate, 0, kCheckModeEquals, nullptr, 0, 0, 0, 0);
    AddCheckBinding4(kAlarmOn, &m_record.bAlramUse, 1, kCheckModeEquals, nullptr, 0, 0, 0, 0);
    AddCheckBinding4(kAlarmOff, &m_record.bAlramUse, 0, kCheckModeEquals, nullptr, 0, 0, 0, 0);
    AddButtonRule4(kIcon, nullptr, 0, 0, kEventIconPicker, 0);
    AddButtonRule4(kVoice, nullptr, 0, 0, kEventVoicePicker, 0);
    AddButtonRule4(kFolder, nullptr, 0, 0, kEventFolderPicker, 0);
    // Dimmed unless the alarm is on.
    AddButtonRule4(kAlarmTime, &m_record.bAlramUse, 0, 0, kEventAlarmTime, 0);
}

int32_t ChapterEditRegLoc::OnCreate() {
    // The opener's place (and, for a change, its stored index) is taken
    // once and the hand-over emptied at once, so a later dialog never sees
    // a stale place.
    m_storedIndex = m_info->PendingRegDestIndex;
    m_record = m_info->PendingRegDest;
    m_info->PendingRegDestIndex = 0;
    CMgrConfigUIDataRegDest::ClearItemRecord(m_info->PendingRegDest);
    // An addition whose position is 0,0 registers the current position instead.
    if (!IsModify() && m_record.PosInfo.wcPosition.x == 0 && m_record.PosInfo.wcPosition.y == 0) {
        // Registering the current position (the map screens' register
        // command): the matched position with its area name.
        m_record.PosInfo.wcPosition = CurrentSearchPosition();
        // The area name is used only when no name came with the place, and it is cut to
        // kFieldChars characters.
        if (m_record.PosInfo.szName[0] == 0) {
            std::u16string name;
            GetAreaNameOfPoint(m_record.PosInfo.wcPosition, name);
            SetFieldText(m_record.PosInfo.szName, kCourseNameUnits, FitText(name, kFieldChars));
        }
    }
    return 0;
}

int32_t ChapterEditRegLoc::OnBoardLoaded() {
    m_form.AddField(0, kName, kKeyboard, nullptr);
    m_form.AddField(0, kMemo, kKeyboard, nullptr);
    m_form.SetFieldMaxLength(kFieldChars, kName);
    m_form.SetFieldMaxLength(kFieldChars, kMemo);
    m_form.SetFieldText(kName, FieldText(m_record.PosInfo.szName, kCourseNameUnits).c_str());
    m_form.SetFieldText(kMemo, FieldText(m_record.szMemo, _tagUISTRUCT_REGDEST::kMemoUnits).c_str());
    m_form.Focus(0);
    return 0;
}

int32_t ChapterEditRegLoc::OnActivate() {
    OnRefresh();
    return 0;
}

void ChapterEditRegLoc::OnRefresh() {
    BoardHelper helper;
    // A change keeps the title that the board already has.
    if (!IsModify()) helper.SetControlText(kTitle, u"지점등록");
    // Icon n uses image n + 460, so icon 5 is image 465. Icon 0, or a refused image, falls back to
    // a text label.
    if (m_record.nIcon != 0 && helper.SetControlAltImages(kIcon, m_record.nIcon + kIconImageBase, 0) == 1) {
        helper.SetControlText(kIcon, u"");
    } else {
        helper.SetControlText(kIcon, m_record.nIcon != 0 ? FormatWide("아이콘 %d", m_record.nIcon).c_str()
                                                          : TableText(kTextNoIcon).c_str());
    }
    helper.SetControlText(kVoice, TableText(RegDestVoiceTextId(m_record.nVoice)).c_str());
    helper.SetControlText(kFolder, FolderLabel(*m_store, m_record.nFolder).c_str());
    m_form.Refresh();
    // Brings the category and alarm boxes in line with the record after a picker or the alarm
    // screen has changed it.
    RefreshBindings(0);
    helper.RedrawBoard(true);
}

void ChapterEditRegLoc::TakeFieldTexts() {
    SetFieldText(m_record.PosInfo.szName, kCourseNameUnits, m_form.GetFieldText(kName));
    SetFieldText(m_record.szMemo, _tagUISTRUCT_REGDEST::kMemoUnits, m_form.GetFieldText(kMemo));
}

int32_t ChapterEditRegLoc::OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) {
    // Name and memo are taken before any press is handled, so a picker, the alarm screen or Save
    // sees the typed texts. They are taken again after the form has handled the press.
    TakeFieldTexts();
    switch (controlId) {
        case kIcon: m_info->PickTargetIcon = &m_record.nIcon; return 0;
        case kVoice: m_info->PickTargetVoice = &m_record.nVoice; return 0;
        case kFolder: m_info->PickTargetFolder = &m_record.nFolder; return 0;
        // The alarm screen edits lAlramData in place through this pointer and restores it itself
        // on back.
        case kAlarmTime: m_info->PickTargetAlarm = &m_record.lAlramData; return 0;
        case kSave:
            Save();
            return 1;
        case kCancel:
            OnBack(0);
            return 1;
        default: break;
    }
    m_form.OnControlEvent(controlId, value, action);
    TakeFieldTexts();
    return 0;
}

bool ChapterEditRegLoc::Save() {
    TakeFieldTexts();
    const std::u16string name = FieldText(m_record.PosInfo.szName, kCourseNameUnits);
    if (name.empty()) {
        Notice(u"이름을 입력하여 주십시오.");
        return false;
    }
    // Every stored place counts, whatever folder the lists show.
    if (!IsModify() && m_store->GetItemCount() >= kMaxPlaces) {
        Notice(u"등록 지점의 수량이 많아\n더 이상 등록 지점을 추가할 수 없습니다.");
        return false;
    }
    // An addition uses -1, so no item is left out of the name and category searches.
    const int self = IsModify() ? m_storedIndex : -1;
    if (m_store->FindOtherItemByName(name.c_str(), self) >= 0) {
        Notice(u"이미 동일한 이름의 지점이 존재합니다.\n이름을 변경하여 주십시오.");
        return false;
    }
    // The question is asked only when another place already holds home or office; other (0) may be
    // shared. Answering no changes nothing and leaves the dialog open.
    const bool takeCategory =
        (m_record.eCate == 1 || m_record.eCate == 2) && m_store->FindOtherItemByCategory(m_record.eCate, self) >= 0;
    if (takeCategory && !AskYesNo(CategoryQuestion(m_record.eCate))) return false;
    // A place that cannot be saved leaves the store as it was: neither the
    // place nor the category change stays in memory for a later save.
    const std::vector<_tagUISTRUCT_REGDEST> before = m_store->CopyPlaces();
    if (takeCategory) m_store->ChangeCategory(m_record.eCate, 0);
    int stored = 0;
    if (IsModify()) {
        // A changed place has its alarm's last-run time set to 0; an added place keeps the value
        // the hand-over held.
        m_record.lAlramData.tLastRanTime = 0;
        stored = m_store->SetStoredItem(m_storedIndex, m_record, 1);
    } else {
        stored = m_store->AddItem(m_record, 1);
    }
    // The store is written only when the item went in, and success needs both stored and saved to
    // be 1.
    const int saved = stored == 1 ? m_store->Save(nullptr) : 0;
    DebugTrace(2, "[PLACES] chapter %d: place \"%s\" stored %d, saved %d\n", m_chapterId,
               platform::Utf16ToUtf8(name).c_str(), stored, saved);
    if (stored != 1 || saved != 1) {
        m_store->RestorePlaces(before);
        // Said as it is: the place is not stored.
        Notice(u"지점을 저장하지 못했습니다.");
        return false;
    }
    Notice(IsModify() ? u"지점이 수정되었습니다." : u"지점이 저장되었습니다.");
    // The dialog closes only after a successful save.
    OnBack(0);
    return true;
}
