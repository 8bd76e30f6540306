// Process entry: parse the common options, then run one face of the program. Application
// arguments choose the console; without them the GUI runs when there is a display.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/gui_module.h"
#include "app/identity.h"
#include "app/options.h"
#include "console/console.h"
#include "console/commands.h"
#include "log/console_log.h"
#include "sys/standard_streams.h"

// Output that did not reach standard output fails the run, after the run's own messages.
static int output_failed(int status, const std::string& error) {
    std::fprintf(stderr, "pagelore: error: standard output: %s\n", error.c_str());
    return status == 0 ? 1 : status;
}

static int print_and_status(const RunResult& result) {
    std::string error;
    if (print_result(result, error)) return result.status;
    return output_failed(result.status, error);
}

// The console log's shutdown row is written here rather than by the exit hook, so that a
// row that cannot be written still ends the run with the logging-error status.
static int finish_and_print(RunResult result) {
    std::string message;
    if (!console_log_finish(message)) {
        // A sample row that failed already said the same.
        if (result.messages.empty() || result.messages.back() != message)
            result.messages.push_back(message);
        if (result.status == 0) result.status = 2;
    }
    return print_and_status(result);
}

// "--logic" is only recognised as the first application argument; args[0] is that word.
static int run_logic(const std::vector<std::string>& args) {
    const ConsoleCommand* command = find_console_command(args.size() > 1 ? args[1] : "");
    if (!command) {
        std::fputs("pagelore: unknown logic command\n", stderr);
        return 2;
    }
    const std::vector<std::string> rest(args.begin() + std::min<std::size_t>(2, args.size()),
                                        args.end());
    return finish_and_print(run_console_command(*command, rest, HostRoots{}));
}

static int run_main(int argc, char** argv) {
    // Before any file or the X connection could take one of their numbers.
    occupy_closed_standard_fds();
    ParseResult parsed = parse_common_options(argc, argv, app_name, app_version, app_help,
                                              app_options, log_columns, common_options);
    if (parsed != ParseResult::Continue) {
        // Help, version and the theme list went to stdout's buffer.
        std::string error;
        if (parsed == ParseResult::Done && !flush_standard_output(error))
            return output_failed(exit_status(parsed), error);
        return exit_status(parsed);
    }

    const std::vector<std::string>& args = common_options.app_args;
    if (!args.empty() && args[0] == "--logic") return run_logic(args);
    if (!args.empty()) return finish_and_print(run_console(args));
    if (std::getenv("DISPLAY")) return run_gui_module(argc, argv);
    return finish_and_print(run_console({}));
}

// Memory that runs out ends the run with one line; every file it would have written is
// written beside itself and renamed, so none is left half written.
int main(int argc, char** argv) {
    try {
        return run_main(argc, argv);
    } catch (const std::bad_alloc&) {
        static const char message[] = "pagelore: out of memory\n";
        ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
        (void)ignored;
        return 1;
    }
}
