/*
 * Settings pages each hold a copy of the fields they show and move them between that copy and a
 * UISettingRecord: loading the page from the record, storing the page into it, or counting how
 * many differ. Each page's VisitFields names its pairs of page field and record field on a
 * SnapshotFieldPass, which carries out the operation the walk was started with. A group page runs
 * its own fields and then its children on the same record. With no record given, WithRecord uses
 * the live settings object's record under that object's lock, so a single lock covers a whole tree
 * of pages; SaveSettings then asks the live object to write the settings.
 */
#include "settings/setting_snapshot.h"

#include <cstddef>

#include "foundation/critical_section.h"

namespace {

// ---- copying and comparing fields of the record's types

int Diff(int32_t a, int32_t b) { return a != b ? 1 : 0; }
// Each Diff answers 1 or 0 for one value; the struct and array overloads add these up.
int Diff(uint8_t a, uint8_t b) { return a != b ? 1 : 0; }
int Diff(uint16_t a, uint16_t b) { return a != b ? 1 : 0; }

// Each of the three flags counts one here, but the draw-screen pages pass them through Grouped,
// which turns any sum above 0 into 1.
int Diff(const tagUISTRUCT_DRAWSCREEN& a, const tagUISTRUCT_DRAWSCREEN& b) {
    return Diff(a.bFullMap, b.bFullMap) + Diff(a.bSplitLeftMap, b.bSplitLeftMap) +
           Diff(a.bSplitRightMap, b.bSplitRightMap);
}

// The spare byte is compared too, so a change to it alone counts as a difference.
int Diff(const tagUISTRUCT_NIGHTTIME& a, const tagUISTRUCT_NIGHTTIME& b) {
    return Diff(a.uHour, b.uHour) + Diff(a.uMinute, b.uMinute) + Diff(a.uSpare, b.uSpare);
}

// The seven weights; the spare byte belongs to no page.
int Diff(const tagUISTRUCT_OPTIMUMROUTE& a, const tagUISTRUCT_OPTIMUMROUTE& b) {
    return Diff(a.yHighWay, b.yHighWay) + Diff(a.yCityHighWay, b.yCityHighWay) + Diff(a.yTollRoad, b.yTollRoad) +
           Diff(a.yLane3, b.yLane3) + Diff(a.yAlley, b.yAlley) + Diff(a.yDetourUTurn, b.yDetourUTurn) +
           Diff(a.yDetourLeftTurn, b.yDetourLeftTurn);
}

// One per differing element: 3 of 10 elements changed gives 3, unless a Grouped call collapses it
// to 1.
template <class T, size_t N>
int Diff(const T (&a)[N], const T (&b)[N]) {
    int n = 0;
    for (size_t i = 0; i < N; ++i) n += Diff(a[i], b[i]);
    return n;
}

// Plain assignment for every type without an overload of its own.
template <class T>
void Copy(T& to, const T& from) {
    to = from;
}

// Copies only the seven weights, leaving the destination's spare byte as it was, the same fields
// the Diff above compares.
void Copy(tagUISTRUCT_OPTIMUMROUTE& to, const tagUISTRUCT_OPTIMUMROUTE& from) {
    to.yHighWay = from.yHighWay;
    to.yCityHighWay = from.yCityHighWay;
    to.yTollRoad = from.yTollRoad;
    to.yLane3 = from.yLane3;
    to.yAlley = from.yAlley;
    to.yDetourUTurn = from.yDetourUTurn;
    to.yDetourLeftTurn = from.yDetourLeftTurn;
}

// Element by element, so an array of route weights also goes through the field-wise copy.
template <class T, size_t N>
void Copy(T (&to)[N], const T (&from)[N]) {
    for (size_t i = 0; i < N; ++i) Copy(to[i], from[i]);
}

// Runs fn on the given record, or on the live record under the live
// object's lock; `none` when there is neither.
template <class Fn>
int WithRecord(CMgrConfigUISetting* live, const UISettingRecord* record, int none, Fn&& fn) {
    // Load and CountChanges only read through the reference.
    if (record) return fn(const_cast<UISettingRecord&>(*record));
    // Walk passes 0 as none, so with neither a record nor a live object a load, store or count
    // answers 0.
    if (!live) return none;
    // The lock is held for the whole of fn, children included.
    MgrLock hold(*live->GetLock());
    return fn(live->Record());
}

}  // namespace

