/*
 * Builds boards of controls from the loaded UI script and runs them: it routes pointer and resize
 * input, times out popups, and draws each frame. The manager's constructor registers the control
 * classes, resets the shared toolkit state and publishes itself through g_host. Start sets up the
 * renderer, the resource loader and the scripts. LoadBoard then has NvBoard::LoadScript create a
 * control for each layout item plus generated sub-controls, link parents and pick the background.
 * After that, ProcessInput, UpdateFrame or KeepUp, and DrawFrame run each frame, sharing popup
 * states, the redraw flag and the screen size through NvToolkit().
 */
#include "uikit/board_manager.h"

#include <algorithm>

#include <unistd.h>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_edit_box.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/nv_text.h"
#include "uikit/renderer.h"

// Runtime class record for NvBoard, with NvControl's record as its parent.
const NvRuntimeClass NvBoard::kClass{"NvBoard", &NvControl::kClass};

namespace {

// The most recently constructed manager; its destructor clears this only if it still points to
// that manager.
NvBoardManager* g_host = nullptr;

}  // namespace

// A single function-local state shared by every board and manager, created on first use; the
// manager constructor overwrites it with defaults.
NvToolkitState& NvToolkit() {
    static NvToolkitState state;
    return state;
}

NvBoardManager* NvGetBoardManager() { return g_host; }

// Pumps the window's input into a local queue. Presses go to the host with lParam as the point,
// size messages with lParam as the size, and all else is posted to the caller's queue. Returns the
// number handed over, or -1 once PumpInput reports the window is no longer open.
int NvDispatchWindowInput(NvPresenter& window, NvBoardManager& host, NvMessageQueue& queue) {
    NvMessageQueue input;
    const bool open = window.PumpInput(input, platform::GetTickCount());
    int handed = 0;
    NvMessage m;
    while (input.Peek(&m)) {
        if (m.message == kNvWmLButtonDown) {
            host.ProcessInput(m.tick, m.message, m.lParam, 0);
            ++handed;
        } else if (m.message == kNvWmSize) {
            host.ProcessInput(m.tick, m.message, 0, m.lParam);
            ++handed;
        } else {
            queue.Post(m.message, m.wParam, m.lParam, m.tick);
        }
    }
    return open ? handed : -1;
}

// Removes half the margin between screen and design size. Example: a 1024x600 screen with an
// 800x480 design gives margins 112 and 60, so (612, 300) becomes (500, 240). A smaller screen
// gives a negative margin, which adds instead.
void NvScreenToBoardPos(int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
    const NvToolkitState& t = NvToolkit();
    if (outX) *outX = x - (t.screen.width - t.designWidth) / 2;
    if (outY) *outY = y - (t.screen.height - t.designHeight) / 2;
}

// ---------------------------------------------------------------- NvBoard

NvBoard::~NvBoard() { DestroyControls(); }

// Slots can be null (items skipped or not created), so callers must check the result even for
// in-range indexes.
NvControl* NvBoard::GetControl(int32_t index) const {
    if (index < 0 || index >= ControlCount()) return nullptr;
    return m_controls[static_cast<size_t>(index)];
}

// Closes all popups first, then deletes each slot. Afterwards ControlCount() is 0.
void NvBoard::DestroyControls() {
    NvCloseAllPopups();
    for (NvControl*& c : m_controls) {
        delete c;  // leaves its parent and detaches its children
        c = nullptr;
    }
    m_controls.clear();
}

// State 2 falls back to 1. A dirty flag marks the board for redraw. Only visible children are
// updated, with the same arguments.
void NvBoard::Update(uint32_t tick, uint32_t arg, uint32_t updateFlags) {
    if (m_state == 2) m_state = 1;
    if (updateFlags & kNvUpdateDirty) SetUpdateFlag(true);
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        NvNode* c = m_children.At(i);
        if (Visible(c)) c->Update(tick, arg, updateFlags);
    }
}

// A board with no width or height draws nothing and keeps its update flag set.
void NvBoard::Draw(int target, bool full) {
    if (m_rect.width <= 0 || m_rect.height <= 0) return;
    NvNode::Draw(target, full);
    SetUpdateFlag(false);
}

