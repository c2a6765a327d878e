// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/backup_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cli/backups.h"
#include "cli/json.h"
#include "files/keymap_text.h"
#include "files/text_form.h"
#include "platform/os/printable_name.h"
#include "platform/os/unique_fd.h"

namespace cli {
namespace {

// Lists, restores and prunes the backups in one folder. Each command opens a BackupFolder and has
// it list the entries as Backup records, newest first; that order gives the listing its numbers,
// lets restore count back from the newest, and lets prune keep the first few of each label. Only
// the listing goes on to read the files' contents, which fill in the keys or the problem.
// Restoring hands the chosen path to apply_command. Reading and removing need the open folder, so
// they are for records that came from its list.
struct Backup {
    std::string file;  // its name in the backups folder
    BackupName name;
    long bytes = 0;
    std::vector<std::string> keys;  // the keys with content
    std::string problem;            // why it could not be read; empty when it was
};

// The host and the device of a label made of both ("till3-serio_raw0"); a label without a dash
// names the device alone, as the first backups did ("sim").
std::string host_of(const std::string& label) {
    // The last dash divides the label, so a host may have dashes of its own: "my-till-serio_raw0"
    // gives "my-till" here and "serio_raw0" in device_of.
    size_t dash = label.rfind('-');
    return dash == std::string::npos ? "" : label.substr(0, dash);
}
std::string device_of(const std::string& label) {
    size_t dash = label.rfind('-');
    return dash == std::string::npos ? label : label.substr(dash + 1);
}

// A backup's UTC time stamp as the local time in ISO 8601: "2025-03-14T11:15:02+01:00".
std::string local_time(const std::string& stamp) {
    tm utc{};
    // A stamp that does not fit the pattern is shown as it stands.
    if (!strptime(stamp.c_str(), "%Y%m%dT%H%M%SZ", &utc)) return stamp;
    // timegm reads the fields as UTC, where mktime would take them for local time and shift the
    // result by the zone's offset.
    time_t when = timegm(&utc);
    tm local{};
    localtime_r(&when, &local);
    char text[sizeof "2025-03-14T11:15:02+0100"];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string iso = text;
    // strftime writes the offset as "+0100"; a colon put in two characters from the end makes it
    // "+01:00".
    return iso.insert(iso.size() - 2, ":");
}

// The backups folder, opened once: every name is taken relative to it and no symbolic link is
// followed, so that nothing planted in it leads the listing, a read or a removal elsewhere.
class BackupFolder {
  public:
    BackupFolder() : path_(backup_folder()) {
        if (!path_.empty())
            fd_.reset(open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Kept for list, which reports it later, when errno may have changed. It means something
        // only when the folder did not open.
        open_error_ = errno;
    }
    BackupFolder(const BackupFolder&) = delete;
    BackupFolder& operator=(const BackupFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string path_of(const std::string& file) const { return path_ + "/" + file; }

    // The regular files named as backups, newest first; none when there is no folder yet.
    bool list(std::vector<Backup>* backups, std::string* error) const {
        backups->clear();
        // A folder that was never made is an empty list, not an error; any other failure to open
        // it is reported below.
        if (path_.empty() || (!fd_ && open_error_ == ENOENT)) return true;
        // closedir closes the descriptor it was given, so the listing works on a copy; fstatat,
        // openat and unlinkat still need the folder's own afterwards.
        platform::UniqueFd listing(fd_ ? dup(fd_.get()) : -1);
        DIR* dir = listing ? fdopendir(listing.get()) : nullptr;
        if (!dir) {
            *error = path_ + ": " + strerror(fd_ ? errno : open_error_);
            return false;
        }
        listing.release();  // closedir's from now on
        rewinddir(dir);     // the copy shares its place with the folder's descriptor
        while (dirent* entry = readdir(dir)) {
            Backup backup;
            backup.file = entry->d_name;
            struct stat st;
            // Other names, links, folders and entries that vanished meanwhile are passed over
            // silently. A successful parse also fills in the backup's name, which the sorting
            // needs.
            if (!parse_backup_name(backup.file, &backup.name) ||
                fstatat(fd_.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
            backup.bytes = static_cast<long>(st.st_size);
            backups->push_back(backup);
        }
        closedir(dir);
        // Comparing a to b with "greater" puts the newest first. Backups with the same stamp are
        // ordered by number, and the file name settles what is left, so the order is the same on
        // each run.
        std::sort(backups->begin(), backups->end(), [](const Backup& a, const Backup& b) {
            return std::tie(a.name.stamp, a.name.number, a.file) >
                   std::tie(b.name.stamp, b.name.number, b.file);
        });
        return true;
    }

    // The keys that hold content in the backup, or why it cannot be read.
    void read_keys(Backup* backup) const {
        // The entry may have changed since it was listed, so its type is checked again on the open
        // file. O_NONBLOCK keeps the open from hanging should it be a FIFO by now.
        platform::UniqueFd fd(openat(fd_.get(), backup->file.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            backup->problem = fd ? "not a regular file" : strerror(errno);
            return;
        }
        std::string text;
        char chunk[4096];
        ssize_t n;
        // Reading stops once the text has passed the limit, so a huge file costs at most about one
        // chunk more than the limit in memory. The excess is what marks it as too large below.
        while ((n = read(fd.get(), chunk, sizeof chunk)) > 0 && text.size() <= TEXT_FORM_MAX_SIZE)
            text.append(chunk, static_cast<size_t>(n));
        // Saved before the file is closed, as closing may change errno.
        int read_error = n < 0 ? errno : 0;
        fd.reset();
        KeyMapSnapshot map;
        std::string error;
        if (read_error)
            backup->problem = strerror(read_error);
        else if (text.size() > TEXT_FORM_MAX_SIZE)
            backup->problem = "too large for a key map";
        else if (!parse_keymap_text(text, backup->file, &map, &error))
            backup->problem = error;
        // Runs only when the parse went well, so a backup has either a problem or a list of keys,
        // never both. A cell counts as soon as it has an attribute or any content.
        for (int cell = 0; backup->problem.empty() && cell < SNAPSHOT_CELLS; ++cell)
            if (map.cells[cell].attr != NO_DEFINE || map.cells[cell].length > 0)
                backup->keys.push_back(cell_name(cell));
    }

    // Removes the backup's entry from the folder (never what a link there points to).
    bool remove(const Backup& backup, std::string* error) const {
        if (unlinkat(fd_.get(), backup.file.c_str(), 0) == 0) return true;
        *error = path_of(backup.file) + ": cannot be removed: " + strerror(errno);
        return false;
    }

  private:
    std::string path_;
    platform::UniqueFd fd_;
    int open_error_ = 0;
};

// "A0-K0 A1 C1-E1": the keys in keypad order, a run along a row as its first and last.
std::string key_runs(const std::vector<std::string>& keys) {
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i) {
        size_t last = i;
        // Two keys join a run when their cell numbers are neighbours, both are in one row, and the
        // second is still on the keypad proper. Keys C1, D1, E1, G1 give "C1-E1 G1". It reads
        // keys[k + 1], so the loop below checks the size first.
        auto next_in_row = [&keys](size_t k) {
            int a = cell_from_name(keys[k]), b = cell_from_name(keys[k + 1]);
            return b == a + 1 && cell_row(a) == cell_row(b) && b < KEYPAD_CELLS;
        };
        while (last + 1 < keys.size() && next_in_row(last)) ++last;
        text += (text.empty() ? "" : " ") + keys[i] + (last > i ? "-" + keys[last] : "");
        // Skips the whole run; the loop's own step then moves to the key after it.
        i = last;
    }
    return text;
}

// "3  2025-03-14T11:15:02+01:00  till3  serio_raw0  12 keys: A0-K0 A1  /path/to/file.txt"
std::string listing_line(size_t number, const Backup& backup, const std::string& path) {
    std::string keys = !backup.problem.empty() ? "unreadable: " + backup.problem
                       : backup.keys.size() == 1
                           ? "1 key: " + backup.keys[0]
                           : std::to_string(backup.keys.size()) + " keys" +
                                 (backup.keys.empty() ? "" : ": " + key_runs(backup.keys));
    std::string host = host_of(backup.name.label);
    return std::to_string(number) + "  " + local_time(backup.name.stamp) + "  " +
           (host.empty() ? "-" : host) + "  " + device_of(backup.name.label) + "  " + keys + "  " +
           path;
}

// Carries the same facts as the text line and more. A label without a host gives an empty string
// here, where the text line shows "-", and the problem is null when the backup could be read.
std::string json_backup(size_t number, const Backup& backup, const std::string& path) {
    return "{\"number\": " + std::to_string(number) +
           ", \"time\": " + json_string(local_time(backup.name.stamp)) +
           ", \"host\": " + json_string(host_of(backup.name.label)) +
           ", \"device\": " + json_string(device_of(backup.name.label)) +
           ", \"label\": " + json_string(backup.name.label) + ", \"path\": " + json_string(path) +
           ", \"bytes\": " + std::to_string(backup.bytes) +
           ", \"keys\": " + json_string_array(backup.keys) +
           ", \"problem\": " + (backup.problem.empty() ? "null" : json_string(backup.problem)) +
           "}";
}

bool all_digits(const std::string& text) {
    // Six digits at most, so the number always fits the long that std::stol returns; a longer row
    // of digits is taken for a file name.
    return !text.empty() && text.size() <= 6 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void backups_command(const Arguments&, const Options& options, LINK_PORT&, Outcome* outcome) {
    BackupFolder folder;
    std::vector<Backup> backups;
    std::string error;
    if (!folder.list(&backups, &error)) return fail(outcome, Status::kFile, error);
    std::string json;
    for (size_t i = 0; i < backups.size(); ++i) {
        Backup& backup = backups[i];
        // A backup that cannot be read does not fail the command; it keeps its number and is
        // listed with its problem.
        folder.read_keys(&backup);
        std::string path = folder.path_of(backup.file);
        if (options.json)
            json += (i ? ", " : "") + json_backup(i + 1, backup, path);
        else
            puts(platform::printable_name(listing_line(i + 1, backup, path)).c_str());
    }
    outcome->json_fields = ", \"backups\": [" + json + "]";
}

void restore_command(const Arguments& args, const Options& options, LINK_PORT& keypad,
                     Outcome* outcome) {
    // Anything but a short number is a file for apply. A file whose name is itself such a number
    // can be given as "./12".
    if (!args.empty() && !all_digits(args[0])) return apply_command(args, options, keypad, outcome);
    long wanted = args.empty() ? 1 : std::stol(args[0]);
    std::string label = backup_label(options.device, options.backup_name);
    BackupFolder folder;
    std::vector<Backup> backups;
    std::string error;
    if (!folder.list(&backups, &error)) return fail(outcome, Status::kFile, error);
    // The count starts after other keypads' backups are dropped, so N is not the number shown by
    // the listing: if the newest of all belongs to another keypad, 1 here can be the listing's 2.
    std::erase_if(backups, [&label](const Backup& b) { return b.name.label != label; });
    // Catches "0" as well as a number past the end, so the index wanted - 1 below is in range.
    if (wanted < 1 || static_cast<size_t>(wanted) > backups.size())
        return fail(outcome, Status::kFile,
                    "no backup " + std::to_string(wanted) + " of " + label + " in " +
                        (folder.path().empty() ? "the state folder" : folder.path()) + " (" +
                        std::to_string(backups.size()) +
                        (backups.size() == 1 ? " backup" : " backups") +
                        "; vrn718 backups lists them, --backup-name NAME picks a keypad)");
    apply_command({folder.path_of(backups[static_cast<size_t>(wanted - 1)].file)}, options, keypad,
                  outcome);
}

void prune_command(const Arguments&, const Options& options, LINK_PORT&, Outcome* outcome) {
    BackupFolder folder;
    std::vector<Backup> backups;
    std::string error;
    if (!folder.list(&backups, &error)) return fail(outcome, Status::kFile, error);
    std::map<std::string, long> kept;  // by label
    std::vector<std::string> removed;
    for (const Backup& backup : backups) {
        // Works because the list is newest first: with keep at 2, a label's first and second
        // backups count 1 and 2 and stay, and its third counts 3 and is removed. Each label has
        // its own count.
        if (++kept[backup.name.label] <= options.keep) continue;
        if (!folder.remove(backup, &error)) {
            // Pruning stops at the first failure, and the backups already removed are still
            // reported.
            outcome->json_fields = ", \"removed\": " + json_string_array(removed);
            return fail(outcome, Status::kFile, error);
        }
        removed.push_back(folder.path_of(backup.file));
        if (!options.json) puts(platform::printable_name("removed " + removed.back()).c_str());
    }
    outcome->json_fields = ", \"removed\": " + json_string_array(removed);
    // The map has one entry for each label seen, even where nothing was removed, so its size is
    // the number of keypads.
    outcome->msg = "removed " + std::to_string(removed.size()) +
                   (removed.size() == 1 ? " backup" : " backups") + ", kept the newest " +
                   std::to_string(options.keep) + " of each of " + std::to_string(kept.size()) +
                   (kept.size() == 1 ? " keypad" : " keypads");
}

}  // namespace cli
