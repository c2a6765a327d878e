// JSON text for the results the commands print with --json.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The text as a JSON string, quoted: quotes, backslashes and control characters escaped, every
// other byte as it is (file names may hold UTF-8).
std::string json_string(std::string_view text);
std::string json_string_array(const std::vector<std::string>& texts);

}  // namespace cli
