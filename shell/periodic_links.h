#pragma once
// What the shell's periodic services (the drive service, the volume
// control, volume by speed, brightness by hour and the route and course
// helpers) reach of the other subsystems: the guidance service, the
// positioning module, the route planner, the sound unit, the companion
// link and the status broadcasts.
//
// The program installs its own links at start (ProgramPeriodicLinks);
// tests install fakes. Every call has a harmless answer in the base class,
// so a link that is not there does nothing.
//
// Guidance is read once per tick as one locked copy (GuidanceSnapshot):
// the guidance thread writes these values while the main thread runs the
// tick, and a tick must see one state, not a mix of two.
#include <cstdint>
#include <string>

#include "settings/module_gps.h"
#include "settings/route_point_set.h"

inline constexpr int kGuideVoiceMaxIds = 20;

struct GuidanceSnapshot {
    int32_t running = 0;             // guidance runs (state 3 or 4 with a route)
    int32_t state = 0;               // 2 idle, 3 guiding, 4 simulated guidance
    int32_t routePointProgress = 300;  // 300: no route point passed yet
    int32_t pendingVoiceCount = 0;   // clips of the sentence waiting to be played
    int32_t turnCode = -1;           // the next turn's guidance code, -1 none
    int32_t turnDistanceM = -1;
    int32_t cameraType = -1;         // the announced safety camera, -1 none
    int32_t crossImageId = 0;        // the current junction image and its sub-number
    int32_t crossImageSub = 0;
};

class PeriodicLinks {
public:
    virtual ~PeriodicLinks() = default;

    // ---- guidance
    virtual GuidanceSnapshot Guidance() { return {}; }
    virtual void PushVoiceId(int32_t sentenceId) { (void)sentenceId; }
    // Guidance reacts to the latest position (newFix: this tick picked up
    // a new fix); 1 when it stepped on a new position.
    virtual int UpdatePosition(int voiceAllowed, int newFix) { (void)voiceAllowed, (void)newFix; return -1; }
    virtual int UpdatePositionSimple(int voiceAllowed) { (void)voiceAllowed; return -1; }
    // Takes the sentence waiting to be played (its clips into ids, at most
    // maxIds) and clears it, in one step under guidance's lock, so a sentence
    // queued meanwhile is not lost. The clip count, 0 when none waits.
    virtual int TakePendingVoice(uint32_t* ids, int maxIds) { (void)ids, (void)maxIds; return 0; }
    virtual void ResetTripInfo(int flag) { (void)flag; }
    virtual void StartGuidance() {}
    virtual void StopGuidance() {}
    virtual void ClearGuideRoute() {}
    virtual void ResetRouteTracking() {}
    // 1 when route slot n holds a route guidance can take.
    virtual int IsRouteSlotReady(int slot) { (void)slot; return 0; }
    // 1, or -1 when the slot is empty.
    virtual int SetGuideRouteSlot(int slot) { (void)slot; return -1; }
    virtual void ClearRouteSlots() {}
    virtual void ResetGuideData() {}
    virtual void SetPendingNotice(int32_t value) { (void)value; }
    virtual void SetReRouteState(int32_t state) { (void)state; }
    // "\Guide.dat": 1 when saved / deleted.
    virtual int SaveGuideData() { return 0; }
    virtual int DeleteGuideFile() { return 0; }
    // The route request the active guidance route was planned from.
    virtual RouteParamInput ActiveRouteRequest() { return {}; }
    // The draw module picks up the new route.
    virtual void RefreshDrawSettings() {}

    // ---- positioning
    // The latest fix, copied whole.
    virtual GpsFixRecord Fix() { return {}; }
    virtual tagMAPMATCHINFO Match() { return {}; }
    // The positioning state word (3 while the receiver runs).
    virtual int32_t GpsState() { return 0; }
    // 1 when a new fix was picked up and matched.
    virtual int ProcessNewFix() { return 0; }
    // The replay and simulator step of the route simulation screen; 1 when
    // it moved.
    virtual int RunReplayStep() { return 0; }
    // The GPS settings' new-data flag: the replay step's record is new.
    virtual void SetNewDataFlag() {}
    // The GPS settings' current position (the matched position) moves there.
    virtual void SetCurrentPosition(int32_t x, int32_t y) { (void)x, (void)y; }

