/*
 * Holds the single speech-recognition link state. StoreResult keeps and counts the latest accepted
 * command-74 result, and callers poll HasResult and clear the flag. The two broadcast helpers send
 * their registered messages only while VOICEWARE is on.
 */
#include "shell/speech_link.h"

#include "foundation/debug_trace.h"
#include "settings/global_data.h"
#include "shell/external_link.h"
#include "shell/window_link.h"

SpeechRecogLink& SpeechRecogLink::Instance() {
    static SpeechRecogLink link;
    return link;
}

bool SpeechRecogLink::IsOn() { return CMgrConfigGlobalData::Instance().m_voiceware != 0; }

// Each accepted result overwrites the previous value and text. The stored count keeps rising
// across ClearResult, so a waiting script counts every result.
int SpeechRecogLink::StoreResult(int32_t code, int64_t value, const uint8_t* block, size_t size) {
    if (!IsOn() || code != kResultCode) return 0;
    SpeechResultBlock result;
    if (!ReadSpeechResultBlock(value, block, size, &result)) {
        DebugTrace(1, "[LINK] speech result of %zu bytes dropped: not a UTF-16 text of at most %zu characters\n", size,
                   kSpeechTextMaxChars);
        return 0;
    }
    m_resultValue = result.value;
    m_resultText = std::move(result.text);
    m_resultFlag = 1;
    ++m_storedCount;
    return 1;
}

// Assigning a default-built link puts the state back to 1, clears the result and text, and sets
// the stored count to 0.
void SpeechRecogLink::Reset() { *this = SpeechRecogLink(); }

int RequestSpeechInput() {
    if (!SpeechRecogLink::IsOn()) return 0;
    BroadcastRegistered(kRegRmcSr, 0);
    return 1;
}

int AnnounceMapExit() {
    if (!SpeechRecogLink::IsOn()) return 0;
    BroadcastRegistered(kRegMapExit, 0);
    return 1;
}
