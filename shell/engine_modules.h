#pragma once
// The program's engine modules as the start-up starts them, in their fixed
// order: map data, route planning, guidance, positioning, drawing, search,
// and traffic when the TPEG setting is 1.
#include <string>

#include "render/draw_map.h"
#include "shell/startup_thread.h"
#include "traffic/module_tpeg.h"

struct ProgramModuleConfig {
    std::string dataRoot;        // native
    int clientWidth = 800;
    int clientHeight = 480;
    int tpeg = 0;
    std::string runtimeFolder;   // where the traffic receiver's socket lies (empty: its default)
    std::string gpsReplayLog;    // a GPS log replayed in place of the receiver (empty: none)
    int hil = 0;                 // HIL: the device library is in use
};

// The drawing module's start record: the picture size, the data root and,
// with the device library in use, the device's model name in the 8-bit code
// page (whole characters, at most 19 bytes; empty without the library).
MneDrawInit ProgramDrawInit(const ProgramModuleConfig& config);

void AddProgramModules(EngineModules& modules, const ProgramModuleConfig& config);

// The traffic module's start record: the data root, the receiver's folder,
// the state time limit, the driver's DMB broadcaster (chosen, and published
// as "TC", here) and whether any broadcaster is switched on.
TrafficModuleSettings TrafficStartRecord(const std::string& dataRoot, const std::string& runtimeFolder);
