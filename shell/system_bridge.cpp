/*
 * Backs the program's settings, its registry-style key store and its hardware calls with files and
 * a loaded shared library. Each key is one .reg file under an HKLM or HKCU subfolder, read and
 * written through NvConfigFile, with g_registryMutex held for every access. SystemSettingsBridge,
 * installed by InitSystemSettings, answers setting reads from the program key first for some items
 * and from System.ini otherwise, and it holds the Condition.ini values. GetConditionValue and
 * SetConditionValue route each condition item to that file, the key store, a shared memory block
 * or the capture flag file. The hardware functions look up named symbols in a library that
 * HwInitialize loads once, and each call runs under g_hwMutex.
 */
#include "shell/system_bridge.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/nv_string.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/serial_port.h"

namespace {

std::mutex g_registryMutex;        // one key-file change at a time
// This mutex guards only the folder override. It is separate from g_registryMutex because KeyFile
// reads the folder while g_registryMutex is held.
std::mutex g_registryFolderMutex;
std::string g_registryFolder;      // guarded by g_registryFolderMutex
std::mutex g_deviceMutex;
std::string g_deviceRoot;       // guarded by g_deviceMutex

// Each byte becomes one UTF-16 unit, so only ASCII key names map to the right text.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string ModuleFolderNative() {
    std::u16string folder;
    GetModuleFolder(folder);
    return NvString(std::u16string_view(folder)).ToUtf8();
}

// Loads a key's file; a missing file is an empty key.
bool LoadKey(const std::string& file, NvConfigFile& config, bool* exists) {
    *exists = platform::IsRegularFile(file);
    // The path is set even when the file is missing, so a later Save on this config writes the
    // key's file.
    config.SetFilePath(NvString::FromUtf8(file));
    if (!*exists) return true;
    return config.Parse(1) == 1;
}

struct ConditionRow {
    const char* key;
    int defaultValue;
};
// The rows follow the condition index order. SWVOLUME defaults to 15 and every other item to 0.
constexpr ConditionRow kConditionRows[COND_ITEM_COUNT] = {
    {"GPSPORT", 0}, {"GPSBAUD", 0},       {"GPSDATA", 0}, {"GPSPARITY", 0}, {"GPSSTOP", 0},
    {"GPSMODULE", 0}, {"TavenGPxState", 0}, {"CAPTURE", 0}, {"SWVOLUME", 15}, {"SWMUTE", 0},
};

// The position in this list is the word's slot in the shared block. For example, "SRMan" is index
// 1, so it is read from bytes 4 to 7.
constexpr const char* kSharedBlockWords[] = {"TavenGpxState", "SRMan", "AlwaysOn", "LimitSpeed"};

// The items looked up in the program's registry key before the file:
// TPEG, SNDBRI, FUNCTION, POWER, SPLASH, AUTOSNDBRI, TIMESET, HIDEMODE,
// INITSOUND, WAVEDEVICE.
bool RegistryFirst(int index) { return (index >= 10 && index <= 16) || (index >= 18 && index <= 20); }

class SystemSettingsBridge : public SystemSettingsSource {
public:
    // Only the creation of the program key decides the return value. A missing System.ini or
    // Condition.ini does not make Open fail.
    bool Open() {
        const std::string folder = ModuleFolderNative();
        m_system.SetReadOnly(true);
        m_system.Load(NvString::FromUtf8(folder + "/System.ini"));
        std::lock_guard<std::mutex> lock(m_conditionMutex);
        m_condition.Load(NvString::FromUtf8(folder + "/Condition.ini"));
        return RegistryKeyStore::CreateKey(RegistryHive::kLocalMachine, kProgramRegistryKey) == 1;
    }

