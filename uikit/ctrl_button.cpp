/*
 * Implements the push button, check box and radio button, the touch sound, the overlay-bit tables,
 * face, overlay and text drawing shared by these controls, and a radio-button group. Each control
 * moves through numbered states: 1 normal, 2 touched, 3 active or checked, 4 dim, and 5 (check box
 * only) touched while unchecking. The state picks the face image (slots 0 to 3, overlays in slots
 * 4 and 5) and the text style. OnPointer sets the state and fills the NvCtrlEvent, or, for a
 * sub-control, passes the press to its parent with its sub index. Update settles touched states a
 * frame later and steps animations, and Draw repaints only when the update flag is set or a full
 * redraw is asked.
 */
#include "uikit/ctrl_button.h"

#include "uikit/board_manager.h"
#include "uikit/nv_text.h"

const NvRuntimeClass NvCtrlButton::kClass{"NvCtrlButton", &NvControl::kClass};
const NvRuntimeClass NvCtrlCheckBox::kClass{"NvCtrlCheckBox", &NvControl::kClass};
const NvRuntimeClass NvCtrlRadioButton::kClass{"NvCtrlRadioButton", &NvControl::kClass};

// ---------------------------------------------------------------- touch sound

NvTouchSoundHooks& NvTouchSound() {
    // One set of hooks per process, created on first use; while its fields stay empty,
    // NvPlayTouchSound stays silent.
    static NvTouchSoundHooks hooks;
    return hooks;
}

void NvPlayTouchSound() {
    NvTouchSoundHooks& h = NvTouchSound();
    // Plays only when both hooks are set and the sound setting reads exactly 1; any other value,
    // or a missing hook, keeps it silent.
    if (!h.soundSetting || h.soundSetting() != 1 || !h.play) return;
    h.play(h.mapFolder + "Wave\\TouchOK.wav", 1);
}

// One bit per state 1 to 4, tested against a control's m_attr1 to decide whether overlay slot 4
// shows in that state; any other state gives no bit and so no overlay. Example: state 3 gives
// 0x0004, so overlay 4 shows while active only when m_attr1 holds that bit.
uint16_t NvOverlayBitsA(int state) {
    static const uint16_t kBits[5] = {0, 0x0001, 0x0002, 0x0004, 0x0008};
    return state >= 1 && state <= 4 ? kBits[state] : 0;
}

// The same for overlay slot 5 with a second set of bits, so one attribute word carries the
// visibility of both overlays in every state.
uint16_t NvOverlayBitsB(int state) {
    static const uint16_t kBits[5] = {0, 0x0010, 0x0020, 0x0040, 0x8000};
    return state >= 1 && state <= 4 ? kBits[state] : 0;
}

// ---------------------------------------------------------------- shared drawing

NvImageRsc* NvCtrlPress::StateImageWithFallback() const {
    // States 1 to 4 pick slots 0 to 3; any other state, and an empty slot, fall back to slot 0,
    // which may itself be empty.
    const int s = m_state >= 1 && m_state <= 4 ? m_state - 1 : 0;
    return m_images[s] ? m_images[s].get() : m_images[0].get();
}

// Each overlay is placed by its own m_rect relative to the control's origin and drawn with mode 2,
// only when m_attr1 holds the bit for bitsState.
void NvCtrlPress::DrawOverlays(int bitsState) {
    for (int k = 0; k < 2; ++k) {
        NvImageRsc* overlay = m_images[4 + k].get();
        const uint16_t bits = k == 0 ? NvOverlayBitsA(bitsState) : NvOverlayBitsB(bitsState);
        if (!overlay || !(m_attr1 & bits)) continue;
        overlay->DrawImage(m_rect.x + overlay->m_rect.x, m_rect.y + overlay->m_rect.y, overlay->m_rect.width,
                           overlay->m_rect.height, 2);
    }
}

