// The commands of "pagelore --logic WORD": each parses the words after WORD and runs over the
// host's trees, with what it produced collected in a RunResult.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "swap/read/host_roots.h"

struct ConsoleCommand {
    const char* word;
    // A command that ignores the words after it and has no JSON document refuses --json: a
    // script asking for JSON must not get text. The others read --json as their own word.
    bool refuses_json;
    RunResult (*run)(const std::vector<std::string>& args, const HostRoots& roots);
};

// The command named word (run, metrics, summary, activity, mock, selftest, record, history,
// shm); null for any other.
const ConsoleCommand* find_console_command(std::string_view word);

// The command on args (the words after its name): the refusal of --json where the command
// refuses it, else its run.
RunResult run_console_command(const ConsoleCommand& command, const std::vector<std::string>& args,
                              const HostRoots& roots);
