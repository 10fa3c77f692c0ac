/*
 * Builds and runs a tree of UI nodes. A chain of runtime-class records gives each type its
 * IsKindOf checks. NvNode keeps the parent and child links and walks them for hit tests, updates,
 * moves, drawing, layout and dumps, and NvControl adds state images, texts and screen alignment on
 * top of that. NvCreateControl turns a layout item and its control record, taken from the script
 * set by NvSetUiScript, into a control built by a per-kind factory or a default one. Children are
 * drawn in array order and hit-tested from last to first, so the one drawn on top is the one hit.
 */
#include "uikit/nv_object.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/mgr_text.h"
#include "platform/codepage.h"
#include "uikit/board_manager.h"
#include "uikit/nv_text.h"
#include "uikit/popup.h"
#include "uikit/renderer.h"

// Each record points at its base class record. IsKindOf follows these links, so an
// NvCtrlStaticPanel counts as NvControl, NvNode, NvRscObject and NvObject, but never as
// NvCtrlStatic.
const NvRuntimeClass NvObject::kClass{"NvObject", nullptr};
const NvRuntimeClass NvRscObject::kClass{"NvRscObject", &NvObject::kClass};
const NvRuntimeClass NvNode::kClass{"NvNode", &NvRscObject::kClass};
const NvRuntimeClass NvControl::kClass{"NvControl", &NvNode::kClass};
const NvRuntimeClass NvCtrlStatic::kClass{"NvCtrlStatic", &NvControl::kClass};
const NvRuntimeClass NvCtrlStaticPanel::kClass{"NvCtrlStaticPanel", &NvControl::kClass};

