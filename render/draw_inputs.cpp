/*
 * Gathers the drawing inputs for one frame into an MneDrawInputs from the singleton setting and
 * module managers. A section is skipped when its manager's Instance() returns null, so its fields
 * keep whatever the caller's object held before. The UI setting record and the guidance route are
 * read under their managers' locks, while traffic items and the GPS fix come through getter calls.
 * MneFixedDrawInputs instead hands out a stored copy that the caller sets, guarded by its own
 * mutex.
 */
#include "render/draw_inputs.h"

#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "settings/module_tpeg.h"
#include "settings/ui_setting.h"

void MneSettingsDrawInputs::Read(MneDrawInputs* out) {
    if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) {
        MgrLock hold(*ui->GetLock());
        const UISettingRecord& r = ui->Record();
        out->eMapColor = r.eMapColor;
        out->eMapFontType = r.eMapFontType;
        out->eMapFontSize = r.eMapFontSize;
        out->e3DViewAngle = r.e3DViewAngle;
        out->building3d = r.b3DBuilding;
        // Only setting value 1 turns on speed-based auto zoom; every other value reads as 0.
        out->autoZoomBySpeed = r.eMapAutoZoomInBy == 1 ? 1 : 0;
        for (int i = 0; i < 4; ++i) {
            out->autoZoomBySpeedSteps[i] = r.eAutoZoomLevelBySpeed[i];
            out->autoZoomByDistanceSteps[i] = r.eAutoZoomLevelByDistance[i];
        }
        out->poiCategoriesChosen = ui->POICategoryList().GetCount() > 0 ? 1 : 0;
        out->poiViewLevel = r.ePOIViewLevel;
        // Keeps the low five bits of the theme category word as the on/off switches.
        out->themeSwitches = r.nThemeCate & 0x1F;
        out->incidentDisplay = r.bViewRTM;
        out->poiCategories.clear();
        const NvArray<int32_t>& chosen = ui->POICategoryList();
        for (int i = 0; i < chosen.GetCount(); ++i) out->poiCategories.push_back(*chosen.GetAt(i));
    }
    if (CMgrConfigModuleTPEG* traffic = CMgrConfigModuleTPEG::Instance()) {
        // The incidents with a position the traffic engine published (at
        // most a few hundred, copied whole for every reader: the store's
        // changed flag would tell only the first reader of a change).
        out->incidents.clear();
        int count = 0;
        // The first call, with a null buffer, only asks for the count; the second fills a buffer
        // of that size. A zero return from the fill drops every item, and otherwise the loop
        // copies count entries.
        traffic->GetTrafficItems(&count, nullptr);
        if (count > 0) {
            std::vector<TrafficItem> items(static_cast<size_t>(count));
            if (traffic->GetTrafficItems(&count, items.data()) == 0) count = 0;
            for (int i = 0; i < count; ++i) {
                const TrafficItem& item = items[static_cast<size_t>(i)];
                out->incidents.push_back({item.id, item.kind, MapPoint{item.x, item.y}});
            }
        }
    }
    if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) {
        GpsFixRecord fix;
        gps->GetFix(&fix);
        out->position = gps->GetMatchedPosition();
        // Folds the heading into one turn, e.g. 370 becomes 10.
        out->headingDeg = fix.headingDeg % 360;
        out->speedKmh = fix.speedKmh;
        // The fix counts as valid only for status 'A', in either letter case.
        out->fixValid = fix.status == 'A' || fix.status == 'a';
    }
    if (CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance()) {
        out->guidanceState = svc->GetState();
        out->guidanceActive = svc->IsGuiding();
        out->distanceToPointM = svc->GetTracking().remainingDistanceM;
        // Both path vectors are emptied on every read, so a reading taken without guidance carries
        // no route.
        out->pathPoints.clear();
        out->pathSections.clear();
        if (out->guidanceActive) {
            // The route path and its sections for the look-ahead view.
            MgrLock hold(*svc->GetLock());
            GuideRoute& route = svc->SelectedRoute();
            out->currentSection = svc->Status().currentSection;
            const MapPoint* points = route.pathPoints.Data();
            // A null point array leaves pathPoints empty.
            if (points) out->pathPoints.assign(points, points + route.pathPoints.Count());
            for (int32_t i = 0; i < route.sections.Count(); ++i)
                out->pathSections.push_back({route.sections[i].firstPathPoint, route.sections[i].lastPathPoint});
        }
    }
}

void MneFixedDrawInputs::Read(MneDrawInputs* out) {
    // The whole stored set is copied under the mutex, so a concurrent Set is never seen half
    // written.
    std::lock_guard<std::mutex> hold(m_mutex);
    *out = m_inputs;
}

void MneFixedDrawInputs::Set(const MneDrawInputs& inputs) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_inputs = inputs;
}