// Returns -1 for a missing script or board entry, a negative first item, a null target or zero
// items, else 0. Focus takes the board id before any of these checks.
int NvBoard::LoadScript(NvImageData* target) {
    const NvUiScript* script = NvGetUiScript();
    const tagUISCRIPT_BOARD* entry = script ? script->GetBoard(m_boardId) : nullptr;
    if (NvGetBoardManager()) NvGetBoardManager()->Focus().TakeBoard(m_boardId);
    if (!entry || entry->firstItem < 0) {
        DebugTrace(4, "board script loading error %d\n", m_boardId);
        return -1;
    }
    if (!target || entry->itemCount == 0) return -1;
    SetUpdateFlag(true);
    m_itemCount = entry->itemCount;
    // Sub-controls take slots after the items, two levels deep.
    int32_t extra = 0;
    // Counts slots for two levels of sub-controls; a subCount of 0 or 0xFFFF means none. Example:
    // an item with subCount 2 whose subs have 3 and 0xFFFF gives extra = 2 + 3 = 5.
    for (int32_t i = 0; i < m_itemCount; ++i) {
        const tagUISCRIPT_LAYOUT* item = script->GetLayout(m_boardId, i);
        const tagUISCRIPT_CONTROL* rec = item ? script->GetControl(item->controlId) : nullptr;
        if (!rec || rec->subCount == 0 || rec->subCount == 0xFFFF) continue;
        extra += rec->subCount;
        for (int k = 0; k < rec->subCount; ++k) {
            const tagUISCRIPT_CONTROL* sub = script->GetControl(rec->firstSub + k);
            if (sub && sub->subCount != 0xFFFF) extra += sub->subCount;
        }
    }
    // Slots 0 to itemCount-1 hold the script items by layout index; generated sub-controls fill
    // the extra slots after them.
    m_controls.assign(static_cast<size_t>(m_itemCount + extra), nullptr);
    m_madeItems.clear();
    int32_t next = m_itemCount;
    // Made-up layout items of the sub-controls live as long as the board.
    auto makeSubs = [&](NvControl* owner, auto& self, int depth) -> void {
        const tagUISCRIPT_CONTROL* rec = owner->m_record;
        // Depth starts at 1 for an item's subs, so only two levels are generated, matching the
        // count above.
        if (!rec || rec->subCount == 0 || rec->subCount == 0xFFFF || depth > 2) return;
        // Stops when the counted slots run out, so a mismatch between counting and creation cannot
        // write past the vector.
        for (int k = 0; k < rec->subCount && next < ControlCount(); ++k) {
            const tagUISCRIPT_CONTROL* subRec = script->GetControl(rec->firstSub + k);
            auto item = std::make_unique<tagUISCRIPT_LAYOUT>();
            *item = tagUISCRIPT_LAYOUT{};
            item->boardId = m_boardId;
            item->layoutId = next;
            item->parentId = owner->m_layoutId;
            item->controlId = rec->firstSub + k;
            item->x = subRec ? subRec->image[0].x : 0;
            item->y = subRec ? subRec->image[0].y : 0;
            item->visible = 1;
            item->relative = 1;
            item->popup = owner->m_popup;
            item->textTable = 255;
            item->fontId = -1;
            item->textId = -1;
            for (auto& t : item->text) t.align = 255;
            item->screenAlign = 255;
            item->backgroundMode = 255;
            // The slot is taken before creation, so a failed creation leaves a null slot and later
            // slot numbers do not shift.
            const int32_t slot = next++;
            NvControl* c = NvCreateControl(item.get(), static_cast<uint16_t>(k));
            m_madeItems.push_back(std::move(item));
            if (!c) continue;
            c->m_item = nullptr;
            c->m_itemExtra = nullptr;
            m_controls[static_cast<size_t>(slot)] = c;
            // Recurses right away, so slots are numbered depth-first: an item's subs, each
            // followed by its own subs.
            self(c, self, depth + 1);
        }
    };
    for (int32_t i = 0; i < m_itemCount; ++i) {
        const tagUISCRIPT_LAYOUT* item = script->GetLayout(m_boardId, i);
        // Items with board 0 or a non-positive control id get no control; their slot stays null.
        if (!item || item->boardId == 0 || item->controlId <= 0) continue;
        NvControl* c = NvCreateControl(item, kNvNoSubIndex);
        if (!c) continue;
        m_controls[static_cast<size_t>(i)] = c;
        makeSubs(c, makeSubs, 1);
    }
    // Parents: sub-control slots first, then the items.
    auto link = [&](int32_t slot) -> bool {
        NvControl* c = m_controls[static_cast<size_t>(slot)];
        if (!c) return true;
        const int32_t pid = c->m_parentLayoutId;
        if (pid == 0) {
            AddChild(c, false);
            return true;
        }
        if (pid >= ControlCount() || !m_controls[static_cast<size_t>(pid)]) return false;
        m_controls[static_cast<size_t>(pid)]->AddChild(c, false);
        return true;
    };
    for (int32_t s = m_itemCount; s < ControlCount(); ++s)
        if (!link(s)) return -1;
    for (int32_t s = 0; s < m_itemCount; ++s)
        if (!link(s)) return -1;
    // Loads images with mode 3 when m_loadAll is set, else mode 1.
    LoadImagesAll(m_loadAll ? 3 : 1);
    // A control with no size from the script takes the size of its first state image.
    for (NvControl* c : m_controls)
        if (c && c->m_rect.width == 0 && c->m_rect.height == 0 && c->m_images[0]) {
            c->m_rect.width = c->m_images[0]->m_rect.width;
            c->m_rect.height = c->m_images[0]->m_rect.height;
        }
    NvToolkitState& t = NvToolkit();
    // The control in slot 1 is the background: its first image becomes the background layer.
    NvControl* bg = GetControl(1);
    NvImageRsc* layer = bg ? bg->m_images[0].get() : nullptr;
    NvSetBackgroundLayer(layer);
    if (bg) bg->m_bgMode = 2;
    // When centring, an unpooled background image sets blankBackground and sends lParam 1.
    // Otherwise a blank background left by an earlier board is replaced: the target is dimmed by
    // 50, the blank screen image is drawn over it, and the flag is cleared.
    if (t.centring) {
        uint32_t lParam = 0;
        NvImageData* image = layer ? layer->Current() : nullptr;
        if (image && !image->pooled) {
            t.blankBackground = true;
            lParam = 1;
        } else if (t.blankBackground) {
            NvDimBuffer(target->bits, target->width, target->height, 50);
            NvBlitWholeImage(NvPixelsOf(target), 0, 0, NvBlankScreenImage());
            t.blankBackground = false;
        }
        NvMainQueue().Post(kNvWmBoardCentred, 1, lParam, t.tick);
    } else {
        NvCopyBackgroundLayer();
    }
    return 0;
}