namespace {

// Every NvCreateControl call shares this script. It stays null until NvSetUiScript is called, and
// while it is null no control can be created.
const NvUiScript* g_script = nullptr;

NvControl* MakeStatic(const tagUISCRIPT_CONTROL&) { return new NvCtrlStatic(); }
// A panel with attr2 0 gets the panel class, whose ShowPopup sets the popup flag. Attr2 1 gets a
// plain NvControl; NvCreateControl has already refused every other attr2.
NvControl* MakeStaticPanel(const tagUISCRIPT_CONTROL& r) {
    if (r.attr2 == 0) return new NvCtrlStaticPanel();
    return new NvControl();  // the message box (attribute 1) comes with its own class
}
NvControl* MakeGeneric(const tagUISCRIPT_CONTROL&) { return new NvControl(); }

// Used only when no factory is registered for the kind. Kinds other than static and panel become
// plain NvControl objects.
NvControlFactory DefaultFactory(int32_t kind) {
    switch (kind) {
        case kUiKindStatic: return MakeStatic;
        case kUiKindPanel: return MakeStaticPanel;
        default: return MakeGeneric;
    }
}

// Indexed directly by kind 1..16, so slot 0 is never written. An empty slot falls back to
// DefaultFactory.
NvControlFactory g_factories[17] = {};

std::string Format(const char* key, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The first argument is not used. Output past the 320-byte buffer is cut off, and vsnprintf still
// terminates the string.
std::string Format(const char*, const char* fmt, ...) {
    char buffer[320];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

const char* TrueFalse(bool v) { return v ? "true" : "false"; }

}  // namespace

// ---------------------------------------------------------------- NvObject, NvRscObject

bool NvObject::IsKindOf(const NvRuntimeClass* cls) const {
    // Starts at the object's own class and follows baseClass until null, so a class counts as a
    // kind of itself and of each of its ancestors.
    for (const NvRuntimeClass* c = GetRuntimeClass(); c; c = c->baseClass)
        if (c == cls) return true;
    return false;
}

NvRscObject* NvRscObject::FindByName(const char* name) {
    // An object with an empty name never matches, whatever the query.
    if (!name || m_name.empty()) return nullptr;
    return m_name == name ? this : nullptr;
}

void NvRscObject::Update(uint32_t, uint32_t, uint32_t) {
    // Only a rect with positive width and height is marked for redraw, so a zero-sized object
    // stays clean.
    if (m_rect.width > 0 && m_rect.height > 0) SetUpdateFlag(true);
}

void NvRscObject::Draw(int, bool) { SetUpdateFlag(false); }

// Rects are kept in screen coordinates, and the local rect subtracts the parent's origin. Example:
// a parent at (100,50) and an own rect at (120,60) give (20,10).
NvRect NvRscObject::GetLocalRect() const {
    NvRect r = m_rect;
    if (m_parent) {
        r.x -= m_parent->m_rect.x;
        r.y -= m_parent->m_rect.y;
    }
    return r;
}

// ---------------------------------------------------------------- NvNode

NvNode::~NvNode() {
    for (uint32_t i = 0; i < m_children.Count(); ++i) RemoveChildAt(i);
    if (m_parent) m_parent->RemoveChild(this);
}

NvRscObject* NvNode::FindByName(const char* name) {
    // Depth-first: the node itself first, then each child subtree in array order, so the first
    // match in that order wins.
    if (NvRscObject* self = NvRscObject::FindByName(name)) return self;
    for (uint32_t i = 0; i < m_children.Count(); ++i)
        if (NvNode* c = m_children.At(i))
            if (NvRscObject* found = c->FindByName(name)) return found;
    return nullptr;
}

NvNode* NvNode::HitTest(int32_t x, int32_t y) {
    // A point outside this node is never looked for in its children, so a child lying outside its
    // parent cannot be hit.
    if (!m_rect.Contains(x, y)) return nullptr;
    // Children are tried from last to first because later ones are drawn over earlier ones. Hidden
    // children are skipped, and with no child hit the node itself is the result.
    for (uint32_t i = m_children.Count(); i-- > 0;) {
        NvNode* c = m_children.At(i);
        if (!c || c->IsHidden()) continue;
        if (NvNode* hit = c->HitTest(x, y)) return hit;
    }
    return this;
}

// The dirty bit marks this node, and the same flags go down unchanged to every child.
void NvNode::Update(uint32_t tick, uint32_t arg, uint32_t updateFlags) {
    if (updateFlags & kNvUpdateDirty) SetUpdateFlag(true);
    for (uint32_t i = 0; i < m_children.Count(); ++i)
        if (NvNode* c = m_children.At(i)) c->Update(tick, arg, updateFlags);
}

// The whole subtree moves by the same delta and each moved node is marked dirty, so every rect
// stays in screen coordinates.
void NvNode::MoveBy(int32_t dx, int32_t dy) {
    m_rect.x += dx;
    m_rect.y += dy;
    SetUpdateFlag(true);
    for (uint32_t i = 0; i < m_children.Count(); ++i)
        if (NvNode* c = m_children.At(i)) c->MoveBy(dx, dy);
}

// Children are drawn in array order, so the last child ends up on top. Visible decides which ones
// are skipped.
void NvNode::Draw(int target, bool full) {
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        NvNode* c = m_children.At(i);
        if (Visible(c)) c->Draw(target, full);
    }
}

void NvNode::AddChild(NvNode* child, bool reuse) {
    if (!child) return;
    // A node has only one parent at a time, so it is taken out of its old parent's list before it
    // is linked here.
    if (child->m_parent) child->m_parent->RemoveChild(child);
    child->m_parent = this;
    // Without reuse the child goes to the end of the list and so is drawn last, on top.
    if (reuse) m_children.AddReuse(child);
    else m_children.AppendAt(m_children.Count(), child);
}

int32_t NvNode::IndexOf(const NvNode* child) const {
    for (uint32_t i = 0; i < m_children.Count(); ++i)
        if (m_children.At(i) == child) return static_cast<int32_t>(i);
    return -1;
}

NvNode* NvNode::RemoveChild(NvNode* child) {
    // A null child, or one not in this list, returns null and leaves the list unchanged.
    const int32_t i = child ? IndexOf(child) : -1;
    if (i < 0) return nullptr;
    return RemoveChildAt(static_cast<uint32_t>(i));
}

NvNode* NvNode::RemoveChildAt(uint32_t index) {
    // An empty slot returns null and removes nothing. The removed node only has its parent link
    // cleared; it is not deleted.
    NvNode* c = m_children.At(index);
    if (!c) return nullptr;
    c->m_parent = nullptr;
    m_children.RemoveAt(index);
    return c;
}

// An index past the end appends the child there and returns null. Otherwise the old child is
// unlinked and handed back to the caller.
NvNode* NvNode::SetChildAt(uint32_t index, NvNode* child) {
    if (index >= m_children.Count()) {
        if (child) child->m_parent = this;
        m_children.AppendAt(index, child);
        return nullptr;
    }
    NvNode* old = m_children.At(index);
    if (old) old->m_parent = nullptr;
    if (child) child->m_parent = this;
    m_children.SetAt(index, child);
    return old;
}

// A base node accepts every pointer event without acting on it.
bool NvNode::OnPointer(uint32_t, NvCtrlEvent*, uint16_t) { return true; }

// The value passes up the chain. At the root, with no parent, it goes no further unless an
// override handles it.
void NvNode::NotifyParent(int32_t value) {
    if (m_parent) m_parent->NotifyParent(value);
}

// Moves this node to the end (raise) or to the front of its siblings by rebuilding the order in a
// vector and swapping it in. It then does the same for the parent at every level, so the whole
// branch comes to the top or the bottom. Example: siblings A,B,C with A raised become B,C,A.
void NvNode::ChangeZOrder(bool raise) {
    if (!m_parent) return;
    NvTArray<NvNode*>& siblings = m_parent->m_children;
    std::vector<NvNode*> order;
    for (uint32_t i = 0; i < siblings.Count(); ++i) order.push_back(siblings.At(i));
    auto it = std::find(order.begin(), order.end(), this);
    if (it != order.end()) {
        order.erase(it);
        if (raise) order.push_back(this);
        else order.insert(order.begin(), this);
        siblings.Swap(order);
    }
    m_parent->ChangeZOrder(raise);
}

void NvNode::Dump(std::vector<std::string>& lines) {
    lines.push_back(Format("", "this = %p", static_cast<void*>(this)));
    lines.push_back("--- NvRscObject ---");
    // The cull flag reported here is the hidden bit.
    lines.push_back(Format("", "cull flag = %s", TrueFalse(m_flags & kNvFlagHidden)));
    lines.push_back(Format("", "update flag = %s", TrueFalse(m_flags & kNvFlagDirty)));
    lines.push_back(Format("", "popup flag = %s", TrueFalse(m_flags & kNvFlagPopup)));
    lines.push_back(Format("", "left = %d", m_rect.x));
    lines.push_back(Format("", "top = %d", m_rect.y));
    lines.push_back(Format("", "width = %d", m_rect.width));
    lines.push_back(Format("", "height = %d", m_rect.height));
    lines.push_back("--- NvNode ---");
    if (m_parent) {
        lines.push_back(Format("", "parent = %p", static_cast<void*>(m_parent)));
        // The result is -1 if the parent does not list this node.
        lines.push_back(Format("", "child index = %d", m_parent->IndexOf(this)));
    }
    lines.push_back(Format("", "children cnt = %u", m_children.Count()));
}

// Pre-order: a node's lines come before its children's lines.
void NvNode::DumpTree(std::vector<std::string>& lines) {
    Dump(lines);
    for (uint32_t i = 0; i < m_children.Count(); ++i)
        if (NvNode* c = m_children.At(i)) c->DumpTree(lines);
}

// Pre-order, so a parent is laid out before its children. This matters because NvControl::Layout
// adds the parent's position.
void NvNode::LayoutAll() {
    Layout();
    for (uint32_t i = 0; i < m_children.Count(); ++i)
        if (NvNode* c = m_children.At(i)) c->LayoutAll();
}

// ---------------------------------------------------------------- NvControl

NvControl::NvControl() = default;
NvControl::~NvControl() = default;

NvImageRsc* NvControl::ChosenImage() {
    // States 1..4 pick image slots 0..3, and any other state uses slot 0. An empty slot for the
    // state falls back to slot 0, which may itself be empty.
    const int state = (m_state >= 1 && m_state <= 4) ? m_state - 1 : 0;
    return m_images[state] ? m_images[state].get() : m_images[0].get();
}

void NvControl::RestoreAncestors() {
    // Collects up to 32 control ancestors, nearest first. The loop below runs from the outermost
    // inwards, so nearer ancestors paint over farther ones.
    NvControl* chain[32];
    int n = 0;
    for (NvNode* p = m_parent; p && n < 32; p = p->m_parent)
        if (p->IsKindOf(&NvControl::kClass)) chain[n++] = static_cast<NvControl*>(p);
    for (int i = n - 1; i >= 0; --i) {
        NvControl* a = chain[i];
        // Skipped: panels with attr1 1, ancestors with no base image, and ancestors whose top-left
        // lies right of or below this control.
        if (a->m_kind == kUiKindPanel && a->m_attr1 == 1) continue;
        NvImageRsc* image = a->m_images[0].get();
        if (!image || a->m_rect.x > m_rect.x || a->m_rect.y > m_rect.y) continue;
        // Copies the part of the ancestor's image that lies under this control into the control's
        // rect. The source offset is this control's position relative to the ancestor. Example: an
        // ancestor at (10,10) and a control at (30,40) read from (20,30).
        image->DrawImage(m_rect.x, m_rect.y, m_rect.width, m_rect.height, 2, m_rect.x - a->m_rect.x,
                         m_rect.y - a->m_rect.y);
    }
}

void NvControl::DrawSelf() {
    // Background mode 1 first repaints what the ancestors show under the control, then draws the
    // control's own image in mode 2.
    if (m_bgMode == 1) RestoreAncestors();
    if (NvImageRsc* image = ChosenImage())
        image->DrawImage(m_rect.x, m_rect.y, m_rect.width, m_rect.height, m_bgMode == 1 ? 2 : m_bgMode);
    // Uses the same state mapping as ChosenImage: states 1..4 give 0..3, and any other state gives
    // 0.
    const int textState = (m_state >= 1 && m_state <= 4) ? m_state - 1 : 0;
    if (m_text) {
        // The owner rect is refreshed on each draw because the control may have moved since the
        // text was laid out.
        m_text->SetOwnerRect(m_rect);
        m_text->Draw(textState, NvToolkit().tick);
    }
    // A sub text (a count beside a keyword, a unit) is drawn after the main
    // text in the same state.
    if (m_subText) {
        m_subText->SetOwnerRect(m_rect);
        m_subText->Draw(textState, NvToolkit().tick);
    }
    // Multiline text keeps its own line rects, so it gets no owner rect here.
    if (m_textML) m_textML->Draw();
    SetUpdateFlag(false);
}

void NvControl::Draw(int target, bool full) {
    // A zero-sized control draws neither itself nor its children.
    if (m_rect.width <= 0 || m_rect.height <= 0) return;
    // Only a dirty control, or any control during a full redraw, redraws itself. The children are
    // walked either way and decide for themselves.
    if (IsDirty() || full) DrawSelf();
    NvNode::Draw(target, full);
}

void NvControl::Dump(std::vector<std::string>& lines) {
    NvNode::Dump(lines);
    lines.push_back(Format("", "--- %s ---", GetRuntimeClass()->className));
    lines.push_back(Format("", "layout id = %u", static_cast<uint32_t>(m_layoutId)));
    lines.push_back(Format("", "control id = %u", static_cast<uint32_t>(m_controlId)));
    lines.push_back(Format("", "parent id = %u", static_cast<uint32_t>(m_parentLayoutId)));
    lines.push_back(Format("", "alpha bg = %u", m_bgMode));
    lines.push_back(Format("", "subctl flag = %s", TrueFalse(m_subControl)));
    if (m_text && m_text->GetText()) {
        // The dump shows at most 256 bytes of the text.
        std::string ansi = m_text->Ansi().substr(0, 256);
        lines.push_back(Format("", "text = %s", ansi.c_str()));
    }
    if (m_record) lines.push_back(Format("", "attr 1 = %d", m_attr1));
    for (int s = 0; s < 6; ++s) {
        if (!m_images[s]) continue;
        NvImageData* image = m_images[s]->Current();
        lines.push_back(Format("", "rsc %d", s));
        lines.push_back(Format("", "rsc w = %d", m_images[s]->m_rect.width));
        lines.push_back(Format("", "rsc h = %d", m_images[s]->m_rect.height));
        lines.push_back(Format("", "rsc kind = %s", image ? image->KindName() : "RESOURCE_NONE"));
    }
}

void NvControl::Layout() {
    // A relative control's rect holds an offset from its parent until this adds the parent's
    // position. Each call adds it again.
    if (m_relative && m_parent) {
        m_rect.x += m_parent->m_rect.x;
        m_rect.y += m_parent->m_rect.y;
    }
    // The text offsets for the four states come from the layout item.
    if (m_item && m_parent && m_text)
        for (int s = 0; s < 4; ++s) m_text->SetOffset(s, m_item->text[s].x, m_item->text[s].y);
}

void NvControl::LoadImagesAll(int mode) {
    // Mode 1 skips a popup with its whole subtree; mode 2 loads popups only
    // (their sub-controls are popups too) and looks for them below the rest.
    if (mode == 1 && m_popup) return;
    // Any mode other than 2 loads every control it does not skip. Mode 2 loads only popups but
    // still walks every child, which is how it finds popups below non-popups.
    if (mode != 2 || m_popup) LoadStateImages();
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        NvNode* c = m_children.At(i);
        if (c && c->IsKindOf(&NvControl::kClass)) static_cast<NvControl*>(c)->LoadImagesAll(mode);
    }
}

