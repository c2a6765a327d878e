#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "core/keymap.h"
#include "core/navigator.h"
#include "platform/backends.h"
#include "platform/options.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    platform::Options options;
    std::string error;
    switch (platform::parse_options(argc, argv, &options, &error)) {
        case platform::Command::kHelp:
            fputs(platform::kUsage, stdout);
            return 0;
        case platform::Command::kVersion:
            puts("vrn718 " VRN718_VERSION);
            return 0;
        case platform::Command::kUsageError:
            fprintf(stderr, "vrn718: %s\n%s", error.c_str(), platform::kUsage);
            return 2;
        case platform::Command::kRun:
            break;
    }
    if (!options.arguments.empty()) return cli::run_command(options);
    if (options.no_verify) {
        fprintf(stderr, "vrn718: --no-verify goes with write only\n%s", platform::kUsage);
        return 2;
    }

    error = platform::open_backends(options);
    if (!error.empty()) {
        fprintf(stderr, "vrn718: %s\n", error.c_str());
        return 1;
    }

    platform::TerminalFrontEnd terminal;
    if (!terminal.start(&error)) {
        fprintf(stderr, "vrn718: %s\n", error.c_str());
        return 1;
    }
    platform::set_frontend(&terminal);
    reset_keymap();
    vrn718_main();
    platform::set_frontend(nullptr);
    terminal.stop();
    return 0;
}
