/*
 * Gives each test a unique folder made by mkdtemp, under the system temp folder or, for InMemory,
 * first under /dev/shm. The destructor removes the whole tree. Write and Read move raw bytes in
 * binary mode.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "navi_test_XXXXXX").string();
    // A failed mkdtemp adds a failure but the constructor goes on.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
}

TempDir::TempDir(InMemory) {
    std::string pattern = "/dev/shm/navi_test_XXXXXX";
    if (mkdtemp(pattern.data())) {
        m_path = pattern;
        return;
    }
    pattern = (std::filesystem::temp_directory_path() / "navi_test_XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = File(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened gives an empty string.
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace testsupport