void NvControl::ReleaseImagesAll() {
    ReleaseStateImages();
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        NvNode* c = m_children.At(i);
        if (c && c->IsKindOf(&NvControl::kClass)) static_cast<NvControl*>(c)->ReleaseImagesAll();
    }
}

bool NvControl::LoadStateImages() {
    // Static controls with a nonzero attr1, and map panels, get a blank surface of their own size
    // instead of script images. The surface is made once, and only for a positive size.
    if ((m_kind == kUiKindStatic && m_attr1 != 0) || m_kind == kUiKindMapPanel) {
        if (!m_images[0] && m_rect.width > 0 && m_rect.height > 0) {
            m_images[0] = NvCreateImageRsc(m_rect.width, m_rect.height, m_kind == kUiKindStatic && m_attr1 == 2);
            // A drawing surface is filled with the key colour: what the screen
            // has not painted yet lets the controls under it show through.
            if (m_images[0] && m_images[0]->Current()) m_images[0]->Current()->drawFlags |= kImageDrawColorKey;
        }
        return true;
    }
    if (!m_record) return true;
    // Each of the six slots with a positive image id is loaded once; a slot that already holds an
    // image is kept.
    for (int s = 0; s < 6; ++s) {
        const int32_t id = m_record->image[s].imageId;
        if (id <= 0 || m_images[s]) continue;
        m_images[s] = NvLoadImageRsc(id);
        if (!m_images[s]) continue;  // "ERR:fail to load image resource": the state stays empty
        // The image's position comes from the control record.
        m_images[s]->m_rect.x = m_record->image[s].x;
        m_images[s]->m_rect.y = m_record->image[s].y;
    }
    return true;
}