    bool ReadInt(int index, const char* key, int& value) override {
        const std::u16string name = Widen(key);
        // For the registry-first items, a DWORD in the program key overrides System.ini. If the
        // key holds no such value, the lookup falls through to the file.
        if (RegistryFirst(index)) {
            uint32_t v = 0;
            if (RegistryKeyStore::GetDword(RegistryHive::kLocalMachine, kProgramRegistryKey, name.c_str(), &v)) {
                value = static_cast<int>(v);
                return true;
            }
        }
        int v = 0;
        if (m_system.GetInt(name.c_str(), &v)) {
            value = v;
            return true;
        }
        return false;
    }

    bool ReadText(int index, const char* key, std::u16string& value) override {
        const std::u16string name = Widen(key);
        if (index == SYS_TPEGDWNDNAME) {
            std::u16string text;
            if (RegistryKeyStore::GetString(RegistryHive::kLocalMachine, kProgramRegistryKey, name.c_str(), &text)) {
                // A registry string longer than 256 units is cut to its first 256 units.
                value = text.substr(0, 256);
                return true;
            }
        }
        NvString text;
        if (m_system.GetValue(name.c_str(), text)) {
            value = text.ToU16String();
            return true;
        }
        return false;
    }

    bool GetCondition(const char* key, int* out) {
        std::lock_guard<std::mutex> lock(m_conditionMutex);
        const std::u16string name = Widen(key);
        return m_condition.GetInt(name.c_str(), out) == 1;
    }

    bool SetCondition(const char* key, int value) {
        std::lock_guard<std::mutex> lock(m_conditionMutex);
        const std::u16string name = Widen(key);
        // Every successful set writes Condition.ini to disk at once.
        return m_condition.SetInt(name.c_str(), value) == 1 && m_condition.Save() == 1;
    }

private:
    NvConfigFile m_system;            // read at start only
    std::mutex m_conditionMutex;
    NvConfigFile m_condition;         // guarded by m_conditionMutex
};

std::mutex g_bridgeMutex;
// The bridge is null before InitSystemSettings and after ShutdownSystemSettings.
std::unique_ptr<SystemSettingsBridge> g_bridge;   // guarded by g_bridgeMutex

// The lock covers only reading the pointer, and callers use the returned pointer after the lock is
// released.
SystemSettingsBridge* Bridge() {
    std::lock_guard<std::mutex> lock(g_bridgeMutex);
    return g_bridge.get();
}

std::string CaptureFlagFile() { return DeviceRoot() + "/ResidentFlash/User/Capture.bin"; }

}  // namespace

// ---------------------------------------------------------------------------
// Key store

void RegistryKeyStore::SetFolder(const std::string& nativeFolder) {
    std::lock_guard<std::mutex> lock(g_registryFolderMutex);
    g_registryFolder = nativeFolder;
}

std::string RegistryKeyStore::Folder() {
    {
        std::lock_guard<std::mutex> lock(g_registryFolderMutex);
        // With no folder set, keys live in a "Registry" folder beside the module.
        if (!g_registryFolder.empty()) return g_registryFolder;
    }
    return ModuleFolderNative() + "/Registry";
}

std::string RegistryKeyStore::KeyFile(RegistryHive hive, std::string_view keyPath) {
    // For example, kLocalMachine with "Software\Nav" maps to Folder() + "/HKLM/Software/Nav.reg".
    // Backslashes become folder separators and ".reg" is appended.
    std::string path = Folder() + (hive == RegistryHive::kLocalMachine ? "/HKLM/" : "/HKCU/");
    for (char c : keyPath) path.push_back(c == '\\' ? '/' : c);
    return path + ".reg";
}

bool RegistryKeyStore::KeyExists(RegistryHive hive, std::string_view keyPath) {
    return platform::IsRegularFile(KeyFile(hive, keyPath));
}

int RegistryKeyStore::CreateKey(RegistryHive hive, std::string_view keyPath) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    const std::string file = KeyFile(hive, keyPath);
    // An existing key file is left untouched.
    if (platform::IsRegularFile(file)) return 1;
    const size_t slash = file.rfind('/');
    // The key's file path always contains a slash after the HKLM or HKCU part, so rfind finds the
    // parent folder, and that folder is created first.
    if (!platform::MakeDirectories(file.substr(0, slash))) return 0;
    return platform::AtomicReplaceFile(file, std::string()) ? 1 : 0;
}

