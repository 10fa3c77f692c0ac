/*
 * Carries the program's side of the window-message link with other programs. Incoming commands
 * arrive as copy-data or registered messages through ExternalCommandDispatcher, which passes a
 * numeric code, a value and an optional byte block to DispatchExternalCommand. That function
 * routes remote-control keys to RemoteControlHandler::Do, decodes position blocks with the
 * Read*Block helpers, and sets shell, settings and client-window state. Outgoing messages go
 * through BroadcastStatus, BroadcastRegistered and ExternalLink's Send methods, and each of these
 * sends nothing while no link window is installed. The shell, the link window and the home/office
 * key block are file-level state shared by these functions.
 */
#include "shell/external_link.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/byte_cursor.h"
#include "platform/clock.h"
#include "settings/course_current.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "shell/companion_link.h"
#include "shell/run_record.h"
#include "shell/speech_link.h"
#include "shell/window_link.h"

// ---------------------------------------------------------------------------
// The shell behind the link

void ExternalShell::PostMainMessage(uint32_t message, uint64_t wParam, int64_t) {
    // A shell installed with SetExternalShell takes the place of these default handlers, which
    // only write a trace.
    DebugTrace(1, "[LINK] no main window for message %u (%llu)\n", message, static_cast<unsigned long long>(wParam));
}
void ExternalShell::SetDuckEnabled(int on) { DebugTrace(3, "[LINK] duck step %d\n", on); }
void ExternalShell::SetSoftwareMute(int on) { DebugTrace(3, "[LINK] software mute %d\n", on); }
void ExternalShell::MarkRouteInfoPending() { DebugTrace(3, "[LINK] route information pending\n"); }
void ExternalShell::UseAsLastPosition(int32_t x, int32_t y) {
    DebugTrace(3, "[LINK] last position %d %d\n", x, y);
}

namespace {
ExternalShell g_nullShell;
ExternalShell* g_shell = nullptr;
LinkWindow* g_linkWindow = nullptr;
bool g_homeOfficeBlocked = false;
}  // namespace

void SetExternalShell(ExternalShell* shell) { g_shell = shell; }
// Until SetExternalShell receives a non-null shell, callers get the file's default ExternalShell
// object, so this never returns null.
ExternalShell& GetExternalShell() { return g_shell ? *g_shell : g_nullShell; }
void SetExternalLinkWindow(LinkWindow* window) { g_linkWindow = window; }
LinkWindow* GetExternalLinkWindow() { return g_linkWindow; }
bool AreHomeOfficeKeysBlocked() { return g_homeOfficeBlocked; }
void SetHomeOfficeKeysBlocked(bool blocked) { g_homeOfficeBlocked = blocked; }

bool IsChapterRemoteMessage(uint32_t message) {
    // Numbers that are not registered message numbers are rejected before any remote-control name
    // is compared.
    if (!IsRegisteredMessageNumber(message)) return false;
    for (const char* name : {kRegRmcSel, kRegRmcUp, kRegRmcDown, kRegRmcSr, kRegRmcZoomIn, kRegRmcZoomOut,
                             kRegRmcMapView, kRegRmcMapMove, kRegRmcHome, kRegRmcOffice, kRegRmcCurPos, kRegRmcInfo,
                             kRegRmcRegPos, kRegRmcGuideEnd, kRegRmcMenu}) {
        if (RegisterLinkMessage(name) == message) return true;
    }
    return false;
}

bool IsRemoteMessageBlocked(uint32_t message) {
    // Only the home and office keys are blocked, and only while command 1018 has set the flag and
    // 1019 has not cleared it.
    return g_homeOfficeBlocked &&
           (message == RegisterLinkMessage(kRegRmcHome) || message == RegisterLinkMessage(kRegRmcOffice));
}

void BroadcastStatus(int32_t code, int32_t value) {
    // Status 6 is dropped when its value is at or above the route message filter. For example, a
    // filter of 3 drops 6/3 and 6/5 but sends 6/2.
    if (code == 6 && value >= CMgrConfigGlobalData::Instance().m_routeMessageFilter) return;
    DebugTrace(3, "[SHELL] status %d %d\n", code, value);
    // The status is recorded in the run record even when no link window is installed.
    runrecord::Status(code, value);
    if (!g_linkWindow) return;
    // The code is sign-extended to 64 bits, so a negative code keeps its value in wParam.
    g_linkWindow->Broadcast(RegisterLinkMessage(kRegStatus), static_cast<uint64_t>(static_cast<int64_t>(code)), value);
}

