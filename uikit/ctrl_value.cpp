/*
 * Implements three value controls: a slide bar, a progress bar and a combo box. Layout reads the
 * record: attr1 chooses vertical and attr2 gives the position count or maximum. The setters store
 * the value and raise the update flag, and Draw repaints and clears that flag. The slide bar maps
 * positions to thumb placement and maps a pointer back to a position. The combo box opens in two
 * steps: OnPointer on child 1 sets kOpenRequest, then Update opens the popup, saves the closed
 * rectangle and grows the box over its list. A click on a row reports the row and closes the
 * popup, restoring that rectangle.
 */
#include "uikit/ctrl_value.h"

#include <algorithm>

#include "uikit/board_manager.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_panel.h"
#include "uikit/nv_text.h"
#include "uikit/popup.h"

const NvRuntimeClass NvCtrlSlidebar::kClass{"NvCtrlSlidebar", &NvControl::kClass};
const NvRuntimeClass NvCtrlProgressbar::kClass{"NvCtrlProgressbar", &NvControl::kClass};
const NvRuntimeClass NvCtrlComboBox::kClass{"NvCtrlComboBox", &NvControl::kClass};

namespace {


// Written only by NvCtrlComboBox::ClosePopup and read through NvLastClosedComboBox, so it names
// the box whose popup closed most recently.
NvCtrlComboBox* g_lastClosedCombo = nullptr;

}  // namespace

// ---------------------------------------------------------------- slide bar

bool NvCtrlSlidebar::HasFill() const { return m_record && m_record->subCount >= 4 && NvChildControl(this, 3); }

// Children 0 to 3 (area, range, thumb and optional fill) get background mode 2. SetPos and
// OnPointer read m_vertical and m_count, so Layout must run before them.
void NvCtrlSlidebar::Layout() {
    NvControl::Layout();
    m_vertical = m_attr1 != 0 ? 1 : 0;
    m_count = m_record ? m_record->attr2 : 0;
    for (int i = 0; i < 4; ++i)
        if (NvControl* c = NvChildControl(this, i)) c->m_bgMode = 2;
}

// A value outside 0..count-1, negative or too large, becomes the last position. Example: count 5,
// range width 100, thumb width 20, position 2 puts the thumb at range.x + 80 * 2 / 4 = range.x +
// 40. Vertical bars count from the bottom, so position 0 rests at range.y + height - thumb height.
// If the range or thumb child is missing, the position is still stored and the call reports true.
bool NvCtrlSlidebar::SetPos(int32_t p) {
    // A bar of fewer than two positions has no thumb travel (the placement
    // divides by count - 1): it keeps position 0 and leaves the thumb.
    if (m_count < 2) {
        m_pos = 0;
        return false;
    }
    m_pos = static_cast<uint16_t>(p >= 0 && p < m_count ? p : m_count - 1);
    if (HasFill()) NvChildControl(this, 3)->SetUpdateFlag(true);
    SetUpdateFlag(true);
    NvControl* range = NvChildControl(this, 1);
    NvControl* thumb = NvChildControl(this, 2);
    if (!range || !thumb) return true;
    const int32_t n = m_count;
    int32_t x, y;
    if (m_vertical) {
        x = range->m_rect.x;
        y = range->m_rect.y + (range->m_rect.height - thumb->m_rect.height) * (n - m_pos - 1) / (n - 1);
    } else {
        x = range->m_rect.x + (range->m_rect.width - thumb->m_rect.width) * m_pos / (n - 1);
        y = range->m_rect.y;
    }
    thumb->MoveBy(x - thumb->m_rect.x, y - thumb->m_rect.y);
    return true;
}