namespace {

// The value of that name and type in a key's file; false when the key or
// the value is missing. The caller holds g_registryMutex.
bool FindKeyValue(RegistryHive hive, std::string_view keyPath, const char16_t* name, int wantedType,
                  NvString* text, int* value) {
    NvConfigFile config;
    bool exists = false;
    // A load error and a missing key file both report the value as missing.
    if (!LoadKey(RegistryKeyStore::KeyFile(hive, keyPath), config, &exists) || !exists) return false;
    NvString key;
    int type = 0;
    for (int i = 0; i < config.GetCount(); ++i) {
        // This is a linear scan over every entry. A name stored with a different type does not
        // match, so GetDword never returns a string value.
        if (config.GetAt(i, &key, &type, text, value, 0) && type == wantedType && NvString(name) == key) return true;
    }
    return false;
}

// True when the key already holds the name with this value and type: a save
// would write the same lines again and wait for the disk (the DMB values are
// set on every update while driving, mostly unchanged).
bool KeyHolds(const NvConfigFile& config, const char16_t* name, std::u16string_view text, int type) {
    int position = 0;
    // A missing name means the value differs, so the caller goes on to write it.
    if (config.FindKey(name, &position) != 1) return false;
    int storedType = 0;
    NvString stored;
    return config.GetAt(position, nullptr, &storedType, &stored, nullptr, 1) == 1 && storedType == type &&
           std::u16string_view(stored.GetData(), static_cast<size_t>(stored.GetLength())) == text;
}

}  // namespace

int RegistryKeyStore::GetDword(RegistryHive hive, std::string_view keyPath, const char16_t* name, uint32_t* out) {
    // The value is fetched under g_registryMutex, so it never reads a key file that SetDword or
    // SetString is writing at the same time.
    std::lock_guard<std::mutex> lock(g_registryMutex);
    NvString text;
    int value = 0;
    if (!FindKeyValue(hive, keyPath, name, kNvConfigTypeInt, &text, &value)) return 0;
    *out = static_cast<uint32_t>(value);
    return 1;
}

int RegistryKeyStore::GetString(RegistryHive hive, std::string_view keyPath, const char16_t* name,
                                std::u16string* out) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    NvString text;
    int value = 0;
    if (!FindKeyValue(hive, keyPath, name, kNvConfigTypeString, &text, &value)) return 0;
    *out = text.ToU16String();
    return 1;
}

int RegistryKeyStore::SetDword(RegistryHive hive, std::string_view keyPath, const char16_t* name, uint32_t value) {
    // CreateKey takes g_registryMutex itself, so it is called before the lock below. Taking the
    // same std::mutex twice on one thread would block forever.
    if (!CreateKey(hive, keyPath)) return 0;
    std::lock_guard<std::mutex> lock(g_registryMutex);
    NvConfigFile config;
    bool exists = false;
    if (!LoadKey(KeyFile(hive, keyPath), config, &exists)) return 0;
    const std::string decimal = std::to_string(value);
    // The value is compared as its decimal text. For example, 7 becomes u"7" and must match an
    // integer entry that holds "7".
    if (exists && KeyHolds(config, name, Widen(decimal), kNvConfigTypeInt)) return 1;
    return config.SetInt(name, static_cast<int>(value)) == 1 && config.Save() == 1 ? 1 : 0;
}