// ---------------------------------------------------------------- NvBoardManager

NvBoardManager::NvBoardManager(const char* resourceFolder) {
    // Set first, so NvGetBoardManager() works during LoadScript.
    g_host = this;
    // Every board this host builds takes the toolkit's own control classes.
    NvRegisterStandardControls();
    NvRegisterKeyboardControl();
    NvRegisterEditBoxControl();
    NvToolkitState& t = NvToolkit();
    // Resets all shared state, including anything an earlier manager left, before the resource
    // folder is set.
    t = NvToolkitState{};
    if (resourceFolder) {
        t.resourceFolder = resourceFolder;
    } else {
        // The program file's folder.
        char path[4096] = {};
        // readlink does not terminate the string, so only n bytes are used. Example:
        // "/opt/app/bin/run" gives "/opt/app/bin". A failed read, or a path without a slash, gives
        // ".".
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        const std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(".");
        const size_t slash = exe.find_last_of('/');
        t.resourceFolder = slash == std::string::npos ? "." : exe.substr(0, slash);
    }
}

// Clears g_host only if no newer manager has replaced it.
NvBoardManager::~NvBoardManager() {
    Release();
    if (g_host == this) g_host = nullptr;
}

// Returns 0 when the renderer or resource loader cannot start, and 1 only when scripts loaded. The
// design size is fixed at 800x480, while the screen starts as the whole window.
int NvBoardManager::Start(NvPresenter* window, int32_t width, int32_t height, int rotation, int layoutIndex,
                          int colorIndex) {
    NvToolkitState& t = NvToolkit();
    t.centring = true;
    if (!NvInitRenderer(window, width, height, 0, 0, width, height, true, rotation)) return 0;
    t.screen = {0, width, 0, height};
    t.designWidth = 800;
    t.designHeight = 480;
    if (!NvInitResourceLoader(t.resourceFolder, width, height)) return 0;
    // The script is installed even when loading failed, in which case it is null.
    m_script = NvLoadUiScripts(t.resourceFolder, layoutIndex, colorIndex);
    NvSetUiScript(m_script.get());
    SetColorScheme(2, colorIndex);
    return m_script ? 1 : 0;
}

