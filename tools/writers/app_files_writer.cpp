/*
 * Writes the desktop demo's start-up files under a root folder: the two settings files, a few
 * shell-script programs, a generated splash picture and chime, and short touch tones. Each file
 * goes through Save, which creates the parent folders and then replaces the file atomically.
 * WriteDemoAppFiles runs the writers in a fixed order and stops at the first failure, leaving the
 * reason in the caller's string when one is given. TakeSmoothingSettings reads the written
 * System.ini back through a settings source that is installed only for the length of that call.
 */
#include "tools/writers/app_files_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "foundation/nv_config.h"
#include "foundation/system_settings.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/global_data.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/nmea_drive_writer.h"
#include "tools/writers/settings_writer.h"

namespace appwriter {

namespace {

// A path without a slash is saved relative to the current folder and no folder is created;
// otherwise a failure to create the parent stops the save before the file is touched.
bool Save(const std::string& path, const void* data, size_t size, std::string* error) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && !platform::MakeDirectories(path.substr(0, slash))) {
        if (error) *error = "cannot create the folder of " + path;
        return false;
    }
    return platform::AtomicReplaceFile(path, data, size, error);
}

// The demo's system settings: the screen, the splash, the start mode, the
// checks of the saved route, smooth lines (areas and roads), the GPS
// screen's log panel (record and replay), and the clock set from the fixes,
// so that the status clock and the trip report read the replayed drive's
// time alike.
std::vector<std::pair<std::string, int>> DemoSettings() {
    return {{"SCREENWIDTH", 800}, {"SCREENHEIGHT", 480}, {"SPLASH", 1},     {"HIDEMODE", 0},
            {"DEMO", 0},          {"ROTATE", 0},         {"DEBUGVIEW", 0},  {"TPEG", 0},
            {"RTCVALID", 1},      {"GPSPREDICTION", 500}, {"RPCACHE", 10240}, {"RPCACHEINIT", 0},
            {"SWVOLUMECTRL", 0},  {"SWAMP", 0},          {"TASKBARHIDE", 0}, {"PCM", 0},
            {"VOICEWARE", 0},     {"HIL", 0},            {"DRAWANTI", 1},   {"LINEANTI", 1},
            {"DEBUG", 2},         {"TIMESET", 1}};
}

}  // namespace

// The tones are played back to back in one buffer, and each lasts sampleRate * ms / 1000 samples,
// so at 22050 Hz a 180 ms tone is 3969 samples.
std::vector<uint8_t> ToneWave(const std::vector<std::pair<int, int>>& tones, int sampleRate) {
    std::vector<int16_t> samples;
    for (const auto& [hz, ms] : tones) {
        const int count = sampleRate * ms / 1000;
        // The fade is a quarter of the tone but at most 10 ms (sampleRate / 100), and at least one
        // sample so the division below never divides by zero: 3969 samples give min(992, 220) =
        // 220.
        const int fade = std::max(1, std::min(count / 4, sampleRate / 100));
        for (int i = 0; i < count; ++i) {
            // The envelope rises linearly over the first fade samples, holds at 1, and falls over
            // the last fade samples; the 9000 amplitude keeps the peak well inside the 16-bit
            // range.
            const double envelope = std::min({1.0, i / static_cast<double>(fade), (count - i) / static_cast<double>(fade)});
            samples.push_back(static_cast<int16_t>(9000.0 * envelope * std::sin(2 * M_PI * hz * i / sampleRate)));
        }
    }
    // The result is the 44-byte RIFF/WAVE header followed by the samples; the RIFF size, 36 + data
    // bytes, counts everything after the first eight bytes.
    platform::ByteWriter w;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    w.Bytes("RIFF", 4);
    w.U32(36 + dataBytes);
    w.Bytes("WAVEfmt ", 8);
    // The fmt chunk is 16 bytes: format 1 (PCM), one channel, the sample rate, a byte rate of two
    // bytes per sample, a block align of 2, and 16 bits per sample.
    w.U32(16);
    w.U16(1);
    w.U16(1);
    w.U32(static_cast<uint32_t>(sampleRate));
    w.U32(static_cast<uint32_t>(sampleRate * 2));
    w.U16(2);
    w.U16(16);
    w.Bytes("data", 4);
    w.U32(dataBytes);
    for (int16_t s : samples) w.I16(s);
    return w.Data();
}