void BroadcastRegistered(const char* name, uint64_t wParam) {
    if (!g_linkWindow) return;
    g_linkWindow->Broadcast(RegisterLinkMessage(name), wParam, 0);
}

// ---------------------------------------------------------------------------
// Blocks

int DegreeMinuteToMapUnits(double value, double maxDegrees, int32_t* units) {
    // The value is degrees times 100 plus minutes. For example, 12730.5 gives 127 degrees and 30.5
    // minutes, about 127.51 degrees and within 180. 12760.0 fails because its minutes reach 60,
    // and -3730.0 gives -37 degrees and 30 minutes.
    if (!std::isfinite(value)) return 0;
    const double degrees = std::trunc(value / 100.0);
    const double minutes = std::fabs(value - degrees * 100.0);
    if (minutes >= 60.0 || std::fabs(degrees) + minutes / 60.0 > maxDegrees) return 0;
    int32_t out = 0;
    // The range check above runs first, and this conversion can still refuse the value.
    if (!DegreeMinutesToMapUnits(value, out)) return 0;
    *units = out;
    return 1;
}

// A UTF-16 text from the cursor up to its terminator, at most maxChars
// characters; false when no terminator comes within the block or in time.
static bool ReadTerminatedText(platform::ByteReader& r, size_t maxChars, std::u16string* out) {
    out->clear();
    // A trailing odd byte is never read as a character, so the text then counts as unterminated.
    while (r.Has(2)) {
        const char16_t c = static_cast<char16_t>(r.U16());
        if (c == 0) return true;
        // The limit is checked only before a character is stored, so exactly maxChars characters
        // followed by the terminator are accepted.
        if (out->size() == maxChars) return false;
        out->push_back(c);
    }
    return false;
}

int ReadPositionBlock(const uint8_t* bytes, size_t size, PositionBlock* out) {
    // 18 bytes is the least that holds two 8-byte coordinates and a 2-byte terminator.
    if (!bytes || size < 18) return 0;
    platform::ByteReader r(bytes, size);
    const double x = r.F64();
    const double y = r.F64();
    PositionBlock block;
    // Longitude is checked against 180 degrees and latitude against 90, and out changes only when
    // 1 is returned.
    if (!DegreeMinuteToMapUnits(x, 180.0, &block.x) || !DegreeMinuteToMapUnits(y, 90.0, &block.y)) return 0;
    if (!ReadTerminatedText(r, 64, &block.name)) return 0;
    *out = std::move(block);
    return 1;
}

int ReadRoutePointsBlock(const uint8_t* bytes, size_t size, UIExternalPosSource (&out)[kUIExternalPosCount]) {
    // The block must be exactly kRoutePointsBlockBytes long, and each entry is read as two 4-byte
    // integers followed by two 8-byte doubles.
    if (!bytes || size != kRoutePointsBlockBytes) return 0;
    platform::ByteReader r(bytes, size);
    for (UIExternalPosSource& e : out) {
        e.nValid = r.I32();
        e.nUnused = r.I32();
        e.dLongitude = r.F64();
        e.dLatitude = r.F64();
        int32_t units = 0;
        // An entry that claims validity but has an out-of-range coordinate is marked invalid, and
        // the rest of the block is still accepted; the converted units only serve as a check and
        // are discarded.
        if (e.nValid == 1 &&
            (!DegreeMinuteToMapUnits(e.dLongitude, 180.0, &units) || !DegreeMinuteToMapUnits(e.dLatitude, 90.0, &units))) {
            e.nValid = 0;
        }
    }
    // The result is 0 when the reader ran past the end of the block.
    return r.Ok() ? 1 : 0;
}

