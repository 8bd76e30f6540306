/*
 * Puts the memory of real processes into real swap for a test and takes it all away again. up()
 * takes a machine-wide file lock, adds a swap file, makes a memory cgroup with a low limit, starts
 * holder processes inside it and waits until each leader shows swapped pages. down(), run by the
 * destructor, undoes this in reverse order and gives the lock back last. The lock's descriptor and
 * user count are shared by the fixtures of one process, so the first takes the lock and the last
 * releases it.
 */
#include "tests/support/swap_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/swap.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const char* const lock_path = "/run/lock/pagelore-swap-fixture.lock";
const char* const swap_dir = "/var/tmp";
const std::string prefix = "pagelore-fx-";
// The real-swap tests of a plain and a sanitizer suite under ctest -j at once keep the lock some
// 20 s in all, and one waits as long; far longer means a fixture kept by hand (swap_lab) or one
// that hangs.
const double default_wait_seconds = 600;

// This process's turn on the lock, which its fixtures share: the descriptor and how many hold it.
int turn_fd = -1;
int turn_users = 0;
// Fixtures this process made, which tell their swap files and cgroups apart.
int fixtures_made = 0;

// Without O_CREAT, a control file the kernel does not offer makes this fail. The value goes in one
// write, and a short write or a failed close counts as failure too.
bool write_file(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The memory hierarchy to make the holders' cgroup in: v1's own, or the v2 root.
bool memory_root(std::string& root, bool& v1) {
    if (access("/sys/fs/cgroup/memory/cgroup.procs", W_OK) == 0) {
        root = "/sys/fs/cgroup/memory";
        v1 = true;
        return true;
    }
    std::string controllers = read_file("/sys/fs/cgroup/cgroup.controllers");
    if (controllers.find("memory") == std::string::npos) return false;
    // The memory files show up in a child cgroup only once the root passes the controller on. The
    // result is not checked here: if the controller stays off, up() fails when it sets memory.max.
    write_file("/sys/fs/cgroup/cgroup.subtree_control", "+memory");
    root = "/sys/fs/cgroup";
    v1 = false;
    return true;
}

double wait_seconds() {
    const char* text = std::getenv("PAGELORE_SWAP_FIXTURE_WAIT");
    if (!text || !*text) return default_wait_seconds;
    char* end = nullptr;
    double seconds = std::strtod(text, &end);
    // The whole text must be a number: "30" gives 30, while "30s" and "-1" give the default. With
    // 0, take_turn tries once and gives up.
    return *end == '\0' && seconds >= 0 ? seconds : default_wait_seconds;
}

// Who holds the lock on fd, as /proc/locks shows it: "another swap fixture, pid 12 (swap_lab)".
std::string turn_holder(int fd) {
    struct stat file;
    std::string who = "another swap fixture";
    if (fstat(fd, &file) != 0) return who;
    char id[64];
    // The form /proc/locks uses: device numbers in hex, inode in decimal, so device 0:25 with
    // inode 1234 is "00:19:1234".
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    std::istringstream locks(read_file("/proc/locks"));
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, pid, where;
        fields >> number >> kind >> advisory >> mode >> pid >> where;
        if (kind != "FLOCK" || where != id) continue;  // a waiter's line has "->" for its kind
        std::string comm = read_file("/proc/" + pid + "/comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        return who + ", pid " + pid + (comm.empty() ? "" : " (" + comm + ")");
    }
    return who;
}

// The machine-wide turn, waited for with a bound; the first fixture of this process to take it
// gets first set, and sweeps what interrupted runs left.
bool take_turn(bool& first, std::string& why) {
    first = turn_users == 0;
    // flock ties the lock to the opened file, so a second open in this process would wait for the
    // first; later fixtures only raise the count.
    if (!first) {
        ++turn_users;
        return true;
    }
    // Close-on-exec keeps the lock out of the holders, which could otherwise hold it after this
    // process has ended.
    int fd = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::string("cannot open ") + lock_path + ": " + std::strerror(errno);
        return false;
    }
    const double seconds = wait_seconds();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g s", seconds);
    bool told = false;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            why = std::string("cannot lock ") + lock_path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (!told) {
            std::fprintf(stderr, "swap fixture: waiting up to %s for %s to let go of %s\n", bound,
                         turn_holder(fd).c_str(), lock_path);
            told = true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            why = turn_holder(fd) + " kept " + lock_path + " longer than " + bound;
            close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    turn_fd = fd;
    turn_users = 1;
    return true;
}

void give_turn() {
    if (--turn_users > 0) return;
    close(turn_fd);
    turn_fd = -1;
}

// What an interrupted run left: swap files of processes that are gone, empty cgroups.
void sweep_leftovers(const std::string& cgroup_root) {
    for (const std::string& dir : {std::string(swap_dir), cgroup_root}) {
        DIR* listing = opendir(dir.c_str());
        if (!listing) continue;
        while (dirent* entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name.rfind(prefix, 0) != 0) continue;
            std::string path = dir + "/" + name;
            if (dir == cgroup_root) {
                rmdir(path.c_str());
                continue;
            }
            int pid = std::atoi(name.c_str() + prefix.size());
            // Signal 0 only probes. In "pagelore-fx-123-0.swap" the pid is 123, and the file is
            // kept unless kill reports ESRCH; a failure such as EPERM means the process exists.
            if (pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH)) continue;
            swapoff(path.c_str());
            unlink(path.c_str());
        }
        closedir(listing);
    }
}

