/*
 * Reads the SysV shared memory table under the given roots and renders it as text or JSON. The
 * options are checked in full before the table is read, and both ways the table can be unusable
 * end the run before a renderer touches the output.
 */
#include "console/shm_command.h"

#include <cstring>

#include "swap/read/sysv_shm.h"
#include "swap/render/shm_text.h"
#include "sys/decimal.h"
#include "sys/line_format.h"

namespace {

// More rows than a host has segments (32768 at most by default) is no wish to refuse.
constexpr unsigned long long shm_max_top_n = 1000000;

}  // namespace

RunResult run_shm_on(const std::vector<std::string>& args, const HostRoots& roots) {
    RunResult result;
    bool json = false;
    int top_n = 10;
    for (std::size_t i = 0; i < args.size(); ++i) {
        unsigned long long value = 0;
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] != "-n") {
            return failed(result, 2, format_line("pagelore: unknown option %s", args[i].c_str()));
        } else if (i + 1 >= args.size()) {
            return failed(result, 2, format_line("pagelore: error: -n needs a number of segments"));
        } else if (!parse_digits(args[++i], shm_max_top_n, value)) {
            // The condition above has already moved i to the value, so args[i] here is the refused
            // text and not "-n".
            return failed(result, 2,
                          format_line("pagelore: error: invalid -n '%s' (want 0 to %llu)",
                                      args[i].c_str(), shm_max_top_n));
        } else {
            // The limit of 1000000 fits an int, so the cast loses nothing; 0 is accepted too.
            top_n = static_cast<int>(value);
        }
    }
    const std::string path = roots.proc + "/sysvipc/shm";
    const SysvShm shm = read_sysv_shm(roots);
    // read_error is an errno value and is tested first, so the missing-column message below is
    // given only for a table that was read without error.
    if (shm.read_error != 0)
        return failed(result, 1,
                      format_line("pagelore: %s: %s", path.c_str(), std::strerror(shm.read_error)));
    if (!shm.available)
        return failed(result, 1, format_line("pagelore: %s: no swap column", path.c_str()));
    if (json)
        render_shm_json(result.output, shm, top_n);
    else
        render_shm_text(result.output, shm, top_n);
    return result;
}
