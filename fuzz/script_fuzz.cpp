// The scripted run's step list: any text is read whole or refused with the
// number of its line. A script that is read has steps in line order, each
// with the values its form allows (non-negative waits, drag times and
// tolerances, positions on the globe, keys in range, the text a form needs).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptStep> steps;
    std::string error;
    if (!ParseScript(text, steps, &error)) {
        if (error.compare(0, 5, "line ") != 0) std::abort();
        return 0;
    }
    int lines = 1;
    for (char c : text) lines += c == '\n';
    int previous = 0;
    for (const ScriptStep& s : steps) {
        if (s.line <= previous || s.line > lines) std::abort();
        previous = s.line;
        switch (s.kind) {
            case ScriptStep::kWait:
                if (s.a < 0) std::abort();
                break;
            case ScriptStep::kDrag:
                if (s.e < 0) std::abort();
                break;
            case ScriptStep::kKey:
                if ((s.a <= 0 || s.a >= 256) && s.a != kScriptKeyCtrlC) std::abort();
                break;
            case ScriptStep::kType:
            case ScriptStep::kScreenshot:
                if (s.text.empty()) std::abort();
                break;
            case ScriptStep::kExpectPixel:
                if (s.c < 0 || s.c > 0xFFFFFF) std::abort();
                break;
            case ScriptStep::kExpectGps:
                if (s.a < -180000000 || s.a > 180000000 || s.b < -90000000 || s.b > 90000000 || s.c < 0) std::abort();
                break;
            default: break;
        }
    }
    return 0;
}
