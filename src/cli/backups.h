// SPDX-License-Identifier: GPL-3.0-or-later
// The backups of what a keypad held before it was programmed (the pipeline writes them,
// pipeline/backups.h), listed for the command line.
#pragma once

#include <string>

#include "pipeline/backups.h"

namespace cli {

using pipeline::backup_folder;
using pipeline::backup_label;

// A backup's file name read back: NAME-YYYYMMDDTHHMMSSZ.txt or NAME-YYYYMMDDTHHMMSSZ-N.txt, N of
// one to three digits. False for any other name.
struct BackupName {
    std::string label;  // what save_backup named it by (backup_label)
    std::string stamp;  // its UTC time, YYYYMMDDTHHMMSSZ
    int number;         // within that second, 1 for the first
};
bool parse_backup_name(const std::string& name, BackupName* parsed);

}  // namespace cli
