#pragma once
// What the drive screens' parts show of guidance, taken once per tick.
//
// The guidance thread writes its state and lists while the main thread
// draws; the parts never walk those lists. The drive screen captures one
// DriveGuideView per tick (the guidance state copied under the guidance
// settings' lock, the guidance-point table of the guided route copied once
// per adopted route) and every part reads that copy. Tests and tools put
// their own view in its place (SetDriveGuideViewForTest).
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/guide_state.h"
#include "shell/ui_utils.h"

struct UISettingRecord;

inline constexpr int kDriveLaneWordMax = 14;
inline constexpr int kDriveLaneListMax = 6;
inline constexpr int kDriveServiceCodeMax = 8;
inline constexpr int32_t kRouteProgressNone = 300;
inline constexpr int32_t kRouteProgressGoal = 318;

// A guidance point of the guided route as the highway panel lists it.
struct DriveGuidePointRow {
    int32_t type = 0;        // the point's turn type (TurnTypeToTbtCode)
    uint32_t flags = 0;      // 0x1 turn, 0x2 junction, 0x4 direction, 0x8 rest area, 0x10 toll
    int32_t roadId = 0;      // points of one motorway share it (0: not on one)
    int32_t measureM = 0;    // from the route's origin
    int32_t measureS = 0;
    int32_t roadClass = 0;
    int32_t tollPrice = -1;
    int32_t serviceCount = 0;
    int32_t serviceCodes[kDriveServiceCodeMax] = {};
    std::u16string name;
    std::u16string directionName;
    std::u16string exitName;
};

// The guidance points of one guided route; immutable once captured.
struct DriveGuideRouteTable {
    uint32_t routeKey = 0;
    std::vector<DriveGuidePointRow> points;
};

// Average speed of the stretch between two guidance points.
struct DriveSectionSpeed {
    int32_t speedKmh = 0;
    int32_t speedClass = 1;  // 1 free .. 4 jammed
    int32_t lengthM = 0;
};

struct DriveTurn {
    int32_t type = 0;
    int32_t distanceM = 0;  // the first from the car, the second from the first
};

struct DriveLanePoint {
    int32_t count = 0;  // lane words
    uint32_t words[kDriveLaneWordMax] = {};
};

struct DriveSafetyView {
    // A camera ahead: its kind 0..30, limit and distance (-1 not known).
    int32_t cameraValid = 0;
    SafetyPointRecord camera;
    int32_t cameraDistanceM = -1;
    // Section speed control running.
    int32_t sectionActive = 0;
    int32_t sectionLimitKmh = 0;
    int32_t sectionAverageKmh = 0;
    int32_t sectionTravelledM = 0;
    int32_t sectionLengthM = 0;
    double sectionElapsedS = 0.0;  // since the section's start
    // Over the limit near the camera.
    int32_t overSpeedAlert = 0;
};

struct DriveGuideView {
    // Guidance runs on a route (state 3, or 4 in the route simulation).
    int32_t guiding = 0;
    // The next known turns (0..2).
    int32_t turnCount = 0;
    DriveTurn turns[2];
    // Lane points of the next turns and the lane list of the junction.
    int32_t lanePointCount = 0;
    DriveLanePoint lanePoints[2];
    int32_t laneListCount = 0;
    uint32_t laneList[kDriveLaneListMax] = {};
    // The road sign of the road ahead and the names of the next point.
    RoadSignRecord roadSign;
    std::u16string directionName1;
    std::u16string directionName2;
    std::u16string junctionName;
    // A toll gate ahead and its price (-1 none known).
    int32_t tollPrice = -1;
    // Distances and times: to the destination, to the next route point.
    int32_t routeLengthM = 0;
    int32_t remainM = 0;
    int32_t remainS = 0;
    int32_t nextPointLengthM = 0;   // from the origin to the next route point
    int32_t nextPointRemainM = 0;
    int32_t nextPointRemainS = 0;
    // 300 none passed, 302..317 the next via point, 318 the destination.
    int32_t routeProgress = kRouteProgressNone;
    int32_t nextViaCode = 0;
    int32_t finalTargetCode = kRouteProgressGoal;
    // The junction view and the second panel.
    int32_t junctionValid = 0;
    int32_t junctionKind = 0;
    int32_t junctionId = 0;
    int32_t junctionDistanceM = 0;
    int32_t patternDistanceM = 0;
    std::u16string junctionPictureName;
    int32_t secondPanel = 0;
    int32_t secondPanelId = 0;
    // The highway panel and the two flags that keep its reopen button hidden.
    int32_t highwayPanel = 0;
    int32_t highwayHideA = 0;
    int32_t highwayHideB = 0;
    // The guidance-point list: current point and the route's table.
    int32_t currentPoint = 0;
    int32_t travelM = 0;  // driven from the origin
    std::shared_ptr<const DriveGuideRouteTable> table;
    DriveSafetyView safety;
    // The button bar's flags and the trip panel.
    int32_t routeFlag = 0;
    int32_t panelValue = 0;
    int32_t rerouteFlag = 0;
    int32_t tripFlag = 0;
    int32_t tripDistanceM = 0;
    int32_t tripDelayS = 0;
    int32_t tripValue = 0;
    // The map-matched road class (1: a motorway) and the latest fix.
    int32_t matchRoadClass = -1;
    int32_t fixStatus = 0;  // 'A' valid
    int32_t fixSpeedKmh = 0;
    int32_t fixSatellites = 0;

    // Points of the table (0 without one).
    int32_t PointCount() const { return table ? static_cast<int32_t>(table->points.size()) : 0; }
    // Point i, null outside the table.
    const DriveGuidePointRow* Point(int32_t i) const;
    // Distance from the car to point i (0 outside the table).
    int32_t PointDistanceM(int32_t i) const;
    // Average speed between points from and to; false outside the table.
    bool SectionSpeed(int32_t from, int32_t to, DriveSectionSpeed* out) const;
    // The via point index of the next route point (0..15), -1 when it is
    // none or lies beyond the course's via points.
    int32_t NextViaIndex(int32_t viaCount) const;
};

// What the parts show of the guidance's camera state and over-speed alert.
DriveSafetyView SafetyViewOf(const tagSVCCAMERASTATE& state, int overSpeed);

// The view of this tick (an empty view before the first capture).
const DriveGuideView& CurrentDriveGuideView();
// Takes the view from the guidance settings (once per drive-screen tick).
void CaptureDriveGuideView();
// Tests: the view the parts read until cleared (null: capture again).
void SetDriveGuideViewForTest(const DriveGuideView* view);

// What the guidance panel mode is chosen from: the view's junction view,
// second panel and highway panel, the driver's junction-view settings (all
// on without a record) and the junction pictures found by name.
GuidePanelInputs GuidePanelInputsOf(const DriveGuideView& view, const UISettingRecord* settings);

// The guidance panel mode of the active drive screen (null when none).
CGuidePanelMode* ActiveGuidePanel();
void SetActiveGuidePanel(CGuidePanelMode* panel);
// Its mode, 1 without a drive screen.
int32_t ActiveGuidePanelMode();

// The via points of the current course (0..16).
int32_t CourseViaCount();
// Whether the guided route's next route point is a via point of the course
// (the function that passes the next via point is dimmed otherwise).
bool NextViaPointPassable(const DriveGuideView& view);

// The driver asks for the current guidance again (the repeat buttons).
void RequestGuideRepeatFromParts();
// How often it was asked (tests).
int32_t GuideRepeatRequestCount();
