// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/outcome.h"

#include <cstdio>
#include <vector>

#include "cli/json.h"

namespace cli {
namespace {

// Turns the record of a finished command into its output and exit status. For standard output,
// report chooses between one JSON object, built by json_object, and the plain text of the
// differences; the message goes to standard error in either case. The JSON form carries the
// differences as an array, which lines_of cuts at each newline: "a\nb\n" gives two entries, as the
// last newline opens no empty third one, and an empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

const char* json_bool(bool value) {
    return value ? "true" : "false";
}

std::string json_object(const Outcome& outcome, const char* command, long bytes_sent,
                        double seconds) {
    // The labels take 27 characters and a 64-bit long at most 20, which leaves 48 for the seconds;
    // snprintf cuts anything longer.
    char figures[96];
    snprintf(figures, sizeof figures, "\"bytes_sent\": %ld, \"seconds\": %.3f", bytes_sent,
             seconds);
    std::string json =
        "{\"command\": " + json_string(command) + ", \"changed\": " + json_bool(outcome.changed) +
        ", \"failed\": " + json_bool(outcome.failed) + ", \"msg\": " + json_string(outcome.msg) +
        ", \"verified\": " + json_bool(outcome.verified) +
        ", \"backup\": " + (outcome.backup.empty() ? "null" : json_string(outcome.backup)) + ", " +
        figures + ", \"write\": " + (outcome.write ? json_string(outcome.write) : "null") +
        ", \"differences\": " + json_string_array(lines_of(outcome.differences));
    if (outcome.has_diff)
        json += ", \"diff\": {\"before\": " + json_string(outcome.before) +
                ", \"after\": " + json_string(outcome.after) + "}";
    // json_fields goes in as it stands, so it must be empty or begin with its own comma and hold
    // finished JSON members.
    return json + outcome.json_fields + "}\n";
}

}  // namespace

int report(const Outcome& outcome, const Options& options, const char* command, long bytes_sent,
           double seconds) {
    if (options.json)
        fputs(json_object(outcome, command, bytes_sent, seconds).c_str(), stdout);
    else if (!outcome.differences_in_json_only)
        fputs(outcome.differences.c_str(), stdout);
    // A failure overrides both --quiet and msg_for_json_only.
    bool say = outcome.failed || (!options.quiet && !outcome.msg_for_json_only);
    if (say && !outcome.msg.empty()) fprintf(stderr, "vrn718: %s\n", outcome.msg.c_str());
    return static_cast<int>(outcome.status);
}

}  // namespace cli