// The old board is destroyed before the new one is built, so a failed load (returns 0) leaves no
// board at all.
int NvBoardManager::LoadBoard(int32_t boardId) {
    DestroyBoard();
    m_popups.Clear();
    NvToolkit().sceneProc = nullptr;
    auto board = std::make_unique<NvBoard>(boardId);
    NvToolkitState& t = NvToolkit();
    board->m_rect = {0, t.designWidth, 0, t.designHeight};
    if (board->LoadScript(NvBackBuffer()) < 0) return 0;
    m_board = std::move(board);
    m_board->LayoutAll();
    FitToScreen();
    // A blank background was already stretched to the screen by FitToScreen. Otherwise the board
    // is shifted by the centring margin, e.g. MoveBy(112, 60) on a 1024x600 screen.
    if (t.centring && !t.blankBackground) {
        const int32_t dx = (t.screen.width - t.designWidth) / 2, dy = (t.screen.height - t.designHeight) / 2;
        if (dx || dy) m_board->MoveBy(dx, dy);
    }
    return 1;
}

// The background layer points into the slot-1 control's image, so it is cleared before the board
// that owns that image is destroyed.
void NvBoardManager::DestroyBoard() {
    NvToolkit().sceneProc = nullptr;
    NvSetBackgroundLayer(nullptr);
    m_board.reset();
}

// Tears down in reverse order of setup: board and popups, then script, renderer, loaders and
// overlay images.
void NvBoardManager::Release() {
    DestroyBoard();
    m_popups.Clear();
    NvSetUiScript(nullptr);
    m_script.reset();
    NvReleaseRenderer();
    NvReleaseResourceLoader();
    NvCloseAllResourceLoaderEx();
    for (auto& o : m_overlay) o.reset();
}

NvControl* NvBoardManager::GetControl(int32_t layoutId) const {
    return m_board ? m_board->GetControl(layoutId) : nullptr;
}

// Linear search from firstLayoutId (negative clamps to 0); returns the first control whose m_kind
// matches.
NvControl* NvBoardManager::FindControlByKind(int32_t firstLayoutId, int32_t kind) const {
    if (!m_board) return nullptr;
    for (int32_t i = std::max(firstLayoutId, 0); i < m_board->ControlCount(); ++i)
        if (NvControl* c = m_board->GetControl(i); c && c->m_kind == kind) return c;
    return nullptr;
}

// Reads the script's record, not the live control, so it needs both a board and a script.
const tagUISCRIPT_LAYOUT* NvBoardManager::GetLayoutItem(int32_t layoutId) const {
    return m_board && m_script ? m_script->GetLayout(m_board->m_boardId, layoutId) : nullptr;
}

// live takes the control's current position; otherwise the script's position is used. The unnamed
// int is ignored.
int NvBoardManager::GetControlPos(int32_t layoutId, int32_t* x, int32_t* y, int, bool live) const {
    if (live) {
        NvControl* c = GetControl(layoutId);
        if (!c) return 0;
        if (x) *x = c->m_rect.x;
        if (y) *y = c->m_rect.y;
        return 1;
    }
    const tagUISCRIPT_LAYOUT* item = GetLayoutItem(layoutId);
    if (!item) return 0;
    if (x) *x = item->x;
    if (y) *y = item->y;
    return 1;
}

bool NvBoardManager::MoveControl(int32_t layoutId, int32_t x, int32_t y, bool relative) {
    NvControl* c = GetControl(layoutId);
    return c ? c->MoveTo(x, y, relative) : false;
}

NvImageData* NvBoardManager::GetControlImage(int32_t layoutId, int state, int frame) const {
    NvControl* c = GetControl(layoutId);
    // States 0 to 5 index the control's image slots.
    if (!c || state < 0 || state > 5 || !c->m_images[state]) return nullptr;
    NvImageRsc* rsc = c->m_images[state].get();
    // An animation needs a frame in range; other kinds ignore frame and give their current image.
    if (rsc->kind == RESOURCE_ANIMATION) return frame >= 0 && frame < rsc->frameCount ? rsc->Frame(frame) : nullptr;
    return rsc->Current();
}