bool NvControl::ReleaseStateImages() {
    for (auto& image : m_images) {
        // If the image being dropped is the current background layer, the layer is cleared first
        // so it stops pointing at the released image.
        if (image && image.get() == NvGetBackgroundLayer()) NvSetBackgroundLayer(nullptr);
        image.reset();
    }
    return true;
}

// The base control does nothing and reports success. NvCtrlStaticPanel overrides it.
bool NvControl::ShowPopup(uint16_t, uint16_t, uint8_t, uint8_t) { return true; }

bool NvControl::ClosePopup(bool all) {
    // With all, the popup's whole level is closed; otherwise only this popup is hidden. A
    // non-popup closes nothing, but a full redraw is requested in every case.
    if (m_popup) {
        if (all) NvClosePopupLevel(this);
        else NvHidePopup(this, true);
    }
    NvToolkit().fullRedraw = true;
    return true;
}

// Pre-order: a parent aligns, moving its subtree with it, before each child aligns itself.
void NvControl::AlignAll() {
    Align();
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        NvNode* c = m_children.At(i);
        if (c && c->IsKindOf(&NvControl::kClass)) static_cast<NvControl*>(c)->AlignAll();
    }
}

void NvControl::Align() {
    // A control with no layout item, or one placed relative to its parent, keeps its position.
    if (!m_item || m_item->relative) return;
    const int32_t W = NvToolkit().screen.width, H = NvToolkit().screen.height;
    const int32_t w = m_rect.width, h = m_rect.height;
    // The low two bits pick the horizontal anchor (1 centre, 2 right edge) and the next two bits
    // the vertical one (4 centre, 8 bottom). The value 255 counts as 0, which is left and top.
    // Example: W 800, w 200, x offset 10 and centring give 400-100+10 = 310.
    const uint8_t a = m_item->screenAlign == 255 ? 0 : m_item->screenAlign;
    int32_t x, y;
    switch (a & 3) {
        case 1: x = (W >> 1) - (w >> 1) + m_item->x; break;
        case 2: x = W + m_item->x; break;
        default: x = m_item->x; break;
    }
    switch (a & 12) {
        case 4: y = (H >> 1) - (h >> 1) + m_item->y; break;
        case 8: y = H + m_item->y; break;
        default: y = m_item->y; break;
    }
    // Results are cut to 16 bits and then clamped to the screen. The right and bottom clamps run
    // after the left and top ones.
    x = static_cast<int16_t>(x);
    y = static_cast<int16_t>(y);
    if (x < 0) x = 0;
    if (x + w >= W) x = W - w;
    if (y < 0) y = 0;
    if (y + h >= H) y = H - h;
    // Moving by the delta carries the children along.
    if (x != m_rect.x || y != m_rect.y) MoveBy(x - m_rect.x, y - m_rect.y);
}

