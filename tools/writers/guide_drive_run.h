#pragma once
// A drive heard headless: a route taken into guidance by the guidance module
// (its gathering on "MODULESVC"), the car driven along it by the route
// simulation at a steady speed on the program's injectable clock, one
// guidance update every 150 ms, and every sentence the voice service hands
// over taken as channel 0 would play it: the channel is busy for as long as
// the sentence's clips last, and guidance is asked with "voice allowed" only
// while it is idle. On arrival the drive screen's arrival prompts are queued
// as it does.
//
// Used by tools/guide_drive and by the voice tests. Main thread only; the
// map-data manager and the guidance module are process-wide.
#include <cstdint>
#include <string>
#include <vector>

#include "guidance/collect_data.h"
#include "guidance/wave_bank.h"
#include "tools/writers/demo_drives.h"

namespace writers {

struct GuideDriveAnnouncement {
    uint32_t timeMs = 0;       // since the drive started
    int32_t travelM = 0;       // driven from the route's first link start
    int32_t distanceM = 0;     // to the point announced
    int kind = -1;             // voice kind 0..9
    int stage = 7;
    int32_t code = 0;          // turn or route-point code, camera kind, or the id
    int32_t pointIndex = -1;
    std::vector<uint32_t> clips;
    uint32_t audioMs = 0;      // the clips' decoded length
    // The section control at the time (the camera state's section values).
    int32_t sectionActive = 0;
    int32_t sectionLengthM = 0;
    int32_t sectionDrivenM = 0;
    double sectionAllowedS = 0.0;
};

struct GuideDriveOptions {
    DemoDrive drive;
    int speedKmh = 60;
    uint32_t tickMs = 150;
    uint32_t maxDriveMs = 60u * 60u * 1000u;
    // The drive screen's prompts on arrival.
    bool arrivalPrompts = true;
    // When set, the gathered tables of the route guided.
    tagSVCROUTEDATA* routeOut = nullptr;
    // When set, the wall time of every guidance update in microseconds
    // (benchmarks).
    std::vector<double>* stepMicros = nullptr;
};

class GuideDriveSession {
public:
    GuideDriveSession() = default;
    ~GuideDriveSession();
    GuideDriveSession(const GuideDriveSession&) = delete;
    GuideDriveSession& operator=(const GuideDriveSession&) = delete;

    // Opens the map of a data root, its voice banks (for the sentences'
    // lengths), and starts the guidance module when it is not running.
    bool Open(const std::string& root, std::string* error);
    // Drives a route from its start to the goal; false with the reason when
    // the route cannot be guided.
    bool Run(const GuideDriveOptions& options, std::vector<GuideDriveAnnouncement>* out, std::string* error);
    const MgrWaveBankSet& Banks() const { return m_banks; }
    void Close();

private:
    bool m_open = false;
    // What Open started is ended by Close, so that the process ends with
    // nothing of the map or the guidance module left on its heap.
    bool m_openedMap = false;
    bool m_startedModule = false;
    MgrWaveBankSet m_banks;
};

}  // namespace writers
