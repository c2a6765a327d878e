/*
 * Picks the state folder from the environment and creates folders from the top down, since mkdir
 * makes one level at a time.
 */
#include "platform/state_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string state_folder() {
    const char* state = getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/vrn718";
    const char* home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/vrn718";
    return "";
}

bool make_private_folders(const std::string& path, std::string* error) {
    // The search starts at 1 to pass the leading slash: "/a/b" makes "/a", then, with no slash
    // left, the whole path.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string folder = path.substr(0, end);
        if (!folder.empty() && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = folder + ": " + strerror(errno);
            return false;
        }
        if (end == std::string::npos) return true;
    }
}

std::string default_sim_memory_path() {
    std::string folder = state_folder();
    return folder.empty() ? "" : folder + "/keypad.mem";
}

}  // namespace platform