// With relative, the coordinates count from the parent's origin. A relative move with no parent
// returns false and moves nothing.
bool NvControl::MoveTo(int32_t x, int32_t y, bool relative) {
    if (relative) {
        if (!m_parent) return false;
        x += m_parent->m_rect.x;
        y += m_parent->m_rect.y;
    }
    MoveBy(x - m_rect.x, y - m_rect.y);
    return true;
}

NvText* NvControl::GetTextObject(bool sub, bool create) {
    // sub selects the secondary text. With create the text is made on demand, owned by the
    // control's rect; without it the result can be null.
    std::unique_ptr<NvText>& t = sub ? m_subText : m_text;
    if (!t && create) t = std::make_unique<NvText>(&m_rect);
    return t.get();
}

void NvControl::SetText(const char16_t* text, bool sub, bool redraw) {
    // Setting the text always creates the text object first.
    GetTextObject(sub, true)->SetText(text);
    if (redraw) SetUpdateFlag(true);
}

const char16_t* NvControl::GetText(bool sub) {
    NvText* t = GetTextObject(sub, false);
    return t ? t->GetText() : nullptr;
}

void NvControl::SetTextOffset(int state, int16_t x, int16_t y, bool sub) {
    GetTextObject(sub, true)->SetOffset(state, x, y);
}
void NvControl::SetTextFontSize(int state, uint8_t size, bool sub) { GetTextObject(sub, true)->SetFontSize(state, size); }
void NvControl::SetTextStyle(int state, const tagUISCRIPT_TEXTSTYLE& style, bool sub) {
    GetTextObject(sub, true)->SetStyle(state, style);
}

