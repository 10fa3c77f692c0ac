#pragma once
// The program's sound unit (voice guidance on channel 0, the interface
// sounds on channel 1): opened at start on the map folder, right after the
// volume control has read its stored level, with both channels given the
// "SWAMP" gain and, when "SWVOLUMECTRL" is 1, the volume of the volume
// control (0 when muted, else its stored level); closed at the end after
// every engine module and screen has gone.
//
// A headless program plays into capture sinks that follow the program's
// clock; a scripted run's clock waits for the channels' threads through
// ProgramSoundSettling. Main thread.
#include <cstdint>

class CaptureAudioSink;

// capture: capture sinks instead of the SDL audio device. 1 when both
// channels run.
int OpenProgramSound(bool capture);
void CloseProgramSound();

// True while a channel's thread still has to catch up with the program's
// clock: a request not yet taken, or a sound whose end the clock has passed
// while the channel still says busy.
bool ProgramSoundSettling();

// The capture sink of a channel of a headless program; null otherwise.
const CaptureAudioSink* ProgramCaptureSink(int channel);