// One walk over a page's fields: load them from the record, store them into
// it, or count the differences.
class SnapshotFieldPass {
public:
    using Op = SnapshotOp;

    // The pass keeps a reference to the record; pages reach the record's fields through Record().
    SnapshotFieldPass(Op op, UISettingRecord& record) : m_op(op), m_record(record) {}

    UISettingRecord& Record() { return m_record; }
    int Count() const { return m_count; }

    // A field or an array; an array counts one per differing element.
    template <class T>
    void Field(T& snapshot, T& live) {
        // kLoad copies record into page, kStore page into record, kCount only compares.
        switch (m_op) {
            case Op::kLoad: Copy(snapshot, live); break;
            case Op::kStore: Copy(live, snapshot); break;
            case Op::kCount: m_count += Diff(snapshot, live); break;
        }
    }
    // Values that count one together, however many of them differ.
    template <class A, class B>
    void Grouped(A& snapshotA, A& liveA, B& snapshotB, B& liveB) {
        switch (m_op) {
            case Op::kLoad: Copy(snapshotA, liveA), Copy(snapshotB, liveB); break;
            case Op::kStore: Copy(liveA, snapshotA), Copy(liveB, snapshotB); break;
            // E.g. night time's hour and its spare both changed give 1, not 2.
            case Op::kCount: m_count += (Diff(snapshotA, liveA) + Diff(snapshotB, liveB)) > 0 ? 1 : 0; break;
        }
    }
    template <class T>
    void Grouped(T& snapshot, T& live) {
        switch (m_op) {
            case Op::kLoad: Copy(snapshot, live); break;
            case Op::kStore: Copy(live, snapshot); break;
            // A single value counted as one: a draw screen with all three flags changed adds 1.
            case Op::kCount: m_count += Diff(snapshot, live) > 0 ? 1 : 0; break;
        }
    }

private:
    Op m_op;
    UISettingRecord& m_record;
    // Grows only in kCount; Load and Store leave it at 0.
    int m_count = 0;
};

// ---- base

CMgrConfigUISettingDlg::CMgrConfigUISettingDlg(CMgrConfigUISetting* live)
    : m_live(live ? live : CMgrConfigUISetting::Instance()) {}

// A page without fields: loading and storing succeed, counting finds nothing and defaults change
// nothing.
int CMgrConfigUISettingDlg::Load(const UISettingRecord*, int) { return 1; }
int CMgrConfigUISettingDlg::Store(UISettingRecord*, int) { return 1; }
int CMgrConfigUISettingDlg::CountChanges(const UISettingRecord*, int) { return 0; }
int CMgrConfigUISettingDlg::RestoreDefaults(int) { return 1; }

// Without a live object there is nothing to save and the answer is 0.
int CMgrConfigUISettingDlg::SaveSettings() { return m_live ? m_live->SaveUISetting() : 0; }

// ---- pages with fields and children

int CMgrConfigUISettingDlgGroup::Load(const UISettingRecord* record, int recurse) {
    return Walk(SnapshotFieldPass::Op::kLoad, record, recurse);
}

int CMgrConfigUISettingDlgGroup::Store(UISettingRecord* record, int recurse) {
    return Walk(SnapshotFieldPass::Op::kStore, record, recurse);
}

int CMgrConfigUISettingDlgGroup::CountChanges(const UISettingRecord* record, int recurse) {
    return Walk(SnapshotFieldPass::Op::kCount, record, recurse);
}

// The page's own fields first, then (recurse = 1) each child in order, on
// the same record: 1 for a load or a store, the differences for a count.
int CMgrConfigUISettingDlgGroup::Walk(SnapshotOp op, const UISettingRecord* record, int recurse) {
    // Passing 0 as none makes every operation report 0 when there is no record at all.
    return WithRecord(m_live, record, 0, [&](UISettingRecord& r) {
        SnapshotFieldPass pass(op, r);
        VisitFields(pass);
        int count = pass.Count();
        if (recurse == 1) {
            for (CMgrConfigUISettingDlg* child : m_children) {
                switch (op) {
                    // Children get the same record by pointer, so their own WithRecord takes no
                    // lock of its own; they always walk their children too.
                    case SnapshotFieldPass::Op::kLoad: child->Load(&r, 1); break;
                    case SnapshotFieldPass::Op::kStore: child->Store(&r, 1); break;
                    case SnapshotFieldPass::Op::kCount: count += child->CountChanges(&r, 1); break;
                }
            }
        }
        // A load or store answers 1 whatever the children answered; a count answers the page's sum
        // plus the children's.
        return op == SnapshotFieldPass::Op::kCount ? count : 1;
    });
}