void NvControl::SetTextColor(int state, uint8_t red, uint8_t green, uint8_t blue, bool sub) {
    GetTextObject(sub, true)->SetColor(state, red, green, blue);
}
void NvControl::SetTextAlign(int state, uint16_t align, bool sub) { GetTextObject(sub, true)->SetAlign(state, align); }
int NvControl::GetTextLength(bool sub) {
    NvText* t = GetTextObject(sub, false);
    return t ? t->GetLength() : 0;
}
void NvControl::SetTextKeepEnd(bool on, bool sub) { GetTextObject(sub, true)->SetKeepEnd(on); }

void NvControl::SetCaretIndex(uint16_t index, bool redraw) {
    GetTextObject(false, true)->SetCaretIndex(index);
    if (redraw) SetUpdateFlag(true);
}
// With no text object the caret index is 0, and no object is created just to read it.
uint16_t NvControl::GetCaretIndex() { return m_text ? m_text->GetCaretIndex() : 0; }
void NvControl::SetCaretEnable(bool on) {
    NvText* t = GetTextObject(false, true);
    t->SetCaretEnable(on);
    // The flag is 1 while the caret is enabled or shown.
    m_caretFlag = (t->CaretEnabled() || t->CaretShown()) ? 1 : 0;
}
void NvControl::SetCaretShow(bool on) {
    NvText* t = GetTextObject(false, true);
    t->SetCaretShow(on);
    m_caretFlag = (t->CaretEnabled() || t->CaretShown()) ? 1 : 0;
}
// Takes ownership of the new multiline text and destroys the previous one.
void NvControl::SetTextML(std::unique_ptr<NvTextML> text) {
    m_textML = std::move(text);
    SetUpdateFlag(true);
}

bool NvCtrlStaticPanel::ShowPopup(uint16_t, uint16_t, uint8_t, uint8_t) {
    // A panel's ShowPopup only sets the popup flag; its arguments are ignored.
    SetFlags(true, kNvFlagPopup);
    return true;
}

// ---------------------------------------------------------------- creation

