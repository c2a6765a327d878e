// The backups of what a keypad held before it was programmed (the pipeline writes them,
// pipeline/backups.h), listed for the command line.
#pragma once

#include <string>
#include <vector>

#include "pipeline/backups.h"

namespace cli {

using pipeline::backup_folder;

// The paths of the backup files, newest first; none when the folder does not exist.
bool list_backups(std::vector<std::string>* paths, std::string* error);

}  // namespace cli
