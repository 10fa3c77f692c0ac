/*
 * Links the program to the companion application manager and, outside companion mode, sends the
 * same turn, speed-mark and speed notices to the external link instead. AppManagerStateCache holds
 * the states the manager pushes: the receive thread's filter writes them and the input side reads
 * them through atomics. LinkAppManager turns each call into a message posted to the manager's
 * window, and it answers the three state queries from that cache. CompanionLink keeps the per-run
 * state (a pending exit, held audio channels, the manager's last app state and what pop-ups were
 * last shown) and makes every call through Calls(), which a test can redirect with SetCalls. A
 * pending exit ends on an answer of 5 or -1, on message 4003, or on CheckPendingExit's time-out.
 */
#include "shell/companion_link.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "settings/global_data.h"
#include "settings/ui_setting.h"
#include "shell/external_link.h"

// ---------------------------------------------------------------------------
// State cache

AppManagerStateCache& AppManagerStateCache::Instance() {
    // A function-local static, so the process has one cache, built on first use with thread-safe
    // initialisation.
    static AppManagerStateCache cache;
    return cache;
}

// Returns true only for posted kAppMsgCachedState messages, which tells the receive thread the
// message is consumed; every other message returns false and passes on. A non-zero lParam is
// stored as 1, so readers see only 0 or 1. An unknown wParam is traced and still consumed. The
// release stores pair with the acquire loads in Pip, Transition and DmbReady.
bool AppManagerStateCache::Filter(const LinkMessage& message) {
    if (message.kind != kLinkKindPost || message.message != kAppMsgCachedState) return false;
    const int value = message.lParam ? 1 : 0;
    switch (message.wParam) {
    case kAppStatePip: m_pip.store(value, std::memory_order_release); break;
    case kAppStateTransition: m_transition.store(value, std::memory_order_release); break;
    case kAppStateDmbReady: m_dmbReady.store(value, std::memory_order_release); break;
    default: DebugTrace(1, "[PCM] unknown state %llu\n", static_cast<unsigned long long>(message.wParam)); break;
    }
    return true;
}

void AppManagerStateCache::Reset() {
    m_pip.store(0);
    m_transition.store(0);
    m_dmbReady.store(0);
}

// ---------------------------------------------------------------------------
// Calls over the link

int LinkAppManager::Call(uint32_t message, uint64_t wParam, int64_t lParam) {
    // The manager's window is looked up again on every call. The result is 0 without a link window
    // or without a window of that title; otherwise it is whatever Post returns.
    LinkWindow* window = GetExternalLinkWindow();
    if (!window) return 0;
    const uint32_t manager = LinkWindow::FindWindow(window->Folder(), kAppManagerTitle);
    if (manager == 0) {
        DebugTrace(1, "[PCM] no application manager for call %u\n", message);
        return 0;
    }
    return window->Post(manager, message, wParam, lParam);
}

int LinkAppManager::Init() { return Call(kAppCallInit, 0, 0); }
int LinkAppManager::StartAppRsp(uint32_t window, int a, int b, int c) {
    // Packs three bytes into lParam: a in bits 0-7, b in bits 8-15 and c in bits 16-23.
    // StartResponse's (1, 2, 0) gives 1 | 512 = 513.
    return Call(kAppCallStartAppRsp, window, (a & 0xFF) | (b & 0xFF) << 8 | (c & 0xFF) << 16);
}
int LinkAppManager::EndAppReq(int flag) { return Call(kAppCallEndAppReq, static_cast<uint64_t>(flag), 0); }
int LinkAppManager::EndAppRsp(int flag) { return Call(kAppCallEndAppRsp, static_cast<uint64_t>(flag), 0); }
int LinkAppManager::EndAppPrepRsp() { return Call(kAppCallEndAppPrepRsp, 0, 0); }
int LinkAppManager::ShowAppRsp(int flag, int kind) { return Call(kAppCallShowAppRsp, static_cast<uint64_t>(flag), kind); }
int LinkAppManager::ShowAppPrepRsp(int flag) { return Call(kAppCallShowAppPrepRsp, static_cast<uint64_t>(flag), 0); }
int LinkAppManager::SetWndSize(int flag, unsigned size) { return Call(kAppCallSetWndSize, static_cast<uint64_t>(flag), size); }
// These three state reads come from the pushed cache, not from a round trip to the manager.
int LinkAppManager::IsRunPIP() { return AppManagerStateCache::Instance().Pip(); }
int LinkAppManager::TransWndState() { return AppManagerStateCache::Instance().Transition(); }
void LinkAppManager::AppVolumeCtrl(int channel, int request) {
    Call(kAppCallVolumeCtrl, static_cast<uint64_t>(channel), request);
}
int LinkAppManager::IsReadyForDMB() { return AppManagerStateCache::Instance().DmbReady(); }
void LinkAppManager::SetReadyForDMB(int ready) {
    // The cache is set before the call, so an IsReadyForDMB right after this sees the new value
    // before the manager pushes its own.
    AppManagerStateCache::Instance().SetDmbReady(ready ? 1 : 0);
    Call(kAppCallSetReadyForDmb, static_cast<uint64_t>(ready), 0);
}
int LinkAppManager::ShowTbtReq(int code, int distance) {
    // Going through int64_t carries a negative code such as the clearing -1 in wParam as the
    // 64-bit pattern of -1.
    return Call(kAppCallShowTbt, static_cast<uint64_t>(static_cast<int64_t>(code)), distance);
}
int LinkAppManager::ShowSpeedMarkReq(int markId, int value) {
    return Call(kAppCallShowSpeedMark, static_cast<uint64_t>(static_cast<int64_t>(markId)), value);
}