int ReadSpeechResultBlock(int64_t dwData, const uint8_t* bytes, size_t size, SpeechResultBlock* out) {
    // A null block with size 0 is accepted and yields an empty text.
    if (!bytes && size > 0) return 0;
    platform::ByteReader r(bytes, size);
    SpeechResultBlock block;
    // The value comes from dwData, truncated to 32 bits.
    block.value = static_cast<int32_t>(dwData);
    // The speech program may count the terminator in cbData or not: a text
    // that runs to the block's end is whole.
    bool terminated = false;
    while (r.Has(2)) {
        const char16_t c = static_cast<char16_t>(r.U16());
        if (c == 0) {
            terminated = true;
            break;
        }
        // A text longer than kSpeechTextMaxChars characters rejects the whole block.
        if (block.text.size() == kSpeechTextMaxChars) return 0;
        block.text.push_back(c);
    }
    // Bytes after a terminator are ignored.
    if (!terminated && r.Remaining() != 0) return 0;   // half a character at the end
    *out = std::move(block);
    return 1;
}

// ---------------------------------------------------------------------------
// Client windows

ExternalLink& ExternalLink::Instance() {
    static ExternalLink link;
    return link;
}

// Assigning a freshly constructed object returns every field, including the client windows and the
// remembered sends, to its initial value.
void ExternalLink::Reset() { *this = ExternalLink(); }

int ExternalLink::SendToClient(uint32_t client, int kind, int64_t dwData, const std::vector<uint8_t>& block) {
    // A client of 0 means there is no client, and otherwise the result of the copy is passed back.
    if (!g_linkWindow || client == 0) return 0;
    return g_linkWindow->CopyData(client, static_cast<uint64_t>(kind), dwData, block.data(), block.size());
}

static std::vector<uint8_t> ImagePath(const std::string& uiFolder, char letter, int32_t id) {
    // The block is zero-filled to a fixed size, and snprintf cuts a long path while keeping it
    // terminated. For example, folder "C:\UI", letter 'T' and id 7 give "C:\UI\NIP\T007.bmp".
    std::vector<uint8_t> block(ExternalLink::kImagePathBytes, 0);
    std::snprintf(reinterpret_cast<char*>(block.data()), block.size(), "%s\\NIP\\%c%03d.bmp", uiFolder.c_str(), letter,
                  id);
    return block;
}

int ExternalLink::SendTurnImage(int32_t turnId, int32_t value) {
    if (m_clientWindow == 0) return 0;
    // The same pair is never sent twice in a row. The pair is remembered before the send, so a
    // repeat is skipped whatever the previous send returned.
    if (turnId == m_lastTurnId && value == m_lastTurnValue) return 0;
    m_lastTurnId = turnId;
    m_lastTurnValue = value;
    // Turn id -1 sends an empty block with dwData 0.
    if (turnId == -1) return SendToClient(m_clientWindow, kKindTurnImage, 0, {});
    return SendToClient(m_clientWindow, kKindTurnImage, value, ImagePath(m_uiFolder, 'T', turnId));
}

int ExternalLink::SendSpeedMark(int32_t markId, int32_t value) {
    if (m_clientWindow == 0) return 0;
    if (markId == m_lastSpeedMarkId && value == m_lastSpeedMarkValue) return 0;
    m_lastSpeedMarkId = markId;
    m_lastSpeedMarkValue = value;
    // As with turn images, mark id -1 sends an empty block with dwData 0.
    if (markId == -1) return SendToClient(m_clientWindow, kKindSpeedMark, 0, {});
    return SendToClient(m_clientWindow, kKindSpeedMark, value, ImagePath(m_uiFolder, 'S', markId));
}

int ExternalLink::SendValue(int32_t value) {
    // A value equal to the last one sent is not sent again.
    if (m_clientWindow == 0 || value == m_lastValue) return 0;
    m_lastValue = value;
    return SendToClient(m_clientWindow, kKindValue, value, {});
}

int ExternalLink::SendGpsText() {
    if (m_textClientWindow == 0) return 0;
    CMgrConfigModuleGPS& gps = *CMgrConfigModuleGPS::Instance();
    // Sends happen only while the relay flag set by command 1020 is on.
    if (!gps.GetRelayFlag()) return 0;
    const uint32_t now = platform::GetTickCount();
    // After the first send, a new text goes out at most once per kTextPeriodMs, and the unsigned
    // difference stays correct across a wraparound of the tick counter.
    if (m_textSent && now - m_lastTextTick < kTextPeriodMs) return 0;
    char text[kTextMaxBytes] = {};
    const int length = gps.GetRelayText(text, sizeof text);
    if (length <= 0) return 0;
    m_textSent = true;
    m_lastTextTick = now;
    // The send time is also stored in the remote-control handler's m_lastTextTick.
    RemoteControlHandler::Instance().m_lastTextTick = now;
    // The block carries the text plus its terminating byte.
    const std::vector<uint8_t> block(text, text + length + 1);
    return SendToClient(m_textClientWindow, kKindText, 0, block);
}

