// The safety-camera rules as tables: which camera is picked and which is
// the second, the warning stage of a distance, where the road goes on, and
// the section tracker's allowed time and driven distance.
#include "guidance/section_speed.h"

#include <gtest/gtest.h>

#include <vector>

#include "mapdb/mgr_map.h"
#include "settings/ui_setting.h"

namespace {

CMneVoiceGuideUserSetting Defaults() {
    UISettingRecord r{};
    CMgrConfigUISetting::FillDefaults(r);
    CMneVoiceGuideUserSetting u;
    u.Load(r);
    return u;
}

SvcCameraEntry Camera(int kind, int32_t distanceM, int linkClass = 0) {
    SvcCameraEntry e;
    e.camera.kind = kind;
    e.camera.id = 100 + distanceM;
    e.kindGroup = CMgrAndoService::KindGroup(kind);
    e.distanceM = distanceM;
    e.linkClass = linkClass;
    return e;
}

TEST(SectionSpeed, PickedAndSecondCamera) {
    const CMneVoiceGuideUserSetting user = Defaults();
    struct Case {
        const char* what;
        std::vector<SvcCameraEntry> list;
        int carClass;
        int picked, second;
    } cases[] = {
        {"a signal camera with a speed camera 150 m behind: the speed camera", {Camera(4, 500), Camera(0, 650)}, 3, 1, -1},
        {"the same 151 m behind and beyond its first stage: the signal camera",
         {Camera(4, 500, 3), Camera(0, 751, 3)}, 3, 0, 1},
        {"two speed cameras 150 m apart: the nearer, no second (same kind)", {Camera(0, 500), Camera(0, 650)}, 0, 0, -1},
        {"a kind-1 camera 200 m behind a kind-0 one on an expressway: the second", {Camera(0, 500), Camera(1, 700)}, 0, 0, 1},
        {"in town the second must be within 300 m", {Camera(0, 500, 3), Camera(1, 801, 3)}, 3, 0, -1},
        {"on an expressway within 500 m", {Camera(0, 500), Camera(1, 1000)}, 0, 0, 1},
        {"an invalid first camera is passed over", {Camera(0, -5), Camera(1, 900)}, 0, 1, -1},
        {"nothing valid", {}, 0, -1, -1},
        {"the car on a class-1 road: within 500 m too", {Camera(0, 500), Camera(1, 1000)}, 1, 0, 1},
    };
    cases[6].list[0].valid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int second = -2;
        EXPECT_EQ(CMgrAndoService::PickCamera(c.list, c.carClass, user, &second), c.picked);
        EXPECT_EQ(second, c.second);
    }
}

TEST(SectionSpeed, WarnStagesOfTheDefaultSwitches) {
    const CMneVoiceGuideUserSetting user = Defaults();
    struct Case {
        int32_t d;
        int kind, linkClass;
        int result, stage, shown;
    } cases[] = {
        // A speed camera on an expressway: stages 2 and 3.
        {1101, 1, 0, 0, 0, 1}, {1100, 1, 0, 2, 2, 1}, {1000, 1, 0, 2, 2, 2}, {800, 1, 0, 1, 2, 2},
        {700, 1, 0, 2, 3, 2},  {300, 1, 0, 1, 4, 4},
        // In town: stages 3 and 4 (200-400 m).
        {701, 1, 3, 0, 0, 2},  {441, 1, 3, 1, 3, 3},   {400, 1, 3, 2, 4, 3},
        // The section cameras are of the other kinds: stage 3 only.
        {1000, 7, 0, 0, 0, 2}, {650, 8, 0, 2, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << " m kind " << c.kind << " class " << c.linkClass);
        int stage = -1, shown = -1;
        EXPECT_EQ(CMgrAndoService::WarnStage(c.d, c.kind, c.linkClass, user, &stage, &shown), c.result);
        EXPECT_EQ(stage, c.stage);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(SectionSpeed, KindGroupsAndTheRoadGoingOn) {
    const int groups[31] = {0, 0, 0, 0, 1, 2, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 4, 3, 4, 4, 3, 3, 5, 3, 3, 4, 3, 3, 4, 4, 4};
    for (int k = 0; k <= 30; ++k) EXPECT_EQ(CMgrAndoService::KindGroup(k), groups[k]) << k;
    EXPECT_EQ(CMgrAndoService::KindGroup(31), 6);
    // Turns never go on, straight codes always; others by the bearings.
    EXPECT_FALSE(CMgrAndoService::ContinuesOnto(13, 90, 90));
    EXPECT_FALSE(CMgrAndoService::ContinuesOnto(152, 0, 0));
    EXPECT_TRUE(CMgrAndoService::ContinuesOnto(1, 0, 180));
    EXPECT_TRUE(CMgrAndoService::ContinuesOnto(103, 350, 34));
    EXPECT_FALSE(CMgrAndoService::ContinuesOnto(103, 350, 35));
    EXPECT_FALSE(CMgrAndoService::ContinuesOnto(103, 270, 6));
}

TEST(SectionSpeed, TrackerAllowedTimeAndDrivenDistance) {
    CMneSectionCamera t;
    tagSVCSECTIONINFO info;
    EXPECT_EQ(t.Update(0, 0, 0, &info), 0);
    EXPECT_EQ(info.active, 0);
    // 5 km at 100 km/h: 180 s allowed.
    t.Start(0, 0, 1000, 5000, 100);
    ASSERT_EQ(t.Update(0, 0, 1000, &info), 1);
    EXPECT_DOUBLE_EQ(info.allowedS, 180.0);
    EXPECT_EQ(info.lengthM, 5000);
    // East along a parallel: about 88.3 km a degree at 37.5N; 1 km steps.
    const int32_t y = static_cast<int32_t>(37.5 * kMapUnitsPerDegree);
    // The first update only sets the point: the kilometre from the start
    // point is not counted.
    t.Start(0, y, 1000, 5000, 100);
    const int32_t stepX = static_cast<int32_t>(1000.0 / 88300.0 * kMapUnitsPerDegree);
    ASSERT_EQ(t.Update(stepX, y, 1000, &info), 1);
    EXPECT_EQ(info.drivenM, 0);
    for (int k = 1; k <= 4; ++k) {
        ASSERT_EQ(t.Update(stepX * (k + 1), y, 1000 + 36000 * k, &info), 1);
        EXPECT_NEAR(info.drivenM, 1000 * k, 20 * k);
        EXPECT_DOUBLE_EQ(info.elapsedS, 36.0 * k);
    }
    // The tracker stops once its length is driven, before any end camera.
    ASSERT_EQ(t.Update(stepX * 7, y, 1000 + 36000 * 6, &info), 1);
    EXPECT_EQ(info.drivenM, 5000);
    EXPECT_FALSE(t.IsActive());
    // A section without a limit has no allowed time (and divides by nothing).
    t.Start(0, 0, 0, 2000, 0);
    ASSERT_EQ(t.Update(0, 0, 0, &info), 1);
    EXPECT_DOUBLE_EQ(info.allowedS, 0.0);
}

// Without its map readers the service cannot start.
TEST(SectionSpeed, InitNeedsTheMapReaders) {
    CMgrMap closed;
    CMgrAndoService ando;
    EXPECT_EQ(ando.Init(&closed), 0);
}

}  // namespace