// ---------------------------------------------------------------------------
// Companion link

CompanionLink& CompanionLink::Instance() {
    static CompanionLink link;
    return link;
}

// Companion mode means the PCM word is exactly 1. It is read on every call, so a changed setting
// takes effect at once.
bool CompanionLink::IsCompanionMode() { return CMgrConfigGlobalData::Instance().m_pcm == 1; }

void CompanionLink::SetCalls(AppManagerCalls* calls) { m_calls = calls; }

// With no recorder installed, one function-local LinkAppManager serves every call. An installed
// object is not owned here.
AppManagerCalls& CompanionLink::Calls() {
    static LinkAppManager s_link;
    return m_calls ? *m_calls : s_link;
}

// Every field goes back to its default through a fresh object; only the installed calls are kept,
// so a test's recorder survives a reset.
void CompanionLink::Reset() {
    AppManagerCalls* calls = m_calls;
    *this = CompanionLink();
    m_calls = calls;
}

// Ending goes through the main loop as a posted destroy message rather than tearing down here.
static void PostDestroy() { GetExternalShell().PostMainMessage(kMsgDestroy, 0, 0); }

void CompanionLink::StartResponse(uint32_t window) {
    m_mainWindow = window;
    // The main window is kept in every mode, but only in companion mode is the manager told Init
    // and then StartAppRsp with bytes 1, 2 and 0.
    if (IsCompanionMode()) {
        Calls().Init();
        Calls().StartAppRsp(window, 1, 2, 0);
    }
}

void CompanionLink::RequestExit(uint32_t tickMs) {
    // Outside companion mode nothing waits and the program ends at once. In companion mode a
    // repeated request sends EndAppReq again but keeps the first tick, so the time-out counts from
    // the first request.
    if (!IsCompanionMode()) {
        PostDestroy();
        return;
    }
    // The request time is kept from the first request.
    if (!m_exitPending) {
        m_exitPending = true;
        m_pendingExitTick = tickMs;
    }
    Calls().EndAppReq(1);
}

void CompanionLink::CheckPendingExit(uint32_t tickMs) {
    // The unsigned subtraction survives the wrap of the 32-bit tick. Pending 4294967000 and now
    // 4800 give 5096, which is over 5000, so the program is destroyed. Exactly 5000 ms does not
    // fire yet.
    if (m_exitPending && tickMs - m_pendingExitTick > kPendingExitMs) {
        m_exitPending = false;
        DebugTrace(1, "[PCM] no answer to the exit request: ending\n");
        PostDestroy();
    }
}

int CompanionLink::SetWindowSize() {
    if (!IsCompanionMode()) return 0;
    return Calls().SetWndSize(1, 2);
}

void CompanionLink::ResizeAndPostEvent(int chapter, int event) {
    // Outside companion mode SetWindowSize does nothing, so chapter 31 resizes only in companion
    // mode; chapters 16 and 33 resize only while the manager reports picture-in-picture as 1. The
    // event is posted in every case.
    if (chapter == 31 || ((chapter == 16 || chapter == 33) && IsCompanionMode() && Calls().IsRunPIP() == 1)) {
        SetWindowSize();
    }
    PostChapterEventLink(event);
}

int CompanionLink::IsInTransition() { return IsCompanionMode() ? Calls().TransWndState() : 0; }

int CompanionLink::SetReadyForDMB(int ready) {
    if (!IsCompanionMode()) return 0;
    const int current = Calls().IsReadyForDMB();
    // The manager is called only when the cached state is the opposite of the request: ready with
    // the cache at 0, or not ready with the cache at 1. The returned value is the state before any
    // change, and it is 0 outside companion mode.
    if (current == (ready ? 0 : 1)) Calls().SetReadyForDMB(ready);
    return current;
}

