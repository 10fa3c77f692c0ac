/*
 * Wraps each of the program's engine modules in an EngineModule adapter with three steps: Start
 * hands the module its start record, InitState polls whether it has come up, and Stop asks it to
 * end within a timeout. AddProgramModules adds the adapters in a fixed order, and adds the traffic
 * adapter only when the config's tpeg is 1. In these adapters a return of 1 means done. InitState
 * gives 0 while a module is still starting and -1 on failure or when the module is missing. Start
 * returns 0 and Stop returns 1 when a module's singleton is missing. ProgramDrawInit and
 * TrafficStartRecord build the start records of the drawing and traffic modules.
 */
#include "shell/engine_modules.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "foundation/system_settings.h"
#include "guidance/module_svc.h"
#include "mapdb/mgr_map.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "positioning/gps_module.h"
#include "render/marker_lists.h"
#include "render/module_draw.h"
#include "render/overlay_passes.h"
#include "render/pass_geometry.h"
#include "route/module_rp.h"
#include "route/module_rp_param.h"
#include "route/route_engine.h"
#include "search/module_sch.h"
#include "settings/global_data.h"
#include "settings/module_gps.h"
#include "settings/module_rp.h"
#include "settings/ui_setting.h"
#include "shell/lcode_block.h"
#include "shell/startup.h"
#include "shell/system_bridge.h"
#include "foundation/debug_trace.h"
#include "traffic/module_tpeg.h"

namespace {

class MapModule : public EngineModule {
public:
    explicit MapModule(std::string root) : m_root(std::move(root)) {}
    const char* Name() const override { return "map data"; }
    int Start() override {
        CMgrMap* map = CMgrMap::Instance();
        if (!map) return 0;
        // Any Open result other than 1 is passed back unchanged after the failure text is traced,
        // and the guide map services are installed only on a map set that opened.
        const int rc = map->Open(m_root);
        if (rc != 1) {
            DebugTrace(0, "[STARTUP] map data: %s\n", map->LastOpenFailure().c_str());
            return rc;
        }
        InstallGuideMapServices(*map);
        return 1;
    }
    // Map data counts as ready as soon as Start has opened it, so this step never holds the
    // start-up.
    int InitState() override { return 1; }
    int Stop(uint32_t timeoutMs) override {
        CMgrMap* map = CMgrMap::Instance();
        return map ? map->Close(timeoutMs) : 1;
    }

private:
    std::string m_root;
};

class RouteModule : public EngineModule {
public:
    explicit RouteModule(std::string root) : m_root(std::move(root)) {}
    const char* Name() const override { return "route planning"; }
    int Start() override {
        ModuleRP* module = ModuleRP::Instance();
        ModuleRPParam* param = ModuleRPParam::Instance();
        if (!module || !param) return 0;
        // The route engine is attached to the parameter object before StartModule runs, and Stop
        // detaches it again.
        param->SetEngine(std::make_shared<RouteEngine>(m_root));
        CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
        ModuleRPSettingsBlock block;
        const std::u16string folder = platform::Utf8ToUtf16(m_root + "/MAP/");
        std::memset(block.mapFolder, 0, sizeof block.mapFolder);
        // The folder is copied as UTF-16 code units of 2 bytes each, at most one fewer than the
        // array holds, so the zeroed last unit always ends the text.
        std::memcpy(block.mapFolder, folder.data(), std::min(folder.size(), std::size(block.mapFolder) - 1) * 2);
        // Without a positive cache setting the block keeps its default road memory; release is
        // asked for unless the cache-init setting is exactly 1.
        if (global.m_rpCache > 0) block.roadMemoryKB = global.m_rpCache;
        block.releaseFlag = global.m_rpCacheInit != 1 ? 1 : 0;
        const int rc = module->StartModule(&block);
        // Any non-negative start result counts as success, and negative codes are returned as they
        // are.
        return rc >= 0 ? 1 : rc;
    }
    int InitState() override {
        MgrConfigModuleRP* settings = MgrConfigModuleRP::Instance();
        if (!settings) return -1;
        const int32_t state = settings->GetState();
        // Failure and ended are checked before the ready bit, so a state with both ended and ready
        // still gives -1.
        if (state & kRpStateFailed) return -1;
        if (state & kRpStateEnded) return -1;
        return (state & kRpStateReady) ? 1 : 0;
    }
    int Stop(uint32_t timeoutMs) override {
        ModuleRP* module = ModuleRP::Instance();
        if (!module) return 1;
        const int rc = module->StopModule(timeoutMs);
        // The engine is detached whatever StopModule returned.
        if (ModuleRPParam* param = ModuleRPParam::Instance()) param->SetEngine(nullptr);
        return rc;
    }

private:
    std::string m_root;
};

class GpsModule : public EngineModule {
public:
    explicit GpsModule(std::string replayLog) : m_replayLog(std::move(replayLog)) {}
    const char* Name() const override { return "positioning"; }
    int Start() override {
        CModuleGPS* module = CModuleGPS::Instance();
        GpsStartBody body;
        int port = 0, baud = 0;
        // Port and baud start at 0, and that value stays in the start body if GetConditionValue
        // does not write them.
        GetConditionValue(COND_GPSPORT, &port);
        GetConditionValue(COND_GPSBAUD, &baud);
        body.portNumber = port;
        body.baudRate = baud;
        body.predictionMs = CMgrConfigGlobalData::Instance().m_gpsPrediction;
        return module ? module->Initialize(body) : 0;
    }
    // A receiver that never starts does not hold the start-up once the
    // module reports it stopped.
    int InitState() override {
        CModuleGPS* module = CModuleGPS::Instance();
        CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance();
        if (!module || !block) return -1;
        // The replay of a configured log begins on the first poll that finds the module started.
        if (module->IsStarted()) {
            BeginReplay(*module);
            return 1;
        }
        // A module that has not started still counts as up when its configuration block reports
        // stopped; otherwise 0 keeps the start-up waiting.
        return block->GetState() == kGpsStateStopped ? 1 : 0;
    }
    // The parser closes the NMEA log as it ends.
    int Stop(uint32_t timeoutMs) override {
        CModuleGPS* module = CModuleGPS::Instance();
        // Only a result of -1 from Uninitialize means the module has not stopped.
        return !module || module->Uninitialize(timeoutMs) != -1 ? 1 : 0;
    }

private:
    // The recorded drive stands in for the receiver from the moment the
    // module runs: prepared, then started, as the GPS log screen does it.
    void BeginReplay(CModuleGPS& module) {
        if (m_replayLog.empty() || m_replayBegun) return;
        // The flag is set before the attempt, so a log that fails to prepare or start is not tried
        // again on later polls.
        m_replayBegun = true;
        if (module.PrepareReplay(m_replayLog) != 1 || !module.StartReplay()) {
            DebugTrace(0, "[STARTUP] the GPS log %s cannot be replayed\n", m_replayLog.c_str());
            return;
        }
        DebugTrace(1, "[STARTUP] replaying the GPS log %s in place of the receiver\n", m_replayLog.c_str());
    }

