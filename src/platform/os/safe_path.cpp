// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/safe_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/os/printable_name.h"

namespace platform {
namespace {

// How many symbolic links a path may lead through, as with the kernel's own limit.
constexpr int kMostLinks = 40;

// What the last refused link was, for error_text.
thread_local std::string refused_link;

// Builds paths for messages only; no file is opened by them. An empty folder stands for the
// working folder, so "" and "a" give "a", while "/" and "etc" give "/etc" without a second slash.
std::string joined(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
}

// getpwuid gives null for a user without an entry, as a file's owner may be; the number alone is
// shown then.
std::string user_of(uid_t uid) {
    const passwd* user = getpwuid(uid);
    std::string number = "uid " + std::to_string(uid);
    return user ? printable_name(user->pw_name) + ", " + number : number;
}

// A link may be followed when root or the program's user made it; `shown` is its path.
bool may_follow(const struct stat& link, const std::string& shown, int* hops) {
    // One count runs through the whole walk, links inside links included: the 40th link still
    // passes and the 41st ends in ELOOP. This also ends a loop of links and bounds the recursion
    // of walk_folders and enter_folder.
    if (++*hops > kMostLinks) {
        errno = ELOOP;
        return false;
    }
    if (link.st_uid == 0 || link.st_uid == geteuid()) return true;
    refused_link = printable_name(shown) + ": a symbolic link of another user (" +
                   user_of(link.st_uid) + "), not followed";
    errno = kErrorForeignLink;
    return false;
}

// The link's text, read through the descriptor of the link itself.
bool read_link(int link, std::string* target) {
    char text[PATH_MAX];
    // The empty name makes readlinkat read the link that the descriptor holds, so the text comes
    // from the very link whose owner was checked, even if the name has been given to another
    // since.
    ssize_t n = readlinkat(link, "", text, sizeof text);
    if (n < 0) return false;
    // readlinkat cuts a long text without saying so, so a full buffer is treated as cut. It adds
    // no null either, which is why the length goes along below.
    if (n == static_cast<ssize_t>(sizeof text)) {
        errno = ENAMETOOLONG;
        return false;
    }
    target->assign(text, static_cast<size_t>(n));
    return true;
}

}  // namespace

// The text for kErrorForeignLink is the last link refused in this thread, not one tied to the
// caller's failure: ask for it before another walk can replace it.
std::string error_text(int error) {
    switch (error) {
        case kErrorNotRegular:
            return "not a regular file";
        case kErrorForeignLink:
            return refused_link;
        case kErrorManyLinks:
            return "it has more than one name (a hard link), so another file may be behind it";
        default:
            return strerror(error);
    }
}

std::string path_error(const std::string& path, int error) {
    if (error == kErrorForeignLink) return error_text(error);
    return printable_name(path) + ": " + error_text(error);
}

bool WalkedPath::stat_name(struct stat* st) const {
    return fstatat(folder_.get(), name_.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

void WalkedPath::move_to(UniqueFd folder, std::string shown) {
    folder_ = std::move(folder);
    shown_ = std::move(shown);
}

// Goes on from the folder now held, or from the root for an absolute path. enter_folder calls it
// again for a link's target, so the rest of the outer path continues from where the link led.
// After a failure the object stays at the last folder reached.
bool WalkedPath::walk_folders(std::string_view path, int* hops) {
    if (path.starts_with('/')) {
        UniqueFd root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!root) return false;
        move_to(std::move(root), "/");
    }
    for (size_t at = 0; at < path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        std::string name(path.substr(at, end - at));
        at = end + 1;
        // ".." is not skipped or worked out from the text: it is opened like any other name, so
        // after a link it means the parent of the folder the link led to.
        if (name.empty() || name == ".") continue;
        if (!enter_folder(name, hops)) return false;
    }
    return true;
}

bool WalkedPath::enter_folder(const std::string& name, int* hops) {
    // O_PATH with O_NOFOLLOW opens a link itself instead of failing on it, so type and owner can
    // be judged on the descriptor and not on a name that may change.
    UniqueFd next(openat(folder_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return false;
    struct stat st;
    if (fstat(next.get(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        std::string target;
        bool ok = may_follow(st, joined(shown_, name), hops) && read_link(next.get(), &target);
        // Closed before the recursion, so that a chain of links does not hold one descriptor for
        // each level; reset keeps the errno of a refusal.
        next.reset();
        // What the link names is a folder, every name of it; relative to the link's folder.
        return ok && walk_folders(target, hops);
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    move_to(std::move(next), joined(shown_, name));
    return true;
}

// Splits off the last name and walks the rest: "a/b/c" enters a, then b, and keeps "c" without
// looking at it. The last name is checked first, so a path that can name no file fails before any
// folder is opened.
bool WalkedPath::enter(std::string_view path, int* hops) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") {
        errno = EISDIR;
        return false;
    }
    if (last.size() > NAME_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    // "/name": the folder part is the root itself.
    std::string_view folders =
        slash == std::string_view::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
    if (!walk_folders(folders, hops)) return false;
    name_ = last;
    return true;
}

// Each turn moves folder and name to where the link points, relative to the folder that holds the
// link. With "log" in /a linking to "../b/c", the folder becomes /a/../b and the name "c", which
// the next turn examines in its turn.
bool WalkedPath::follow_links_at_name(int* hops) {
    for (;;) {
        UniqueFd link(openat(folder_.get(), name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!link) return errno == ENOENT;  // nothing there yet: the name as it stands
        struct stat st;
        bool is_link = fstat(link.get(), &st) == 0 && S_ISLNK(st.st_mode);
        if (!is_link) return true;
        std::string target;
        bool ok = may_follow(st, joined(shown_, name_), hops) && read_link(link.get(), &target);
        link.reset();
        if (!ok || !enter(target, hops)) return false;
    }
}

bool WalkedPath::walk(const char* path, bool follow_last) {
    UniqueFd start(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!start) return false;
    move_to(std::move(start), "");
    int hops = 0;
    return enter(path, &hops) && (!follow_last || follow_links_at_name(&hops));
}

int open_regular_for_reading(const char* path) {
    WalkedPath walked;
    struct stat st;
    if (!walked.walk(path, true) || !walked.stat_name(&st)) return -1;
    // Refused before it is opened: opening a FIFO or a device may already do something.
    int refusal = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? 0 : kErrorNotRegular;
    // The name may have changed since the check above. O_NONBLOCK keeps the open from waiting on a
    // FIFO put there meanwhile, O_NOFOLLOW refuses a new link, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    UniqueFd fd(refusal ? -1
                        : openat(walked.folder(), walked.name(),
                                 O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    // The second check is on the open descriptor, so it holds for the file that will be read.
    if (fd && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
        refusal = S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegular;
    // Blocking again, for the reads that follow.
    int flags = refusal || !fd ? 0 : fcntl(fd.get(), F_GETFL);
    if (fd && !refusal && (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0))
        refusal = errno;
    if (refusal) {
        errno = refusal;
        return -1;
    }
    // When openat itself failed, no refusal was set: this gives -1 and leaves the errno of openat.
    return fd.release();
}

bool same_file(const char* a, const char* b) {
    WalkedPath first, second;
    struct stat folder_a, folder_b;
    if (!first.walk(a, true) || !second.walk(b, true) || fstat(first.folder(), &folder_a) != 0 ||
        fstat(second.folder(), &folder_b) != 0)
        return false;
    // Folder and name are compared first because this also answers for a file that does not exist
    // yet, where stat_name would fail.
    if (folder_a.st_dev == folder_b.st_dev && folder_a.st_ino == folder_b.st_ino &&
        strcmp(first.name(), second.name()) == 0)
        return true;
    // Two names of one file share the inode number, which is unique only within its device, so
    // both are compared.
    struct stat file_a, file_b;
    return first.stat_name(&file_a) && second.stat_name(&file_b) &&
           file_a.st_dev == file_b.st_dev && file_a.st_ino == file_b.st_ino;
}

}  // namespace platform
