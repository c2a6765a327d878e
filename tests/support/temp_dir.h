// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh folder under the temp dir, made the working folder while it lives, so that the file
// names typed in a test land there and nowhere else. Header-only, for the end-to-end tests too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A whole file as text, byte for byte; empty where it cannot be read.
inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in `folder`, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class WorkingTempDir {
  public:
    WorkingTempDir() {
        std::string pattern = std::filesystem::temp_directory_path() / "vrn718-files-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            perror("mkdtemp");
            abort();
        }
        path_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~WorkingTempDir() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    WorkingTempDir(const WorkingTempDir&) = delete;
    WorkingTempDir& operator=(const WorkingTempDir&) = delete;

    const std::string& path() const { return path_; }
    // The names in the folder, sorted.
    std::vector<std::string> names() const { return names_in(path_); }

  private:
    std::string path_;
    std::string previous_;
};

inline void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}
