/*
 * Builds the 48-byte version trailer (a 12-byte tag, five 32-bit words and 16 date bytes) and
 * appends it to a file's bytes, either in memory or on disk through an atomic replace.
 * StampDemoDataVersions stamps two fixed demo files and leaves alone any file that already ends in
 * the tag.
 */
#include "tools/writers/version_trailer_writer.h"

#include <algorithm>
#include <utility>

#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace writers {

std::vector<uint8_t> BuildVersionTrailer(const VersionStamp& stamp) {
    platform::ByteWriter w;
    w.Bytes("PELOXVERINFO", 12);
    w.U32(0);
    w.U32(stamp.major);
    w.U32(stamp.minor);
    w.U32(stamp.build);
    w.U32(0);
    // The date is cut to 16 bytes and NUL-padded back to 16, which keeps the trailer at exactly 48
    // bytes; a 6-byte date gives those 6 bytes followed by 10 zeros.
    const size_t dateBytes = std::min<size_t>(stamp.dateCp949.size(), 16);
    w.Bytes(stamp.dateCp949.data(), dateBytes);
    w.Zeros(16 - dateBytes);
    return w.Data();
}

void AppendVersionTrailer(std::vector<uint8_t>& fileBytes, const VersionStamp& stamp) {
    const std::vector<uint8_t> trailer = BuildVersionTrailer(stamp);
    fileBytes.insert(fileBytes.end(), trailer.begin(), trailer.end());
}

bool StampFileVersion(const std::string& nativePath, const VersionStamp& stamp, std::string* error) {
    std::vector<uint8_t> bytes;
    if (platform::FileExists(nativePath) && !platform::ReadWholeFile(nativePath, bytes, error)) return false;
    AppendVersionTrailer(bytes, stamp);
    return platform::AtomicReplaceFile(nativePath, bytes, error);
}

bool StampDemoDataVersions(const std::string& root, std::string* error) {
    const std::pair<const char*, VersionStamp> files[] = {
        {"MAP\\Base.map", {1, 1, 0, kDemoReleaseDate}},
        {"Search\\nvr.sdb", {1, 0, 4, kDemoReleaseDate}},
    };
    for (const auto& [name, stamp] : files) {
        const std::string path = platform::ResolveUnder(root, name);
        std::vector<uint8_t> bytes;
        if (!platform::ReadWholeFile(path, bytes, error)) return false;
        // The tag starts 48 bytes before the end, so bytes [size-48, size-36) are compared with
        // it; a file shorter than 48 bytes always gets a trailer.
        if (bytes.size() >= 48 && std::equal(bytes.end() - 48, bytes.end() - 36, "PELOXVERINFO")) continue;
        AppendVersionTrailer(bytes, stamp);
        if (!platform::AtomicReplaceFile(path, bytes, error)) return false;
    }
    return true;
}

}  // namespace writers