bool NvBoardManager::LoadControlImage(int32_t layoutId, int state, int32_t resourceId) {
    NvControl* c = GetControl(layoutId);
    if (!c || state < 0 || state > 5) return false;
    // Resource 0 succeeds without changing anything. A failed load keeps the old image.
    if (resourceId == 0) return true;
    auto rsc = NvLoadImageRsc(resourceId);
    if (!rsc) return false;
    // A control that carries the background layer hands it its new image.
    const bool background = c->m_images[state] && c->m_images[state].get() == NvGetBackgroundLayer();
    c->m_images[state] = std::move(rsc);
    if (background) NvSetBackgroundLayer(c->m_images[state].get());
    c->SetUpdateFlag(true);
    return true;
}

bool NvBoardManager::SetControlImage(int32_t layoutId, int state, std::unique_ptr<NvImageRsc> image) {
    NvControl* c = GetControl(layoutId);
    if (!c || state < 0 || state > 5 || !image) return false;
    // Only fills an empty state with an image of exactly the control's size. On refusal, the
    // passed image is destroyed with the parameter.
    if (c->m_images[state] || image->m_rect.width != c->m_rect.width || image->m_rect.height != c->m_rect.height)
        return false;
    c->m_images[state] = std::move(image);
    return true;
}

bool NvBoardManager::FreeControlImage(int32_t layoutId, int state) {
    NvControl* c = GetControl(layoutId);
    if (!c || state < 0 || state > 5) return false;
    // Clears the background layer first if it pointed at this image; succeeds even when the state
    // was empty.
    if (c->m_images[state].get() == NvGetBackgroundLayer()) NvSetBackgroundLayer(nullptr);
    c->m_images[state].reset();
    return true;
}

bool NvBoardManager::SetControlImageData(int32_t layoutId, int state, NvImageData* image) {
    NvControl* c = GetControl(layoutId);
    if (!c || state < 0 || state > 5 || !image) return false;
    // Wraps the image as a one-frame resource, replacing whatever the state held.
    auto rsc = std::make_unique<NvImageRsc>();
    rsc->AddFrame(image);
    rsc->m_rect.width = image->width;
    rsc->m_rect.height = image->height;
    c->m_images[state] = std::move(rsc);
    c->SetUpdateFlag(true);
    return true;
}

namespace {

// Walks the parent chain, so a node counts as inside its own subtree.
bool InSubtree(const NvNode* node, const NvNode* root) {
    for (const NvNode* n = node; n; n = n->m_parent)
        if (n == root) return true;
    return false;
}

}  // namespace