// ---------------------------------------------------------------------------
// Remote control

RemoteControlHandler& RemoteControlHandler::Instance() {
    static RemoteControlHandler handler;
    return handler;
}

void RemoteControlHandler::Reset() { *this = RemoteControlHandler(); }

static const char* RemoteMessageName(int action) {
    switch (action) {
    case 1: return kRegRmcZoomOut;
    case 2: return kRegRmcZoomIn;
    case 3: return kRegRmcCurPos;
    case 4: return kRegRmcHome;
    case 5: return kRegRmcOffice;
    case 6: return kRegRmcRegPos;
    case 7: return kRegRmcGuideEnd;
    case 8: return kRegRmcMapView;
    case 9: return kRegRmcInfo;
    case 10: return kRegRmcMapMove;
    case 13: return kRegRmcMenu;
    case 14: return kRegRmcReroute;
    default: return nullptr;  // 11 and 12 have no message
    }
}

void RemoteControlHandler::Do(int chapter, int action, int32_t value) {
    // Nothing happens while the handler is disabled.
    if (!m_enabled) return;
    ExternalShell& shell = GetExternalShell();
    // Action 0 acts by chapter and by value (0, 1 or 2), then always broadcasts status 18 with the
    // value, even when the chapter took no action.
    if (action == 0) {
        if (value == 0) {
            if (chapter == 4 || chapter == 31 || chapter == 32) PostChapterEventLink(22);
            else if (chapter != 16) PostChapterEventLink(148);
        } else if (value == 1) {
            // In chapter 18, values 1 and 2 only set route progress requests 2 and 3, and action 3
            // there sets request 1 instead of sending a message.
            if (chapter == 18) {
                m_routeProgressRequest = 2;
            } else if (chapter == 21) {
                shell.MarkRouteInfoPending();
                PostChapterEventLink(148);
                PostChapterEventLink(30);
            } else if (chapter != 31) {
                CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
                // While guidance is active, a used backup 2 is cleared when it matches the current
                // course and restored otherwise. Without guidance, the course start becomes the
                // last position when a start point exists, and backup 2 is cleared.
                if (shell.IsGuidanceActive()) {
                    if (course.IsBackupUsed(2)) {
                        if (course.IsSameAsBackup(2)) course.ClearBackup(2);
                        else course.RestoreBackup(2);
                    }
                } else {
                    _tagUISTRUCT_COURSEPOS start;
                    if (course.GetStartPoint(&start)) {
                        shell.UseAsLastPosition(start.PosInfo.wcPosition.x, start.PosInfo.wcPosition.y);
                    }
                    course.ClearBackup(2);
                }
                PostChapterEventLink(148);
                PostChapterEventLink(30);
            }
        } else if (value == 2) {
            if (chapter == 18) {
                m_routeProgressRequest = 3;
            } else if (chapter != 4 && chapter != 32) {
                if (chapter == 21) shell.MarkRouteInfoPending();
                PostChapterEventLink(148);
                PostChapterEventLink(31);
            }
        }
        BroadcastStatus(18, value);
        return;
    }
    // Actions 1 to 14 are sent as registered messages. Only action 10 carries the value in wParam,
    // and actions 11 and 12 send nothing.
    if (action >= 1 && action <= 14) {
        if (action == 3 && chapter == 18) {
            m_routeProgressRequest = 1;
            return;
        }
        const char* name = RemoteMessageName(action);
        if (name) BroadcastRegistered(name, action == 10 ? static_cast<uint64_t>(static_cast<int64_t>(value)) : 0);
        return;
    }
    if (action == 15 || action == 16) {
        // Actions 15 and 16 act only in chapters 16, 31 and 33.
        if (chapter != 16 && chapter != 31 && chapter != 33) return;
        if (action == 15) {
            // A value from 0 to 14 picks a code and index pair from this table; any other value
            // keeps the previous pair, but event 36 is still posted.
            static const int32_t kPairs[15][2] = {{151, 10}, {152, 11}, {361, 12}, {61, 13}, {155, 14},
                                                  {153, 15}, {243, 16}, {211, 17}, {212, 18}, {31, 19},
                                                  {32, 20},  {39, 21},  {66, 22},  {64, 23},  {0, 24}};
            if (value >= 0 && value < 15) {
                m_categoryCode = kPairs[value][0];
                m_categoryIndex = kPairs[value][1];
            }
            CompanionLink::Instance().ResizeAndPostEvent(chapter, 36);
        } else {
            CompanionLink::Instance().ResizeAndPostEvent(chapter, 35);
        }
    }
}