// The result is in event->action. When the pointer is outside child 0, the setup is incomplete, or
// the bar has fewer than two positions, the current position is reported unchanged. Otherwise the
// last pointer position is turned into a position index.
bool NvCtrlSlidebar::OnPointer(uint32_t message, NvCtrlEvent* event, uint16_t) {
    if (NvForwardToParent(this, message, event)) return true;
    if (!event) return true;
    event->layoutId = m_layoutId;
    NvControl* area = NvChildControl(this, 0);
    NvControl* range = NvChildControl(this, 1);
    NvControl* thumb = NvChildControl(this, 2);
    const int32_t px = NvToolkit().lastX, py = NvToolkit().lastY;
    const int32_t n = m_count;
    if (ChildCount() <= 2 || !area || !range || !thumb || !thumb->m_images[0] || !area->m_rect.Contains(px, py) ||
        n < 2 || area->m_rect.width <= 0 || area->m_rect.height <= 0) {
        event->action = m_pos;
        return true;
    }
    NvPlayTouchSound();
    const NvRect& a = area->m_rect;
    int32_t h, x, y;
    if (m_vertical) {
        // The vertical index counts upward, with half a step of slack added at the bottom.
        // Example: area y 0, height 100, n 5 gives slack 10. py 100 yields 10 * 4 / 100 = 0, and
        // py 0 yields 110 * 4 / 100 = 4.
        h = (a.y + a.height + a.height / (2 * n) - py) * (n - 1) / a.height;
        x = range->m_rect.x;
        y = (n - h - 1) * (range->m_rect.height - thumb->m_rect.height) / (n - 1) + range->m_rect.y;
    } else {
        // The horizontal index is the pointer's share of the area width times n - 1. Example:
        // width 100, n 5, px - a.x = 60 gives 2.
        h = (px - a.x) * (n - 1) / a.width;
        x = (range->m_rect.width - thumb->m_rect.width) * h / (n - 1) + range->m_rect.x;
        y = range->m_rect.y;
    }
    // Negative indices are reported as 0.
    const int32_t pos = std::max(h, 0);
    // Without m_dragMoves the thumb stays where it is and m_pos keeps its old value. The position
    // reaches the caller only through event->action.
    if (m_dragMoves) {
        thumb->MoveBy(x - thumb->m_rect.x, y - thumb->m_rect.y);
        m_pos = static_cast<uint16_t>(pos);
    }
    event->action = pos;
    SetUpdateFlag(true);
    if (HasFill()) NvChildControl(this, 3)->SetUpdateFlag(true);
    return true;
}

void NvCtrlSlidebar::Draw(int target, bool full) {
    if (m_rect.width <= 0 || m_rect.height <= 0) return;
    // A bar with a text (a distance bar) shows it over its fill and thumb.
    // The fill is drawn on every call, so such a bar is drawn whole every
    // time: the text never lies under a newer fill nor over an older text.
    const bool text = m_text && m_text->GetText() && m_text->GetText()[0] != 0;
    if (IsDirty() || full || text) {
        if (m_images[0])
            m_images[0]->DrawImage(m_rect.x, m_rect.y, m_rect.width, m_rect.height, m_bgMode == 1 ? 2 : m_bgMode);
        SetUpdateFlag(false);
        if (text)
            for (uint32_t i = 0; i < ChildCount(); ++i)
                if (NvControl* c = NvChildControl(this, static_cast<int>(i))) c->SetUpdateFlag(true);
    }
    // The fill is skipped in the child loop and painted just before the thumb, so the thumb always
    // lies over it.
    NvControl* fill = HasFill() ? NvChildControl(this, 3) : nullptr;
    NvControl* thumb = NvChildControl(this, 2);
    for (uint32_t i = 0; i < ChildCount(); ++i) {
        NvNode* c = GetChild(i);
        if (!NvNode::Visible(c) || c == fill) continue;
        if (c == thumb && fill && fill->m_images[0] && m_count > 0) {
            const NvRect& f = fill->m_rect;
            const int32_t tw = thumb->m_rect.width, th = thumb->m_rect.height;
            if (m_vertical) {
                // The vertical fill grows from the bottom and is cut from the lower part of its
                // image (source offset f.height - h). Example: fill height 100, thumb height 20,
                // count 5, position 2 gives 2 * 80 / 5 + 10 = 42 pixels.
                const int32_t h = m_pos * (f.height - th) / m_count + th / 2;
                fill->m_images[0]->DrawImage(f.x, f.y + f.height - h, f.width, h, 2, 0, f.height - h);
            } else {
                const int32_t w = (f.width - tw) * m_pos / m_count + tw / 2;
                fill->m_images[0]->DrawImage(f.x, f.y, w, f.height, 2);
            }
            // The fill has just painted over the thumb's area, so the thumb is flagged again to
            // make it draw over the fill.
            thumb->SetUpdateFlag(true);
        }
        c->Draw(target, full);
    }
    if (text) {
        m_text->SetOwnerRect(m_rect);
        // States 1 to 4 pick text styles 0 to 3; any other state uses style 0.
        m_text->Draw(m_state >= 1 && m_state <= 4 ? m_state - 1 : 0, NvToolkit().tick);
    }
}

