/*
 * Runs the parser thread's message loop: each serial or replay message may be recorded into the
 * GPS log, is then parsed, and every completed fix goes through the publisher, the last-fix file,
 * the GPS settings block and the observer. InitInstance binds the NMEA store and the GPS block,
 * and Run and its helpers rely on both being set. Serial sentences are batched in a 16 KiB buffer
 * that is flushed when full, after kLogWriteOutMs, or before the log closes. Binary frames go
 * straight to the store. Messages 7 and 8 choose which source is parsed.
 */
#include "positioning/gps_parser_thread.h"

#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "platform/thread_util.h"
#include "positioning/gps_log.h"
#include "settings/module_gps.h"

CGPSParserThread::CGPSParserThread() = default;

// The unlimited wait means the loop, including its final CloseLog, has finished before the members
// it uses are destroyed.
CGPSParserThread::~CGPSParserThread() { StopThread(kMgrUnlimitedStopWaitMs); }

int CGPSParserThread::InitInstance() {
    // The buffer lives only between InitInstance and ExitInstance; RecordSerial treats an empty
    // buffer as a reason to write each message straight through.
    m_logBuffer.assign(kLogBufferBytes, 0);
    m_logFill = 0;
    m_lastWriteOutTick = 0;
    m_store = CGPSNMEAStore::Instance();
    m_block = CMgrConfigModuleGPS::Instance();
    m_parser.SetRelayTarget(m_block);
    DebugTrace(3, "CGPSParserThread InitInstance(0x%08x, 0x%08x)\r\n", platform::CurrentThreadId(),
               platform::GetTickCount());
    // Returning 0 before RegistThread leaves IsRegistered false, so senders addressing "GPSPARSER"
    // by name are refused.
    if (!m_store || !m_block) return 0;
    SetQuitFlag(0);
    if (!RegistThread()) return 0;
    // The release store pairs with the acquire load in IsRegistered and happens only after
    // RegistThread succeeded.
    m_registered.store(true, std::memory_order_release);
    return 1;
}

int CGPSParserThread::ExitInstance() {
    // Cleared before unregistering so that readers see false before the name goes away.
    m_registered.store(false, std::memory_order_release);
    UnregistThread();
    m_logBuffer.clear();
    // shrink_to_fit hands the 16 KiB back instead of only emptying the vector.
    m_logBuffer.shrink_to_fit();
    DebugTrace(3, "CGPSParserThread ExitInstance(0x%08x)\r\n", platform::CurrentThreadId());
    return 0;
}

int CGPSParserThread::StopThread(uint32_t timeoutMs) {
    // The base posts message 0 (which closes the log) and waits.
    return CMgrWorkThread::StopThread(timeoutMs);
}

bool CGPSParserThread::WriteOutBuffer() {
    // An empty buffer counts as success, so callers go on to their own write or close.
    if (m_logFill == 0) return true;
    int closeRequest = 0;
    const int ok = m_store->Write(m_logBuffer.data(), m_logFill, &closeRequest);
    // The fill is dropped whether or not the write succeeded, so buffered bytes are never retried.
    m_logFill = 0;
    // Restarts the write-out interval that RecordSerial measures.
    m_lastWriteOutTick = platform::GetTickCount();
    // Both a failed store write and a close request from the store end recording; false tells the
    // caller to drop the data in hand.
    if (closeRequest || !ok) {
        StopRecording();
        return false;
    }
    return true;
}

void CGPSParserThread::StopRecording() {
    // After a failed write or at the sentence limit the log is closed, so no
    // half-written log stays open.
    m_logFill = 0;
    m_store->Close();
}

void CGPSParserThread::CloseLog() {
    // Flushes only while the store reports logging. The fill is reset in any case, so stale bytes
    // never reach a later log.
    if (m_store->IsLogging(1)) WriteOutBuffer();   // what is buffered belongs in the log
    m_logFill = 0;
    m_store->Close();
}

