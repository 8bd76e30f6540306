// Real swap users for tests: holder processes in a memory cgroup of their own, pushed into a
// swap file of their own, all removed again when the fixture ends. Fixtures of every test
// process on the machine take turns, so one's swapoff never waits on another's pages; the
// fixtures of one process share its turn.
#pragma once

#include <string>
#include <vector>

struct SwapHolder {
    int pid;
    std::string name;
};

struct SwapFixture {
    // What sets this fixture's holder names apart from those of every other run on the machine;
    // empty takes this process's pid. swap_lab gives "hold", the names of a lab made by hand.
    // Two fixtures of one process at a time need different tags.
    std::string tag;

    // count holders of about mb MiB each (mb, mb+1, ...), named "lab-TAG-N" except the second,
    // "lab TAG 2" (a name with blanks), which the kernel keeps whole for fewer than 100 holders;
    // with children > 0 each holder forks that many children after touching its pages, so that
    // they share swapped pages. While another process's fixture has the turn it says so in one
    // line on standard error and waits, at most PAGELORE_SWAP_FIXTURE_WAIT seconds (default
    // 600). False with why set when this machine cannot (not root, no swapon, no memory cgroup)
    // or the wait ran out.
    bool up(int count, int mb, std::string& why, int children = 0);
    ~SwapFixture();

    // The holders' names, when set before up: the first count of them in place of the usual
    // ones (each at most 15 bytes, as the kernel keeps a name).
    std::vector<std::string> names;
    std::vector<SwapHolder> holders;  // every holder, each followed by its children
    std::string cgroup;               // as /proc/<pid>/cgroup names it, e.g. "/pagelore-fx-123-0"
    std::string cgroup_dir;           // its directory under /sys/fs/cgroup

    SwapFixture() = default;
    SwapFixture(const SwapFixture&) = delete;
    SwapFixture& operator=(const SwapFixture&) = delete;

  private:
    bool has_turn = false;
    std::string swap_file;
    std::vector<int> leaders;  // the holders that were started, whose exit ends their children
    bool start_holder(const std::string& name, int mb, int children, std::string& why);
    void down();
};

// VmSwap of pid in kB as the kernel shows it now; -1 when the process is gone.
long kernel_vmswap(int pid);