int NvBoardManager::ProcessInput(uint32_t tick, uint32_t message, uint32_t point, uint32_t size) {
    // Cleared on every call, so GetLastEvent reports only this call's event.
    m_event = {};
    NvToolkitState& t = NvToolkit();
    t.tick = tick;
    if (!m_board) return 0;
    if (message == kNvWmSize) {
        // Width in the low 16 bits, height in the high. Example: 0x01E00320 gives 800 x 480. A
        // zero side only records the size, and DrawFrame skips while the height is 0.
        const int32_t w = size & 0xFFFF, h = size >> 16;
        if (w && h) {
            NvResizeBackBuffer(w, h);
            t.screen.width = w;
            t.screen.height = h;
            if (t.sceneProc) t.sceneProc->BeforeResize(w, h);
            FitToScreen();
            if (t.sceneProc) t.sceneProc->AfterResize(w, h);
            DrawFrame(true, true);
        } else {
            t.screen.width = w;
            t.screen.height = h;
        }
        return 1;
    }
    // Only presses are handled below; other messages return 0.
    if (message != kNvWmLButtonDown) return 0;
    const int32_t x = point & 0xFFFF, y = point >> 16;
    t.lastX = x;
    t.lastY = y;
    NvNode* target = m_board->HitTest(x, y);
    // With no popups, the hit control gets the press directly.
    if (m_popups.Count() == 0) {
        if (target) target->OnPointer(kNvWmLButtonDown, &m_event, kNvNoSubIndex);
        return 1;
    }
    // 1: the level and the time-outs by the popup that holds the point.
    int holder = -1;
    // The first popup in list order that contains the point holds it.
    for (int i = 0; i < m_popups.Count(); ++i)
        if (m_popups.At(i).control->m_rect.Contains(x, y)) {
            holder = i;
            break;
        }
    bool open = false;
    if (holder >= 0) {
        NvPopupEntry& e = m_popups.At(holder);
        // Lowers the highest level to the holder's level when that level is nonzero and lower.
        if (e.level != 0 && e.level < m_popups.HighestLevel()) m_popups.SetHighestLevel(e.level);
        open = e.state == kNvPopupOpen || e.state == kNvPopupTimed;
        // Touching an open popup restarts the timer of each timed popup with restartOnTouch at or
        // below the level. Example: tick 5000 and timeout 3000 give expiry 8000.
        if (open)
            for (int i = 0; i < m_popups.Count(); ++i) {
                NvPopupEntry& p = m_popups.At(i);
                if (p.state == kNvPopupTimed && p.timeoutMs != kNvNoTimeout && p.restartOnTouch == 1 &&
                    p.level <= m_popups.HighestLevel())
                    p.expiry = tick + p.timeoutMs;
            }
    }
    if (holder < 0 || !open) m_popups.SetHighestLevel(0);
    // 2: each popup over a snapshot (closing moves later entries up).
    // The level decided above holds for the whole pass: closing a popup on
    // the way recomputes it from the ones still open.
    const bool noLevel = m_popups.HighestLevel() == 0;
    // Looked up again each time, since closing a popup can remove entries from the list.
    for (NvControl* c : m_popups.Snapshot()) {
        const int i = m_popups.Find(c);
        if (i < 0) continue;
        NvPopupEntry& e = m_popups.At(i);
        if (c->m_rect.Contains(x, y) && (e.state == kNvPopupOpen || e.state == kNvPopupTimed)) {
            // A hit inside the popup goes to the hit control, and the popup is marked changed with
            // a full redraw. Otherwise the popup itself gets the press.
            if (target && InSubtree(target, c)) {
                target->OnPointer(kNvWmLButtonDown, &m_event, kNvNoSubIndex);
                e.changed = 1;
                t.fullRedraw = true;
            } else {
                c->OnPointer(kNvWmLButtonDown, &m_event, kNvNoSubIndex);
            }
            // Only when no level is active: it becomes timed if it has a nonzero timeout and
            // restartOnTouch, else it asks to close on the next popup update.
            if (e.closeOnTouch == 1 && noLevel)
                e.state = (e.timeoutMs != kNvNoTimeout && e.timeoutMs != 0 && e.restartOnTouch) ? kNvPopupTimed
                                                                                             : kNvPopupCloseRequested;
        } else if (!c->m_rect.Contains(x, y) && noLevel) {
            e.state = kNvPopupClosing;
        }
        if (e.state == kNvPopupClosing) c->ClosePopup(false);
    }
    return 1;
}

// Always 1; the values are those of the last ProcessInput.
int NvBoardManager::GetLastEvent(int32_t* layoutId, int32_t* value, int32_t* action) const {
    if (layoutId) *layoutId = m_event.layoutId;
    if (value) *value = m_event.value;
    if (action) *action = m_event.action;
    return 1;
}

// Scene hooks wrap the update. m_updated tells KeepUp that popups were already updated for this
// frame.
void NvBoardManager::UpdateFrame(uint32_t tick) {
    NvToolkitState& t = NvToolkit();
    t.tick = tick;
    if (t.sceneProc) t.sceneProc->BeforeUpdate();
    UpdatePopups(tick);
    m_updated = true;
    if (m_board) m_board->Update(tick, 0, 0);
    NvAgeImagePool();
    if (t.sceneProc) t.sceneProc->AfterUpdate();
}

// Keeps popup timeouts running on frames without UpdateFrame. Draws only when a full redraw was
// requested, and returns whether it drew.
bool NvBoardManager::KeepUp(uint32_t tick) {
    if (!m_updated) UpdatePopups(tick);
    m_updated = false;
    if (!NvToolkit().fullRedraw || !m_board) return false;
    DrawFrame(true, true);
    return true;
}