// A swap area of size bytes, laid out as mkswap writes version 1: the header in the first
// page, its signature at the page's end.
bool make_swap_file(const std::string& path, long long size, std::string& why) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const long page = sysconf(_SC_PAGESIZE);
    // swapon refuses a file with holes, so every block is allocated now.
    bool ok = posix_fallocate(fd, 0, size) == 0;
    std::string header(static_cast<std::size_t>(page), '\0');
    // Version, number of the last page, count of bad pages. Pages count from 0 and the header is
    // page 0: 80 MiB in 4096-byte pages is 20480 pages, so the last is 20479.
    const uint32_t fields[3] = {1, static_cast<uint32_t>(size / page - 1), 0};
    std::memcpy(&header[1024], fields, sizeof fields);
    std::memcpy(&header[static_cast<std::size_t>(page) - 10], "SWAPSPACE2", 10);
    ok = ok && pwrite(fd, header.data(), header.size(), 0) == page && fsync(fd) == 0;
    close(fd);
    if (!ok) why = "cannot write the swap file " + path;
    return ok;
}

std::string cgroup_of(int pid, bool v1) {
    std::istringstream lines(read_file("/proc/" + std::to_string(pid) + "/cgroup"));
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (second == std::string::npos) continue;
        std::string controllers = line.substr(first + 1, second - first - 1);
        // A v1 line looks like "9:cpu,memory:/x", and the added commas make only the whole name
        // match; the v2 line is "0::/x". Both give "/x".
        bool memory = v1 ? (',' + controllers + ',').find(",memory,") != std::string::npos
                         : line.rfind("0::", 0) == 0;
        if (memory) return line.substr(second + 1);
    }
    return "";
}

}  // namespace

