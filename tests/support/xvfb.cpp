#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Display numbers are claimed the way X servers claim them, with /tmp/.X<n>-lock holding the
// owner's pid; the server itself is started with -displayfd, which takes no lock. Numbers from
// here on, away from the low ones that servers choosing their own number start from.
const int first_display = 100, display_count = 900;

std::string lock_path(int display) { return "/tmp/.X" + std::to_string(display) + "-lock"; }

// Atomic: the lock appears whole (written beside it, then linked) or not at all. A lock left by
// a process that has gone is skipped, not taken over: two claimers that both saw it stale
// could otherwise both think they hold it.
bool claim_display(int display) {
    const std::string lock = lock_path(display);
    const std::string draft = lock + "." + std::to_string(getpid()) + ".draft";
    int fd = open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) return false;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    const bool written = write(fd, text, static_cast<size_t>(length)) == length;
    close(fd);
    const bool claimed = written && link(draft.c_str(), lock.c_str()) == 0;
    unlink(draft.c_str());
    return claimed;
}

// Forks Xvfb on display with -displayfd; true once it accepts clients. False when it ended
// first (another server's sockets hold the number) or never answered.
bool run_xvfb(int display, const std::string& screen, size_t data_limit, pid_t& pid) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // A test that is killed must not leave its server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        if (data_limit) {
            const rlimit limit{data_limit, data_limit};
            setrlimit(RLIMIT_DATA, &limit);
        }
        std::vector<std::string> args = {"Xvfb",       ":" + std::to_string(display),
                                         "-displayfd", std::to_string(fds[1]),
                                         "-screen",    "0",
                                         screen,       "-nolisten",
                                         "tcp",        "-noreset"};
        // Extra server options for a whole run, e.g. "-extension MIT-SHM" to test without it.
        if (const char* extra = std::getenv("PAGELORE_TEST_XVFB_ARGS")) {
            std::istringstream words(extra);
            for (std::string word; words >> word;) args.push_back(word);
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts connections; the pipe ends without it
    // when the server gives up.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 15000) > 0) {
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    if (std::atoi(number.c_str()) == display && number.find('\n') != std::string::npos) return true;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return false;
}

}  // namespace

bool XvfbServer::start(std::string& error, const std::string& screen) {
    owner = getpid();
    // Each test process starts its walk elsewhere, so that many starting at once seldom meet.
    const int offset = static_cast<int>(getpid() % display_count);
    // A server that cannot start at all (not installed, bad options) fails on every number:
    // only a few are tried with it. Sockets of a lockless server on a number end a start too.
    int failed_starts = 0;
    for (int i = 0; i < display_count && failed_starts < 8; ++i) {
        const int candidate = first_display + (offset + i) % display_count;
        if (!claim_display(candidate)) continue;
        if (run_xvfb(candidate, screen, data_limit, pid)) {
            display = candidate;
            display_name = ":" + std::to_string(candidate);
            return true;
        }
        unlink(lock_path(candidate).c_str());
        ++failed_starts;
    }
    error = "Xvfb did not start (is the xvfb package installed?)";
    return false;
}

void XvfbServer::stop() {
    if (pid > 0 && getpid() == owner) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        unlink(lock_path(display).c_str());
    }
    pid = -1;
}

static std::unique_ptr<XvfbServer> shared_server;
static std::string shared_error;

XvfbServer* shared_xvfb(std::string& error) {
    // A failed start leaves its reason in shared_error, so later calls return the same error
    // without trying again.
    if (!shared_server && shared_error.empty()) {
        auto server = std::make_unique<XvfbServer>();
        if (server->start(shared_error)) {
            setenv("DISPLAY", server->display_name.c_str(), 1);
            shared_server = std::move(server);
        }
    }
    error = shared_error;
    return shared_server.get();
}
