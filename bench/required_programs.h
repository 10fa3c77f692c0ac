#pragma once
// The other programs a benchmark runs: the program and the tools built
// beside it, and the peers it measures ours against. A missing one ends
// the benchmark program before its figures, saying which one and how to
// get it, with exit status 1: without it the run would report nothing
// true, or fail later on files that program did not write.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/shell/navi_process.h"

namespace navi_bench {

// A program of this build ("program/navi", "tools/gallery"): its path, or
// the end of the benchmark program when it is not built.
inline std::string RequireBuiltProgram(const std::string& relative) {
    const std::string path = navitest::BuiltProgram(relative);
    if (::access(path.c_str(), X_OK) != 0) {
        const std::string target = relative.substr(relative.rfind('/') + 1);
        std::fprintf(stderr, "%s is missing: build the target %s (cmake --build <dir> --target %s)\n",
                     path.c_str(), target.c_str(), target.c_str());
        std::exit(1);
    }
    return path;
}

// A program looked up on PATH ("gpsdecode"); how names what installs it.
inline void RequireOnPath(const std::string& name, const char* how) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty()) dir = ".";
        if (::access((dir + "/" + name).c_str(), X_OK) == 0) return;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    std::fprintf(stderr, "%s is missing: it is not on PATH (%s)\n", name.c_str(), how);
    std::exit(1);
}

}  // namespace navi_bench
