/*
 * Turns a test script's text into ScriptSteps, one step for each line. A '#' starts a comment and
 * blank lines are skipped. The verb chooses the kind, and the helpers fill the fields a to e and
 * text. The first line that cannot be read stops the parse with an error naming its line number.
 * out is cleared first, so after a failure it holds only the steps before the bad line.
 */
#include "shell/script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "shell/window_messages.h"

namespace {

// The whole word must be a decimal number within ±1000000000, so "12x" or "1e3" fails.
bool Int(std::istringstream& in, int32_t& out) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != 0 || v < -1000000000L || v > 1000000000L) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Takes a name from the table, "ctrl+c", or a decimal key code from 1 to 255. Anything else gives
// -1, which the key step rejects because it needs a code above 0.
int32_t KeyByName(const std::string& name) {
    static const struct {
        const char* name;
        uint32_t code;
    } kKeys[] = {{"escape", kVkEscape}, {"left", kVkLeft}, {"right", kVkRight}, {"up", kVkUp},
                 {"down", kVkDown},     {"f2", kVkF2},     {"f3", kVkF3},       {"enter", kVkReturn}};
    for (const auto& k : kKeys) {
        if (name == k.name) return static_cast<int32_t>(k.code);
    }
    if (name == "ctrl+c") return kScriptKeyCtrlC;
    char* end = nullptr;
    const long v = std::strtol(name.c_str(), &end, 10);
    if (end != name.c_str() && *end == 0 && v > 0 && v < 256) return static_cast<int32_t>(v);
    return -1;
}

// Decimal degrees as millionths of a degree.
bool MicroDegrees(std::istringstream& in, int32_t& out, double limit) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != 0 || !(v >= -limit && v <= limit)) return false;
    out = static_cast<int32_t>(v * 1e6 + (v < 0 ? -0.5 : 0.5));
    return true;
}

// Leading spaces and tabs are removed and trailing ones kept; an empty rest gives "".
std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    const size_t first = rest.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : rest.substr(first);
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptStep>& out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    out.clear();
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        // A '#' anywhere ends the line, so text for type, note or screenshot cannot contain it.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string verb;
        if (!(in >> verb)) continue;
        ScriptStep step;
        step.line = number;
        bool ok = true;
        if (verb == "touch") {
            step.kind = ScriptStep::kTouch;
            ok = Int(in, step.a) && Int(in, step.b);
        } else if (verb == "drag") {
            step.kind = ScriptStep::kDrag;
            ok = Int(in, step.a) && Int(in, step.b) && Int(in, step.c) && Int(in, step.d);
            // The optional fifth number, the duration, is 300 when absent and must not be
            // negative.
            if (ok && !Int(in, step.e)) step.e = 300;
            ok = ok && step.e >= 0;
        } else if (verb == "key") {
            step.kind = ScriptStep::kKey;
            std::string name;
            // The key code is stored in step.a inside the test itself.
            ok = static_cast<bool>(in >> name) && (step.a = KeyByName(name)) > 0;
        } else if (verb == "type") {
            step.kind = ScriptStep::kType;
            step.text = Rest(in);
            ok = !step.text.empty();
        } else if (verb == "event") {
            step.kind = ScriptStep::kEvent;
            ok = Int(in, step.a);
        } else if (verb == "command") {
            step.kind = ScriptStep::kCommand;
            ok = Int(in, step.a);
            step.text = Rest(in);
        } else if (verb == "close") {
            step.kind = ScriptStep::kClose;
        } else if (verb == "wait") {
            step.kind = ScriptStep::kWait;
            ok = Int(in, step.a) && step.a >= 0;
        } else if (verb == "screenshot") {
            step.kind = ScriptStep::kScreenshot;
            step.text = Rest(in);
            ok = !step.text.empty();
        } else if (verb == "expect-chapter") {
            step.kind = ScriptStep::kExpectChapter;
            ok = Int(in, step.a);
        } else if (verb == "expect-pixel") {
            step.kind = ScriptStep::kExpectPixel;
            std::string colour;
            // Six hexadecimal digits: strtol alone would also take a sign or "0x".
            ok = Int(in, step.a) && Int(in, step.b) && static_cast<bool>(in >> colour) && colour.size() == 6 &&
                 std::all_of(colour.begin(), colour.end(), [](unsigned char ch) { return std::isxdigit(ch) != 0; });
            // Checked as six hex digits above, so "ff8000" gives 0xFF8000.
            if (ok) step.c = static_cast<int32_t>(std::strtol(colour.c_str(), nullptr, 16));
            // The optional tolerance is 8 when absent.
            if (ok && !Int(in, step.d)) step.d = 8;
        } else if (verb == "expect-reached") {
            step.kind = ScriptStep::kExpectReached;
            ok = Int(in, step.a);
        } else if (verb == "expect-shown") {
            step.kind = ScriptStep::kExpectShown;
            ok = Int(in, step.a);
        } else if (verb == "expect-window") {
            step.kind = ScriptStep::kExpectWindow;
            ok = Int(in, step.a) && Int(in, step.b);
        } else if (verb == "expect-gps" || verb == "wait-gps") {
            step.kind = verb == "expect-gps" ? ScriptStep::kExpectGps : ScriptStep::kWaitGps;
            // The first value must lie within ±180 and the second within ±90; both are stored in
            // millionths of a degree.
            ok = MicroDegrees(in, step.a, 180.0) && MicroDegrees(in, step.b, 90.0);
            // The optional third number is 2 when absent and must not be negative.
            if (ok && !Int(in, step.c)) step.c = 2;
            ok = ok && step.c >= 0;
        } else if (verb == "wait-traffic" || verb == "wait-speech" || verb == "settle-traffic") {
            step.kind = verb == "wait-traffic"     ? ScriptStep::kWaitTraffic
                        : verb == "wait-speech"    ? ScriptStep::kWaitSpeech
                                                   : ScriptStep::kSettleTraffic;
            ok = Int(in, step.a) && step.a >= 0;
        } else if (verb == "note") {
            step.kind = ScriptStep::kNote;
            step.text = Rest(in);
            ok = !step.text.empty();
        } else if (verb == "expect-sound") {
            step.kind = ScriptStep::kExpectSound;
            // a must be 0 or 1 and b must not be negative.
            ok = Int(in, step.a) && Int(in, step.b) && step.a >= 0 && step.a <= 1 && step.b >= 0;
            // -1: not checked.
            if (ok && !Int(in, step.c)) step.c = -1;
            if (ok && !Int(in, step.d)) step.d = -1;
            // The optional c and d may be -1 for "not checked"; otherwise c can be at most 65535
            // and d at most 32768.
            ok = ok && step.c >= -1 && step.c <= 65535 && step.d >= -1 && step.d <= 32768;
        } else if (verb == "expect-sound-levels") {
            step.kind = ScriptStep::kExpectSoundLevels;
            // b must lie between 0 and 15.
            ok = Int(in, step.a) && Int(in, step.b) && step.b >= 0 && step.b <= 15;
        } else if (verb == "quit") {
            step.kind = ScriptStep::kQuit;
        } else {
            ok = false;
        }
        if (!ok) {
            // The quoted line is the one left after its comment was cut off.
            if (error) *error = "line " + std::to_string(number) + ": cannot read '" + line + "'";
            return false;
        }
        out.push_back(step);
    }
    return true;
}
