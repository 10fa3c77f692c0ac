// The voice decisions from untrusted values: a route's gathered tables, the
// user's voice choices, guidance states, camera events and match records
// (with indexes anywhere) through the voice service, the sentence builders
// and the camera rules. No look-up may leave its table, and every sentence
// holds 0 to 20 ids, none of them 0.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "guidance/collect_data.h"
#include "guidance/section_speed.h"
#include "guidance/voice_service.h"
#include "platform/byte_cursor.h"
#include "settings/ui_setting.h"

namespace {

// Aborts when the count is negative or above kSvcSentenceMax, or when any of the first count ids
// is 0.
void Check(const tagSVCSENTENCE& s) {
    if (s.count < 0 || s.count > kSvcSentenceMax) std::abort();
    for (int i = 0; i < s.count; ++i)
        if (s.ids[i] == 0) std::abort();
}

// The value range is shifted down by range / 8, so indexes also fall below 0 as well as past the
// end. With range 16 the results are -2..13.
int32_t Small(platform::ByteReader& r, int32_t range) { return static_cast<int32_t>(r.U16() % range) - range / 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ByteReader r(data, size);
    // The route: links and their tables, guidance points, route points.
    tagSVCROUTEDATA d;
    // 1 to 48 links, so the route is never empty. Link ids are 1000 plus the index.
    const int links = 1 + r.U8() % 48;
    int32_t cum = 0;
    for (int i = 0; i < links; ++i) {
        // Each link adds 0..2999 m to the cumulative length while lengthM stays 0, so the two
        // tables need not agree.
        cum += r.U16() % 3000;
        d.linkIds.push_back(1000 + i);
        d.lengthM.push_back(0);
        d.cumLengthM.push_back(cum);
        // A section index of 0..2 against 0..2 sections built below, so a link can point past the
        // table.
        d.section.push_back(r.U8() % 3);
    }
    for (int s = 0, n = r.U8() % 3; s < n; ++s) {
        tagSVCROADSECTION sec;
        sec.roadClass = r.U8() % 20;
        sec.nameId = r.U8();
        d.sections.push_back(sec);
    }
    for (int k = 0, n = r.U8() % 8; k < n; ++k) {
        tagSVCGUIDEPOINT g;
        g.flags = r.U32();
        // Over links + 8, a guidance point's link index runs from below 0 to several links past
        // the last.
        g.linkIndex = Small(r, links + 8);
        g.turnCode = r.U16() % 340;
        g.roadClass = r.U8() % 18;
        g.nextRoadClass = r.U8() % 18;
        g.laneCount = static_cast<int16_t>(r.U8() % 8);
        g.nextLaneCount = static_cast<int16_t>(r.U8() % 8);
        g.tollPrice = static_cast<int32_t>(r.U32());
        g.junctionName = r.U8();
        d.guidePoints.push_back(g);
    }
    for (int k = 0, n = r.U8() % 4; k < n; ++k) {
        tagSVCROUTEPOINT p;
        p.linkIndex = Small(r, links + 8);
        p.measureM = static_cast<int32_t>(r.U32() % 200000);
        p.code = 300 + r.U8() % 24;
        d.routePoints.push_back(p);
    }
    d.originOffsetM = r.U16();

    UISettingRecord settings{};
    CMgrConfigUISetting::FillDefaults(settings);
    settings.eTurnPointGuide = r.U8() % 5;
    settings.nEtcVoiceGuideItem = r.U8();
    settings.nSafeDriveGuideItem = static_cast<int32_t>(r.U32());
    settings.eSpeedOverAlramType = r.U8() % 5;
    const uint32_t grid = r.U32();
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 4; ++c) {
            // One 32-bit value feeds both grids. The highway cells read bits 0..19; the
            // normal-road cells read the same positions moved by 7 and wrapped at 32, so cell
            // [0][0] reads bits 0 and 7.
            settings.bArrBasicVoiceGuideHiway[i][c] = (grid >> (i * 4 + c)) & 1;
            settings.bArrBasicVoiceGuideNormalway[i][c] = (grid >> ((i * 4 + c + 7) % 32)) & 1;
        }
    const uint16_t cams = r.U16();
    // Writes the first 16 flags of the camera-type array in memory order: bit i of the value goes
    // to flag i.
    for (int i = 0; i < 16; ++i) (&settings.bArrSafeVoiceGuideType[0][0][0])[i] = (cams >> i) & 1;

    // The set-up order before any decision: Init, the user settings, the name-voice callback, then
    // the route tables.
    CMgrVoiceService voice;
    voice.Init();
    voice.SetUserSettings(settings);
    voice.SetNameVoice([](int32_t id) {
        VoiceNameIds n;
        // A non-negative id gives 0..4 name ids, each 3000 plus the id plus its place.
        n.count = id % 5;
        for (int i = 0; i < n.count && i < VoiceNameIds::kMax; ++i) n.ids[i] = 3000 + id + i;
        return n;
    });
    voice.BindRoute(&d);
    // The camera rules use their own user-setting object, loaded from the same record the service
    // got.
    CMneVoiceGuideUserSetting user;
    user.Load(settings);
    CMneMakeVoiceData make;
    make.SetBaseCompat(r.U8() & 1);