void CGPSParserThread::RecordSerial(const uint8_t* data, uint32_t length) {
    // Nothing is buffered while no log is open.
    if (!m_store->IsLogging(0)) return;
    // A NMEA message carries its NUL: the log holds the sentence and '\n'.
    if (GetGpsProtocolMode() == kGpsProtocolNmea && length > 0 && data[length - 1] == 0) --length;
    int closeRequest = 0;
    // Binary frames, an empty buffer, or a message at least as large as the whole buffer (16384
    // bytes or more) are written directly. Pending bytes are flushed first so the log keeps
    // arrival order.
    if (GetGpsProtocolMode() == kGpsProtocolBinary || m_logBuffer.empty() || length >= m_logBuffer.size()) {
        if (!WriteOutBuffer()) return;
        if (!m_store->Write(data, length, &closeRequest) || closeRequest) StopRecording();
        return;
    }
    // A message that does not fit flushes first: with a fill of 16300 and 100 new bytes, the 16300
    // are written and the 100 land at offset 0. If that flush closed the log, the message is
    // dropped.
    if (m_logFill + length > m_logBuffer.size() && !WriteOutBuffer()) return;
    std::memcpy(m_logBuffer.data() + m_logFill, data, length);
    m_logFill += length;
    // The interval is only checked when a sentence arrives, so bytes from a stream that has gone
    // quiet stay buffered until the next message, a close or a stop.
    if (platform::GetTickCount() - m_lastWriteOutTick > kLogWriteOutMs) WriteOutBuffer();
}

void CGPSParserThread::HandleData(uint32_t code, const uint8_t* data, uint32_t length) {
    // Serial data is recorded even while replay is the accepted source; only the accepted code
    // goes on to the parser.
    if (code == kGpsMsgSerial) RecordSerial(data, length);
    if (code != m_accepted) return;
    int result;
    bool complete;
    if (GetGpsProtocolMode() == kGpsProtocolBinary) {
        result = m_parser.ParseBinary(data, length);
        complete = result == kGpsParseBinFix;
    } else {
        // Trailing NULs are stripped so the parser sees only sentence text; an all-NUL message
        // becomes an empty view.
        size_t textLength = length;
        while (textLength > 0 && data[textLength - 1] == 0) --textLength;
        result = m_parser.ParseNmea(std::string_view(reinterpret_cast<const char*>(data), textLength));
        // In NMEA mode only kGpsParseRmc finishes a fix; in binary mode only kGpsParseBinFix does.
        // Any other result returns without publishing.
        complete = result == kGpsParseRmc;
    }
    if (!complete) return;
    GpsFixRecord fix;
    m_parser.TakeFix(&fix);
    bool save = false;
    // Prepare returns the record to publish and whether to save it. OnSaved is called even when no
    // path is set, so the publisher's save schedule advances either way.
    const GpsFixRecord published = m_publisher.Prepare(fix, &save);
    if (save) {
        if (!m_lastFixPath.empty()) SaveLastGpsFix(m_lastFixPath, published);
        m_publisher.OnSaved();
    }
    // The block is updated before the observer and the counter, so a test that waits on
    // GetPublishedCount finds the block already holding the fix.
    m_block->PublishFix(published);
    if (m_observer) m_observer(published);
    m_published.fetch_add(1, std::memory_order_acq_rel);
}

void CGPSParserThread::Run() {
    // One byte larger than the kMgrModuleMaxPayload that GetThreadMessage is allowed to fill.
    std::vector<uint8_t> payload(kMgrModuleMaxPayload + 1);
    while (!GetQuitFlag()) {
        uint32_t sender = 0, code = 0, length = 0;
        // The kWaitSliceMs timeout makes the loop recheck the quit flag at least every 500 ms even
        // when no messages arrive.
        if (!GetThreadMessage(&sender, &code, payload.data(), kMgrModuleMaxPayload, &length, nullptr,
                              kWaitSliceMs)) {
            continue;
        }
        switch (code) {
            case kGpsMsgStop:
                // Buffered bytes are flushed and the log closed before quitting; the CloseLog
                // after the loop also covers exits where the quit flag was set without message 0.
                CloseLog();
                SetQuitFlag(1);
                break;
            case kGpsMsgSerial: HandleData(code, payload.data(), length); break;
            case kGpsMsgReplay:
                HandleData(code, payload.data(), length);
                // Counted after handling, so a waiter on GetReplayTakenCount knows that any fix
                // from this message has already been published.
                m_replayTaken.fetch_add(1, std::memory_order_acq_rel);
                break;
            case kGpsMsgOpenLog:
                // Closing first flushes and ends the previous log, so a new log never starts with
                // bytes buffered for the old one. The timer restarts so the first timed flush is a
                // full interval away.
                CloseLog();
                m_store->Open();
                m_lastWriteOutTick = platform::GetTickCount();
                break;
            case kGpsMsgCloseLog: CloseLog(); break;
            case kGpsMsgAcceptReplay:
                // Switching source resets the parser, so a partial sentence or frame from the
                // other source cannot combine with new data.
                m_accepted = kGpsMsgReplay;
                m_parser.Reset();
                break;
            case kGpsMsgAcceptSerial:
                m_accepted = kGpsMsgSerial;
                m_parser.Reset();
                break;
            default: break;
        }
    }
    CloseLog();
}