    std::string m_replayLog;
    bool m_replayBegun = false;
};

}  // namespace

MneDrawInit ProgramDrawInit(const ProgramModuleConfig& config) {
    MneDrawInit init;
    init.width = config.clientWidth;
    init.height = config.clientHeight;
    init.dataRoot = config.dataRoot;
    // The UTF-16 buffer holds as many units as the name field has bytes.
    char16_t name[sizeof init.modelName] = {};
    std::string bytes;
    // The model name is taken only with hil 1, a zero return from HwGetModelName and a successful
    // conversion; otherwise modelName keeps its default.
    if (config.hil == 1 && HwGetModelName(name, static_cast<int>(std::size(name))) == 0 &&
        platform::Utf16ToCp949(name, bytes)) {
        // Whole characters only: a lead byte of the code page starts two.
        size_t used = 0;
        while (used < bytes.size()) {
            // For example, if modelName has 20 bytes then 19 are usable. After 18 bytes, a byte of
            // 0x81 or more needs 2, giving 20 > 19, so the copy ends at 18 and no half character
            // is written.
            const size_t width = static_cast<uint8_t>(bytes[used]) >= 0x81 ? 2 : 1;
            if (used + width > sizeof init.modelName - 1) break;
            used += width;
        }
        std::memcpy(init.modelName, bytes.data(), used);
    }
    return init;
}

