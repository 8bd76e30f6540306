/*
 * Starts Xvfb as a child process, learns its display number through a pipe and ends it again with
 * SIGTERM. The child turns into the server by exec, while the parent waits on the pipe for a whole
 * line, an end of file or a timeout. A server shared by the whole process lives in a static
 * pointer, whose destruction at exit stops it.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

bool XvfbServer::start(std::string& error, const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    owner = getpid();
    pid = fork();
    if (pid < 0) {
        error = "fork failed";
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
        // The write end stays open across execvp, since pipe() sets no close-on-exec flag, and the
        // server is given its number as text.
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                         screen, "-nolisten",  "tcp", "-noreset"};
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
    // With the parent's copy closed, a child that dies gives an end of file at once instead of a
    // 15 second wait.
    close(fds[1]);
    // Xvfb writes its display number once it accepts connections.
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
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        error = "Xvfb did not start (is the xvfb package installed?)";
        stop();
        return false;
    }
    display_name = ":" + number;
    return true;
}

void XvfbServer::stop() {
    // A forked child inherits pid but did not start the server, so it must neither signal it nor
    // wait for it.
    if (pid > 0 && getpid() == owner) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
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
