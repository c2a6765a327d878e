// SPDX-License-Identifier: GPL-3.0-or-later
// Walking a path as root among other users' files: every folder on the way is opened from the one
// before it, never following a symbolic link by name, and a link is followed only when it belongs
// to root or to the program's user. A link of another user anywhere on the way is refused,
// whatever the kernel's protected_symlinks says, so that no one can point a name of root's at a
// file or folder of their choosing. Every step after the first works on a descriptor, so what was
// checked is what is used.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/os/unique_fd.h"

namespace platform {

// The program's own errno values, for the refusals that no system errno names.
constexpr int kErrorNotRegular = 0x10001;   // "not a regular file"
constexpr int kErrorForeignLink = 0x10002;  // a symbolic link of another user on the way
constexpr int kErrorManyLinks = 0x10003;    // a file with more than one hard link

// The reason an errno value stands for, the program's own above included; for a refused link
// "PATH: a symbolic link of another user (NAME, uid N), not followed", the path escaped for
// display (printable_name).
std::string error_text(int error);
// "PATH: reason" for a failure on `path` (escaped for display); a refused link names itself.
std::string path_error(const std::string& path, int error);

// A path walked to its last name: the folder that holds it, open (O_PATH), and the name there.
class WalkedPath {
  public:
    WalkedPath() = default;
    WalkedPath(const WalkedPath&) = delete;
    WalkedPath& operator=(const WalkedPath&) = delete;

    // Walks `path` (relative to the working folder, or absolute) to the folder of its last name;
    // with `follow_last`, a symbolic link at the last name is followed by the same rule, to the
    // name it leads to (which need not exist). False with errno set: ENOENT or ENOTDIR for a
    // folder that is missing or no folder, EISDIR for a path that names no file ("x/", "x/.."),
    // ELOOP after 40 links, kErrorForeignLink for a link of another user.
    bool walk(const char* path, bool follow_last);

    int folder() const { return folder_.get(); }
    const char* name() const { return name_.c_str(); }
    // What stands at the name, not followed; false with errno (ENOENT when nothing does).
    bool stat_name(struct stat* st) const;

  private:
    void move_to(UniqueFd folder, std::string shown);
    bool walk_folders(std::string_view path, int* hops);
    bool enter_folder(const std::string& name, int* hops);
    bool enter(std::string_view path, int* hops);
    bool follow_links_at_name(int* hops);

    UniqueFd folder_;
    std::string name_;
    std::string shown_;  // the folder's path as walked, for messages
};

// Opens the regular file `path` for reading, walked as above: O_RDONLY | O_CLOEXEC, never a FIFO,
// socket or device (kErrorNotRegular) nor a folder (EISDIR), which could hang the program or feed
// it bytes of someone else's choosing. The descriptor, or -1 with errno.
int open_regular_for_reading(const char* path);

// Whether the two paths name one file: the same name in the same folder, or two names of one
// file (a hard link), links followed as above. False when either cannot be walked.
bool same_file(const char* a, const char* b);

}  // namespace platform