    // Each operation takes an op byte and the fields its case reads. The loop ends once fewer than
    // 4 bytes remain.
    while (r.Has(4)) {
        const uint8_t op = r.U8();
        tagSVCSENTENCE s;
        // Cases 0 and 1 share the guidance-state path, so it is drawn twice as often. Bit 7 of op
        // then picks a repeat or the next announcement.
        switch (op % 8) {
        case 0:
        case 1: {
            tagSVCGUIDESTATE state;
            // Match states run from -1 to 5.
            state.matchState = static_cast<int32_t>(r.U8() % 7) - 1;
            state.travelLengthM = Small(r, 60000);
            state.guidePointIndex = Small(r, 16);
            state.routePointIndex = Small(r, 8);
            state.hipass.found = r.U8() & 1;
            state.hipass.lanes[0] = r.U8() % 4;
            voice.SetDriveInfo(r.U8(), r.U8() & 1);
            if (op & 0x80) voice.RepeatGuide(state, &s);
            else voice.NextAnnouncement(state, &s);
            Check(s);
            break;
        }
        case 2: {
            SvcCameraEvent e;
            // Every event asks to be announced, so the other fields decide what is said.
            e.announce = 1;
            e.cameraId = r.U8();
            e.kind = Small(r, 40);
            e.stage = Small(r, 10);
            e.speedLimitKmh = r.U8();
            e.distanceM = Small(r, 3000);
            e.warningType = r.U8() % 6;
            e.secondCamera = r.U8() & 1;
            e.secondKind = Small(r, 40);
            voice.SetCameraEvent(e);
            break;
        }
        case 3:
            voice.PushVoiceId(Small(r, 4000));
            voice.SetPendingNotice(Small(r, links + 4));
            break;
        case 4:
            voice.SetAreaSlogan(r.U16());
            voice.SetUserPoint(r.U16());
            voice.SetUserTheme(r.U16());
            if (r.U8() & 1) voice.RequestOneTimeCall();
            break;
        case 5: {
            VoiceTurnInput in;
            in.phraseSet = r.U8() % 5;
            in.stage = Small(r, 10);
            in.distanceM = static_cast<int32_t>(r.U32());
            in.turnCode = Small(r, 400);
            in.nearbyCrossing = r.U8() & 1;
            in.voiceAmount = r.U8() % 4;
            in.junction.count = r.U8() % 6;
            in.junction.ids[0] = 3001;
            make.TurnAnnouncement(in, r.U8() % 7, &s);
            Check(s);
            make.RoutePoint(Small(r, 10), static_cast<int32_t>(r.U32()), Small(r, 400), r.U8() & 1, &s);
            Check(s);
            // The table mixes 30, -1 and 0 with small lane values. The count passed with it is
            // 0..8, so anywhere from none to all of its entries are read.
            const int32_t lanes[8] = {1, 2, 30, -1, 5, 6, 7, 0};
            make.TollGate(Small(r, 10), Small(r, 5000), static_cast<int32_t>(r.U32()), r.U8() % 4, lanes, r.U8() % 9, &s);
            Check(s);
            // Code 93 or 155, with the junction names built for the turn above.
            make.RestArea(r.U8() % 2 ? 93 : 155, Small(r, 10), Small(r, 5000), in.junction, static_cast<int32_t>(r.U32()), &s);
            Check(s);
            break;
        }
        case 6: {
            make.CameraIds(r.U8() % 3, Small(r, 40), Small(r, 10), r.U8(), Small(r, 3000), Small(r, 10), r.U8() % 5,
                           r.U8() & 1, &s);
            Check(s);
            make.DistanceCall(static_cast<int32_t>(r.U32()), &s);
            Check(s);
            CMneMakeVoiceData::PriceIds(static_cast<int32_t>(r.U32()), &s);
            Check(s);
            break;
        }
        default: {
            std::vector<SvcCameraEntry> list;
            for (int k = 0, n = r.U8() % 6; k < n; ++k) {
                SvcCameraEntry e;
                e.valid = r.U8() & 1;
                e.camera.kind = Small(r, 40);
                e.kindGroup = CMgrAndoService::KindGroup(e.camera.kind);
                e.distanceM = Small(r, 3000);
                e.linkClass = r.U8() % 20;
                list.push_back(e);
            }
            int second = -1;
            // Negative results pass. A picked or second index at or past the list's end aborts.
            const int picked = CMgrAndoService::PickCamera(list, r.U8() % 20, user, &second);
            if (picked >= static_cast<int>(list.size()) || second >= static_cast<int>(list.size())) std::abort();
            int stage = 0, shown = 0;
            CMgrAndoService::WarnStage(Small(r, 5000), Small(r, 40), r.U8() % 20, user, &stage, &shown);
            // The stage must lie in 0..6 and the shown value in 0..5.
            if (stage < 0 || stage > 6 || shown < 0 || shown > 5) std::abort();
            break;
        }
        }
    }
    return 0;
}