int RegistryKeyStore::SetString(RegistryHive hive, std::string_view keyPath, const char16_t* name,
                                const std::u16string& value) {
    if (!CreateKey(hive, keyPath)) return 0;
    std::lock_guard<std::mutex> lock(g_registryMutex);
    NvConfigFile config;
    bool exists = false;
    if (!LoadKey(KeyFile(hive, keyPath), config, &exists)) return 0;
    // An unchanged string of the same type needs no save and returns 1.
    if (exists && KeyHolds(config, name, value, kNvConfigTypeString)) return 1;
    return config.SetValue(name, value.c_str(), kNvConfigTypeString) == 1 && config.Save() == 1 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// System settings and condition values

int ReadSharedBlockWord(const char* name, uint32_t* out) {
    // A name outside kSharedBlockWords returns 0 without opening the block.
    for (size_t i = 0; i < std::size(kSharedBlockWords); ++i) {
        if (std::strcmp(name, kSharedBlockWords[i]) != 0) continue;
        platform::SharedMemoryBlock block;
        if (!block.Open(kRegShareMemName, kRegShareMemBytes)) return 0;
        // The word is copied in the machine's byte order from offset 4·i.
        std::memcpy(out, block.Data() + 4 * i, 4);
        return 1;
    }
    return 0;
}

int InitSystemSettings() {
    auto bridge = std::make_unique<SystemSettingsBridge>();
    // The bridge is installed even when the key could not be created. The return value of 0
    // reports only that.
    const bool keyOpen = bridge->Open();
    std::lock_guard<std::mutex> lock(g_bridgeMutex);
    g_bridge = std::move(bridge);
    SetSystemSettingsSource(g_bridge.get());
    return keyOpen ? 1 : 0;
}

SystemSettingsSource* SystemSettingsBridgeSource() { return Bridge(); }

void ShutdownSystemSettings() {
    std::lock_guard<std::mutex> lock(g_bridgeMutex);
    // The source is cleared before the bridge is destroyed, while the same lock is held.
    SetSystemSettingsSource(nullptr);
    g_bridge.reset();
}

void SetDeviceRoot(const std::string& nativeFolder) {
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    g_deviceRoot = nativeFolder;
}

std::string DeviceRoot() {
    {
        std::lock_guard<std::mutex> lock(g_deviceMutex);
        // With no root set, the module's parent folder is used.
        if (!g_deviceRoot.empty()) return g_deviceRoot;
    }
    std::u16string parent;
    GetModuleParentFolder(parent);
    return NvString(std::u16string_view(parent)).ToUtf8();
}

int MakeFolderPath(const std::string& path) {
    // A folder is made only for each prefix that ends before a separator. For example, "a/b/c"
    // makes "a" and "a/b", so a path whose last part must be a folder ends in a separator, as
    // "/ResidentFlash/User/" does.
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '\\' && path[i] != '/') continue;
        if (i == 0) continue;   // the root itself
        std::string prefix = path.substr(0, i);
        // A prefix such as "C:" names a drive and is not created.
        if (prefix.back() == ':') continue;   // a drive
        std::replace(prefix.begin(), prefix.end(), '\\', '/');
        if (platform::IsDirectory(prefix)) continue;
        // A plain file standing where a folder is needed ends the walk with 0.
        if (platform::FileExists(prefix)) return 0;
        if (!platform::MakeDirectories(prefix)) return 0;
    }
    return 1;
}