int CMgrConfigUISettingDlgGroup::RestoreDefaults(int recurse) {
    // The defaults are built fresh in a local record; the live record is not touched until the
    // pages are stored.
    UISettingRecord defaults;
    CMgrConfigUISetting::FillDefaults(defaults);
    // Loading with recurse 1 puts the defaults into this page and every page below it.
    Load(&defaults, 1);
    if (recurse == 1) {
        // The children were already loaded from the defaults above; this also gives each child's
        // own RestoreDefaults its turn.
        for (CMgrConfigUISettingDlg* child : m_children) child->RestoreDefaults(1);
    }
    return 1;
}

// ---- the pages

void CMgrConfigUISettingDlgItemDrawScreen::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    // The page's kind picks which record field its one copy stands for; any other kind visits no
    // field, so it counts nothing and copies nothing.
    switch (m_kind) {
        case kPOI: pass.Grouped(screens, r.lPOIDrawScreen); break;
        case kAutoZoom: pass.Grouped(screens, r.lAutoZoomInDrawScreen); break;
        case kTPEG: pass.Grouped(screens, r.lTPEGDrawScreen); break;
        default: break;  // covers nothing
    }
}

void CMgrConfigUISettingDlgPOI::VisitFields(SnapshotFieldPass& pass) {
    pass.Field(nArrPOIID, pass.Record().nArrPOIID);
}

void CMgrConfigUISettingDlgDetailCross::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    pass.Field(bDetailCrossFullScreen, r.bDetailCrossFullScreen);
    pass.Field(bDetailCrossTunnel, r.bDetailCrossTunnel);
    pass.Field(bDetailCrossUnderRoad, r.bDetailCrossUnderRoad);
}

void CMgrConfigUISettingDlgAutoTheme::VisitFields(SnapshotFieldPass& pass) {
    pass.Field(nThemeCate, pass.Record().nThemeCate);
}

void CMgrConfigUISettingDlgAutoZoom::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    pass.Field(eMapAutoZoomInBy, r.eMapAutoZoomInBy);
    pass.Field(eAutoZoomLevelBySpeed, r.eAutoZoomLevelBySpeed);
    pass.Field(eAutoZoomLevelByDistance, r.eAutoZoomLevelByDistance);
}

CMgrConfigUISettingDlgMap::CMgrConfigUISettingDlgMap(CMgrConfigUISetting* live) : CMgrConfigUISettingDlgGroup(live) {
    // The walk handles the map page's own fields and then these children in this order.
    AddChildren({&poiDrawScreen, &autoZoomDrawScreen, &poi, &detailCross, &autoTheme, &autoZoom});
}

void CMgrConfigUISettingDlgMap::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    pass.Field(eCarMark, r.eCarMark);
    pass.Field(eMapColor, r.eMapColor);
    pass.Field(eMapFontType, r.eMapFontType);
    pass.Field(eMapFontSize, r.eMapFontSize);
    pass.Field(eRouteColorDay, r.eRouteColorDay);
    pass.Field(eRouteColorNight, r.eRouteColorNight);
    pass.Field(ePOIViewLevel, r.ePOIViewLevel);
    pass.Field(bDetailCross, r.bDetailCross);
    pass.Field(bZoomCross, r.bZoomCross);
    pass.Field(bOverSpeedSign, r.bOverSpeedSign);
    pass.Field(eMapAutoZoomIn, r.eMapAutoZoomIn);
    pass.Field(eAutoThemePopup, r.eAutoThemePopup);
    pass.Field(e3DViewAngle, r.e3DViewAngle);
    pass.Field(b3DBuilding, r.b3DBuilding);
    pass.Field(eNightMode, r.eNightMode);
    // The night time and its spare count one change together, however many of their values differ.
    pass.Grouped(lNightModeUserTime, r.lNightModeUserTime, uNightTimeSpare, r.uNightTimeSpare);
    pass.Field(bRoadLinePopup, r.bRoadLinePopup);
    pass.Field(bScreenCapture, r.bScreenCapture);
    pass.Field(bViewGPSLog, r.bViewGPSLog);
    pass.Field(eNaviMode, r.eNaviMode);
    pass.Field(bUseTrip, r.bUseTrip);
}