// ---------------------------------------------------------------- progress bar

void NvCtrlProgressbar::Layout() {
    NvControl::Layout();
    m_vertical = m_attr1 != 0 ? 1 : 0;
    m_max = m_record ? m_record->attr2 : 0;
}

// A position at or beyond m_max, or equal to the current one, is refused without a redraw. Callers
// get false in both cases.
bool NvCtrlProgressbar::SetPos(uint16_t position) {
    if (position >= m_max || position == m_pos) return false;
    m_pos = position;
    SetUpdateFlag(true);
    return true;
}

// The bar extent grows linearly so that the last position fills the whole bar image. Example:
// m_max 11, bar width 200, position 5 gives 5 * 200 / 10 = 100. With m_max of 1 or less, or
// without bar image 4, the extent is 0 and no bar is drawn.
int32_t NvCtrlProgressbar::BarExtent() const {
    const NvImageRsc* bar = m_images[4].get();
    if (!bar || m_max <= 1) return 0;
    return m_pos * (m_vertical ? bar->m_rect.height : bar->m_rect.width) / (m_max - 1);
}

bool NvCtrlProgressbar::OnPointer(uint32_t message, NvCtrlEvent* event, uint16_t) {
    return NvStaticPointer(this, message, event);
}

void NvCtrlProgressbar::Draw(int target, bool full) {
    if (m_rect.width <= 0 || m_rect.height <= 0) return;
    if (IsDirty() || full) {
        if (m_images[0])
            m_images[0]->DrawImage(m_rect.x, m_rect.y, m_rect.width, m_rect.height, m_bgMode == 1 ? 2 : m_bgMode);
        NvImageRsc* bar = m_images[4].get();
        const int32_t extent = BarExtent();
        if (bar && extent > 0) {
            const int32_t bx = m_rect.x + bar->m_rect.x, by = m_rect.y + bar->m_rect.y;
            // A vertical bar is drawn from the bottom edge of its image upward, using the image's
            // lower part.
            if (m_vertical)
                bar->DrawImage(bx, by + bar->m_rect.height - extent, bar->m_rect.width, extent, 2, 0,
                               bar->m_rect.height - extent);
            else
                bar->DrawImage(bx, by, extent, bar->m_rect.height, 2);
        }
        SetUpdateFlag(false);
    }
    // Children are drawn after the background and bar, on every call, dirty or not.
    NvNode::Draw(target, full);
}

// ---------------------------------------------------------------- combo box

bool NvCtrlComboBox::MoveRemoconFocus(int direction) {
    // Focus moves only inside an open list. Direction 0 resets it to the first item and succeeds
    // only if there is at least one item.
    if (!IsOpen()) return false;
    if (direction == 0) {
        m_focusItem = 0;
        return m_itemCount > 0;
    }
    return NvStepRemoconFocus(m_focusItem, m_itemCount, direction);
}

bool NvCtrlComboBox::SetRemoconFocus(int item) {
    if (!IsOpen() || item < 0 || item >= m_itemCount) return false;
    m_focusItem = item;
    return true;
}

NvCtrlComboBox* NvLastClosedComboBox() { return g_lastClosedCombo; }

