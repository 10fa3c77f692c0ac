#pragma once
// The steps of a scripted run: a readable list, one step a line, '#'
// starts a comment.
//   touch X Y              press and release at (X, Y)
//   drag X1 Y1 X2 Y2 [MS]  press, move in steps, release (MS: the drag's time, 300)
//   key NAME|CODE          press and release a key (escape, left, right, up, down, f2, f3, enter,
//                          ctrl+c: the frame's debug copy of the map coordinates)
//   type TEXT              typed characters
//   event N                chapter event N
//   command N [TEXT]       an inter-program command (traced until the link exists)
//   close                  the window's close button
//   wait MS                the program's clock runs MS milliseconds
//   screenshot PATH        the picture on the window as PNG (PPM for a ".ppm"
//                          name); with --record a relative PATH lies in its folder
//   expect-chapter ID      the current chapter must be ID
//   expect-reached ID      chapter ID must have been shown since the last expect-reached of
//                          it (or the start), even if it has handed on by itself since
//   expect-pixel X Y RRGGBB [TOL]  the picture's colour at (X, Y), each channel within TOL (8)
//   expect-shown 0|1       whether the window is shown
//   expect-window W H      the window's size
//   expect-gps LON LAT [M] the receiver's latest valid fix lies within M metres (2)
//                          of LON LAT (decimal degrees)
//   wait-traffic N         the clock runs until the traffic link has handed N messages to
//                          the traffic engine since start (60 s of real time at most)
//   settle-traffic N       from here on the clock stands still (each time 30 s of real
//                          time at most) while the traffic link waits on its receiver: for
//                          the answers to its greeting and status request, for its own
//                          state check that came due, and after its start for the first N
//                          data messages; so the receiver's messages reach the screens at
//                          the same moment of the script on any machine
//   wait-gps LON LAT [M]   the clock runs until the receiver's fix lies within M metres (2)
//                          of LON LAT (a real receiver talks in real time; 60 s at most)
//   wait-speech N          the clock runs until the speech program's link has stored N
//                          recognised results since start (60 s of real time at most)
//   note TEXT              a line of the run's record (--record): where the
//                          journey stands; nothing else happens
//   expect-sound CH N [VOLUME [PEAK]]  sound channel CH (0 voice, 1 interface sounds) of a
//                          headless run has played N sounds; the last one at device volume
//                          VOLUME (0-65535) and with PEAK as its largest 16-bit sample
//   expect-sound-levels GAIN LEVEL  both sound channels' gain (thousandths) and the sound
//                          unit's volume level (0-15)
//   quit                   ends the run as the window's close does
// A message box a step opens does not stop the script: the next steps run
// inside it (a touch on its button answers it 20 ms later, so a wait
// follows before the answer's effect is checked; a wait runs out its
// time-out). A script that ends with a box open leaves it unanswered.
#include <cstdint>
#include <string>
#include <vector>

// The key step's code of Ctrl+C (beyond the single keys' codes).
inline constexpr int32_t kScriptKeyCtrlC = 0x10043;

struct ScriptStep {
    enum Kind { kTouch, kDrag, kKey, kType, kEvent, kCommand, kClose, kWait, kScreenshot, kExpectChapter,
                kExpectPixel, kExpectShown, kExpectWindow, kExpectGps, kWaitTraffic, kSettleTraffic, kWaitGps, kWaitSpeech, kNote,
                kExpectSound, kExpectSoundLevels, kExpectReached, kQuit };
    Kind kind = kWait;
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;   // expect-gps, wait-gps: a, b in millionths of a degree
    std::string text;
    int line = 0;
};

// False with "line N: ..." in error for a step it does not know.
bool ParseScript(const std::string& text, std::vector<ScriptStep>& out, std::string* error);