// textState is the 0-based style index; shifted moves the texts one pixel right and down for the
// pressed look; the sub text is drawn only with withSub.
void NvCtrlPress::DrawTexts(int textState, bool shifted, bool withSub) {
    const uint32_t tick = NvToolkit().tick;
    const int d = shifted ? 1 : 0;
    if (m_text) {
        m_text->SetOwnerRect(m_rect);
        // A dimmed caption is greyed, but never so faint against the dimmed
        // face that part of it vanishes: the grey is taken from the face
        // under the caption (inside the face's rim).
        const tagUISCRIPT_TEXTSTYLE style = m_text->GetStyle(textState);
        // The sampled area is the middle of the face: for an 80x40 button at (0,0) it is x 10,
        // width 60, y 8, height 24 (NvRect is x, width, y, height). A negative result leaves the
        // colour alone.
        const int grey = m_disabled ? NvReadableGrey(NvRect{m_rect.x + m_rect.width / 8, m_rect.width * 3 / 4,
                                                            m_rect.y + m_rect.height / 5, m_rect.height * 3 / 5},
                                                     style.red, style.green, style.blue)
                                    : -1;
        if (grey >= 0) {
            const auto g = static_cast<uint8_t>(grey);
            m_text->SetColor(textState, g, g, g);
        }
        m_text->DrawAt(textState, tick, d, d, false);
        // The stored style is put back after drawing, so the grey never sticks to the text.
        if (grey >= 0) m_text->SetStyle(textState, style);
    }
    if (withSub && m_subText) {
        m_subText->SetOwnerRect(m_rect);
        m_subText->DrawAt(textState, tick, d, d, false);
    }
}

// Disabling forces state 4; enabling always sets state 1, whatever state was held before, so a
// checked control's face shows state 1 until SetCheck runs again.
bool NvSetControlDisable(NvControl* control, bool disable, bool redraw) {
    if (!control) return false;
    control->m_disabled = disable ? 1 : 0;
    control->m_state = disable ? 4 : 1;
    if (redraw) control->SetUpdateFlag(true);
    return true;
}

bool NvIsControlDisabled(const NvControl* control) { return control && control->m_disabled; }

NvControl* NvChildControl(const NvNode* node, int i) {
    // A negative index gives null instead of becoming a huge unsigned index; a child that is not a
    // control also gives null.
    NvNode* c = i >= 0 ? node->GetChild(static_cast<uint32_t>(i)) : nullptr;
    return c && c->IsKindOf(&NvControl::kClass) ? static_cast<NvControl*>(c) : nullptr;
}

// Returns true for every sub-control, telling the caller its own handling is done, even without a
// parent; only button-down and button-up reach the parent, tagged with this control's sub index.
bool NvForwardToParent(NvControl* c, uint32_t message, NvCtrlEvent* event) {
    if (!c->m_subControl) return false;
    if ((message == kNvWmLButtonDown || message == kNvWmLButtonUp) && c->m_parent)
        c->m_parent->OnPointer(message, event, c->m_subIndex);
    return true;
}

namespace {

// Forwards a sub-control's event to its parent with the sub index.
bool PassUp(NvControl* c, uint32_t message, NvCtrlEvent* event) {
    // The parent's answer is returned so the child can act on whether the press was accepted;
    // false without a parent.
    return c->m_parent ? c->m_parent->OnPointer(message, event, c->m_subIndex) : false;
}

void UpdateChildren(NvNode* node, uint32_t tick, uint32_t arg, uint32_t flags) {
    // Only children that NvNode::Visible accepts are updated or, below, drawn.
    for (uint32_t i = 0; i < node->ChildCount(); ++i)
        if (NvNode* c = node->GetChild(i); NvNode::Visible(c)) c->Update(tick, arg, flags);
}

void DrawChildren(NvNode* node, int target, bool full) {
    for (uint32_t i = 0; i < node->ChildCount(); ++i)
        if (NvNode* c = node->GetChild(i); NvNode::Visible(c)) c->Draw(target, full);
}

// True means the animation moved to a new frame, which callers turn into a redraw; an absent image
// never steps.
bool Step(NvImageRsc* image, uint32_t tick) { return image && image->StepFrame(tick); }

}  // namespace

// ---------------------------------------------------------------- button

bool NvCtrlButton::OnPointer(uint32_t message, NvCtrlEvent* event, uint16_t) {
    // A sub-control fills no event itself. A press on a disabled sub-control is swallowed before
    // the parent sees it, while a release is passed up in every case.
    if (m_subControl) {
        if (message == kNvWmLButtonDown) {
            if (m_disabled) return true;
            m_state = 2;
            PassUp(this, message, event);
            SetUpdateFlag(true);
        } else if (message == kNvWmLButtonUp) {
            m_state = 1;
            PassUp(this, message, event);
            SetUpdateFlag(true);
        }
        return true;
    }
    // Disabled controls and calls without an event are swallowed; true is returned in every case.
    if (m_disabled || !event) return true;
    event->layoutId = m_layoutId;
    if (message == kNvWmLButtonDown) {
        m_state = 2;
        event->action = 1;
        SetUpdateFlag(true);
        // The sound plays only for buttons whose m_touchSound is 1.
        if (m_touchSound == 1) NvPlayTouchSound();
    } else if (message == kNvWmLButtonUp) {
        m_state = 1;
        event->action = 2;
        SetUpdateFlag(true);
    }
    return true;
}

