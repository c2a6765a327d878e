#include <cstdio>
#include <string>

#include "app/backends.h"
#include "cli/commands.h"
#include "cli/outcome.h"
#include "cli/screen_text_form.h"
#include "core/keymap.h"
#include "core/navigator.h"
#include "platform/options.h"
#include "platform/terminal.h"

namespace {

int exit_with(cli::Status status) {
    return static_cast<int>(status);
}

int usage_error(const std::string& message) {
    fprintf(stderr, "vrn718: %s\n%s", message.c_str(), platform::kHelpPointer);
    return exit_with(cli::Status::kUsage);
}

}  // namespace

int main(int argc, char** argv) {
    platform::Options options;
    std::string error;
    switch (platform::parse_options(argc, argv, &options, &error)) {
        case platform::Command::kHelp:
            fputs(platform::kUsage, stdout);
            fputs(cli::commands_usage().c_str(), stdout);
            return exit_with(cli::Status::kOk);
        case platform::Command::kVersion:
            puts("vrn718 " VRN718_VERSION);
            return exit_with(cli::Status::kOk);
        case platform::Command::kUsageError:
            return usage_error(error);
        case platform::Command::kRun:
            break;
    }
    if (!options.arguments.empty()) return cli::run_command(options);
    std::string misplaced = cli::misplaced_option(options);
    if (!misplaced.empty()) return usage_error(misplaced);

    app::OpenFailure failure;
    error = app::open_backends(options, &failure);
    if (!error.empty()) {
        fprintf(stderr, "vrn718: %s\n", error.c_str());
        return exit_with(failure == app::OpenFailure::kTrace ? cli::Status::kFile
                                                             : cli::Status::kKeypad);
    }

    // Without a terminal to take over, the program was started where it cannot run.
    platform::TerminalFrontEnd terminal;
    terminal.use_mouse(!options.no_mouse);
    if (!terminal.start(&error)) {
        fprintf(stderr, "vrn718: %s\n", error.c_str());
        return exit_with(cli::Status::kUsage);
    }
    platform::set_frontend(&terminal);
    reset_keymap();
    set_text_form(&cli::kScreenTextForm);
    vrn718_main();
    terminal.present();  // the cleared screen, before the terminal is given back
    platform::set_frontend(nullptr);
    terminal.stop();
    return exit_with(cli::Status::kOk);
}