void NvRegisterControlKind(int32_t kind, NvControlFactory factory) {
    // Kinds outside 1..16 are ignored. A null factory clears the slot, so the default factory is
    // used again.
    if (kind >= 1 && kind <= 16) g_factories[kind] = factory;
}

void NvSetUiScript(const NvUiScript* script) { g_script = script; }

// Moves the focus one step: direction 3 goes back and 4 goes forward, within 0..count-1. It
// returns false, leaving the focus unchanged, for an out-of-range focus, a step past either end,
// or any other direction. Example: focus 0, count 3 and direction 3 give false.
bool NvStepRemoconFocus(int32_t& focus, int count, int direction) {
    if (focus < 0 || focus >= count) return false;
    if (direction == 3 && focus > 0) return --focus, true;
    if (direction == 4 && focus + 1 < count) return ++focus, true;
    return false;
}
const NvUiScript* NvGetUiScript() { return g_script; }

NvControl* NvCreateControl(const tagUISCRIPT_LAYOUT* item, uint16_t subIndex) {
    // Returns null for a missing item, script or record, a kind outside 1..16, a panel attr2 other
    // than 0 or 1, or a font id that does not resolve.
    if (!item || !g_script) return nullptr;
    const tagUISCRIPT_CONTROL* record = g_script->GetControl(item->controlId);
    if (!record || record->kind < 1 || record->kind > 16) return nullptr;
    if (record->kind == kUiKindPanel && record->attr2 != 0 && record->attr2 != 1) return nullptr;
    const bool hasText = item->textId > 0 || item->fontId > 0;
    const tagUISCRIPT_FONT* font = item->fontId > 0 ? g_script->GetFont(item->fontId) : nullptr;
    if (item->fontId > 0 && !font) return nullptr;
    NvControlFactory make = g_factories[record->kind] ? g_factories[record->kind] : DefaultFactory(record->kind);
    NvControl* c = make(*record);
    if (!c) return nullptr;
    c->m_kind = record->kind;
    // Width and height come from the control record and the position from the layout item. The
    // field order here is x, width, y, height.
    c->m_rect = {item->x, record->width, item->y, record->height};
    c->m_popup = item->popup == 1 ? 1 : 0;
    // A negative parent id is stored as 0.
    c->m_parentLayoutId = item->parentId < 0 ? 0 : item->parentId;
    c->m_layoutId = item->layoutId;
    c->m_controlId = item->controlId;
    c->m_subIndex = subIndex;
    c->m_itemExtra = item->extra;
    c->m_record = record;
    c->m_item = item;
    c->m_relative = item->relative == 1 ? 1 : 0;
    c->m_attr1 = record->attr1;
    if (hasText) {
        // Text table 0 or 255 means table 1. A text that is not found becomes an empty string.
        const int table = item->textTable == 0 || item->textTable == 255 ? 1 : item->textTable;
        const char16_t* text = item->textId > 0 ? GetMgrText(table, item->textId) : u"";
        NvText* t = c->GetTextObject(false, true);
        t->SetText(text ? text : u"");
        // With a font, each of the four states takes that font's style; without one, every state
        // is white at size 24.
        for (int s = 0; s < 4; ++s) {
            if (font) t->SetStyle(s, font->style[s]);
            else {
                t->SetColor(s, 255, 255, 255);
                t->SetFontSize(s, 24);
            }
            // Align 255 keeps the text's current align.
            if (item->text[s].align != 255) t->SetAlign(s, item->text[s].align);
        }
        // Font numbers 1..5 map to indices 0..4 and anything else to 0. NvFontFace gives the first
        // face for index 4, as it does for 0.
        if (font) t->SetFontIndex(static_cast<uint8_t>(font->fontNumber >= 1 && font->fontNumber <= 5 ? font->fontNumber - 1 : 0));
    }
    // Visible 1 shows the control; any other value hides it.
    c->SetFlags(item->visible != 1, kNvFlagHidden);
    c->SetUpdateFlag(true);
    // A sub-control draws over its ancestors' images (background mode 1). Other controls take the
    // item's background mode, with 0 and 255 both meaning 0.
    if (record->subControl > 0) {
        c->m_subControl = 1;
        c->SetCullFlag(false);
        c->m_bgMode = 1;
    } else {
        c->m_bgMode = (item->backgroundMode != 0 && item->backgroundMode != 255) ? item->backgroundMode : 0;
    }
    return c;
}