void NvCtrlButton::Update(uint32_t tick, uint32_t arg, uint32_t updateFlags) {
    // The touched state lasts one update: the next returns it to normal, or to dim if the control
    // was disabled meanwhile.
    if (m_state == 2) {
        m_state = m_disabled ? 4 : 1;
        SetUpdateFlag(true);
    } else {
        const int image = m_state == 3 ? 2 : m_state == 4 ? 3 : 0;
        if (Step(m_images[image].get(), tick) || (updateFlags & kNvUpdateDirty)) SetUpdateFlag(true);
        // Overlays animate only in states whose bit is set, and their stepping alone requests no
        // redraw.
        if (m_attr1 & NvOverlayBitsA(m_state)) Step(m_images[4].get(), tick);
        if (m_attr1 & NvOverlayBitsB(m_state)) Step(m_images[5].get(), tick);
    }
    UpdateChildren(this, tick, arg, updateFlags);
}

void NvCtrlButton::Draw(int target, bool full) {
    // A control with no area draws nothing, not even its children.
    if (m_rect.width <= 0 || m_rect.height <= 0) return;
    const bool drawn = IsDirty() || full;
    if (drawn) {
        // Background mode 1 first repaints what lies behind from the ancestors, then blends the
        // face with mode 2; other modes go straight to DrawImage.
        if (m_bgMode == 1) RestoreAncestors();
        // Without a face in slot 0 neither face nor overlays are drawn, though the text still is.
        if (m_images[0]) {
            if (NvImageRsc* image = StateImageWithFallback())
                image->DrawImage(m_rect.x, m_rect.y, m_rect.width, m_rect.height, m_bgMode == 1 ? 2 : m_bgMode);
            DrawOverlays(m_state);
        }
        DrawTexts(m_state >= 1 && m_state <= 4 ? m_state - 1 : 0, m_state == 2, false);
        SetUpdateFlag(false);
    }
    // Children get full set whenever this control repainted, since its face covered them.
    DrawChildren(this, target, drawn);
}

void NvCtrlButton::Dump(std::vector<std::string>& lines) {
    NvControl::Dump(lines);
    static const char* kNames[5] = {"NONE", "CTRLSTATE_BUTTON_NORMAL", "CTRLSTATE_BUTTON_TOUCH",
                                    "CTRLSTATE_BUTTON_ACTIVE", "CTRLSTATE_BUTTON_DIM"};
    // States above 4 are listed as NONE.
    lines.push_back(std::string("button state = ") + kNames[m_state <= 4 ? m_state : 0]);
}

// ---------------------------------------------------------------- check box

void NvCtrlCheckBox::SetCheck(bool on, bool redraw) {
    m_checked = on ? 1 : 0;
    m_state = on ? 3 : 1;
    if (redraw) SetUpdateFlag(true);
}

bool NvCtrlCheckBox::OnPointer(uint32_t message, NvCtrlEvent* event, uint16_t) {
    if (m_subControl) {
        // As a sub-control the box passes through touched states, 2 on its way to checked and 5 on
        // its way to unchecked, with m_checked already final; Update settles them. A disabled box
        // changes nothing but still passes the press up.
        if (message == kNvWmLButtonDown) {
            if (!m_disabled) {
                if (m_state == 1) {
                    m_state = 2;
                    m_checked = 1;
                } else if (m_state == 3) {
                    m_state = 5;
                    m_checked = 0;
                }
            }
            PassUp(this, message, event);
            SetUpdateFlag(true);
        } else if (message == kNvWmLButtonUp) {
            PassUp(this, message, event);
            SetUpdateFlag(true);
        }
        return true;
    }
    if (m_disabled || !event) return true;
    event->layoutId = m_layoutId;
    if (message == kNvWmLButtonDown) {
        // Unlike the button, every enabled press plays the sound, whatever m_touchSound holds.
        NvPlayTouchSound();
        // A top-level box toggles at once between 1 and 3; the event value carries the new check,
        // 1 or 0.
        if (m_state == 1) {
            m_state = 3;
            m_checked = 1;
        } else if (m_state == 3) {
            m_state = 1;
            m_checked = 0;
        }
        event->action = 1;
        event->value = m_checked;
        SetUpdateFlag(true);
    } else if (message == kNvWmLButtonUp) {
        event->action = 2;
        SetUpdateFlag(true);
    }
    return true;
}

