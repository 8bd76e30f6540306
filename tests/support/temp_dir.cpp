/*
 * Sets up what a test needs from the real system and puts it back: directories and environment
 * variables are changed in constructors and removed or restored in destructors, so leaving the
 * scope cleans up even when an assertion returns early.
 */
#include "tests/support/temp_dir.h"

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

TempDir::TempDir() {
    char name[] = "/tmp/pagelore-test-XXXXXX";
    if (mkdtemp(name)) path = name;
}

static int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
}

// FTW_DEPTH empties a directory before removing it, and FTW_PHYS removes a symbolic link itself
// instead of following it out of the tree.
TempDir::~TempDir() {
    if (!path.empty()) nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void write_text_file(const std::string& path, const std::string& content) {
    // For "/tmp/a/b" this makes "/tmp" and "/tmp/a"; mkdir on one that exists fails and changes
    // nothing.
    for (std::size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

int run_in_child(const std::function<int()>& body) {
    // Output still buffered here would be copied into the child and written twice, once by its
    // exit().
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) std::exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ScopedEnv::ScopedEnv(const std::string& n, const char* value) : name(n) {
    if (const char* current = std::getenv(name.c_str())) {
        had = true;
        old = current;
    }
    if (value)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (had)
        setenv(name.c_str(), old.c_str(), 1);
    else
        unsetenv(name.c_str());
}
