// The program's engine modules: six always, the traffic module only when
// the TPEG setting is exactly 1; the drawing and traffic modules' start records.
#include "shell/engine_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "shell/system_bridge.h"
#include "foundation/nv_config.h"
#include "settings/global_data.h"
#include "settings/ui_setting.h"
#include "support/temp_dir.h"

namespace {

// Each row pairs a TPEG setting with the module count expected after AddProgramModules. Only 1
// adds the seventh module. The 2 row shows that another positive value does not count, and the -1
// row does the same for a negative one.
TEST(EngineModulesTest, TrafficOnlyWithTpegOne) {
    const struct {
        int tpeg;
        size_t modules;
    } kCases[] = {{0, 6}, {1, 7}, {2, 6}, {-1, 6}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tpeg);
        ProgramModuleConfig config;
        config.tpeg = c.tpeg;
        // A fresh EngineModules for every row, so the counts from earlier rows do not add up.
        EngineModules modules;
        AddProgramModules(modules, config);
        EXPECT_EQ(modules.Size(), c.modules);
        // Registering modules does not run them: Running() stays empty until the start-up starts
        // them.
        EXPECT_TRUE(modules.Running().empty()) << "nothing starts before the start-up runs them";
    }
}

// The device library's model name, as its GetModelName gives it.
std::u16string g_modelName;

// Copies at most length UTF-16 units of g_modelName into buffer. It writes a terminator only when
// room is left, so a name as long as the buffer arrives without one. It always returns 0, whatever
// the name.
int FakeGetModelName(char16_t* buffer, int length) {
    const size_t n = std::min(g_modelName.size(), static_cast<size_t>(length));
    std::memcpy(buffer, g_modelName.data(), n * sizeof(char16_t));
    if (n < static_cast<size_t>(length)) buffer[n] = 0;
    return 0;
}
// Initialize and Terminate exist so that the library this fake stands for can be resolved and
// started by HwInitialize.
int FakeInitialize(void*) { return 0; }
void FakeTerminate() {}

// Resolves exported names to the fakes above. GetModelName resolves only when m_hasName is set, so
// the false case looks like a device library without that export. Any other name gives nullptr.
class ModelNameLibrary : public HwLibrary {
public:
    explicit ModelNameLibrary(bool hasName) : m_hasName(hasName) {}
    void* Symbol(const char* name) override {
        if (std::strcmp(name, "Initialize") == 0) return reinterpret_cast<void*>(&FakeInitialize);
        if (std::strcmp(name, "Terminate") == 0) return reinterpret_cast<void*>(&FakeTerminate);
        if (m_hasName && std::strcmp(name, "GetModelName") == 0) return reinterpret_cast<void*>(&FakeGetModelName);
        return nullptr;
    }

private:
    bool m_hasName;
};

TEST(EngineModulesTest, TheDrawStartRecordCarriesTheDevicesModelNameWithTheLibrary) {
    const struct {
        int hil;
        bool libraryHasName;
        std::u16string name;
        std::u16string want;   // as 8-bit text in the code page
    } kCases[] = {
        {1, true, u"NV-800", u"NV-800"},
        {0, true, u"NV-800", u""},   // without the device library: empty
        {1, false, u"NV-800", u""},
        {1, true, u"ABCDEFGHIJKLMNOPQRSTUVWXY", u"ABCDEFGHIJKLMNOPQRS"},   // 19 bytes and the NUL
        // Two bytes a character: nine whole ones fill 18 bytes, the tenth
        // would be cut.
        {1, true, u"가나다라마바사아자차카", u"가나다라마바사아자"},
        {1, true, u"A가나다라마바사아자차", u"A가나다라마바사아자"},
    };
    // Each row installs its own loader, starts the library, builds the record and then tears
    // everything down. This way the next row's HwInitialize loads a new ModelNameLibrary with that
    // row's hasName.
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "hil " << c.hil << " " << platform::Utf16ToUtf8(c.name));
        const bool hasName = c.libraryHasName;
        // The lambda captures hasName by value, because the loop's row object does not outlive
        // this iteration.
        SetHwLibraryLoader([hasName] { return std::make_unique<ModelNameLibrary>(hasName); });
        ASSERT_EQ(HwInitialize(nullptr), 0);
        // The name is set before ProgramDrawInit, which is where the record's model name is read.
        g_modelName = c.name;
        ProgramModuleConfig config;
        config.dataRoot = "/data";
        config.clientWidth = 480;
        config.clientHeight = 234;
        config.hil = c.hil;
        const MneDrawInit init = ProgramDrawInit(config);
        EXPECT_EQ(init.width, 480);
        EXPECT_EQ(init.height, 234);
        EXPECT_EQ(init.dataRoot, "/data");
        std::string want;
        // The record holds 8-bit text, so the expected UTF-16 is converted to the code page before
        // comparing bytes. For example, nine two-byte Korean characters give 18 bytes, while "A"
        // plus nine give 19.
        ASSERT_TRUE(platform::Utf16ToCp949(c.want, want));
        // strnlen is bounded by the field's size, so a field that holds no NUL is read no further
        // than its end.
        EXPECT_EQ(std::string(init.modelName, strnlen(init.modelName, sizeof init.modelName)), want);
        // Terminating and clearing the loader keep the next row, and other tests, from seeing this
        // row's library.
        HwTerminate();
        SetHwLibraryLoader(nullptr);
    }
}

TEST(EngineModulesTest, TrafficStartRecordCarriesTheDriversBroadcaster) {
    testsupport::TempDir dir;
    // Paths and the registry store are pointed at the temporary directory, so the TC value that
    // TrafficStartRecord publishes is written and read there.
    NvFilePath::SetFolders(NvString::FromUtf8(dir.Path()), NvString::FromUtf8(dir.Path()));
    RegistryKeyStore::SetFolder(dir.File("Registry"));
    CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    const struct {
        int32_t stored;
        int32_t mbc, sbs;
        int broadcaster;
        uint32_t published;
        int anyOn;
    } kCases[] = {{2, 1, 0, 1, 2, 1}, {4, 0, 1, 2, 4, 1}, {9, 0, 0, 0, 1, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        CMgrConfigUISetting::Instance()->Record().eTPEGBS = c.stored;
        // The comma operator sets both broadcaster flags in one statement.
        global.m_tpegMbc = c.mbc, global.m_tpegSbs = c.sbs;
        const TrafficModuleSettings record = TrafficStartRecord(dir.Path(), dir.File("run"));
        EXPECT_EQ(record.dataRoot, dir.Path());
        EXPECT_EQ(record.serviceEnabled, 1);
        EXPECT_EQ(record.serviceBroadcaster, c.broadcaster);
        EXPECT_EQ(record.anyBroadcasterOn, c.anyOn);
        uint32_t tc = 0;
        // GetDword returns 1 when TC exists under kDmbRegistryKey for the current user, so the
        // record's creation must have written it.
        ASSERT_EQ(RegistryKeyStore::GetDword(RegistryHive::kCurrentUser, kDmbRegistryKey, u"TC", &tc), 1);
        EXPECT_EQ(tc, c.published);
    }
    // After the last row (stored 9), the UI setting itself is expected back at 1, not just the
    // published value.
    EXPECT_EQ(CMgrConfigUISetting::Instance()->Record().eTPEGBS, 1) << "the bad value was set back";
    // The singletons and folders are restored so that later tests start from zero flags and the
    // default locations.
    global.m_tpegMbc = global.m_tpegSbs = 0;
    RegistryKeyStore::SetFolder("");
    NvFilePath::SetFolders(NvString(), NvString());
}

}  // namespace