void NvCtrlCheckBox::Update(uint32_t tick, uint32_t arg, uint32_t updateFlags) {
    if (!m_disabled) {
        // Transient states settle on the next update: 2 becomes 3 and 5 becomes 1. A disabled box
        // keeps its state.
        if (m_state == 2 || m_state == 5) {
            m_state = m_state == 2 ? 3 : 1;
            SetUpdateFlag(true);
        } else {
            NvImageRsc* image = m_state == 1 ? (m_images[1] ? m_images[0].get() : nullptr)
                                : m_state == 3 ? m_images[2].get()
                                               : m_images[3].get();
            if (Step(image, tick)) SetUpdateFlag(true);
        }
    }
    if (updateFlags & kNvUpdateDirty) SetUpdateFlag(true);
    UpdateChildren(this, tick, arg, updateFlags);
}

void NvCtrlCheckBox::Draw(int target, bool full) {
    if (m_rect.width <= 0 || m_rect.height <= 0) return;
    const bool drawn = IsDirty() || full;
    if (drawn) {
        if (m_bgMode == 1) RestoreAncestors();
        // Both touched states show slot 1 with the pressed text shift; there is no fallback, so an
        // empty slot leaves the face undrawn.
        const bool touched = m_state == 2 || m_state == 5;
        const int index = touched ? 1 : m_state == 3 ? 2 : m_state == 4 ? 3 : 0;
        if (NvImageRsc* image = m_images[index].get())
            image->DrawImage(m_rect.x, m_rect.y, m_rect.width, m_rect.height, m_bgMode == 1 ? 2 : m_bgMode);
        // A touched box uses the overlay bits of state 2. In states other than 1 the overlays go
        // under the text; in state 1 they are drawn after it, on top.
        const int bitsState = touched ? 2 : m_state;
        const int textState = touched ? 1 : m_state == 3 ? 2 : m_state == 4 ? 3 : 0;
        if (m_state != 1) DrawOverlays(bitsState);
        DrawTexts(textState, touched, false);
        if (m_state == 1) DrawOverlays(1);
        SetUpdateFlag(false);
    }
    DrawChildren(this, target, drawn);
}

// ---------------------------------------------------------------- radio button

void NvCtrlRadioButton::SetCheck(bool on, bool redraw) {
    // The redraw flag is raised even for a disabled radio, whose check and state stay as they
    // were.
    if (redraw) SetUpdateFlag(true);
    if (m_disabled) return;
    m_checked = on ? 1 : 0;
    m_state = on ? 3 : 1;
}

bool NvCtrlRadioButton::OnPointer(uint32_t message, NvCtrlEvent* event, uint16_t) {
    if (m_ignoreWithoutText && (!m_text || !m_text->GetText() || m_text->GetLength() == 0)) {
        // An empty row takes no state of its own, yet its list still learns
        // which row was pressed (a screen may act on a row past its items).
        if (m_subControl && !m_disabled && message == kNvWmLButtonDown) PassUp(this, message, event);
        return true;
    }
    if (m_disabled) return true;
    if (m_subControl) {
        if (message == kNvWmLButtonDown) {
            // A sub-control row lights (state 3) only when its parent accepts the press.
            if (PassUp(this, message, event)) {
                m_state = 3;
                SetUpdateFlag(true);
            }
        } else if (message == kNvWmLButtonUp) {
            m_state = 1;
            PassUp(this, message, event);
            SetUpdateFlag(true);
        }
        return true;
    }
    if (!event) return true;
    event->layoutId = m_layoutId;
    if (message == kNvWmLButtonDown) {
        m_state = 3;
        event->action = 1;
        SetUpdateFlag(true);
        if (m_touchSound == 1) NvPlayTouchSound();
    } else if (message == kNvWmLButtonUp) {
        // A top-level radio stays in state 3 after release; it remains selected until SetCheck or
        // its group clears it.
        event->action = 2;
        SetUpdateFlag(true);
    }
    return true;
}

void NvCtrlRadioButton::Update(uint32_t tick, uint32_t arg, uint32_t updateFlags) {
    // A disabled radio held in state 2 animates the dim slot 3; active uses slot 2, all else slot
    // 0.
    const int image = m_state == 3 ? 2 : m_state == 4 ? 3 : (m_state == 2 && m_disabled) ? 3 : 0;
    if (Step(m_images[image].get(), tick) || (updateFlags & kNvUpdateDirty)) SetUpdateFlag(true);
    if (!IsHidden()) UpdateChildren(this, tick, arg, updateFlags);
}

