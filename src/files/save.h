// SPDX-License-Identifier: GPL-3.0-or-later
// Alt+S: the key map and the option bytes as a key map image in a file.
#pragma once

void save_to_file();