// Each channel is held once until ReleaseAudio: a setting of 1 sends request 2 and a setting of 2
// sends request 1. Any other setting sends nothing but still marks the channel held, so
// ReleaseAudio sends that channel request 3 later. Channel 3 follows the MP3 setting and channel 2
// the DMB setting.
void CompanionLink::HoldAudio() {
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    if (!m_audioHeld3) {
        const int mp3 = ui->Record().eAppVolumeMP3AtGuide;
        if (mp3 == 1) Calls().AppVolumeCtrl(3, 2);
        else if (mp3 == 2) Calls().AppVolumeCtrl(3, 1);
        m_audioHeld3 = true;
    }
    if (!m_audioHeld2) {
        const int dmb = ui->Record().eAppVolumeDMBAtGuide;
        if (dmb == 1) Calls().AppVolumeCtrl(2, 2);
        else if (dmb == 2) Calls().AppVolumeCtrl(2, 1);
        m_audioHeld2 = true;
    }
}

void CompanionLink::ReleaseAudio() {
    // Request 3 goes only to channels marked held, and both marks are then cleared.
    if (m_audioHeld3) Calls().AppVolumeCtrl(3, 3);
    if (m_audioHeld2) Calls().AppVolumeCtrl(2, 3);
    m_audioHeld3 = m_audioHeld2 = false;
}

// Returns 1 for each manager message recognised here and 0 for any other, so the caller can pass
// it on. Message 4001 carries the state in wParam and 4002 carries it in lParam.
int CompanionLink::OnCompanionMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
    case kAppMsgState: m_appState = static_cast<int>(wParam); return 1;
    case kAppMsgStateAlt: m_appState = static_cast<int>(lParam); return 1;
    case kAppMsgEndApp:
        Calls().EndAppRsp(1);
        PostDestroy();
        return 1;
    case kAppMsgNothing: return 1;
    case kAppMsgShowApp: {
        const int kind = static_cast<int>(wParam);
        // Kinds 0, 1 and 2 each post their own chapter event. Any other kind posts nothing but is
        // still answered with ShowAppRsp.
        if (kind == 0) PostChapterEventLink(31);
        else if (kind == 1) PostChapterEventLink(30);
        else if (kind == 2) PostChapterEventLink(22);
        Calls().ShowAppRsp(1, kind);
        return 1;
    }
    case kAppMsgEndPrep:
        // The app state goes back to -1, so turn and speed-mark notices stop reaching the manager
        // until it reports state 2 again.
        m_appState = -1;
        Calls().EndAppPrepRsp();
        return 1;
    case kAppMsgShowPrep: Calls().ShowAppPrepRsp(1); return 1;
    case kAppMsgEndAnswer: {
        const int result = static_cast<int>(static_cast<int64_t>(wParam));
        // The answer matters only while an exit is pending: 5 or -1 ends the program now, and any
        // other answer leaves the exit to message 4003 or the time-out.
        if (m_exitPending && (result == 5 || result == -1)) {
            m_exitPending = false;
            PostDestroy();
        }
        return 1;
    }
    default: return 0;
    }
}

void CompanionLink::NotifyTurn(const TurnNotice& turn) {
    const bool companion = IsCompanionMode();
    if (turn.valid) {
        // The distance is rounded up to whole 10 m, and a negative one counts as 0. For 123 m,
        // (123 + 9) / 10 * 10 = 130 is computed and 13 is sent.
        const int32_t distance = (std::max(0, turn.distanceM) + 9) / 10 * 10;
        if (companion && m_appState == 2) {
            Calls().ShowTbtReq(turn.tbtCode, distance / 10);
        } else if (!companion) {
            ExternalLink::Instance().SendTurnImage(turn.tbtCode, distance / 10);
        } else {
            // In companion mode with any state other than 2, the notice is dropped and the code is
            // not recorded.
            return;
        }
        m_lastTbtCode = turn.tbtCode;
    } else if (m_lastTbtCode != -1) {
        if (companion && m_appState == 2) Calls().ShowTbtReq(-1, 0);
        else if (!companion) ExternalLink::Instance().SendTurnImage(-1, 0);
        m_lastTbtCode = -1;
    }
}

int32_t CompanionLink::CameraSpeedMarkCode(int32_t type, int32_t limitKmh) {
    // n counts 10 km/h steps above 30: a limit of 60 gives 3, and camera type 2 then gives 3 + 32
    // = 35. Types 4-6 and 9-30 ignore the limit.
    const int32_t n = (limitKmh - 30) / 10;
    switch (type) {
    case 0: return n;
    case 1: case 7: case 8: return n + 16;
    case 2: return n + 32;
    case 3: return n + 48;
    case 4: return 65;
    case 5: return 66;
    case 6: return 67;
    case 9: case 10: case 11: case 12: case 15: return 79;
    case 13: case 14: return 64;
    case 16: return 71;
    case 17: return 69;
    case 18: return 74;
    case 19: return 76;
    case 20: case 21: return 77;
    case 22: return 78;
    case 23: return 72;
    case 24: return 75;
    case 25: return 68;
    case 26: return 73;
    case 27: return 81;
    case 28: return 80;
    case 29: return 82;
    case 30: return 83;
    default: return -1;
    }
}