void NvCtrlRadioButton::Draw(int target, bool full) {
    if (m_rect.width <= 0 || m_rect.height <= 0) return;
    const bool drawn = IsDirty() || full;
    if (drawn) {
        if (m_bgMode == 1) RestoreAncestors();
        if (m_images[0]) {
            if (NvImageRsc* image = StateImageWithFallback())
                image->DrawImage(m_rect.x, m_rect.y, m_rect.width, m_rect.height, m_bgMode == 1 ? 2 : m_bgMode);
            // With m_overlaysOnlyWithText set, a row whose text object holds no characters shows
            // no icons.
            if (!m_overlaysOnlyWithText || !m_text || (m_text->GetText() && m_text->GetLength() > 0))
                DrawOverlays(m_state);
        }
        DrawTexts(m_state >= 1 && m_state <= 4 ? m_state - 1 : 0, m_state == 2, true);
        SetUpdateFlag(false);
    }
    DrawChildren(this, target, drawn);
}

// ---------------------------------------------------------------- group

NvCtrlRadioButton* NvRadioButtonGroup::Member(int i) const {
    // Members added by pointer return that pointer; members added by id are looked up on the
    // current board each time and must still be radio buttons, else null.
    if (i < 0 || i >= m_count) return nullptr;
    const Entry& e = m_members[i];
    if (e.button) return e.button;
    NvBoardManager* host = NvGetBoardManager();
    NvControl* c = host ? host->GetControl(e.layoutId) : nullptr;
    return c && c->m_kind == kUiKindRadioButton ? dynamic_cast<NvCtrlRadioButton*>(c) : nullptr;
}

bool NvRadioButtonGroup::Add(NvCtrlRadioButton* button) {
    // At most kMaxMembers entries; a full group or a null button is refused.
    if (!button || m_count >= kMaxMembers) return false;
    m_members[m_count++] = {button, button->m_layoutId};
    return true;
}

bool NvRadioButtonGroup::AddById(int32_t layoutId) {
    if (m_count >= kMaxMembers) return false;
    NvBoardManager* host = NvGetBoardManager();
    NvControl* c = host ? host->GetControl(layoutId) : nullptr;
    // The id must name a radio button on the board now, yet only the id is stored, so later
    // lookups follow whatever control the board holds then.
    if (!c || c->m_kind != kUiKindRadioButton || !dynamic_cast<NvCtrlRadioButton*>(c)) return false;
    m_members[m_count++] = {nullptr, layoutId};
    return true;
}

bool NvRadioButtonGroup::SelectIndex(int n, bool redraw) {
    // Out-of-range n changes nothing; otherwise every enabled member is set, member n checked and
    // the rest unchecked, and disabled members keep their state.
    if (n < 0 || n >= m_count) return false;
    for (int i = 0; i < m_count; ++i)
        if (NvCtrlRadioButton* b = Member(i); b && !b->m_disabled) b->SetCheck(i == n, redraw);
    return true;
}

bool NvRadioButtonGroup::SelectById(int32_t layoutId, bool redraw) {
    for (int i = 0; i < m_count; ++i)
        if (NvCtrlRadioButton* b = Member(i); b && b->m_layoutId == layoutId) return SelectIndex(i, redraw);
    return false;
}

// 0 for an id that is not a member.
int NvRadioButtonGroup::IsChecked(int32_t layoutId) const {
    for (int i = 0; i < m_count; ++i)
        if (NvCtrlRadioButton* b = Member(i); b && b->m_layoutId == layoutId) return b->m_checked;
    return 0;
}

// The first checked member in adding order; null when none is.
NvCtrlRadioButton* NvRadioButtonGroup::GetChecked() const {
    for (int i = 0; i < m_count; ++i)
        if (NvCtrlRadioButton* b = Member(i); b && b->m_checked) return b;
    return nullptr;
}

int32_t NvRadioButtonGroup::GetCheckedId() const {
    NvCtrlRadioButton* b = GetChecked();
    return b ? b->m_layoutId : -1;
}

void NvRadioButtonGroup::UncheckAll(bool redraw) {
    // Disabled members keep their check.
    for (int i = 0; i < m_count; ++i)
        if (NvCtrlRadioButton* b = Member(i); b && !b->m_disabled) b->SetCheck(false, redraw);
}
