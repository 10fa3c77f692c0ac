/*
 * Turns the journey's list of links into one fix a second and writes it as two receiver logs.
 * PlanJourneyDrive plans the whole list, cuts it down to the stretch from the start to the goal,
 * and puts a slow roll-out before that stretch and a stand after it. WriteJourneyDrives opens the
 * map only for that planning, then writes the drive log and a parked log without a fix under the
 * root.
 */
#include "tools/writers/journey_drive.h"

#include "mapdb/link_id.h"
#include "mapdb/mgr_map.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace writers {

// With the rule below, street 2 blocks 0 to 2 give 9, 10 and 11, avenue 3 blocks 2 and 3 give 35
// and 36, and street 4 block 3 gives 20. Avenue 4 block 3 (40) and street 3 block 3 (16) carry the
// reverse bit.
const std::vector<uint32_t>& JourneyDriveLinks() {
    // Street j, block i is link j * 4 + i + 1; avenue i, block j is link
    // 21 + i * 4 + j (see demo_map.cpp).
    static const std::vector<uint32_t> links = {9,  10, 11, 35, 36,
                                                20, 40 | kMneLinkReverseBit, 16 | kMneLinkReverseBit};
    return links;
}

std::vector<DriveFix> PlanJourneyDrive(CMgrMap& map) {
    const DriveOptions options = DemoDriveOptions();
    const std::vector<DriveFix> planned = PlanDrive(map, JourneyDriveLinks(), options);
    if (planned.empty()) return {};
    const int32_t startX = static_cast<int32_t>(kJourneyStartLon * kMapUnitsPerDegree);
    const int32_t goalX = static_cast<int32_t>(kJourneyGoalLon * kMapUnitsPerDegree);
    const uint32_t lastLink = JourneyDriveLinks().back();
    // From the start on the first link to the place on the last.
    std::vector<DriveFix> moving;
    for (const DriveFix& fix : planned) {
        // Only fixes on the first link are tested against the start: the car drives east there, so
        // fixes west of startX come before it.
        if (fix.linkId == JourneyDriveLinks().front() && fix.truth.x < startX) continue;
        moving.push_back(fix);
        // The last link is driven westwards, so the first fix on it at or west of goalX is the
        // stop; that fix is kept and ends the loop.
        if (fix.linkId == lastLink && fix.truth.x <= goalX) break;
    }
    if (moving.empty()) return {};
    // Before it: rolling out of its parking place at walking pace, the
    // last seconds of the first link before the start.
    DriveOptions slow = options;
    slow.speedKmh = kJourneyRollKmh;
    // The first link is planned again on its own at walking pace; its fixes west of the start are
    // the stretch out of the parking place.
    const std::vector<DriveFix> crawl = PlanDrive(map, {JourneyDriveLinks().front()}, slow);
    std::vector<DriveFix> rolling;
    for (const DriveFix& fix : crawl) {
        if (fix.truth.x < startX) rolling.push_back(fix);
    }
    // Fewer slow fixes than kJourneyRollSeconds gives an empty result, which WriteJourneyDrives
    // reports as a link that cannot be read.
    if (rolling.size() < static_cast<size_t>(kJourneyRollSeconds)) return {};
    auto standing = [](DriveFix fix) {
        fix.speedKmh = 0;
        return fix;
    };
    std::vector<DriveFix> drive(rolling.end() - kJourneyRollSeconds, rolling.end());
    drive.insert(drive.end(), moving.begin(), moving.end());
    drive.insert(drive.end(), kJourneyParkedSeconds, standing(moving.back()));
    // The times are renumbered so that the roll, the drive and the stand run one second apart
    // throughout, replacing the times both plans gave.
    for (size_t i = 0; i < drive.size(); ++i) {
        drive[i].secondsOfDay = options.startSecondsOfDay + static_cast<int32_t>(i);
    }
    return drive;
}

bool WriteJourneyDrives(const std::string& root, std::string* error) {
    CMgrMap map;
    if (!map.Open(root)) {
        if (error) *error = "cannot open the map of " + root;
        return false;
    }
    std::vector<DriveFix> drive = PlanJourneyDrive(map);
    // The map is needed only for planning, so it is closed before any file is written.
    map.Close();
    if (drive.empty()) {
        if (error) *error = "a link of the journey cannot be read";
        return false;
    }
    const DriveOptions options = DemoDriveOptions();
    if (!platform::MakeDirectories(platform::ResolveUnder(root, kJourneyFolder))) {
        if (error) *error = "cannot make the journey's folder";
        return false;
    }
    if (!platform::AtomicReplaceFile(platform::ResolveUnder(root, kJourneyDriveFile), FormatNmeaDrive(drive, options),
                                     error)) {
        return false;
    }
    // Parked: the receiver talks but has no fix.
    std::vector<DriveFix> parked(60, drive.back());
    // Sixty seconds at the final position with noFix set; its times start again at the start
    // second, separately from the drive log.
    for (size_t i = 0; i < parked.size(); ++i) {
        parked[i].noFix = true;
        parked[i].speedKmh = 0;
        parked[i].secondsOfDay = options.startSecondsOfDay + static_cast<int32_t>(i);
    }
    return platform::AtomicReplaceFile(platform::ResolveUnder(root, kJourneyParkedFile),
                                       FormatNmeaDrive(parked, options), error);
}

}  // namespace writers