int RemoteControlHandler::TurnClass(int32_t code) {
    // The first list is searched first and no code appears in both lists, so every code maps to
    // one class, or to 0 when it is in neither.
    static const int kClass1[] = {12, 13, 14, 15, 35, 45, 47, 49, 53, 65, 67, 69, 73, 74, 100, 103, 108, 110, 113, 118,
                                  150, 152, 155};
    static const int kClass2[] = {17, 18, 19, 20, 23, 24, 36, 46, 48, 50, 51, 52, 54, 66, 68, 70, 71, 72, 101, 104,
                                  109, 111, 114, 119, 151, 153};
    for (int c : kClass1) {
        if (c == code) return 1;
    }
    for (int c : kClass2) {
        if (c == code) return 2;
    }
    return 0;
}

void RemoteControlHandler::ReportTurn(int32_t turnCode, int32_t distanceM) {
    if (!CMgrConfigGlobalData::Instance().m_ledControl) return;
    // Only turns 0 to 300 m away are classed. For example, code 12 at 250 m broadcasts status 20
    // with class 1, the same code at 200 m sends nothing, and at 350 m status 21 ends the report.
    const int cls = turnCode >= 0 && distanceM >= 0 && distanceM <= 300 ? TurnClass(turnCode) : 0;
    if (cls != 0) {
        // A change of turn code sends status 20 again even when the class stays the same.
        if (m_turnReported == 0 || m_turnReportedCode != turnCode) {
            m_turnReported = cls;
            m_turnReportedCode = turnCode;
            BroadcastStatus(20, cls);
        }
    } else if (m_turnReported != 0) {
        m_turnReported = 0;
        m_turnReportedCode = -1;
        BroadcastStatus(21, 0);
    }
}

void RemoteControlHandler::ReportCamera(int32_t type) {
    if (!CMgrConfigGlobalData::Instance().m_ledControl) return;
    // Types 1 to 10 are reported except 3, 6 and 9. For example, type 4 sends status 22/4, and a
    // following type 3 sends status 23/0 once.
    const bool reportable = type >= 1 && type <= 10 && type != 3 && type != 6 && type != 9;
    if (reportable) {
        if (m_cameraReported != type) {
            m_cameraReported = type;
            BroadcastStatus(22, type);
        }
    } else if (m_cameraReported != 0) {
        m_cameraReported = 0;
        BroadcastStatus(23, 0);
    }
}

// ---------------------------------------------------------------------------
// Commands

void ExternalCommandDispatcher(uint32_t message, uint64_t wParam, int64_t lParam) {
    const int32_t code = static_cast<int32_t>(wParam);
    // Copy-data messages find their block in the mailbox under the key lParam. Registered command
    // messages carry the value in lParam and have no block, and all other messages are ignored.
    if (message == kMsgCopyData) {
        CopyDataBlock block;
        // A block that was already taken or never stored is only traced.
        if (!CopyDataMailbox::Instance().Take(lParam, &block)) {
            DebugTrace(1, "[LINK] command %d: its copy data is gone\n", code);
            return;
        }
        DispatchExternalCommand(code, block.dwData, block.bytes.data(), block.bytes.size(), true);
    } else if (message == RegisterLinkMessage(kRegCommand)) {
        DispatchExternalCommand(code, lParam, nullptr, 0, false);
    }
}

static void DropBlock(int32_t code, size_t size) {
    DebugTrace(1, "[LINK] command %d: block of %zu bytes dropped\n", code, size);
}

