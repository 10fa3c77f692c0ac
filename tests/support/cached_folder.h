#pragma once
// Test data that takes seconds to write (a UI root drawn with AGG, fonts
// converted from TrueType) written once per test program instead of once
// per test: ctest runs every test in a process of its own, so the first
// process of a program writes the folder beside the program and the others
// copy it.
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

namespace detail {

namespace fs = std::filesystem;

// "<program folder>/test-cache/<program>-<size>-<mtime>/<key>": a rebuilt
// program gets a fresh cache.
inline std::string CacheFolderOfThisProgram(const std::string& key) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    struct stat st {};
    if (ec || stat(exe.c_str(), &st) != 0) return {};
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "-%lld-%lld.%09ld", static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
    return (exe.parent_path() / "test-cache" / (exe.filename().string() + stamp) / key).string();
}

// FNV-1a over a file's path, size and modification time.
inline void StampFile(const fs::path& path, uint64_t* hash) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return;
    const std::string text = path.string() + '|' + std::to_string(st.st_size) + '|' +
                             std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ';';
    for (unsigned char c : text) *hash = (*hash ^ c) * 1099511628211ull;
}

// Holds an exclusive lock on a file for its lifetime.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
    }
    ~FileLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

// Copies the tree at `from` into `to`, hard-linking the files of at least
// kLinkBytes (the map layers, fonts and voice banks of a data root, which
// neither the program nor the tests write in place: a saved file is
// replaced whole, which gives the copy an inode of its own) and copying
// the rest. A whole-program test then starts on a private root without
// writing a hundred megabytes. The linked files are left read-only.
constexpr uintmax_t kLinkBytes = 1u << 20;
inline bool LinkOrCopyTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (ec) return false;
        if (it->is_directory(ec)) {
            fs::create_directories(target, ec);
        } else if (it->is_regular_file(ec)) {
            fs::remove(target, ec);
            const uintmax_t size = it->file_size(ec);
            if (!ec && size >= kLinkBytes) {
                fs::permissions(it->path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove, ec);
                fs::create_hard_link(it->path(), target, ec);
                if (!ec) continue;
                ec.clear();   // another file system: a copy
            }
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
        }
        if (ec) return false;
    }
    return !ec;
}

}  // namespace detail

