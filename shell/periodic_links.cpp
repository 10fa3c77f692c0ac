/*
 * Connects the shell's periodic services to the running subsystems. ProgramLinks overrides most
 * PeriodicLinks calls by forwarding them to the guidance module and its settings, the GPS settings
 * and module, the route module, the sound manager, the companion link and the status broadcasts.
 * When a singleton is absent, a call falls back to the base class's answer (0, -1 or nothing).
 * GetPeriodicLinks returns whatever SetPeriodicLinks installed, or otherwise a base object whose
 * calls do nothing. TakePendingVoice and PlayVoice share state: the announcement noted when a
 * sentence is taken is handed to the run record when channel 0 plays it, then forgotten.
 */
#include "shell/periodic_links.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "guidance/module_svc.h"
#include "guidance/sound_manager.h"
#include "positioning/gps_module.h"
#include "route/module_rp.h"
#include "settings/global_data.h"
#include "settings/module_rp.h"
#include "settings/module_svc.h"
#include "foundation/mgr_text.h"
#include "foundation/nv_time.h"
#include "settings/reg_dest.h"
#include "shell/companion_link.h"
#include "shell/drive_service.h"
#include "shell/external_link.h"
#include "shell/run_record.h"
#include "traffic/module_tpeg.h"

namespace {

// The fallback GetPeriodicLinks returns while nothing is installed; as a plain PeriodicLinks it
// gives the header's harmless answers.
PeriodicLinks g_noLinks;
// Not owned: the caller of SetPeriodicLinks keeps the object alive.
PeriodicLinks* g_links = nullptr;

// The one file name both SaveGuideData and DeleteGuideFile pass to the guidance settings.
constexpr const char16_t* kGuideFileName = u"\\Guide.dat";

// The program's links. The guidance service's own operations are traced
// until its module takes them over; what its settings object already holds
// (its state, "\Guide.dat") is real.
class ProgramLinks : public PeriodicLinks {
public:
    // Without a guidance settings instance the snapshot keeps its defaults: running 0, state 0,
    // progress 300, turn and camera -1.
    GuidanceSnapshot Guidance() override {
        GuidanceSnapshot s;
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        if (!svc) return s;
        // One locked copy: the guidance thread stores its state under the
        // same lock.
        MgrLock hold(*svc->GetLock());
        s.state = svc->GetState();
        // Running needs both guide data present (exactly 1) and state 3 or 4; e.g. state 2 with
        // data present gives 0, and so does state 3 without data.
        s.running = svc->IsGuideDataPresent() == 1 && (s.state == 3 || s.state == 4) ? 1 : 0;
        const tagSVCGUIDESTATE state = svc->GetGuideState();
        // The next route point's code (301.. via points, 318 the goal) is
        // how far along the route points guidance has come.
        s.routePointProgress = state.nextRoutePointCode > 0 ? state.nextRoutePointCode : 300;
        // Only the first queued event is reported; with none, turnCode and turnDistanceM stay -1.
        if (state.eventCount > 0) {
            s.turnCode = state.eventCode[0];
            s.turnDistanceM = state.eventDistanceM[0];
        }
        // The junction picture shown (the exit sign ahead).
        s.crossImageId = state.exitSign.number;
        s.crossImageSub = state.exitSign.subNumber;
        SvcPendingVoice voice;
        // Only counts the waiting clips; nothing is cleared here, so TakePendingVoice still finds
        // the same sentence.
        s.pendingVoiceCount = svc->GetPendingVoice(&voice) ? voice.count : 0;
        // The camera the guidance is warning of, for the lamps.
        const tagSVCCAMERASTATE camera = svc->GetCameraState();
        // -1 whenever nothing is being announced, whatever kind the stored camera has.
        s.cameraType = camera.announce ? camera.camera.kind : -1;
        return s;
    }
    int TakePendingVoice(uint32_t* ids, int maxIds) override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        // Null ids or a non-positive maxIds take nothing and leave the sentence waiting.
        if (!svc || !ids || maxIds <= 0) return 0;
        // Taken and cleared under one hold of the lock the guidance thread
        // sets it under: a sentence queued meanwhile waits for the next tick.
        MgrLock hold(*svc->GetLock());
        SvcPendingVoice voice;
        if (!svc->GetPendingVoice(&voice)) return 0;
        svc->ClearPendingVoice();
        // The announcement the sentence came from, for the run's record.
        if (CModuleSVC* m = Module()) {
            // Noted only while the guidance module is initialised; PlayVoice hands it to the run
            // record.
            m_taken = m->GetLastAnnouncement();
            m_hasTaken = true;
        }
        // At most maxIds clips are copied; e.g. 25 waiting with maxIds 20 returns 20.
        const int n = std::min(voice.count, maxIds);
        for (int i = 0; i < n; ++i) ids[i] = static_cast<uint32_t>(voice.clips[i]);
        return n;
    }
    void PushVoiceId(int32_t id) override {
        if (CModuleSVC* m = Module()) m->PushVoiceId(id);
    }
    int UpdatePosition(int voiceAllowed, int newFix) override {
        CModuleSVC* m = Module();
        // -1 before the guidance module is initialised, the same as the base class's answer.
        return m ? m->UpdatePosition(voiceAllowed, newFix) : -1;
    }
    int UpdatePositionSimple(int voiceAllowed) override {
        CModuleSVC* m = Module();
        return m ? m->UpdatePositionSimple(voiceAllowed) : -1;
    }
    void ResetTripInfo(int flag) override {
        if (CModuleSVC* m = Module()) m->ResetTripInfo(flag);
    }
    void StopGuidance() override {
        if (CModuleSVC* m = Module()) m->StopGuidance();
    }
    void StartGuidance() override {
        if (CModuleSVC* m = Module()) m->StartGuidance();
    }
    void ClearGuideRoute() override {
        if (CModuleSVC* m = Module()) m->ClearGuideRoute();
    }
    void ResetRouteTracking() override {
        if (CModuleSVC* m = Module()) m->ResetRouteTracking();
    }
    int IsRouteSlotReady(int slot) override {
        CModuleSVC* m = Module();
        // The module's IsSlotGuidable answer, or 0 (not ready) before the module runs.
        return m ? m->IsSlotGuidable(slot) : 0;
    }
    int SetGuideRouteSlot(int slot) override {
        CModuleSVC* m = Module();
        return m ? m->SetGuideRouteSlot(slot) : -1;
    }
    void ClearRouteSlots() override {
        if (CModuleSVC* m = Module()) m->ClearRouteSlots();
    }
    void ResetGuideData() override {
        if (CModuleSVC* m = Module()) m->ResetGuideData();
    }
    void SetPendingNotice(int32_t value) override {
        if (CModuleSVC* m = Module()) m->SetPendingNotice(value);
    }
    void SetReRouteState(int32_t state) override {
        // Goes to the settings object rather than Module(), so it takes effect even before the
        // guidance module is initialised.
        if (CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance()) svc->SetReRouteState(state);
    }
    int SaveGuideData() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->SaveGuideData(kGuideFileName) : 0;
    }
    int DeleteGuideFile() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->DeleteGuideFile(kGuideFileName) : 0;
    }
    RouteParamInput ActiveRouteRequest() override {
        RouteParamInput request{};
        if (MgrConfigModuleRP* rp = MgrConfigModuleRP::Instance()) {
            // Copied under the route settings' lock so the request is never half-written; a
            // zero-initialised request when no instance exists.
            MgrLock hold(*rp->GetLock());
            request = rp->RouteRequest();
        }
        return request;
    }

    GpsFixRecord Fix() override {
        GpsFixRecord fix{};
        // A zeroed record when the GPS settings are absent; otherwise GetMatchInfo and GetFix fill
        // it.
        if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) gps->GetFix(&fix);
        return fix;
    }
    tagMAPMATCHINFO Match() override {
        tagMAPMATCHINFO match{};
        if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) gps->GetMatchInfo(&match);
        return match;
    }
    int32_t GpsState() override {
        CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
        return gps ? gps->GetState() : 0;
    }
    void SetCurrentPosition(int32_t x, int32_t y) override {
        CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
        if (!gps) return;
        // Read, change, write back: only x and y are replaced, and every other match field keeps
        // its current value.
        tagMAPMATCHINFO match{};
        gps->GetMatchInfo(&match);
        match.x = x;
        match.y = y;
        gps->SetMatchInfo(match);
    }
    int SetTrafficService(int enabled, int broadcaster) override {
        // Without the TPEG setting the module never starts: not made for nothing.
        if (CMgrConfigGlobalData::Instance().m_tpeg != 1) return 0;
        CModuleTPEG* traffic = CModuleTPEG::Instance();
        return traffic ? traffic->SetCurrentPosition(enabled, broadcaster) : 0;
    }
    int ProcessNewFix() override {
        CModuleGPS* gps = CModuleGPS::Instance();
        return gps ? gps->ProcessNewFix() : 0;
    }
    int RunReplayStep() override {
        CModuleGPS* gps = CModuleGPS::Instance();
        // The replay step is the GPS module's pending command; 0 when the module is absent.
        return gps ? gps->RunPendingCommand() : 0;
    }
    void SetNewDataFlag() override {
        // The simulator's record is already the latest match; guidance steps
        // on it once.
        if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) gps->SetNewMatchData();
    }

    int GetRouteLinkCount() override {
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->GetRouteLinkCount() : 0;
    }
    int SelectAADSlot(int slot) override {
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->SelectAADSlot(slot) : -1;
    }
    void ClearAllLinkSets() override {
        if (ModuleRP* rp = ModuleRP::Instance()) rp->ClearAllLinkSets();
    }
    void BFreeAllRouteResults() override {
        if (ModuleRP* rp = ModuleRP::Instance()) rp->BFreeAllRouteResults();
    }
    void ReleaseRouteResults() override {
        if (ModuleRP* rp = ModuleRP::Instance()) rp->BFreeAllRouteResults();
    }

    int IsPlaying(int channel) override { return MgrSoundManager::Instance().IsPlaying(channel); }
    int PlayVoice(int channel, uint32_t flags, const uint32_t* ids, int count) override {
        // Only voice on channel 0 with at least one clip is recorded; without a noted announcement
        // the record gets kind -1, stage 0 and distance 0.
        if (channel == 0 && ids && count > 0) {
            if (m_hasTaken) runrecord::Voice(ids, count, m_taken.kind, m_taken.stage, m_taken.distanceM);
            else runrecord::Voice(ids, count, -1, 0, 0);
        }
        // Cleared on every call, so a noted announcement is attached only to the next PlayVoice,
        // whatever its channel.
        m_hasTaken = false;
        return MgrSoundManager::Instance().PlayVoice(channel, flags, ids, count);
    }
    int PlayWaveFile(int channel, uint32_t flags, const std::u16string& path) override {
        return MgrSoundManager::Instance().PlayWaveFile(channel, flags, path);
    }
    int SetSoundVolume(int level) override { return MgrSoundManager::Instance().SetVolume(level); }

    void BroadcastStatus(int32_t code, int32_t value) override { ::BroadcastStatus(code, value); }
    void ReportGuidanceLamps(int32_t turnCode, int32_t turnDistanceM, int32_t cameraType) override {
        RemoteControlHandler& remote = RemoteControlHandler::Instance();
        remote.ReportTurn(turnCode, turnDistanceM);
        remote.ReportCamera(cameraType);
    }
    bool IsCompanionMode() override { return CompanionLink::IsCompanionMode(); }
    void HoldAudio() override { CompanionLink::Instance().HoldAudio(); }
    void ReleaseAudio() override { CompanionLink::Instance().ReleaseAudio(); }
    // Asks the external shell for the chapter id rather than keeping a copy here.
    int CurrentChapterId() override { return GetExternalShell().CurrentChapterId(); }
    void PostChapterEvent(int event) override { PostChapterEventLink(event); }
    void ResizeAndPostEvent(int chapter, int event) override {
        CompanionLink::Instance().ResizeAndPostEvent(chapter, event);
    }

    uint32_t AskUser(int type, const std::u16string& text, int timeoutMs) override {
        return AskDriver(type, text, timeoutMs);
    }
    uint32_t AskUserById(int type, int textId, int timeoutMs) override {
        return AskDriverById(type, textId, timeoutMs);
    }
    std::u16string UiText(int group, int textId) override {
        const char16_t* text = GetMgrText(group, textId);
        // A null text from the table becomes an empty string.
        return text ? std::u16string(text) : std::u16string();
    }
    int FindDueRegisteredPlace(int32_t* x, int32_t* y, std::u16string* name) override {
        CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
        if (!places) return 0;
        // ProgramLocalTime is the program's calendar, so in a scripted run alarms fall due on the
        // script's clock.
        const platform::LocalDateTime now = ProgramLocalTime();
        const int stored = places->FindDueAlarm(NvTime(now.year, now.month, now.day, now.hour, now.minute, now.second), 1);
        // A negative index means no alarm is due now.
        if (stored < 0) return 0;
        _tagUISTRUCT_REGDEST place;
        // Reads the stored place across all folders; any result other than 1 counts as no place.
        if (places->GetItem(stored, &place, CMgrConfigUIDataRegDest::kFolderAll, CMgrConfigUIDataRegDest::kModeStored) != 1) {
            return 0;
        }
        // Each output pointer is optional; a null one is skipped.
        if (x) *x = place.PosInfo.wcPosition.x;
        if (y) *y = place.PosInfo.wcPosition.y;
        if (name) *name = std::u16string(place.PosInfo.szName);
        return 1;
    }

private:
    // The guidance module once it runs; null before (its calls then do
    // nothing).
    static CModuleSVC* Module() {
        CModuleSVC* m = CModuleSVC::Instance();
        // A module instance that exists but is not yet initialised counts as absent.
        return m && m->IsInitialised() ? m : nullptr;
    }

    // The announcement behind the sentence taken last, until it is played
    // (main thread: the drive service takes and plays on one tick).
    SvcVoiceAnnouncement m_taken;
    // Set by TakePendingVoice and cleared by PlayVoice, both on the main thread within one tick.
    bool m_hasTaken = false;
};

}  // namespace

// Passing null restores the do-nothing links, because GetPeriodicLinks falls back to g_noLinks.
void SetPeriodicLinks(PeriodicLinks* links) { g_links = links; }

PeriodicLinks& GetPeriodicLinks() { return g_links ? *g_links : g_noLinks; }

PeriodicLinks& ProgramPeriodicLinks() {
    // Built on the first call and kept until exit; it is used only after it is passed to
    // SetPeriodicLinks.
    static ProgramLinks links;
    return links;
}