void CMgrConfigUISettingDlgRouteOption::VisitFields(SnapshotFieldPass& pass) {
    // Through Grouped any number of changed weights counts as one change of the route option page.
    pass.Grouped(lOptimumRouteOption, pass.Record().lOptimumRouteOption);
}

CMgrConfigUISettingDlgRoute::CMgrConfigUISettingDlgRoute(CMgrConfigUISetting* live)
    : CMgrConfigUISettingDlgGroup(live) {
    AddChildren({&routeOption});
}

void CMgrConfigUISettingDlgRoute::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    pass.Field(eDefaultRouteOption, r.eDefaultRouteOption);
    pass.Field(bRouteWithPeloxWizard, r.bRouteWithPeloxWizard);
    pass.Field(bRouteWithTPEG, r.bRouteWithTPEG);
    pass.Field(bRouteWithGoalDir, r.bRouteWithGoalDir);
    pass.Field(bRouteWithGoalNear, r.bRouteWithGoalNear);
    pass.Field(bRouteWithOutShortTurn, r.bRouteWithOutShortTurn);
    pass.Field(bRouteWithAlternative, r.bRouteWithAlternative);
}

void CMgrConfigUISettingDlgVoiceGuideHiway::VisitFields(SnapshotFieldPass& pass) {
    // An array through Field: each differing element counts one.
    pass.Field(bArrBasicVoiceGuideHiway, pass.Record().bArrBasicVoiceGuideHiway);
}

void CMgrConfigUISettingDlgVoiceGuideNormalway::VisitFields(SnapshotFieldPass& pass) {
    pass.Field(bArrBasicVoiceGuideNormalway, pass.Record().bArrBasicVoiceGuideNormalway);
}

void CMgrConfigUISettingDlgSafeVoiceGuideDist::VisitFields(SnapshotFieldPass& pass) {
    pass.Field(bArrSafeVoiceGuideType, pass.Record().bArrSafeVoiceGuideType);
}

void CMgrConfigUISettingDlgSafeDriveGuideItem::VisitFields(SnapshotFieldPass& pass) {
    pass.Field(nSafeDriveGuideItem, pass.Record().nSafeDriveGuideItem);
}

void CMgrConfigUISettingDlgSpeedOverAlram::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    pass.Field(bSpeedOverAlram, r.bSpeedOverAlram);
    pass.Field(eSpeedOverAlramType, r.eSpeedOverAlramType);
    pass.Field(ySpeedOverAlramLimit, r.ySpeedOverAlramLimit);
}

void CMgrConfigUISettingDlgEtcVoiceGuideItem::VisitFields(SnapshotFieldPass& pass) {
    pass.Field(nEtcVoiceGuideItem, pass.Record().nEtcVoiceGuideItem);
}

CMgrConfigUISettingDlgVoiceGuide::CMgrConfigUISettingDlgVoiceGuide(CMgrConfigUISetting* live)
    : CMgrConfigUISettingDlgGroup(live) {
    AddChildren({&hiway, &normalway, &safeVoiceGuideDist, &safeDriveGuideItem, &speedOverAlram, &etcVoiceGuideItem});
}

void CMgrConfigUISettingDlgVoiceGuide::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    pass.Field(nGuideSpeed, r.nGuideSpeed);
    pass.Field(eTurnPointGuide, r.eTurnPointGuide);
}

void CMgrConfigUISettingDlgVolBri::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    pass.Field(eAppVolumeMP3AtGuide, r.eAppVolumeMP3AtGuide);
    pass.Field(eAppVolumeDMBAtGuide, r.eAppVolumeDMBAtGuide);
    pass.Field(bTouchSoundUse, r.bTouchSoundUse);
    pass.Field(bAutoVolumeBySpeed, r.bAutoVolumeBySpeed);
    pass.Field(bAutoBrightByTime, r.bAutoBrightByTime);
}

CMgrConfigUISettingDlgTPEG::CMgrConfigUISettingDlgTPEG(CMgrConfigUISetting* live)
    : CMgrConfigUISettingDlgGroup(live) {
    AddChildren({&tpegDrawScreen});
}

