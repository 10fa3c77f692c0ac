#pragma once
// The course of a guided drive as the program keeps it: from the drive's
// first fix to its last, saved where the program resumes it at start.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "settings/course_current.h"
#include "tools/writers/nmea_drive_writer.h"

namespace drivetest {

inline bool SaveCourseOfDrive(const std::string& root, const std::vector<writers::DriveFix>& drive) {
    if (drive.empty()) return false;
    CMgrConfigUIInfoCourseCurrent course;
    _tagUISTRUCT_COURSEPOS start, goal;
    start.PosInfo.wcPosition = drive.front().truth;
    goal.PosInfo.wcPosition = drive.back().truth;
    const std::u16string startName = u"출발지", goalName = u"한빛타워";
    std::copy(startName.begin(), startName.end(), start.PosInfo.szName);
    std::copy(goalName.begin(), goalName.end(), goal.PosInfo.szName);
    course.SetStartPoint(start, 1);
    course.SetDestination(goal);
    const std::string file = platform::ResolveUnder(root, "CourseCurrent.idt");
    return course.Save(std::u16string(file.begin(), file.end()).c_str()) == 1;
}

}  // namespace drivetest