void NvCtrlComboBox::Layout() {
    NvControl::Layout();
    // Both texts of the field are black in all four states. The main text and a size 18 sub-text
    // get their own alignment and offsets.
    if (NvControl* field = NvChildControl(this, 0)) {
        NvText* main = field->GetTextObject(false, true);
        NvText* sub = field->GetTextObject(true, true);
        for (int s = 0; s < 4; ++s) {
            main->SetColor(s, 0, 0, 0);
            main->SetAlign(s, 4);
            main->SetOffset(s, 6, 0);
            sub->SetColor(s, 0, 0, 0);
            sub->SetAlign(s, 6);
            sub->SetFontSize(s, 18);
            sub->SetOffset(s, -4, 0);
        }
        field->m_bgMode = 2;
    }
    if (NvControl* drop = NvChildControl(this, 1)) drop->m_bgMode = 2;
}

void NvCtrlComboBox::SetItemCount(int n) {
    // Counts outside 0..kMaxItems are clamped, so m_items can be indexed below m_itemCount.
    m_itemCount = static_cast<uint16_t>(std::clamp(n, 0, kMaxItems));
}

bool NvCtrlComboBox::SetItemText(int n, const char16_t* text) {
    if (n < 0 || n >= m_itemCount) return false;
    // A null text is stored as an empty string, so Draw never reads null.
    m_items[n] = text ? text : u"";
    return true;
}

NvControl* NvCtrlComboBox::GetTextControl() {
    // The box needs all five children (field, drop button, list top, list bottom, row template)
    // before it hands out the field. Keep-end is set on the field's main text each time.
    if (ChildCount() < 5) return nullptr;
    NvControl* field = NvChildControl(this, 0);
    if (field) field->GetTextObject(false, true)->SetKeepEnd(true);
    return field;
}

// Rows start below the list top piece and both edges count, so a boundary belongs to the upper
// row. Example: m_rect.y 100, top height 30, row height 40 places item 0 at 130..170, so y 170
// returns 0. A point below the last item returns -1.
int NvCtrlComboBox::RowAt(int32_t y) const {
    NvControl* top = NvChildControl(this, 2);
    NvControl* row = NvChildControl(this, 4);
    if (!top || !row || row->m_rect.height <= 0) return -1;
    int32_t rowY = m_rect.y + top->m_rect.height;
    for (int i = 0; i < m_itemCount; ++i, rowY += row->m_rect.height)
        if (rowY <= y && y <= rowY + row->m_rect.height) return i;
    return -1;
}

// Sub-index 0 (the field) only redraws. Sub-index 1 (the drop button) asks to open when there is
// an item. A press on the box itself while it is open selects a row: value is the row, action 4,
// and the popup closes. A press between rows does nothing.
bool NvCtrlComboBox::OnPointer(uint32_t message, NvCtrlEvent* event, uint16_t subIndex) {
    if (NvForwardToParent(this, message, event)) return true;
    if (!event) return true;
    event->layoutId = m_layoutId;
    if (message == kNvWmLButtonDown) NvPlayTouchSound();
    if (subIndex == 0) {
        SetUpdateFlag(true);
    } else if (subIndex == 1) {
        if (m_itemCount >= 1) {
            m_state |= kOpenRequest;
            event->action = 1;
        }
        SetUpdateFlag(true);
    } else if (subIndex == kNvNoSubIndex && message == kNvWmLButtonDown && IsOpen()) {
        const int row = RowAt(NvToolkit().lastY);
        if (row < 0) return true;
        event->value = row;
        event->action = 4;
        ClosePopup(false);
    }
    return true;
}