std::vector<uint8_t> SplashPicture() {
    bmpwriter::BmpDesc d;
    d.width = 800;
    d.height = 480;
    d.bitsPerPixel = 24;
    // There is one value per pixel at index y * 800 + x, with red in the low byte, then green,
    // then blue. The sky never overflows a byte: row 479 gives 69, 125, 209.
    d.pixels.resize(800 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 800; ++x) {
            // A night-blue sky brightening to the horizon, a road in
            // perspective and a white band across the middle.
            uint32_t r = 10 + y / 8, g = 30 + y / 5, b = 90 + y / 4;
            // Below row 300 a grey road widens by three pixels on each side per row, so row 400
            // spans 300 pixels either side of column 400. The centre dashes are 7 pixels wide and
            // alternate every 20 rows.
            if (y > 300) {
                const int half = (y - 300) * 3;
                if (std::abs(x - 400) < half) r = g = b = 70;
                if (std::abs(x - 400) < 4 && (y / 20) % 2 == 0) r = g = b = 230;
            }
            // The band covers rows 200 to 259 and columns 150 to 649, all above the road.
            if (y >= 200 && y < 260 && x >= 150 && x < 650) {
                r = 240;
                g = 240;
                b = 245;
            }
            d.pixels[static_cast<size_t>(y) * 800 + x] = r | (g << 8) | (b << 16);
        }
    }
    return bmpwriter::BuildBmp(d);
}

bool WriteAppSettings(const std::string& root, const std::vector<std::pair<std::string, int>>& extra,
                      std::string* error) {
    std::vector<std::pair<std::string, int>> settings = DemoSettings();
    // Each extra key overwrites every matching default, and unknown keys are appended in the order
    // given. When extra repeats a key, the later value wins because the first one is already in
    // the list.
    for (const auto& [key, value] : extra) {
        bool replaced = false;
        for (auto& s : settings) {
            if (s.first == key) {
                s.second = value;
                replaced = true;
            }
        }
        if (!replaced) settings.emplace_back(key, value);
    }
    std::vector<settingswriter::SettingLine> lines;
    for (const auto& [key, value] : settings) lines.push_back({key, 1, std::to_string(value)});
    lines.push_back({"WNDNAME", 2, "Navi"});
    // No receiver on a desktop: the recorded drive of the root folder is
    // replayed in its place.
    lines.push_back({"GPSREPLAY", 2, writers::kDemoDriveFile});
    // The quick menu's program browser starts in the root's own programs
    // folder, not in the machine's file systems.
    lines.push_back({"PROGRAMROOT", 2, kDemoProgramsFolder});
    // System.ini is saved before Condition.ini is built, so a failure in the second step leaves
    // the first file written.
    std::string bytes;
    if (!settingswriter::SettingsFileBytes(lines, bytes, error)) return false;
    if (!Save(root + "/App/System.ini", bytes.data(), bytes.size(), error)) return false;
    // The receiver's port and rate (none on a desktop: the program starts
    // without a receiver) and the sound level.
    const std::vector<settingswriter::SettingLine> condition = {
        {"GPSPORT", 1, "0"}, {"GPSBAUD", 1, "9600"}, {"SWVOLUME", 1, "15"}, {"SWMUTE", 1, "0"}};
    if (!settingswriter::SettingsFileBytes(condition, bytes, error)) return false;
    return Save(root + "/App/Condition.ini", bytes.data(), bytes.size(), error);
}

