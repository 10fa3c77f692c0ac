/*
 * Implements the behaviour every settings page shares: the message-box helpers, the checked-state
 * helper, and SettingPageBase's event flow and binding shortcuts. Loading the board declares the
 * bindings; each activation hides missing features, then fills texts. A press first reaches
 * OnPreLButtonDown, where the reset and apply ids are handled and everything else goes to the
 * page's OnPagePress; after the base handler, a tab event hides missing features again and other
 * presses, except back, home, reset and apply, reach AfterPress.
 */
#include "screens/settings/setting_page.h"

#include "shell/board_helper.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_button.h"
#include "uikit/message_box.h"

int AskSettingQuestion(const char16_t* text) {
    // Only a result of 1, the first button, counts as yes; the time-out or any other result gives
    // 0.
    return NvShowMessageBox(779, text, 2, u"예", u"아니오", nullptr, kSettingBoxTimeoutMs, 0) == 1 ? 1 : 0;
}

void ShowSettingNotice(const char16_t* text) {
    NvShowMessageBox(779, text, 1, u"확인", nullptr, nullptr, kSettingBoxTimeoutMs, 0);
}

int SetControlChecked(int32_t controlId, bool on) {
    NvControl* control = BoardHelper::Control(controlId);
    auto* press = dynamic_cast<NvCtrlPress*>(control);
    // Controls that aren't press controls, and those already in the asked state, are left alone
    // and give 0.
    if (!press || (press->m_checked != 0) == on) return 0;
    if (auto* radio = dynamic_cast<NvCtrlRadioButton*>(control)) radio->SetCheck(on, true);
    else if (auto* box = dynamic_cast<NvCtrlCheckBox*>(control)) box->SetCheck(on, true);
    else press->m_checked = on ? 1 : 0;
    control->Invalidate();
    return 1;
}

SettingPageBase::SettingPageBase(int32_t chapterId, const SettingPageIds& ids)
    : BaseChapterSetting(chapterId), m_ids(ids) {
    InitBoard(ids.board, ids.back, ids.home, ids.tab);
}

void SettingPageBase::UseRecord(CMgrConfigUISettingDlg* record) {
    m_settingDlg = record;
    // A null record is kept as null and nothing is loaded.
    if (record) record->Load(nullptr, 1);
}

int32_t SettingPageBase::OnBoardLoaded() {
    DeclareBindings();
    return 0;
}

int32_t SettingPageBase::OnActivate() {
    HideMissing();
    FillTexts();
    return 0;
}

int32_t SettingPageBase::OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) {
    // Zero and negative control ids are never the page's; the press goes on as not taken.
    if (controlId <= 0) return 0;
    if (m_ids.reset != 0 && controlId == m_ids.reset) {
        Reset();
        // After a reset, bindings, texts and drawing are all renewed from the restored record.
        RefreshAll();
        return 1;
    }
    if (m_ids.apply != 0 && controlId == m_ids.apply) {
        ApplyAndBack();
        return 1;
    }
    return OnPagePress(controlId, value, action);
}

int32_t SettingPageBase::EH_LButtonDown(int32_t controlId, int32_t value, int32_t action, int32_t defaultResult) {
    // The base handler runs first, so a tab switch has already redrawn the page before HideMissing
    // hides controls again.
    const int32_t result = BaseChapterSetting::EH_LButtonDown(controlId, value, action, defaultResult);
    // Any event of the tab control (not only a page switch) shows pages
    // afresh; the missing features stay hidden whichever it was.
    if (m_ids.tab != 0 && controlId == m_ids.tab) {
        HideMissing();
        return 1;
    }
    if (controlId > 0 && controlId != m_ids.back && controlId != m_ids.home && controlId != m_ids.reset &&
        controlId != m_ids.apply)
        AfterPress(controlId);
    return result;
}

void SettingPageBase::Reset() { ResetToDefaults(m_ids.resetAsks ? 1 : 0); }

void SettingPageBase::RefreshAll() {
    RefreshBindings(0);
    FillTexts();
    Redraw();
}

void SettingPageBase::Radio(int32_t controlId, int32_t* field, int32_t value) {
    AddCheckBinding4(controlId, field, value, kCheckModeEquals, nullptr, 0, 0, 0, 0);
}

void SettingPageBase::RadioByte(int32_t controlId, uint8_t* field, uint8_t value) {
    AddCheckBinding(controlId, field, 1, value, kCheckModeEquals, nullptr, 0, 0, 0, 0, 0);
}

void SettingPageBase::OnOff(int32_t onId, int32_t offId, int32_t* field) {
    Radio(onId, field, 1);
    Radio(offId, field, 0);
}

void SettingPageBase::Toggle(int32_t controlId, int32_t* field) {
    AddCheckBinding4(controlId, field, 1, kCheckModeToggle, nullptr, 0, 0, 0, 0);
}

void SettingPageBase::Bit(int32_t controlId, int32_t* field, uint32_t mask) {
    // In bit-mask mode the control follows the bit: Bit(11, f, 2) is checked while f has bit 2
    // set.
    AddCheckBinding(controlId, field, 4, mask, kCheckModeBitMask, nullptr, 0, 0, 0, 0, 0);
}

void SettingPageBase::UsableWhen(int32_t controlId, int32_t* field, int32_t value, int32_t event) {
    AddButtonRule4(controlId, field, value, 1, event, 0);
}

void SettingPageBase::HideUnless(int32_t flag, std::initializer_list<int32_t> ids) {
    // Only a flag of exactly 1 keeps the controls; this never shows a control again.
    if (flag == 1) return;
    for (int32_t id : ids) ShowControl(id, false);
}

void SettingPageBase::ShowControl(int32_t controlId, bool show) { BoardHelper().ShowControl(controlId, show ? 1 : 0); }

void SettingPageBase::SetText(int32_t controlId, const char16_t* text) { BoardHelper().SetControlText(controlId, text); }

void SettingPageBase::SetPicture(int32_t controlId, int32_t imageId) {
    NvBoardManager* host = ChapterBoardHost();
    // Without a host or with no such control nothing changes; an image id of 0 or below frees the
    // picture.
    if (!host || !host->GetControl(controlId)) return;
    if (imageId > 0) host->LoadControlImage(controlId, 0, imageId);
    else host->FreeControlImage(controlId, 0);
    if (NvControl* control = host->GetControl(controlId)) control->Invalidate();
}
