/*
 * Forks and execs programs for the tests and turns the way they ended into plain integers.
 * run_process feeds one child through pipes and reads both its output streams in a poll loop until
 * they close or a deadline passes; run_together holds several children at a pipe and collects only
 * their statuses. Each child ends in exec_with, which never returns: a failed step exits with 125
 * (redirection), 126 (directory) or 127 (exec).
 */
#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// Monotonic, so that setting the wall clock cannot move a deadline; 5 s and 250000000 ns give
// 5250.
static long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// In the child, before exec: standard output where the options want it.
static void redirect_output(ProcessOptions::Output output) {
    using Output = ProcessOptions::Output;
    if (output == Output::Full) {
        int fd = open("/dev/full", O_WRONLY);
        if (fd < 0 || dup2(fd, 1) < 0) _exit(125);
        close(fd);
    } else if (output == Output::Closed) {
        close(1);
    } else if (output == Output::ReaderGone) {
        // Once both original descriptors are closed, fd 1 is the only write end and no read end is
        // left, so a write gets EPIPE.
        int gone[2];
        if (pipe(gone) != 0 || dup2(gone[1], 1) < 0) _exit(125);
        close(gone[0]);
        close(gone[1]);
        signal(SIGPIPE, SIG_IGN);  // kept across exec
    }
}

// In the child: the environment and directory of options, then argv.
[[noreturn]] static void exec_with(const std::vector<std::string>& argv,
                                   const ProcessOptions& options) {
    for (const std::string& name : options.unset_env) unsetenv(name.c_str());
    for (const std::string& kv : options.set_env) {
        // Split at the first '=', so "A=b=c" sets A to "b=c".
        size_t eq = kv.find('=');
        setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    ProcessResult result;
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The copy of in[1] must go too: while the child held it, its own standard input would
        // never reach end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        redirect_output(options.output);
        exec_with(argv, options);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A child that exits without reading its input then makes the write fail instead of killing
    // the test process.
    signal(SIGPIPE, SIG_IGN);
    if (!options.input.empty()) {
        ssize_t ignored = write(in[1], options.input.data(), options.input.size());
        (void)ignored;
    }
    close(in[1]);

    long deadline = now_ms() + options.timeout_ms;
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        long left = deadline - now_ms();
        if (left <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // poll skips a negative descriptor and clears its revents, so a finished stream drops out
        // while index 0 stays out and 1 stays err.
        pollfd fds[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
        int n = poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read as well: data still in the pipe comes first, and only then does
            // read return 0 and close the stream.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got <= 0) {
                (i == 0 ? out_open : err_open) = false;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(got));
        }
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<int> run_together(const std::vector<std::vector<std::string>>& argvs,
                              const ProcessOptions& options) {
    std::vector<int> statuses(argvs.size(), -1);
    int gate[2];
    if (pipe(gate) != 0) return statuses;
    std::vector<pid_t> pids;
    for (const std::vector<std::string>& argv : argvs) {
        pid_t pid = fork();
        if (pid == 0) {
            // Each child drops its inherited write end, or its read would wait on itself; no byte
            // is ever sent, only end of file.
            close(gate[1]);
            char byte;
            while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {}
            int devnull = open("/dev/null", O_RDWR);
            for (int fd = 0; fd <= 2; ++fd) dup2(devnull, fd);
            exec_with(argv, options);
        }
        pids.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // end of file at the gate: every child goes on at once
    // One deadline serves all the children, so a long wait for the first leaves less for the rest.
    long deadline = now_ms() + options.timeout_ms;
    for (size_t i = 0; i < pids.size(); ++i) {
        int status = 0;
        pid_t done = 0;
        while (pids[i] > 0 && (done = waitpid(pids[i], &status, WNOHANG)) == 0 &&
               now_ms() < deadline)
            usleep(10000);
        // Either the child still runs or its fork failed; both keep -1. The checks for a positive
        // pid matter because kill with -1 would signal every process this one may signal.
        if (done != pids[i]) {
            if (pids[i] > 0) kill(pids[i], SIGKILL);
            if (pids[i] > 0) waitpid(pids[i], nullptr, 0);
            continue;
        }
        statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return statuses;
}

std::string pagelore_binary() {
    const char* env = std::getenv("PAGELORE_BINARY");
    return env ? env : PAGELORE_BINARY_PATH;
}

// The first executable name on PATH (or in /usr/bin, /usr/sbin); empty when there is none.
std::string find_tool(const std::string& name) {
    const char* env = std::getenv("PATH");
    std::string dirs = std::string(env ? env : "") + ":/usr/bin:/usr/sbin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        // An empty entry is skipped, as in "/a::/b", where end equals start at the second colon.
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}