// Copies the cached folder named `key` into `target` (made if missing),
// writing the cache first with `write` when this build of the program has
// none. The cache belongs to the program file: a rebuilt program writes it
// again. False when `write` fails or the copy does.
// (Header-only: the benchmarks use it without the test support library.)
inline bool CopyCachedFolder(const std::string& key, const std::function<bool(const std::string& dir)>& write,
                             const std::string& target) {
    std::error_code ec;
    namespace fs = std::filesystem;
    const std::string cache = detail::CacheFolderOfThisProgram(key);
    if (cache.empty()) {
        fs::create_directories(target, ec);
        return write(target);
    }
    if (!fs::is_directory(cache, ec)) {
        // Caches of earlier builds of this program go first.
        const fs::path stamped = fs::path(cache).parent_path();
        const std::string program = stamped.filename().string();
        const std::string stem = program.substr(0, program.find('-'));
        for (const fs::directory_entry& entry : fs::directory_iterator(stamped.parent_path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name != program && name.rfind(stem + "-", 0) == 0) fs::remove_all(entry.path(), ec);
        }
        // Written under a private name and renamed into place whole, so a
        // process running beside this one sees the cache complete or not
        // at all; the loser of a race drops its copy.
        const std::string part = cache + ".part" + std::to_string(getpid());
        fs::remove_all(part, ec);
        fs::create_directories(part, ec);
        if (!write(part)) {
            fs::remove_all(part, ec);
            return false;
        }
        if (std::rename(part.c_str(), cache.c_str()) != 0) fs::remove_all(part, ec);
        if (!fs::is_directory(cache, ec)) return false;
    }
    fs::create_directories(target, ec);
    fs::copy(cache, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

namespace detail {

// The build-wide cache "<program folder>/test-cache/shared/<key>-<hash>",
// written by `write` when this hash has none (older caches of the key go)
// and handed to `use`, one process at a time (a lock file beside it).
inline bool UseSharedCache(const std::filesystem::path& exe, const std::string& key, uint64_t hash,
                           const std::function<bool(const std::string& dir)>& write,
                           const std::function<bool(const std::filesystem::path& cache)>& use) {
    namespace fs = std::filesystem;
    std::error_code ec;
    char stamp[24];
    std::snprintf(stamp, sizeof stamp, "-%016llx", static_cast<unsigned long long>(hash));
    const fs::path shared = exe.parent_path() / "test-cache" / "shared";
    fs::create_directories(shared, ec);
    const fs::path cache = shared / (key + stamp);
    detail::FileLock lock((shared / (key + ".lock")).string());
    if (!fs::is_directory(cache, ec)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(shared, ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory() && name.rfind(key + "-", 0) == 0) fs::remove_all(entry.path(), ec);
        }
        const fs::path part = shared / (key + ".part");
        fs::remove_all(part, ec);
        fs::create_directories(part, ec);
        if (!write(part.string())) {
            fs::remove_all(part, ec);
            return false;
        }
        fs::rename(part, cache, ec);
        if (ec) return false;
    }
    return use(cache);
}

}  // namespace detail

// As CopyCachedFolder, but one cache for every test program of the build
// when the program's code lives in shared libraries of the build, as in the
// sanitized test builds: the cache belongs to those library files and to
// the `inputs` the writer reads, so a rebuilt library writes it again; `key`
// names what is written (a hash of the source text, say). The first program
// to need it writes it while the others wait on a lock file beside it;
// older caches of the key go. A program linked whole keeps a cache of its
// own.
inline bool CopyBuildCachedFolder(const std::string& key, const std::vector<std::string>& inputs,
                                  const std::function<bool(const std::string& dir)>& write,
                                  const std::string& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return CopyCachedFolder(key, write, target);
    struct Libraries {
        std::string buildRoot;
        std::vector<std::string> files;
    } libraries {exe.parent_path().parent_path().string() + "/", {}};
    dl_iterate_phdr(
        [](dl_phdr_info* object, size_t, void* data) {
            auto* found = static_cast<Libraries*>(data);
            const std::string name = object->dlpi_name ? object->dlpi_name : "";
            if (name.rfind(found->buildRoot, 0) == 0) found->files.push_back(name);
            return 0;
        },
        &libraries);
    if (libraries.files.empty()) return CopyCachedFolder(key, write, target);
    uint64_t hash = 1469598103934665603ull;
    for (const std::string& file : libraries.files) detail::StampFile(file, &hash);
    for (const std::string& input : inputs) detail::StampFile(input, &hash);
    return detail::UseSharedCache(exe, key, hash, write, [&target](const fs::path& cache) {
        std::error_code copied;
        fs::create_directories(target, copied);
        fs::copy(cache, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, copied);
        return !copied;
    });
}

// As CopyCachedFolder, but one cache for every test program of the build:
// it belongs to the files that write it (writers: the tools' programs) and
// to every file under the source folders they read, so a rebuilt tool or an
// edited description writes it again. One process at a time writes or
// copies it (a lock file beside it); older caches of the key go. Its large
// files are linked, not copied (detail::LinkOrCopyTree).
inline bool CopySharedCachedFolder(const std::string& key, const std::vector<std::string>& writers,
                                   const std::vector<std::string>& sourceFolders,
                                   const std::function<bool(const std::string& dir)>& write,
                                   const std::string& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        fs::create_directories(target, ec);
        return write(target);
    }
    uint64_t hash = 1469598103934665603ull;
    for (const std::string& w : writers) detail::StampFile(w, &hash);
    for (const std::string& folder : sourceFolders) {
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_regular_file(ec)) detail::StampFile(it->path(), &hash);
        }
        ec.clear();
    }
    return detail::UseSharedCache(exe, key, hash, write,
                                  [&target](const fs::path& cache) { return detail::LinkOrCopyTree(cache, target); });
}

}  // namespace testsupport