    // ---- traffic
    // The traffic module takes the driver's DMB service (on, broadcaster);
    // 1 when it took it (only a started module does).
    virtual int SetTrafficService(int enabled, int broadcaster) { (void)enabled, (void)broadcaster; return 0; }

    // ---- route planner
    virtual int GetRouteLinkCount() { return 0; }
    virtual int SelectAADSlot(int slot) { (void)slot; return -1; }
    virtual void ClearAllLinkSets() {}
    virtual void BFreeAllRouteResults() {}
    virtual void ReleaseRouteResults() {}

    // ---- sound unit (channel 0 voice guidance, 1 interface sounds)
    virtual int IsPlaying(int channel) { (void)channel; return 0; }
    virtual int PlayVoice(int channel, uint32_t flags, const uint32_t* ids, int count) {
        (void)channel, (void)flags, (void)ids, (void)count;
        return 0;
    }
    virtual int PlayWaveFile(int channel, uint32_t flags, const std::u16string& path) {
        (void)channel, (void)flags, (void)path;
        return 0;
    }
    virtual int SetSoundVolume(int level) { (void)level; return 0; }

    // ---- other programs
    virtual void BroadcastStatus(int32_t code, int32_t value) { (void)code, (void)value; }
    // The next turn and the announced camera for the lamp statuses 20-23.
    virtual void ReportGuidanceLamps(int32_t turnCode, int32_t turnDistanceM, int32_t cameraType) {
        (void)turnCode, (void)turnDistanceM, (void)cameraType;
    }
    virtual bool IsCompanionMode() { return false; }
    virtual void HoldAudio() {}
    virtual void ReleaseAudio() {}
    // The current chapter's id, 0 without chapters.
    virtual int CurrentChapterId() { return 0; }
    // A chapter event to the chapter manager (WM_USER+1).
    virtual void PostChapterEvent(int event) { (void)event; }
    // Through the companion link: resize, then the chapter event.
    virtual void ResizeAndPostEvent(int chapter, int event) { (void)chapter, (void)event; }

    // ---- questions to the driver (the chapter message box; its result
    // bits). Nobody to ask: the time-out, which is the negative answer.
    virtual uint32_t AskUser(int type, const std::u16string& text, int timeoutMs) {
        (void)type, (void)text, (void)timeoutMs;
        return 0x1000;
    }
    virtual uint32_t AskUserById(int type, int textId, int timeoutMs) {
        (void)type, (void)textId, (void)timeoutMs;
        return 0x1000;
    }
    // A UI text of a text table; empty without one.
    virtual std::u16string UiText(int group, int textId) { (void)group, (void)textId; return {}; }

    // ---- stores of other subsystems
    // The registered place whose alarm is due now (its run recorded); 1
    // and the place, 0 when none is due.
    virtual int FindDueRegisteredPlace(int32_t* x, int32_t* y, std::u16string* name) {
        (void)x, (void)y, (void)name;
        return 0;
    }
    // The traffic store's newest re-route event: its id (0 none) and
    // whether it asks the driver to choose.
    virtual uint16_t TrafficRerouteEvent(int* asksChoice) {
        if (asksChoice) *asksChoice = 0;
        return 0;
    }
};

// Installed links; null restores the ones that do nothing. The caller keeps
// them alive while installed.
void SetPeriodicLinks(PeriodicLinks* links);
PeriodicLinks& GetPeriodicLinks();

// The links of the running program: the guidance module and its settings,
// the GPS settings and module, the route module, the sound unit, the
// companion link and the status broadcasts.
PeriodicLinks& ProgramPeriodicLinks();

// The chapter message box of the program's links (result bits of the
// screen helpers' message box).
uint32_t AskDriver(int type, const std::u16string& text, int timeoutMs);
uint32_t AskDriverById(int type, int textId, int timeoutMs);
