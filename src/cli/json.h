// SPDX-License-Identifier: GPL-3.0-or-later
// JSON text for the results the commands print with --json.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The text as a JSON string, quoted: quotes, backslashes and control characters escaped, UTF-8
// kept as it is, and each byte that is not part of a well-formed UTF-8 character (a file name
// in Latin-1) as U+FFFD, so that the result is always valid JSON.
std::string json_string(std::string_view text);
std::string json_string_array(const std::vector<std::string>& texts);

}  // namespace cli