void DispatchExternalCommand(int32_t code, int64_t value64, const uint8_t* block, size_t size, bool copyData) {
    ExternalShell& shell = GetExternalShell();
    // Chapter 0 stands for the case with no chapter manager.
    const int chapter = shell.HasChapterManager() ? shell.CurrentChapterId() : 0;
    const int32_t value = static_cast<int32_t>(value64);
    // The counter counts every dispatched command for the debug trace and is never reset.
    static uint32_t s_count = 0;
    ++s_count;
    if (CMgrConfigGlobalData::Instance().m_debugView) DebugTrace(0, "Remocon Msg : %d,%u\n", code, s_count);
    RemoteControlHandler& remote = RemoteControlHandler::Instance();
    switch (code) {
    case 1000: remote.Do(chapter, 0, value); break;
    case 1001: remote.Do(chapter, 1, value); break;
    case 1002: remote.Do(chapter, 2, value); break;
    case 1003: remote.Do(chapter, 3, value); break;
    case 1004: remote.Do(chapter, 4, value); break;
    case 1005: remote.Do(chapter, 5, value); break;
    // 1007 names the client window for turn, mark and value sends, and 1008 clears it so those
    // sends stop.
    case 1007: ExternalLink::Instance().SetClientWindow(static_cast<uint32_t>(value)); break;
    case 1008: ExternalLink::Instance().SetClientWindow(0); break;
    case 1009: remote.Do(chapter, 6, value); break;
    case 1010: remote.Do(chapter, 7, value); break;
    case 1011: shell.SetSoftwareMute(value); break;
    case 1012: remote.Do(chapter, 8, value); break;
    case 1013: remote.Do(chapter, 9, value); break;
    case 1014: remote.Do(chapter, 10, value); break;
    // 0 only leaves the prompts un-ducked; they still play.
    case 1015: shell.SetDuckEnabled(value ? 1 : 0); break;
    case 1016: CompanionLink::Instance().RequestExit(platform::GetTickCount()); break;
    case 1017: CMgrConfigGlobalData::Instance().m_function = value; break;
    case 1018: SetHomeOfficeKeysBlocked(true); break;
    case 1019: SetHomeOfficeKeysBlocked(false); break;
    case 1020:
        // 1020 turns the GPS text relay on and names its window, and 1021 turns both off.
        CMgrConfigModuleGPS::Instance()->SetRelayFlag(1);
        ExternalLink::Instance().SetTextClientWindow(static_cast<uint32_t>(value));
        break;
    case 1021:
        CMgrConfigModuleGPS::Instance()->SetRelayFlag(0);
        ExternalLink::Instance().SetTextClientWindow(0);
        break;
    case 1022: remote.Do(chapter, 14, value); break;
    case 1023: {
        UIExternalPosSource entries[kUIExternalPosCount];
        // An invalid block leaves the stored external positions unchanged.
        if (!ReadRoutePointsBlock(block, size, entries)) {
            DropBlock(code, size);
            break;
        }
        CMgrConfigUIInfo::Instance()->SetExternalPositions(entries);
        break;
    }
    case 1024:
    case 1025: {
        // Without a chapter manager, 1024 and 1025 are ignored before the block is read.
        if (!shell.HasChapterManager()) break;
        PositionBlock place;
        if (!ReadPositionBlock(block, size, &place)) {
            DropBlock(code, size);
            break;
        }
        // 1024 only stores the place as the course position. 1025 resets the current course and
        // makes the place its destination with route type 2.
        if (code == 1024) {
            CMgrConfigUIInfo::Instance()->m_CoursePos = MakeCoursePos(place.x, place.y, place.name, 13, 1);
        } else {
            CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
            course.Reset();
            course.m_eRouteType = 2;
            course.SetDestination(MakeCoursePos(place.x, place.y, place.name, 1));
        }
        // The first event depends on the chapter (22 in chapter 32, 148 otherwise), and the second
        // depends on the command.
        PostChapterEventLink(chapter == 32 ? 22 : 148);
        PostChapterEventLink(code == 1024 ? 13 : 12);
        break;
    }
    case 1100: remote.Do(chapter, 15, value); break;
    case 1101: remote.Do(chapter, 16, value); break;
    default:
        // Only copy-data commands with unknown codes are stored as speech results, and unknown
        // registered commands are dropped.
        if (copyData) SpeechRecogLink::Instance().StoreResult(code, value64, block, size);
        break;
    }
}
