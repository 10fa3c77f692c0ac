/*
 * Maps the engine's service interface onto the running program: the GPS flag from the UI
 * configuration, address codes from the map, area names from the search module and the program's
 * relative bearing, while the fixture's bearing comes from FlatRelativeBearing. Each program
 * lookup returns 0 when its singleton is missing.
 */
#include "traffic/traffic_services.h"

#include <cmath>

#include "mapdb/mgr_map.h"
#include "search/cate_search.h"
#include "search/module_sch.h"
#include "settings/handover.h"

int FlatRelativeBearing(int headingDeg, const MapPoint& from, const MapPoint& to) {
    // Map units become metres east and north through per-unit scales for the two latitudes, and
    // atan2(east, north) measures clockwise from north. Example: due east gives 90, and with
    // heading 120 the result is -30 + 360 = 330.
    const double east = (static_cast<double>(to.x) - from.x) * GetLonMeterPerUnit(from.y, to.y);
    const double north = (static_cast<double>(to.y) - from.y) * GetLatMeterPerUnit(from.y, to.y);
    int bearing = 0;
    if (east != 0.0 || north != 0.0) {
        bearing = static_cast<int>(std::lround(std::atan2(east, north) * 180.0 / M_PI));
    }
    int relative = (bearing - headingDeg) % 360;
    if (relative < 0) relative += 360;
    return relative;
}

int TrafficServicesFixture::CalcRelativeBearing(int headingDeg, const MapPoint& from, const MapPoint& to) {
    return FlatRelativeBearing(headingDeg, from, to);
}

bool ProgramTrafficServices::HasGpsFixSinceStart() const {
    const CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    return info && info->m_bGpsAcquired.load(std::memory_order_acquire) == 1;
}

int ProgramTrafficServices::GetAddressCode(const MapPoint& point) {
    uint32_t code = 0;
    CMgrMap* map = CMgrMap::Instance();
    return map && map->GetAddressCode(point, &code) == 1 ? static_cast<int>(code) : 0;
}

int ProgramTrafficServices::GetAreaName(int areaCode, std::u16string* name, int level) {
    if (name) name->clear();
    CModuleSCH* search = CModuleSCH::Instance();
    char16_t text[256] = {};   // the module writes at most 40 characters
    if (!search || areaCode <= 0 || search->GetAreaName(static_cast<uint32_t>(areaCode), text, level) <= 0) return 0;
    if (name) *name = text;
    return text[0] != 0 ? 1 : 0;
}

int ProgramTrafficServices::CalcRelativeBearing(int headingDeg, const MapPoint& from, const MapPoint& to) {
    return static_cast<int>(::CalcRelativeBearing(from, to, headingDeg));
}