// Returns 0 on success and -1 on a bad index, a null out or a failed lookup. The row's default is
// written to *out before any lookup, so even after a failure *out holds it, for example 15 for
// SWVOLUME.
int GetConditionValue(int index, int* out) {
    if (index < 0 || index >= COND_ITEM_COUNT || !out) return -1;
    *out = kConditionRows[index].defaultValue;
    SystemSettingsBridge* bridge = Bridge();
    // The items up to COND_GPSMODULE are read from Condition.ini through the bridge, and -1 is
    // returned while no bridge is installed.
    if (index <= COND_GPSMODULE) return bridge && bridge->GetCondition(kConditionRows[index].key, out) ? 0 : -1;
    if (index == COND_GPXSTATE) {
        int gpx = 0;
        GetSystemSettingInt(SYS_GPX, &gpx);
        uint32_t v = 0;
        // SYS_GPX chooses the source: 1 reads the companion key in the current-user hive, 2 reads
        // the shared block word, and any other value gives -1.
        if (gpx == 1) {
            if (!RegistryKeyStore::GetDword(RegistryHive::kCurrentUser, kCompanionRegistryKey, u"TavenGPxState", &v)) {
                return -1;
            }
        } else if (gpx == 2) {
            if (!ReadSharedBlockWord("TavenGpxState", &v)) return -1;
        } else {
            return -1;
        }
        *out = static_cast<int>(v);
        return 0;
    }
    if (index == COND_CAPTURE) {
        platform::File file;
        uint8_t b[4];
        // The capture value is the first four bytes of Capture.bin read little-endian, so bytes 01
        // 02 00 00 give 513.
        if (!file.Open(CaptureFlagFile()) || !file.ReadExactAt(0, b, 4)) return -1;
        *out = static_cast<int>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
        return 0;
    }
    uint32_t v = 0;
    const std::u16string name = Widen(kConditionRows[index].key);
    // The remaining items, such as SWVOLUME and SWMUTE, are read as DWORDs from the program key in
    // the local-machine hive.
    if (!RegistryKeyStore::GetDword(RegistryHive::kLocalMachine, kProgramRegistryKey, name.c_str(), &v)) return -1;
    *out = static_cast<int>(v);
    return 0;
}

int SetConditionValue(int index, int value) {
    // COND_GPXSTATE can only be read, so setting it returns -1.
    if (index < 0 || index >= COND_ITEM_COUNT || index == COND_GPXSTATE) return -1;
    if (index <= COND_GPSMODULE) {
        SystemSettingsBridge* bridge = Bridge();
        return bridge && bridge->SetCondition(kConditionRows[index].key, value) ? 0 : -1;
    }
    if (index == COND_CAPTURE) {
        // The trailing separator makes MakeFolderPath create the User folder itself.
        if (!MakeFolderPath(DeviceRoot() + "/ResidentFlash/User/")) return -1;
        const uint32_t v = static_cast<uint32_t>(value);
        // The bytes are written little-endian, matching the read in GetConditionValue. For
        // example, 513 is written as 01 02 00 00.
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        return platform::AtomicReplaceFile(CaptureFlagFile(), b, sizeof b) ? 0 : -1;
    }
    const std::u16string name = Widen(kConditionRows[index].key);
    return RegistryKeyStore::SetDword(RegistryHive::kLocalMachine, kProgramRegistryKey, name.c_str(),
                                      static_cast<uint32_t>(value))
               ? 0
               : -1;
}

// ---------------------------------------------------------------------------
// Hardware bridge

namespace {

// Owns a handle from dlopen and closes it when destroyed.
class DlLibrary : public HwLibrary {
public:
    explicit DlLibrary(void* handle) : m_handle(handle) {}
    ~DlLibrary() override { ::dlclose(m_handle); }
    void* Symbol(const char* name) override { return ::dlsym(m_handle, name); }

private:
    void* m_handle;
};

std::mutex g_hwMutex;
// dlopen searches its usual library paths for this name unless SetHwLibraryPath gives another.
std::string g_hwPath = "libhw.so";   // guarded by g_hwMutex
HwLibraryLoader g_hwLoader;          // guarded by g_hwMutex
std::unique_ptr<HwLibrary> g_hw;     // guarded by g_hwMutex

// Returns -3 when no library is loaded, -2 when the symbol is missing, -1 when the function
// returns a negative value and 0 otherwise. The lock stays held during the call, so library calls
// never overlap and g_hw cannot be reset during one.
template <class Fn>
int CallHw(const char* name, const std::function<int(Fn)>& call) {
    std::lock_guard<std::mutex> lock(g_hwMutex);
    if (!g_hw) return -3;
    void* symbol = g_hw->Symbol(name);
    if (!symbol) return -2;
    return call(reinterpret_cast<Fn>(symbol)) < 0 ? -1 : 0;
}

// The get and the set each take g_hwMutex on their own. The level is clamped to 0..15, so Up at 15
// sets 15 again.
int StepLevel(const char* getName, const char* setName, int delta) {
    int level = 0;
    int result = CallHw<HwGetLevelFn>(getName, [&](HwGetLevelFn fn) { return fn(&level); });
    if (result != 0) return result;
    level = std::clamp(level + delta, 0, 15);
    return CallHw<HwSetLevelFn>(setName, [&](HwSetLevelFn fn) { return fn(level, 1); });
}

}  // namespace

