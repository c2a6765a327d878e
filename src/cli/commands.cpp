#include "cli/commands.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/compare.h"
#include "cli/keymap_text.h"
#include "cli/keypad_link.h"
#include "cli/map_files.h"
#include "platform/backends.h"

namespace cli {
namespace {

constexpr const char* kKeypad = "keypad";

using Arguments = std::vector<std::string>;

int fail(const std::string& message) {
    fprintf(stderr, "vrn718: %s\n", message.c_str());
    return 1;
}

// A map by name: a file, or with `keypad_allowed` the word keypad for what the keypad holds.
bool get_map(const std::string& name, bool keypad_allowed, KeyMapSnapshot* map,
             std::string* error) {
    if (keypad_allowed && name == kKeypad) return read_keypad(map, error);
    return load_map(name, map, error);
}

// Prints the differences on standard output; 0 when there were none.
int report_differences(const KeyMapSnapshot& a, const std::string& a_name, const KeyMapSnapshot& b,
                       const std::string& b_name) {
    std::string report = compare_keymaps(a, a_name, b, b_name);
    fputs(report.c_str(), stdout);
    return report.empty() ? 0 : 1;
}

int write_command(const Arguments& args, const platform::Options& options) {
    const std::string& path = args[0];
    KeyMapSnapshot map, keypad;
    std::string error;
    if (!load_map(path, &map, &error)) return fail(error);
    if (!program_keypad(map, isatty(STDERR_FILENO), &error)) return fail(error);
    if (options.no_verify) {
        fprintf(stderr, "vrn718: wrote %s to the keypad (not verified: --no-verify)\n",
                path.c_str());
        return 0;
    }
    if (!read_keypad(&keypad, &error))
        return fail("wrote " + path + ", but the read-back failed: " + error);
    if (report_differences(map, path, keypad, kKeypad) != 0)
        return fail("verify failed: the keypad holds a key map other than " + path);
    fprintf(stderr, "vrn718: wrote %s to the keypad and verified it\n", path.c_str());
    return 0;
}

int read_command(const Arguments& args, const platform::Options&) {
    KeyMapSnapshot keypad;
    std::string error;
    if (!read_keypad(&keypad, &error)) return fail(error + "; nothing was written");
    if (!save_map(args[0], keypad, &error)) return fail(error);
    fprintf(stderr, "vrn718: read the keypad into %s\n", args[0].c_str());
    return 0;
}

int verify_command(const Arguments& args, const platform::Options&) {
    KeyMapSnapshot map, keypad;
    std::string error;
    if (!load_map(args[0], &map, &error) || !read_keypad(&keypad, &error)) return fail(error);
    if (report_differences(map, args[0], keypad, kKeypad) != 0)
        return fail("the keypad differs from " + args[0]);
    fprintf(stderr, "vrn718: the keypad holds %s\n", args[0].c_str());
    return 0;
}

int diff_command(const Arguments& args, const platform::Options&) {
    KeyMapSnapshot a, b;
    std::string error;
    if (!get_map(args[0], true, &a, &error) || !get_map(args[1], true, &b, &error))
        return fail(error);
    return report_differences(a, args[0], b, args[1]);
}

int show_command(const Arguments& args, const platform::Options&) {
    KeyMapSnapshot map;
    std::string error;
    if (!load_map(args[0], &map, &error)) return fail(error);
    fputs(format_keymap_text(map).c_str(), stdout);
    return 0;
}

int convert_command(const Arguments& args, const platform::Options&) {
    KeyMapSnapshot map;
    std::string error;
    if (!load_map(args[0], &map, &error) || !save_map(args[1], map, &error)) return fail(error);
    return 0;
}

struct CommandDef {
    const char* name;
    size_t arguments;
    const char* synopsis;
    int (*run)(const Arguments&, const platform::Options&);
};

constexpr CommandDef kCommands[] = {
    {"write", 1, "write MAP [--no-verify]", write_command},
    {"read", 1, "read MAP", read_command},
    {"verify", 1, "verify MAP", verify_command},
    {"diff", 2, "diff A B", diff_command},
    {"show", 1, "show MAP", show_command},
    {"convert", 2, "convert IN OUT", convert_command},
};

int usage_error(const std::string& message) {
    fprintf(stderr, "vrn718: %s\n%s", message.c_str(), platform::kUsage);
    return 2;
}

bool needs_keypad(const CommandDef& command, const Arguments& args) {
    std::string name = command.name;
    if (name == "write" || name == "read" || name == "verify") return true;
    if (name == "diff") return args[0] == kKeypad || args[1] == kKeypad;
    return false;
}

}  // namespace

int run_command(const platform::Options& options) {
    const std::string& name = options.arguments[0];
    Arguments args(options.arguments.begin() + 1, options.arguments.end());
    for (const CommandDef& command : kCommands) {
        if (name != command.name) continue;
        if (args.size() != command.arguments)
            return usage_error(std::string("usage: vrn718 [OPTIONS] ") + command.synopsis);
        if (options.no_verify && name != "write")
            return usage_error("--no-verify goes with write only");
        if (needs_keypad(command, args)) {
            std::string error = platform::open_backends(options);
            if (!error.empty()) return fail(error);
        }
        int status = command.run(args, options);
        platform::close_backends();
        return status;
    }
    return usage_error("unknown command '" + name + "'");
}

}  // namespace cli
