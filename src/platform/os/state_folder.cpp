// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/state_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/printable_name.h"
#include "platform/os/safe_path.h"

namespace platform {
namespace {

// Returns a copy, since getpwuid may reuse its storage at the next call and not_own_folder names
// two users in one message.
std::string user_name(uid_t uid) {
    const passwd* user = getpwuid(uid);
    return user ? printable_name(user->pw_name) : "uid " + std::to_string(uid);
}

// Under sudo with the caller's HOME kept, the state folder found is the caller's.
std::string sudo_hint() {
    // Adds nothing unless the program runs as root and sudo has left the caller's name.
    if (geteuid() != 0 || !getenv("SUDO_USER")) return "";
    return "; sudo kept the HOME of " + printable_name(getenv("SUDO_USER")) +
           ": set XDG_STATE_HOME to a folder of root's (XDG_STATE_HOME=/root/.local/state), or "
           "run sudo without -E";
}

// Why the folder at `walked`'s name is not the program's own; empty when it is.
std::string not_own_folder(const WalkedPath& walked, const std::string& shown) {
    struct stat st;
    if (!walked.stat_name(&st)) return shown + ": " + error_text(errno);
    if (S_ISLNK(st.st_mode))
        return shown + ": a symbolic link, not a folder of the program's own" + sudo_hint();
    if (!S_ISDIR(st.st_mode)) return shown + ": not a folder";
    if (st.st_uid != geteuid())
        return shown + ": the state folder belongs to another user (" + user_name(st.st_uid) +
               "), not to " + user_name(geteuid()) + sudo_hint();
    // Mode 0775 is refused for its group bit, 0755 passes: reading by others is not judged here.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        char mode[8];
        snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
        return shown + ": others may write into it (mode " + mode + "); chmod go-w " + shown;
    }
    return "";
}

// Makes `folder` when it is missing; at or below the state folder `state`, it must be the
// program's own.
bool make_own_folder(const std::string& folder, const std::string& state, std::string* error,
                     std::vector<std::string>* created) {
    WalkedPath walked;
    // A link at the last name is not followed here. mkdirat then meets it as EEXIST, and
    // not_own_folder refuses it from the state folder down; above that, the walk to the next
    // folder follows it under the owner rule of WalkedPath.
    if (!walked.walk(folder.c_str(), false)) {
        *error = path_error(folder, errno);
        return false;
    }
    // Made without asking first whether it exists, so nothing can slip in between the question and
    // the making.
    if (mkdirat(walked.folder(), walked.name(), 0700) == 0) {
        // A folder that already stood there is not recorded, so remove_created_folders leaves it
        // alone.
        if (created) created->push_back(folder);
    } else if (errno != EEXIST) {
        *error = path_error(folder, errno);
        return false;
    }
    // The added slash keeps a mere common beginning from counting: below /s/vrn718 lies
    // /s/vrn718/x, but not /s/vrn7180.
    bool ours = !state.empty() && (folder == state || folder.starts_with(state + "/"));
    *error = ours ? not_own_folder(walked, printable_name(folder)) : "";
    return error->empty();
}

}  // namespace

std::string state_folder() {
    const char* state = getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/vrn718";
    const char* home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/vrn718";
    return "";
}

bool make_private_folders(const std::string& path, std::string* error,
                          std::vector<std::string>* created) {
    std::string state = state_folder();
    // The search starts at 1 to pass over the root's slash: "/a/b" gives "/a", then, with no slash
    // left, the whole "/a/b". Outer folders must come first, as each is walked to reach the next.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string folder = path.substr(0, end);
        // "a//b" names "a" twice.
        if (!folder.empty() && folder.back() != '/' &&
            !make_own_folder(folder, state, error, created))
            return false;
        if (end == std::string::npos) return true;
    }
}

void remove_created_folders(const std::vector<std::string>& created) {
    // rmdir takes only an empty folder, and its failure is ignored: a folder in use stays, and so
    // do those around it.
    for (auto folder = created.rbegin(); folder != created.rend(); ++folder) rmdir(folder->c_str());
}

std::string default_sim_memory_path() {
    std::string folder = state_folder();
    // Without the test, a missing state folder would give "/keypad.mem", a file in the root.
    return folder.empty() ? "" : folder + "/keypad.mem";
}

}  // namespace platform
