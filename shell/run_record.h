#pragma once
// The record of a run (`navi --record DIR`): one JSON object a line in
// "DIR/trace.jsonl", each with "t", the program's clock in milliseconds
// since the run began (the script's clock in a scripted run), and one of
//   {"run": "start"} / {"run": "end", "code": N}
//   {"chapter": ID}                    a screen shown
//   {"status": CODE, "value": V}       a status broadcast to the other programs
//   {"voice": [CLIP, ...], "kind": K, "stage": S, "distance_m": D}
//                                      a sentence the voice channel starts; kind,
//                                      stage and distance (to the point announced)
//                                      are those of the guidance announcement it
//                                      came from, absent for a direct sentence
//   {"reroute": "start" | "taken" | "failed"}
//   {"arrival": 1}
//   {"screenshot": FILE}               a picture written into DIR
//   {"note": TEXT}                     the script's note step
//   {"drawn": ID, "class": NAME, "placeholder": 0|1, "draw_us": N, "full": 0|1}
//                                      a chapter event switched to screen ID (of that
//                                      class; 1: the stand-in of a screen not built),
//                                      and N microseconds of real time passed from
//                                      the event to the first full draw (the presented
//                                      parts covered the whole client; full 0: they
//                                      never did before the next event, N is then the
//                                      last part's); for the gallery and benchmarks
//   {"ticks": N, "tick_median_us": M, "tick_worst_us": W, "fix_ticks": N2,
//    "fix_tick_median_us": M2, "fix_tick_worst_us": W2, "peak_rss_kb": P}
//                                      at the end: the main thread's time for each
//                                      150 ms update while guiding, and for those
//                                      of them that took a new fix (the fix, the
//                                      match, guidance, the voice decision, the
//                                      screen composed and presented); real time,
//                                      so for benchmarks, not for comparing
//                                      records; and the process's peak resident
//                                      memory
// A second run with the same folder appends to the file, so a journey over a
// restart is one record. Lines are written whole and flushed as they come:
// a run that is killed leaves every line before its end.
#include <cstdint>
#include <string>
#include <vector>

namespace runrecord {

// Opens (creates) the folder and its trace; false when it cannot.
bool Open(const std::string& folder, std::string* error = nullptr);
void Close(int exitCode);
bool IsOpen();
// The folder's path of a relative file name (absolute names stay as they are).
std::string PathIn(const std::string& file);

void Chapter(int32_t id);
void Status(int32_t code, int32_t value);
// kind < 0: a direct sentence (no announcement behind it).
void Voice(const uint32_t* clips, int count, int kind, int stage, int32_t distanceM);
void Reroute(const char* what);
void Arrival();
void Screenshot(const std::string& file);
void Note(const std::string& text);
void Drawn(int32_t id, const std::string& className, bool placeholder, uint32_t drawUs, bool full);
// The figures of the run (see above); ticks in microseconds, any order.
void Figures(std::vector<uint32_t> tickUs, std::vector<uint32_t> fixTickUs, long peakRssKb);

// Text as a JSON string (quotes and escapes).
std::string JsonText(const std::string& text);

}  // namespace runrecord
