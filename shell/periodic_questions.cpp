/*
 * Passes a question to the chapter message box, as text or as a text id, with its time-out, and
 * returns the answer.
 */
#include "shell/periodic_links.h"
#include "shell/ui_utils.h"

uint32_t AskDriver(int type, const std::u16string& text, int timeoutMs) {
    return ShowChapterMessageBox(type, text.c_str(), timeoutMs);
}

uint32_t AskDriverById(int type, int textId, int timeoutMs) { return ShowChapterMessageBoxById(type, textId, timeoutMs); }