bool WriteDemoPrograms(const std::string& root, std::string* error) {
    // Programs a driver adds beside the navigation; each starts a program
    // of this machine.
    const char* const kPrograms[][2] = {
        {"계산기", "exec xcalc \"$@\""},
        {"멀티미디어/음악 재생", "exec xdg-open \"$HOME/Music\""},
        {"멀티미디어/동영상 재생", "exec xdg-open \"$HOME/Videos\""},
        {"메모장", "exec xedit \"$@\""},
    };
    // A name with a slash puts its script in a subfolder, which Save creates. Mode 0755 makes the
    // script runnable, and "$@" passes the script's own arguments on to the started program.
    for (const auto& [name, command] : kPrograms) {
        const std::string path = root + "/" + kDemoProgramsFolder + "/" + name;
        const std::string script = std::string("#!/bin/sh\n") + command + "\n";
        if (!Save(path, script.data(), script.size(), error)) return false;
        if (::chmod(path.c_str(), 0755) != 0) {
            if (error) *error = "cannot make " + path + " a program";
            return false;
        }
    }
    return true;
}

bool WriteDemoAppFiles(const std::string& root, std::string* error) {
    if (!WriteAppSettings(root, {}, error)) return false;
    if (!WriteDemoPrograms(root, error)) return false;
    const std::vector<uint8_t> picture = SplashPicture();
    if (!Save(root + "/UI/SPLASH/splash.BMP", picture.data(), picture.size(), error)) return false;
    // The chime is three rising tones in one wave: 523, 659 and 784 Hz, the last held twice as
    // long.
    const std::vector<uint8_t> chime = ToneWave({{523, 180}, {659, 180}, {784, 360}});
    if (!Save(root + "/UI/SPLASH/splash.wav", chime.data(), chime.size(), error)) return false;
    const struct {
        const char* name;
        int hz;
        int ms;
    } kTouch[] = {{"TouchOK", 1200, 60},      {"TouchCancel", 700, 80}, {"TouchKeyboard", 1500, 30},
                  {"TouchVolume", 1000, 50}, {"TouchCapture", 1800, 120}};
    // Each touch sound is a single tone saved as MAP/Wave/<name>.wav.
    for (const auto& t : kTouch) {
        const std::vector<uint8_t> wave = ToneWave({{t.hz, t.ms}});
        if (!Save(root + "/MAP/Wave/" + t.name + ".wav", wave.data(), wave.size(), error)) return false;
    }
    return true;
}

namespace {

// The system items of the root's settings file.
class RootSystemSettings : public SystemSettingsSource {
public:
    // The file is opened read-only and counts as loaded only when it is a regular file and Load
    // returns 1; otherwise every ReadInt reports failure.
    explicit RootSystemSettings(const std::string& root) {
        const std::string file = root + "/App/System.ini";
        m_file.SetReadOnly(true);
        m_loaded = platform::IsRegularFile(file) && m_file.Load(NvString::FromUtf8(file)) == 1;
    }
    bool ReadInt(int, const char* key, int& value) override {
        if (!m_loaded) return false;
        // The key is widened byte by byte into the UTF-16 name that the config file looks up.
        const std::u16string name(key, key + std::char_traits<char>::length(key));
        int v = 0;
        if (m_file.GetInt(name.c_str(), &v) != 1) return false;
        value = v;
        return true;
    }
    // Text items are never read from the file.
    bool ReadText(int, const char*, std::u16string&) override { return false; }

private:
    NvConfigFile m_file;
    bool m_loaded = false;
};

}  // namespace

// The stack object is installed as the global source only while the loop runs and is cleared
// before returning, so the pointer never outlives it. Each wanted key is matched against all
// SYS_ITEM_COUNT item keys, and a key with no matching item leaves its global field unchanged.
void TakeSmoothingSettings(const std::string& root) {
    RootSystemSettings source(root);
    SetSystemSettingsSource(&source);
    CMgrConfigGlobalData& g = CMgrConfigGlobalData::Instance();
    const std::pair<const char*, int32_t*> items[] = {
        {"DRAWANTI", &g.m_drawAnti}, {"LINEANTI", &g.m_lineAnti}, {"BUILDANTI", &g.m_buildAnti}};
    for (const auto& [key, field] : items)
        for (int i = 0; i < SYS_ITEM_COUNT; ++i)
            if (const char* k = GetSystemSettingKey(i); k && std::string(k) == key) {
                int value = 0;
                GetSystemSettingInt(i, &value);
                *field = value;
            }
    SetSystemSettingsSource(nullptr);
}

}  // namespace appwriter