long kernel_vmswap(int pid) {
    std::istringstream lines(read_file("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    // stol skips the blanks and stops before the unit, so "VmSwap:   512 kB" gives 512. A status
    // without this line, as a zombie has, gives -1.
    while (std::getline(lines, line))
        if (line.rfind("VmSwap:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

bool SwapFixture::up(int count, int mb, std::string& why, int children) {
    if (geteuid() != 0) {
        why = "needs root to add swap and a memory cgroup";
        return false;
    }
    std::string root;
    bool v1 = false;
    if (!memory_root(root, v1)) {
        why = "no memory cgroup to squeeze the holders into";
        return false;
    }
    bool first = false;
    if (!take_turn(first, why)) return false;
    // Set at once, so that down() gives the turn back even when a later step fails.
    has_turn = true;
    if (first) sweep_leftovers(root);

    // The pid lets sweep_leftovers tell the files of a dead run; the counter keeps fixtures of one
    // process apart.
    const std::string own =
        prefix + std::to_string(getpid()) + "-" + std::to_string(fixtures_made++);
    if (tag.empty()) tag = std::to_string(getpid());
    // Room for the largest holder size, mb + 3, and 64 MiB to spare: 3 holders of 8 give 3 * 12 +
    // 64 = 100 MiB.
    const long long size = (static_cast<long long>(count) * (mb + 4) + 64) << 20;
    if (!make_swap_file(std::string(swap_dir) + "/" + own + ".swap", size, why)) return false;
    swap_file = std::string(swap_dir) + "/" + own + ".swap";
    if (swapon(swap_file.c_str(), 0) != 0) {
        why = std::string("swapon is not permitted here: ") + std::strerror(errno);
        // Removed and forgotten here, so that down() does not call swapoff on an area that was
        // never added.
        unlink(swap_file.c_str());
        swap_file.clear();
        return false;
    }

    cgroup_dir = root + "/" + own;
    if (mkdir(cgroup_dir.c_str(), 0755) != 0) {
        why = "cannot create the cgroup " + cgroup_dir + ": " + std::strerror(errno);
        cgroup_dir.clear();
        return false;
    }
    // Little more than the holders' own pages fit in memory, so the rest goes to swap.
    const long long limit = (16LL << 20) + count * (512LL << 10) + count * children * (192LL << 10);
    // Set before any holder starts, so their pages count against it from the first. For 2 holders
    // with 1 child each it is 16 + 1 + 0.375 = 17.375 MiB.
    bool limited = v1 ? write_file(cgroup_dir + "/memory.limit_in_bytes", std::to_string(limit))
                      : write_file(cgroup_dir + "/memory.max", std::to_string(limit));
    if (!limited) {
        why = "cannot set the memory limit of " + cgroup_dir;
        return false;
    }
    if (v1) write_file(cgroup_dir + "/memory.swappiness", "100");

    for (int i = 1; i <= count; ++i) {
        std::string name = i == 2 ? "lab " + tag + " 2" : "lab-" + tag + "-" + std::to_string(i);
        if (static_cast<std::size_t>(i) <= names.size()) name = names[i - 1];
        if (!start_holder(name, mb + (i - 1) % 4, children, why)) return false;
    }
    cgroup = cgroup_of(leaders.front(), v1);

    // The limit pushed out the oldest pages as the holders touched theirs; the newest holders
    // may still fit, so reclaim the whole group once more.
    if (v1)
        write_file(cgroup_dir + "/memory.force_empty", "0");
    else
        write_file(cgroup_dir + "/memory.reclaim", std::to_string(limit));
    // One limit of 30 s for all leaders together. A leader that has died reads as -1 and so runs
    // the wait out.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int leader : leaders) {
        while (kernel_vmswap(leader) <= 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                why = "the holders were not pushed into swap";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return true;
}

// Starts one holder in the fixture's cgroup and learns its pids through a pipe: the holder writes
// them to fd 3 once its pages are touched, then closes it, which ends the read loop.
bool SwapFixture::start_holder(const std::string& name, int mb, int children, std::string& why) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const std::string procs = cgroup_dir + "/cgroup.procs";
    const std::string mb_text = std::to_string(mb), children_text = std::to_string(children);
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec: the test process may have threads.
        char digits[16];
        int n = 0;
        for (unsigned value = static_cast<unsigned>(getpid()); value; value /= 10)
            digits[n++] = static_cast<char>('0' + value % 10);
        char text[16];
        for (int k = 0; k < n; ++k) text[k] = digits[n - 1 - k];
        int fd = open(procs.c_str(), O_WRONLY);
        // The child moves itself into the cgroup before exec, so the memory the holder touches is
        // charged there.
        if (fd < 0 || write(fd, text, static_cast<std::size_t>(n)) != n) _exit(126);
        close(fd);
        // Kept across exec; should the forking thread end, the holder gets SIGTERM, on which it
        // kills its children and exits.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (dup2(report[1], 3) != 3) _exit(126);
        execl(PAGELORE_SWAP_HOLDER_PATH, "swap_holder", name.c_str(), mb_text.c_str(),
              children_text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        why = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    // Recorded before the report is checked, so that down() also ends and reaps a holder that
    // failed.
    leaders.push_back(pid);

    std::string text;
    char buffer[256];
    pollfd wait_for = {report[0], POLLIN, 0};
    while (poll(&wait_for, 1, 120000) > 0) {
        ssize_t got = read(report[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(report[0]);
    std::istringstream pids(text);
    int reported = 0, lines = 0;
    while (pids >> reported) {
        holders.push_back({reported, name});
        ++lines;
    }
    // The holder's own pid and one per child: 2 children make 3 lines.
    if (lines != children + 1) {
        why = "holder " + name + " did not start";
        return false;
    }
    return true;
}

// The order matters. All leaders are signalled first so that they end side by side; waiting for
// them frees their swap and empties the cgroup, which rmdir requires, and leaves swapoff few pages
// to bring back. After an up() that failed early, the members still empty skip their steps.
void SwapFixture::down() {
    for (int leader : leaders) kill(leader, SIGTERM);
    for (int leader : leaders) waitpid(leader, nullptr, 0);
    leaders.clear();
    if (!cgroup_dir.empty()) rmdir(cgroup_dir.c_str());
    if (!swap_file.empty()) {
        swapoff(swap_file.c_str());
        unlink(swap_file.c_str());
    }
    if (has_turn) give_turn();
    has_turn = false;
}

SwapFixture::~SwapFixture() { down(); }