int32_t CompanionLink::SectionMarkId(int32_t limitKmh, int32_t travelledM, int32_t lengthM) {
    // The base gives 20 ids to each 10 km/h step above 50, so 80 km/h gives 30 / 10 * 20 + 100 =
    // 160. The step is travelled * 16 / length, truncated and capped at 16: 600 m of 1000 m gives
    // 9.6, so 9 and an id of 169.
    const int32_t base = (limitKmh - 50) / 10 * 20 + 100;
    // A section of no length has no progress to show.
    if (lengthM <= 0) return base;
    const int step = static_cast<int>(static_cast<double>(travelledM) * 16.0 / lengthM);
    return base + std::min(16, step);
}

namespace {

bool HasOverSpeedPicture(int32_t type) { return type == 1 || type == 2 || type == 7 || type == 8; }

}  // namespace

int32_t CompanionLink::GetOverSpeedImageId(const SpeedMarkNotice& mark, int32_t speedKmh, int highlighted) {
    const int32_t limit = mark.cameraLimitKmh;
    // The result is 0 unless an announced camera of type 1, 2, 7 or 8 has a limit of at least 30
    // and the speed is strictly above it.
    if (!mark.camera || !HasOverSpeedPicture(mark.cameraType) || limit < 30 || speedKmh <= limit) return 0;
    // The pictures run from 30 to 140 km/h; a higher limit would name the
    // next camera type's pictures or the warning's digit strips.
    if (limit > 140) return 0;
    const int32_t base = mark.cameraType == 2 ? 3446 : 3422;
    // Each limit step has two ids, the normal one and then the lit one. A type 1 camera at a limit
    // of 60, highlighted, gives 3 * 2 + 3422 + 1 = 3429.
    return (limit - 30) / 10 * 2 + base + (highlighted ? 1 : 0);
}

int32_t CompanionLink::GetCameraDistance(const SpeedMarkNotice& mark) {
    if (!mark.camera || !HasOverSpeedPicture(mark.cameraType)) return -1;
    return std::max(0, mark.cameraDistanceM);
}

void CompanionLink::NotifySpeedMark(const SpeedMarkNotice& mark, int32_t) {
    const bool companion = IsCompanionMode();
    // A notice goes through in every case outside companion mode, and in companion mode only while
    // the manager's app state is 2.
    const bool through = !companion || m_appState == 2;
    auto send = [&](int32_t id, int32_t value) {
        if (companion) Calls().ShowSpeedMarkReq(id, value);
        else ExternalLink::Instance().SendSpeedMark(id, value);
    };
    // A shown mark is cleared when neither a camera nor a section remains. The shown flag drops
    // even when the clear cannot be sent.
    if (!mark.camera && !mark.section && m_speedMarkShown) {
        if (through) send(-1, 0);
        m_speedMarkShown = false;
    }
    if (!through) return;
    // A section with a limit of 50 or more wins over a camera; below 50 the camera branch is used.
    if (mark.section && mark.sectionLimitKmh >= 50) {
        const int32_t id = SectionMarkId(mark.sectionLimitKmh, mark.sectionTravelledM, mark.sectionLengthM);
        // The value is the average speed over the section in km/h: 2000 m in 90 s gives 2 / 0.025
        // = 80. Up to 3 s the value is 0, which keeps a tiny time from producing huge speeds.
        const int32_t value = mark.sectionTimeS <= 3.0 ? 0
                                                     : static_cast<int32_t>((mark.sectionTravelledM / 1000.0) /
                                                                            (mark.sectionTimeS / 3600.0));
        send(id, value);
        m_speedMarkShown = true;
    } else if (mark.camera) {
        const int32_t id = CameraSpeedMarkCode(mark.cameraType, mark.cameraLimitKmh);
        // The distance is rounded up to 10 m and sent in units of 10 m, so 45 m becomes 5. Outside
        // companion mode, camera types other than 0, 1, 2, 7 and 8 send -1 instead.
        int32_t value = (std::max(0, mark.cameraDistanceM) + 9) / 10 * 10 / 10;
        const int t = mark.cameraType;
        if (!companion && !(t == 0 || t == 1 || t == 2 || t == 7 || t == 8)) value = -1;
        send(id, value);
        m_speedMarkShown = true;
    }
}

void CompanionLink::NotifyValue(int32_t currentSpeedKmh) {
    // In companion mode nothing is sent; otherwise the current speed goes to the external link.
    if (IsCompanionMode()) return;
    ExternalLink::Instance().SendValue(currentSpeedKmh);
}
