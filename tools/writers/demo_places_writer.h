#pragma once
// The driver's own data of the demo data root: registered places (a home,
// an office and places in three folders), recent destinations and my-theme
// points, written by the stores themselves into "User/Navi/Config".
#include <string>

namespace writers {

// The demo places, by name, position (degrees) and folder.
struct DemoPlace {
    const char* name;
    double lon;
    double lat;
    int folder;    // stored folder index
    int category;  // registered places: 1 home, 2 office
    const char* memo;
};

// False (error set) when a store's file cannot be written.
bool WriteDemoPlaces(const std::string& root, std::string* error = nullptr);

}  // namespace writers