namespace {

class DrawModule : public EngineModule {
public:
    explicit DrawModule(const ProgramModuleConfig& config) : m_init(ProgramDrawInit(config)) {}
    const char* Name() const override { return "drawing"; }
    int Start() override {
        CModuleDraw* module = CModuleDraw::Instance();
        if (!module) return 0;
        // The layer, label and overlay passes of the frame order.
        module->SetRendererSetup([](CMneDrawMap& map) {
            InstallGeometryPasses(map);
            InstallLabelPasses(map);
            InstallOverlayPasses(map);
        });
        return module->Initialize(m_init);
    }
    // -1 is an ended thread, not a finished frame.
    int InitState() override {
        CModuleDraw* module = CModuleDraw::Instance();
        return module ? module->GetDrawStatus() : -1;
    }
    int Stop(uint32_t timeoutMs) override {
        CModuleDraw* module = CModuleDraw::Instance();
        // A module that was never initialized has nothing to stop.
        if (!module || !module->IsInitialized()) return 1;
        module->StopThread(timeoutMs);
        // StopThread is given the timeout, and a result of 0 tells the caller the thread had not
        // stopped when polled.
        return module->PollStopped() ? 1 : 0;
    }

private:
    MneDrawInit m_init;
};

class SearchModule : public EngineModule {
public:
    explicit SearchModule(std::string root) : m_root(std::move(root)) {}
    const char* Name() const override { return "search"; }
    int Start() override {
        CModuleSCH* module = CModuleSCH::Instance();
        // The search module gets the data root together with the value 1.
        return module ? module->Initialize({m_root, 1}) : 0;
    }
    int InitState() override {
        CModuleSCH* module = CModuleSCH::Instance();
        return module ? module->GetInitState() : -1;
    }
    int Stop(uint32_t timeoutMs) override {
        CModuleSCH* module = CModuleSCH::Instance();
        return module ? module->Stop(timeoutMs) : 1;
    }

private:
    std::string m_root;
};

class GuidanceModule : public EngineModule {
public:
    const char* Name() const override { return "guidance"; }
    int Start() override {
        CModuleSVC* module = CModuleSVC::Instance();
        return module ? module->Start(CMgrConfigGlobalData::Instance().m_mapFolder) : 0;
    }
    int InitState() override {
        CModuleSVC* module = CModuleSVC::Instance();
        return module ? module->GetInitState() : -1;
    }
    int Stop(uint32_t timeoutMs) override {
        CModuleSVC* module = CModuleSVC::Instance();
        return module ? module->Stop(timeoutMs) : 1;
    }
};

class TrafficModule : public EngineModule {
public:
    TrafficModule(std::string root, std::string runtime) : m_root(std::move(root)), m_runtime(std::move(runtime)) {}
    const char* Name() const override { return "traffic"; }
    int Start() override {
        CModuleTPEG* module = CModuleTPEG::Instance();
        if (!module) return 0;
        return module->Initialize(TrafficStartRecord(m_root, m_runtime));
    }
    int InitState() override {
        CModuleTPEG* module = CModuleTPEG::Instance();
        return module ? module->GetInitState() : -1;
    }
    int Stop(uint32_t timeoutMs) override {
        CModuleTPEG* module = CModuleTPEG::Instance();
        if (!module) return 1;
        // The module counts as stopped only when Shutdown returns 1 and IsStopped also returns 1.
        return module->Shutdown(timeoutMs) == 1 && module->IsStopped() == 1 ? 1 : 0;
    }

private:
    std::string m_root;
    std::string m_runtime;
};

}  // namespace

TrafficModuleSettings TrafficStartRecord(const std::string& dataRoot, const std::string& runtimeFolder) {
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    TrafficModuleSettings settings;
    settings.dataRoot = dataRoot;
    settings.runtimeDir = runtimeFolder;
    // A limit of 0 or less keeps the record's default.
    if (global.m_tpegStateLimitTime > 0) settings.stateLimitMs = static_cast<uint32_t>(global.m_tpegStateLimitTime);
    // The driver's broadcaster (0 and 0 when it cannot be chosen); choosing
    // it also publishes it for the DMB program.
    if (SelectTrafficBroadcaster(&settings.serviceEnabled, &settings.serviceBroadcaster,
                                 CMgrConfigUISetting::Instance()) != 1) {
        settings.serviceEnabled = settings.serviceBroadcaster = 0;
    }
    // The flag is 1 when any of the four broadcaster switches in the global settings is nonzero.
    settings.anyBroadcasterOn =
        global.m_tpegYtn != 0 || global.m_tpegKbs != 0 || global.m_tpegMbc != 0 || global.m_tpegSbs != 0 ? 1 : 0;
    return settings;
}

void AddProgramModules(EngineModules& modules, const ProgramModuleConfig& config) {
    modules.Add(std::make_unique<MapModule>(config.dataRoot));
    modules.Add(std::make_unique<RouteModule>(config.dataRoot));
    modules.Add(std::make_unique<GuidanceModule>());
    modules.Add(std::make_unique<GpsModule>(config.gpsReplayLog));
    modules.Add(std::make_unique<DrawModule>(config));
    modules.Add(std::make_unique<SearchModule>(config.dataRoot));
    // Any tpeg value other than exactly 1 leaves the traffic module out.
    if (config.tpeg == 1) modules.Add(std::make_unique<TrafficModule>(config.dataRoot, config.runtimeFolder));
}