void NvCtrlComboBox::Update(uint32_t tick, uint32_t arg, uint32_t updateFlags) {
    // The open request is turned into the open state here rather than in OnPointer. Example of the
    // grown rectangle: top 30, bottom 10 and four rows of 40 make a height of 200, placed at the
    // top piece's position.
    if (m_state & kOpenRequest) {
        m_state = static_cast<uint16_t>((m_state & ~kOpenRequest) | kOpen);
        SetFlags(true, kNvFlagPopup);
        NvShowPopup(this, 1, 5000, 0, 0);
        m_closedRect = m_rect;
        NvControl* top = NvChildControl(this, 2);
        NvControl* bottom = NvChildControl(this, 3);
        NvControl* row = NvChildControl(this, 4);
        if (top) {
            m_rect.x = top->m_rect.x;
            m_rect.y = top->m_rect.y;
            m_rect.width = top->m_rect.width;
            m_rect.height = top->m_rect.height + (bottom ? bottom->m_rect.height : 0) +
                            m_itemCount * (row ? row->m_rect.height : 0);
        }
        SetUpdateFlag(true);
    } else if (!IsOpen()) {
        NvControl* field = NvChildControl(this, 0);
        NvText* text = field ? field->GetTextObject(false, false) : nullptr;
        // While closed, the box redraws when the field's non-empty text reports that it needs
        // redrawing at this tick.
        if (text && text->GetLength() > 0 && text->NeedsRedraw(tick)) SetUpdateFlag(true);
    }
    if (updateFlags & kNvUpdateDirty) SetUpdateFlag(true);
    // Only the field and drop button are updated; children 2 to 4 are templates that only this box
    // draws.
    for (int i = 0; i < 2; ++i)
        if (NvControl* c = NvChildControl(this, i)) c->Update(tick, arg, updateFlags);
}

void NvCtrlComboBox::Draw(int target, bool full) {
    if (!(IsDirty() || full)) return;
    for (int i = 0; i < 2; ++i)
        if (NvControl* c = NvChildControl(this, i); c && NvNode::Visible(c)) c->Draw(target, true);
    // The list is painted only on a full draw; a dirty-only draw repaints just the field and drop
    // button.
    if (IsOpen() && full) {
        NvControl* top = NvChildControl(this, 2);
        NvControl* bottom = NvChildControl(this, 3);
        NvControl* row = NvChildControl(this, 4);
        int32_t y = m_rect.y;
        if (top && top->m_images[0]) {
            top->m_images[0]->DrawImage(m_rect.x, y, top->m_rect.width, top->m_rect.height, 2);
            y += top->m_rect.height;
        }
        if (row) {
            // One text object without an owner is restyled once and reused for every row, with its
            // rectangle moved row by row.
            NvText text(nullptr);
            for (int s = 0; s < 4; ++s) {
                text.SetColor(s, 0, 0, 0);
                text.SetFontSize(s, 18);
                text.SetAlign(s, 4);
                text.SetOffset(s, 4, 0);
            }
            for (int i = 0; i < m_itemCount; ++i, y += row->m_rect.height) {
                const int32_t rx = row->m_rect.x;
                if (row->m_images[0])
                    row->m_images[0]->DrawImage(rx, y, row->m_rect.width, row->m_rect.height, m_bgMode);
                text.SetOwnerRect({rx, row->m_rect.width, y, row->m_rect.height});
                text.SetText(m_items[i].c_str());
                text.Draw(0, NvToolkit().tick);
            }
        }
        if (bottom && bottom->m_images[0])
            bottom->m_images[0]->DrawImage(m_rect.x, y, bottom->m_rect.width, bottom->m_rect.height, 2);
    }
    SetUpdateFlag(false);
}

NvNode* NvCtrlComboBox::HitTest(int32_t x, int32_t y) {
    if (!m_rect.Contains(x, y)) return nullptr;
    // The drop button is tested before the field. A point inside the box but on neither child hits
    // the box itself, which the open list relies on for row clicks.
    for (int i : {1, 0})
        if (NvControl* c = NvChildControl(this, i); c && !c->IsHidden())
            if (NvNode* hit = c->HitTest(x, y)) return hit;
    return this;
}

bool NvCtrlComboBox::ClosePopup(bool) {
    if (!IsOpen()) return true;
    NvHidePopup(this, false);
    g_lastClosedCombo = this;
    // The popup covered other controls, so the whole screen is redrawn. State 1 drops the open
    // bits, and the saved rectangle shrinks the box back.
    NvToolkit().fullRedraw = true;
    m_state = 1;
    m_rect = m_closedRect;
    SetFlags(false, kNvFlagPopup);
    return true;
}
