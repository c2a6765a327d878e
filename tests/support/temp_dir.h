// A fresh folder under the test temp dir, made the working folder while it lives, so that the
// file names typed in a test land there and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WorkingTempDir {
  public:
    WorkingTempDir();
    ~WorkingTempDir();
    WorkingTempDir(const WorkingTempDir&) = delete;
    WorkingTempDir& operator=(const WorkingTempDir&) = delete;

    const std::string& path() const { return path_; }
    // The names in the folder, sorted.
    std::vector<std::string> names() const;

  private:
    std::string path_;
    std::string previous_;
};

void write_file(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::string& name);