void SetHwLibraryLoader(HwLibraryLoader loader) {
    std::lock_guard<std::mutex> lock(g_hwMutex);
    g_hwLoader = std::move(loader);
}

void SetHwLibraryPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_hwMutex);
    g_hwPath = path;
}

int HwInitialize(void* window) {
    {
        std::lock_guard<std::mutex> lock(g_hwMutex);
        if (!g_hw) {
            // An installed loader takes precedence over dlopen. If neither yields a library, the
            // Initialize call below returns -3.
            if (g_hwLoader) {
                g_hw = g_hwLoader();
            } else if (void* handle = ::dlopen(g_hwPath.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                g_hw = std::make_unique<DlLibrary>(handle);
            }
        }
    }
    // Initialize is looked up like any other symbol, so a library without it gives -2 even though
    // it stays loaded.
    return CallHw<HwInitializeFn>("Initialize", [&](HwInitializeFn fn) { return fn(window); });
}

int HwGetModelName(char16_t* buffer, int length) {
    // A length below 1 leaves no room for the terminator and is refused.
    if (!buffer || length <= 0) return -1;
    return CallHw<HwGetModelNameFn>("GetModelName", [&](HwGetModelNameFn fn) {
        // The library may fill the whole buffer: the last unit stays for the
        // terminator.
        buffer[length - 1] = 0;
        // The library is given one unit less than the buffer, so a length of 1 passes 0.
        const int r = fn(buffer, length - 1);
        buffer[length - 1] = 0;
        return r;
    });
}

int HwGetVolume(int* out) { return CallHw<HwGetLevelFn>("GetVolume", [&](HwGetLevelFn fn) { return fn(out); }); }
int HwSetVolume(int level, int flag) {
    return CallHw<HwSetLevelFn>("SetVolume", [&](HwSetLevelFn fn) { return fn(level, flag); });
}
int HwVolumeUp() { return StepLevel("GetVolume", "SetVolume", 1); }
int HwVolumeDown() { return StepLevel("GetVolume", "SetVolume", -1); }
int HwGetMute(int* out) { return CallHw<HwGetLevelFn>("GetMute", [&](HwGetLevelFn fn) { return fn(out); }); }
int HwSetMute(int mute, int flag) {
    return CallHw<HwSetLevelFn>("SetMute", [&](HwSetLevelFn fn) { return fn(mute, flag); });
}
int HwGetBright(int* out) { return CallHw<HwGetLevelFn>("GetBright", [&](HwGetLevelFn fn) { return fn(out); }); }
int HwSetBright(int level, int flag) {
    return CallHw<HwSetLevelFn>("SetBright", [&](HwSetLevelFn fn) { return fn(level, flag); });
}
int HwBrightUp() { return StepLevel("GetBright", "SetBright", 1); }
int HwBrightDown() { return StepLevel("GetBright", "SetBright", -1); }

// The library is dropped only after its Terminate has run. Without a Terminate symbol it stays
// loaded.
void HwTerminate() {
    std::lock_guard<std::mutex> lock(g_hwMutex);
    if (!g_hw) return;
    if (void* symbol = g_hw->Symbol("Terminate")) {
        reinterpret_cast<HwTerminateFn>(symbol)();
        g_hw.reset();
    }
}
