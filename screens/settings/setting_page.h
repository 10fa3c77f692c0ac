#pragma once
// What every settings page shares. A page edits a working copy of one
// group of the UI settings (a settings-dialog record) and writes it into
// the live settings and "\UISetting.ust" only on apply; back discards the
// copy, the current-position control applies first, reset restores the
// defaults into the copy (after a question on most pages).
//
// A page that another page opened on one of its children takes the child
// from its hand-over slot in CMgrConfigUIInfo (and clears the slot); it
// then edits the parent's child in place, so the parent keeps the child
// page's changes even when the child page is left by back. Without a
// hand-over the page edits a record of its own. Either way the record is
// loaded from the live settings when the page is made.
//
// Controls of features the device lacks are hidden on every activation
// (the board is loaded afresh each time) and again after every tab event.
#include <cstdint>
#include <initializer_list>

#include "settings/setting_snapshot.h"
#include "shell/chapter_base.h"

// The pointer a hand-over slot holds; the slot is cleared.
template <class T>
T* TakeHandOver(T*& slot) {
    T* taken = slot;
    slot = nullptr;
    return taken;
}

// The reset question of every page and its time-out.
inline constexpr char16_t kSettingResetQuestion[] = u"모든 설정값을 초기설정값으로\\n변경하시겠습니까?";
inline constexpr uint16_t kSettingBoxTimeoutMs = 5000;
// A two-button question: 1 for "예", anything else (the other button, the
// time-out, no box) for no.
int AskSettingQuestion(const char16_t* text);
// A one-button notice.
void ShowSettingNotice(const char16_t* text);
// Checks or clears a radio button, check box or button of the board (with
// redraw); 1 when it changed.
int SetControlChecked(int32_t controlId, bool on);

struct SettingPageIds {
    int32_t board = 0;
    int32_t back = 2;
    int32_t home = 3;
    int32_t tab = 0;    // 0: no tabs
    int32_t reset = 0;  // 0: none
    int32_t apply = 0;
    bool resetAsks = true;
};

class SettingPageBase : public BaseChapterSetting {
public:
    int32_t OnBoardLoaded() final;
    int32_t OnActivate() final;
    int32_t OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) final;
    int32_t EH_LButtonDown(int32_t controlId, int32_t value, int32_t action, int32_t defaultResult) override;

    // The record the page edits (its own or the one handed over).
    CMgrConfigUISettingDlg* Record() const { return m_settingDlg; }

protected:
    SettingPageBase(int32_t chapterId, const SettingPageIds& ids);

    // The record in use, loaded from the live settings with its children.
    void UseRecord(CMgrConfigUISettingDlg* record);

    // ---- the page's parts (all optional but the bindings)
    virtual void DeclareBindings() = 0;
    // Hides the controls of missing features.
    virtual void HideMissing() {}
    // Texts and previews, on every activation and after a reset.
    virtual void FillTexts() {}
    // A press before the bindings see it; 1 when the page took it whole.
    virtual int32_t OnPagePress(int32_t /*controlId*/, int32_t /*value*/, int32_t /*action*/) { return 0; }
    // After the press went through the bindings (previews of a group).
    virtual void AfterPress(int32_t /*controlId*/) {}
    // Reset: the default asks (with the page's flag) and restores the record.
    virtual void Reset();

    // ---- binding shortcuts
    // Checked while the field equals value; a press stores it.
    void Radio(int32_t controlId, int32_t* field, int32_t value);
    void RadioByte(int32_t controlId, uint8_t* field, uint8_t value);
    // A pair of controls for 1 and 0.
    void OnOff(int32_t onId, int32_t offId, int32_t* field);
    void Toggle(int32_t controlId, int32_t* field);
    void Bit(int32_t controlId, int32_t* field, uint32_t mask);
    // Dimmed unless the field equals value; a press posts event (0: none).
    void UsableWhen(int32_t controlId, int32_t* field, int32_t value, int32_t event);

    // ---- controls
    void HideUnless(int32_t flag, std::initializer_list<int32_t> ids);
    void ShowControl(int32_t controlId, bool show);
    void SetText(int32_t controlId, const char16_t* text);
    // The control's picture by image id; 0 takes it away.
    void SetPicture(int32_t controlId, int32_t imageId);
    void RefreshAll();

    SettingPageIds m_ids;
};

// Registers every settings page with the chapter factory.
class ChapterFactory;
void RegisterSettingPages(ChapterFactory& factory);

// A page over one record type: the record handed over in the page's slot,
// or its own.
template <class RecordT>
class RecordPage : public SettingPageBase {
protected:
    RecordPage(int32_t chapterId, const SettingPageIds& ids, RecordT* handed)
        : SettingPageBase(chapterId, ids), m_record(handed ? handed : &m_own) {
        UseRecord(m_record);
    }

    RecordT m_own;
    RecordT* m_record;
};
