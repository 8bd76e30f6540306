// Swap that no process holds, on the real kernel (root): a memory cgroup of the test's own,
// squeezed by its limit, holds swap only through a SysV segment and a /dev/shm file that a
// helper left behind when it ended. --by cgroup lists the cgroup with the kernel's charge,
// --logic shm the segment with the kernel's number, and the summary counts both once. All of
// it is removed again, also when a check fails.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/json_documents.h"
#include "tests/support/json_reader.h"
#include "tests/support/run_process.h"
#include "tests/support/swap_fixture.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_file(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

// The cgroup's own charge in kB as the kernel gives it: v1 swap of memory.stat, v2
// memory.swap.current (the cgroup has no children).
long kernel_charge_kb(const std::string& dir, bool v1) {
    if (!v1) return std::stol("0" + read_file(dir + "/memory.swap.current")) / 1024;
    std::istringstream lines(read_file(dir + "/memory.stat"));
    std::string key;
    long long bytes = 0;
    while (lines >> key >> bytes)
        if (key == "swap") return static_cast<long>(bytes / 1024);
    return -1;
}

// The swap column of the segment's line of /proc/sysvipc/shm, in kB.
long kernel_segment_swap_kb(int shmid) {
    std::istringstream lines(read_file("/proc/sysvipc/shm"));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        if (f.size() >= 16 && f[1] == std::to_string(shmid)) return std::stol(f[15]) / 1024;
    }
    return -1;
}

// What the test made: removed when it ends, whatever happened.
struct ShmOnly {
    std::string cgroup_dir, shm_file;
    key_t key = 0;
    ~ShmOnly() {
        int id = shmget(key, 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
        if (!shm_file.empty()) unlink(shm_file.c_str());
        if (!cgroup_dir.empty()) rmdir(cgroup_dir.c_str());
    }
};

using RealShm = SchemaCheckedTest;

}  // namespace

TEST_F(RealShm, SwapHeldOnlyBySharedMemoryIsFound) {
    // The fixture's swap file and turn; its holder's cgroup tells where the hierarchy is.
    SwapFixture lab;
    std::string why;
    if (!lab.up(1, 2, why)) GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    const std::string root = lab.cgroup_dir.substr(0, lab.cgroup_dir.rfind('/'));
    const bool v1 = root.size() > 7 && root.compare(root.size() - 7, 7, "/memory") == 0;
    const std::string name = "pagelore-fx-" + std::to_string(getpid()) + "-shm";

    ShmOnly made;
    made.key = static_cast<key_t>(0x50470000 | (getpid() & 0xffff));
    made.cgroup_dir = root + "/" + name;
    ASSERT_EQ(mkdir(made.cgroup_dir.c_str(), 0755), 0) << made.cgroup_dir;
    ASSERT_TRUE(write_file(made.cgroup_dir + (v1 ? "/memory.limit_in_bytes" : "/memory.max"),
                           std::to_string(8 << 20)));
    if (v1) write_file(made.cgroup_dir + "/memory.swappiness", "100");
    made.shm_file = "/dev/shm/" + name;

    // The helper runs in the cgroup and ends, leaving 24 MiB of segment and 24 MiB of file.
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const std::string procs = made.cgroup_dir + "/cgroup.procs", key = std::to_string(made.key);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(procs.c_str(), O_WRONLY);
        char digits[16];
        int n = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(getpid()));
        if (fd < 0 || write(fd, digits, static_cast<std::size_t>(n)) != n) _exit(126);
        close(fd);
        dup2(out[1], 1);
        execl(PAGELORE_SYSV_SEGMENT_PATH, "sysv_segment", key.c_str(), "24", made.shm_file.c_str(),
              "24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string shmid_text;
    char buffer[64];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
        shmid_text.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const int shmid = std::stoi(shmid_text);
    if (read_file(made.cgroup_dir + "/cgroup.procs") != "")
        FAIL() << "the helper is still in its cgroup";

    // Nothing touches the pages any more: the kernel's figures stand still.
    const long charge = kernel_charge_kb(made.cgroup_dir, v1);
    const long segment_swap = kernel_segment_swap_kb(shmid);
    ASSERT_GT(segment_swap, 0) << "the limit pushed the segment into swap";
    ASSERT_GT(charge, segment_swap) << "the file's pages are charged too";

    ProcessOptions options;
    options.unset_env = {"DISPLAY"};
    ProcessResult groups = run_process(
        {pagelore_binary(), "--logic", "run", "--by", "cgroup", "--json", "-n", "100000"}, options);
    ASSERT_EQ(groups.status, 0) << groups.err;
    JsonValue doc;
    std::string error;
    ASSERT_TRUE(parse_json(keep(groups.out), doc, error)) << error;
    bool listed = false;
    for (const JsonValue& row : doc.get("rows")->items) {
        if (row.get("key")->is_null() || row.get("key")->text != "/" + name) continue;
        listed = true;
        EXPECT_EQ(row.get("held_kb")->integer(), 0);
        EXPECT_EQ(row.get("processes")->integer(), 0);
        EXPECT_EQ(row.get("charged_kb")->integer(), charge);
    }
    EXPECT_TRUE(listed) << groups.out;

    ProcessResult shm =
        run_process({pagelore_binary(), "--logic", "shm", "--json", "-n", "100000"}, options);
    ASSERT_EQ(shm.status, 0) << shm.err;
    ASSERT_TRUE(parse_json(keep(shm.out), doc, error)) << error;
    bool found = false;
    for (const JsonValue& row : doc.get("rows")->items) {
        if (row.get("shmid")->integer() != shmid) continue;
        found = true;
        EXPECT_EQ(row.get("key")->integer(), made.key);
        EXPECT_EQ(row.get("swap_kb")->integer(), segment_swap);
        EXPECT_EQ(row.get("attached")->integer(), 0);
        EXPECT_EQ(row.get("owner")->text, "root");
    }
    EXPECT_TRUE(found) << shm.out;

    // The summary counts the segment first; the cgroup's charge, which holds it too, only as
    // far as the remainder goes past it.
    ProcessResult summary =
        run_process({pagelore_binary(), "--logic", "summary", "--json"}, options);
    ASSERT_EQ(summary.status, 0) << summary.err;
    ASSERT_TRUE(parse_json(keep(summary.out), doc, error)) << error;
    const long not_held = doc.get("not_held_kb")->integer();
    const long sysv = doc.get("sysv_shm")->get("kb")->integer();
    const long charged = doc.get("charged_without_holder")->get("kb")->integer();
    EXPECT_GE(sysv, std::min(segment_swap, not_held));
    EXPECT_EQ(sysv + charged + doc.get("other_kb")->integer(), not_held);
    EXPECT_GE(not_held, charge - 1024) << summary.out;  // both are in swap, and held by no one
}
