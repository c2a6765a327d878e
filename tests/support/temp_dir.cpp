/*
 * Gives a test a scratch folder as its working folder, with whole-file reads and writes whose
 * relative names land there. The constructor makes the folder and moves in; the destructor moves
 * back and deletes it.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

WorkingTempDir::WorkingTempDir() {
    std::string pattern = std::filesystem::temp_directory_path() / "vrn718-files-XXXXXX";
    // mkdtemp puts the real name in place of the X's, so `pattern` is the path from here on.
    if (!mkdtemp(pattern.data())) {
        perror("mkdtemp");
        abort();
    }
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

WorkingTempDir::~WorkingTempDir() {
    // Leave the folder before it is deleted.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
}

std::vector<std::string> WorkingTempDir::names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename());
    // The iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_file(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}