void CMgrConfigUISettingDlgTPEG::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    pass.Field(eTPEGDrawRoadType, r.eTPEGDrawRoadType);
    pass.Field(eTPEGDrawCongestion, r.eTPEGDrawCongestion);
    pass.Field(bTPEGAutoReRoute, r.bTPEGAutoReRoute);
    pass.Field(yTPEGAutoReRouteTime, r.yTPEGAutoReRouteTime);
    pass.Field(bViewRTM, r.bViewRTM);
    pass.Field(bGuidanceRTM, r.bGuidanceRTM);
}

void CMgrConfigUISettingDlgMenuOrder::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    // kAllMenus covers the whole array, a kind within 0..kUIMainMenuPages-1 covers only its page's
    // element, and any other kind covers nothing.
    if (m_kind == kAllMenus) {
        pass.Field(eArrMenuIDMainMenu, r.eArrMenuIDMainMenu);
    } else if (m_kind >= 0 && m_kind < kUIMainMenuPages) {
        pass.Field(eArrMenuIDMainMenu[m_kind], r.eArrMenuIDMainMenu[m_kind]);
    }
}

CMgrConfigUISettingDlgUIStyleMenu::CMgrConfigUISettingDlgUIStyleMenu(int kind, CMgrConfigUISetting* live)
    : CMgrConfigUISettingDlgGroup(live), menuOrder(kind, Live()), m_kind(kind) {
    AddChildren({&menuOrder});
}

int CMgrConfigUISettingDlgUIStyleMenu::Load(const UISettingRecord* record, int recurse) {
    // Before a load with children the child's kind is set back to this page's, so both cover the
    // same menus.
    if (recurse == 1) menuOrder.SetKind(m_kind);
    return CMgrConfigUISettingDlgGroup::Load(record, recurse);
}

void CMgrConfigUISettingDlgUIStyleMenu::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    if (m_kind == CMgrConfigUISettingDlgMenuOrder::kAllMenus) {
        // For all menus both arrays count one per differing element; for one page only that page's
        // two elements are compared.
        pass.Field(nArrMenuUITempleteIndex, r.nArrMenuUITempleteIndex);
        pass.Field(nArrMainMenuMaxPageItem, r.nArrMainMenuMaxPageItem);
    } else if (m_kind >= 0 && m_kind < kUIMainMenuPages) {
        pass.Field(nArrMenuUITempleteIndex[m_kind], r.nArrMenuUITempleteIndex[m_kind]);
        pass.Field(nArrMainMenuMaxPageItem[m_kind], r.nArrMainMenuMaxPageItem[m_kind]);
    }
}

void CMgrConfigUISettingDlgUIStyleMap::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    pass.Field(nMapUIColorTempleteIndex, r.nMapUIColorTempleteIndex);
    pass.Field(nMapUITempleteIndex, r.nMapUITempleteIndex);
}

void CMgrConfigUISettingDlgSubMenuOrder::VisitFields(SnapshotFieldPass& pass) {
    pass.Field(eArrMenuIDSubMenu, pass.Record().eArrMenuIDSubMenu);
}

void CMgrConfigUISettingDlgHotMenuOrder::VisitFields(SnapshotFieldPass& pass) {
    pass.Field(eArrMenuIDSubToolBar, pass.Record().eArrMenuIDSubToolBar);
}

CMgrConfigUISettingDlgSubNHotMenu::CMgrConfigUISettingDlgSubNHotMenu(CMgrConfigUISetting* live)
    : CMgrConfigUISettingDlgGroup(live) {
    AddChildren({&subMenuOrder, &hotMenuOrder});
}

// The page has no fields of its own; only its two children take part in a walk.
void CMgrConfigUISettingDlgSubNHotMenu::VisitFields(SnapshotFieldPass&) {}

void CMgrConfigUISettingDlgCarInfo::VisitFields(SnapshotFieldPass& pass) {
    pass.Field(eCarType, pass.Record().eCarType);
}

void CMgrConfigUISettingDlgRepeat::VisitFields(SnapshotFieldPass& pass) {
    UISettingRecord& r = pass.Record();
    pass.Field(eRepeatCountFilterType, r.eRepeatCountFilterType);
    pass.Field(bRepeatDestPopupUse, r.bRepeatDestPopupUse);
    pass.Field(nRepeatDestPopupTime, r.nRepeatDestPopupTime);
    pass.Field(nRepeatDestPopupMaxLine, r.nRepeatDestPopupMaxLine);
    pass.Field(bRepeatDestPopupHomeNOffice, r.bRepeatDestPopupHomeNOffice);
    pass.Field(bRepeatDestPopupFindName, r.bRepeatDestPopupFindName);
}