// A popup is marked closing in one pass and closed in the next. Level-0 popups use their own
// expiry. When any level-1 popup has expired, every leveled popup in the timed state times out in
// the same pass.
void NvBoardManager::UpdatePopups(uint32_t tick) {
    if (m_popups.Count() > 0 && m_board) {
        auto expired = [tick](const NvPopupEntry& e) { return NvPopupExpired(e, tick); };
        bool levelExpired = false;
        for (int i = 0; i < m_popups.Count(); ++i)
            if (m_popups.At(i).level == 1 && expired(m_popups.At(i))) levelExpired = true;
        for (NvControl* c : m_popups.Snapshot()) {
            const int i = m_popups.Find(c);
            if (i < 0) continue;
            NvPopupEntry& e = m_popups.At(i);
            if (e.state == kNvPopupClosing) {
                c->ClosePopup(false);
                continue;
            }
            const bool timedOut = e.level != 0 ? (levelExpired && e.state == kNvPopupTimed) : expired(e);
            if (timedOut || e.state == kNvPopupCloseRequested) e.state = kNvPopupClosing;
            c->Update(tick, 0, 0);
        }
    }
}

// Skips while the screen height is 0. A pending full redraw forces full and is consumed here.
void NvBoardManager::DrawFrame(bool full, bool present) {
    NvToolkitState& t = NvToolkit();
    if (t.screen.height == 0) return;
    if (t.fullRedraw) {
        full = true;
        t.fullRedraw = false;
    }
    if (t.sceneProc) t.sceneProc->DrawBegin();
    if (m_board) m_board->Draw(1, full);
    if (m_popups.Count() > 0 && m_board) {
        if (t.sceneProc) t.sceneProc->BeforePopups();
        for (int i = 0; i < m_popups.Count(); ++i) {
            NvPopupEntry& e = m_popups.At(i);
            // Draws popups in list order when changed or on a full frame, and only in states from
            // open to close-requested.
            if ((e.changed || full) && e.state >= kNvPopupOpen && e.state <= kNvPopupCloseRequested) {
                e.control->Draw(1, true);
                e.changed = 0;
            }
        }
        if (t.sceneProc) t.sceneProc->AfterPopups();
    }
    // The message box is drawn last, over a back buffer dimmed by 50 when the background is blank.
    if (t.messageBox) {
        if (t.blankBackground)
            if (NvImageData* back = NvBackBuffer()) NvDimBuffer(back->bits, back->width, back->height, 50);
        t.messageBox->Draw(1, true);
    }
    if (t.sceneProc) t.sceneProc->AfterMessageBox();
    if (present) {
        if (t.sceneProc) t.sceneProc->BeforePresent();
        NvPresent(t.screen.x, t.screen.y, t.screen.width, t.screen.height, 0, 0);
        if (t.sceneProc) t.sceneProc->AfterPresent();
    }
    // The level overlay goes on the window over everything the frame shows.
    if (t.overlayKind != kNvOverlayNone) DrawLevelOverlay();
}

void NvBoardManager::SetOverlayImage(int index, std::unique_ptr<NvImageData> image) {
    // Seven overlay slots. The overlay uses 0 for the volume frame, 1 for brightness, 2 for mute,
    // 3 and 4 for filled and empty cells, and 5 for the half-volume frame; other indexes are
    // ignored.
    if (index >= 0 && index < 7) m_overlay[index] = std::move(image);
}

// Runs two passes: the first, with no destination, only measures the region, and the second draws
// into it through NvPresentOver. Returns the level, or -1.
int NvBoardManager::DrawLevelOverlay() {
    const NvToolkitState& t = NvToolkit();
    NvRect region;
    const int level = DrawLevelOverlayInto(nullptr, &region);
    if (level < 0 || region.width <= 0 || region.height <= 0) return level;
    NvPresentOver(t.screen.x, t.screen.y, region.width, region.height, region.x, region.y,
                  [&](const NvPixels& dst) { DrawLevelOverlayInto(&dst, nullptr); });
    return level;
}

