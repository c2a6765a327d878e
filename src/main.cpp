// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/backends.h"
#include "cli/commands.h"
#include "cli/completion.h"
#include "cli/options.h"
#include "cli/outcome.h"
#include "core/model/keymap.h"
#include "core/navigator/keypad_commands.h"
#include "core/navigator/navigator.h"
#include "platform/os/file_replace.h"
#include "platform/os/stop.h"
#include "platform/terminal/terminal.h"

namespace {

int exit_with(cli::Status status) {
    return static_cast<int>(status);
}

// What goes to standard output waits in a buffer big enough for any command's, so that a write
// that fails is seen, with its reason, when the buffer goes out at the end.
char output_buffer[1 << 18];

// Writes out and closes standard output: the run fails with status 4 when that failed (a full
// disk, a closed pipe), so that "vrn718 show map.txt > review.txt" never reports success for an
// empty file. A usage error, a keypad failure or a stop keeps its own status.
int with_output_written(int status) {
    errno = 0;
    bool written = fflush(stdout) == 0 && !ferror(stdout);
    int reason = stdout_write_error() ? stdout_write_error() : errno;
    if (fclose(stdout) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (written) return status;
    fprintf(stderr, "vrn718: standard output could not be written (%s)\n",
            reason ? strerror(reason) : "write error");
    bool keeps_own = status == exit_with(cli::Status::kUsage) ||
                     status == exit_with(cli::Status::kKeypad) ||
                     status > exit_with(cli::Status::kFile);  // 128 + N: a stop
    return keeps_own ? status : exit_with(cli::Status::kFile);
}

// One argument that is no command but a file there (a key map, or a file Alt+L refuses with its
// reason on the screen); a name that is neither stays an unknown command.
bool names_a_map(const cli::Options& options) {
    if (options.arguments.size() != 1) return false;
    const std::string& name = options.arguments[0];
    struct stat st;
    return !cli::is_command_name(name) && name != "-" && stat(name.c_str(), &st) == 0;
}

// The full-screen program. The same guard as the command line's, set up before the terminal is
// taken: a stop signal ends every wait for a key, so the navigator returns here, where the
// terminal is given back, what a stopped run left is said, the back ends are closed (a trace that
// could not be written is reported) and the program ends with the signal's status.
int run_screen(const cli::Options& options) {
    platform::StopOnSignals stop(platform::SignalInterrupts::kNothing);
    app::OpenFailure failure;
    std::string error = app::open_backends(options, &failure);
    if (!error.empty()) {
        fprintf(stderr, "vrn718: %s\n", error.c_str());
        return exit_with(failure == app::OpenFailure::kKeypad ? cli::Status::kKeypad
                                                              : cli::Status::kFile);
    }

    // Without a terminal to take over, the program was started where it cannot run.
    platform::TerminalFrontEnd terminal;
    terminal.use_mouse(!options.no_mouse);
    if (!terminal.start(&error)) {
        app::close_backends();
        fprintf(stderr, "vrn718: %s\n", error.c_str());
        return exit_with(cli::Status::kUsage);
    }
    platform::set_frontend(&terminal);
    set_write_checks(options);  // Alt+W backs up and reads back as write does
    reset_keymap();
    vrn718_main(options.arguments.empty() ? nullptr : options.arguments[0].c_str());
    terminal.present();  // the cleared screen, before the terminal is given back
    platform::set_frontend(nullptr);
    terminal.stop();
    const std::string& stopped_run = platform::stopped_run_note();
    if (!stopped_run.empty()) fprintf(stderr, "vrn718: %s\n", stopped_run.c_str());
    error = app::close_backends();
    if (!error.empty()) fprintf(stderr, "vrn718: %s\n", error.c_str());
    if (int sig = platform::stop_signal()) return platform::stopped_status(sig);
    return exit_with(error.empty() ? cli::Status::kOk : cli::Status::kFile);
}

}  // namespace

int main(int argc, char** argv) {
    cli::Options options;
    std::string error;
    cli::Command command = cli::parse_options(argc, argv, &options, &error);
    // The full-screen program leaves standard output to the terminal's own writes. A key map
    // file as the only argument is the screen's to open.
    bool screen =
        command == cli::Command::kRun && (options.arguments.empty() || names_a_map(options));
    if (!screen) setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    switch (command) {
        case cli::Command::kHelp:
            fputs(cli::kOptionsUsage, stdout);
            fputs(cli::commands_usage().c_str(), stdout);
            return with_output_written(exit_with(cli::Status::kOk));
        case cli::Command::kVersion:
            puts("vrn718 " VRN718_VERSION);
            return with_output_written(exit_with(cli::Status::kOk));
        case cli::Command::kUsageError:
            return cli::usage_error(error);
        case cli::Command::kComplete:
            return with_output_written(exit_with(cli::print_completions(options.arguments)));
        case cli::Command::kRun:
            break;
    }
    if (!screen) {
        // Until the result is out, SIGINT, SIGTERM and SIGHUP only stop the run (a run on the
        // keypad at its next byte), so that a stopped run always says what it left.
        platform::StopOnSignals stop(platform::SignalInterrupts::kSystemCalls);
        make_stdout_stoppable();
        return with_output_written(cli::run_command(options));
    }
    std::string misplaced = cli::misplaced_option(options);
    if (!misplaced.empty()) return cli::usage_error(misplaced);
    return run_screen(options);
}