// Kinds 1 to 5 only. Null images are skipped, and 0xFF00FF pixels are transparent. The bounding
// box of everything placed becomes the region.
int NvBoardManager::DrawLevelOverlayInto(const NvPixels* dst, NvRect* region) {
    const NvToolkitState& t = NvToolkit();
    const int kind = t.overlayKind;
    if (!NvBackBuffer() || kind < 1 || kind > 5) return -1;
    const OverlayPlace& at = m_overlayPlace[kind];
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    auto keyed = [&](NvImageData* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) {
        // Bitmaps nobody filled are passed over.
        if (!image) return;
        if (dst) NvTransparentBlit(*dst, x, y, w, h, image, sx, sy, w, h, 0xFF00FF);
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + w), bottom = std::max(bottom, y + h);
    };
    int level = 0;
    // Mute kinds draw only the mute image at the kind's place, with level 0.
    if (kind == kNvOverlayMute || kind == kNvOverlayMuteHalf) {
        NvImageData* mute = m_overlay[2].get();
        if (mute) keyed(mute, at.x, at.y, mute->width, mute->height, 0, 0);
    } else {
        NvImageData* frame = m_overlay[kind == kNvOverlayBrightness ? 1 : (kind == kNvOverlayVolumeHalf ? 5 : 0)].get();
        if (frame) keyed(frame, at.x, at.y, frame->width, frame->height, 0, 0);
        // The level is clamped to 0..15. Example: level 6 draws cells 0 to 5 with slot 3 and cells
        // 6 to 14 with slot 4.
        level = std::clamp(kind == kNvOverlayBrightness ? t.brightnessLevel : t.volumeLevel, 0, 15);
        const NvRect* cells = m_cells[kind == kNvOverlayVolumeHalf ? 1 : 0];
        for (int i = 0; i < 15; ++i) {
            NvImageData* strip = m_overlay[i < level ? 3 : 4].get();
            const NvRect& r = cells[i];
            // The source offset is the cell's distance from the place, so each cell shows the
            // matching part of a strip that covers the frame.
            keyed(strip, r.x, r.y, r.width, r.height, r.x - at.x, r.y - at.y);
        }
    }
    if (region) {
        *region = NvRect{};
        // An empty region is left when nothing was placed, so DrawLevelOverlay returns without
        // presenting.
        if (right > left && bottom > top) *region = NvRect{left, right - left, top, bottom - top};
    }
    return level;
}

bool NvBoardManager::SetLayout(int layoutIndex) {
    if (m_script) m_script->ReloadLayout(layoutIndex);
    return true;
}

// The result comes from the image colour scheme alone.
bool NvBoardManager::SetColorScheme(int package, int colorIndex) {
    if (m_script) m_script->ReloadFonts(colorIndex);
    return NvSetImageColorScheme(package, colorIndex);
}

// Without a blank background, the back buffer only gets the blank image at 0,0 and the board keeps
// its design size. Otherwise the background is rebuilt at screen size, and the board is resized
// and realigned.
void NvBoardManager::FitToScreen() {
    NvToolkitState& t = NvToolkit();
    NvImageData* blank = NvBlankScreenImage();
    NvImageData* back = NvBackBuffer();
    if (!t.blankBackground) {
        if (blank && back) NvBlitWholeImage(NvPixelsOf(back), 0, 0, blank);
        return;
    }
    if (!m_board) return;
    NvControl* bg = m_board->GetControl(1);
    NvImageData* bgImage = bg && bg->m_images[0] ? bg->m_images[0]->Current() : nullptr;
    // The blank image is refreshed from the background on the first fit, or when at least 1000
    // ticks have passed since the last fit, clipped to the smaller image.
    if (blank && bgImage && (!m_fitted || t.tick - m_lastFitTick >= 1000)) {
        blank->Fill(0);
        NvCopyImageRect(blank, 0, 0, std::min(blank->width, bgImage->width), std::min(blank->height, bgImage->height),
                        bgImage, 0, 0);
    }
    if (bg) {
        bg->m_rect.width = t.screen.width;
        bg->m_rect.height = t.screen.height;
        auto fresh = std::make_unique<NvImageRsc>();
        NvImageData* image = NvCreateImageData(t.screen.width, t.screen.height, 0xFFFFFFFF, false);
        if (image && blank) {
            // The kept content centred (its centre part when larger).
            const int32_t dx = (t.screen.width - blank->width) / 2, dy = (t.screen.height - blank->height) / 2;
            NvCopyImageRect(image, dx, dy, blank->width, blank->height, blank, 0, 0);
        }
        if (image) {
            fresh->AddFrame(image);
            fresh->m_rect.width = image->width;
            fresh->m_rect.height = image->height;
            // Checked before the replacement frees the old image; the layer is then re-pointed at
            // the new one.
            const bool wasLayer = NvGetBackgroundLayer() == bg->m_images[0].get();
            bg->m_images[0] = std::move(fresh);
            if (wasLayer) NvSetBackgroundLayer(bg->m_images[0].get());
        }
    }
    m_board->m_rect.width = t.screen.width;
    m_board->m_rect.height = t.screen.height;
    m_board->AlignAll();
    m_lastFitTick = t.tick;
    m_fitted = true;
}
