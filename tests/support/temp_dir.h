// Real files for tests: a private temporary directory, small file helpers, and running a
// piece of the test in a child process (for what must happen at process exit).
#pragma once

#include <functional>
#include <string>

// A fresh directory under /tmp, removed with everything in it when the object goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Writes content to path (creating or truncating it); creates missing parent directories.
void write_text_file(const std::string& path, const std::string& content);

// The whole file, or "<missing>" when it cannot be read.
std::string read_text_file(const std::string& path);

bool path_exists(const std::string& path);

// Runs body in a forked child that ends with exit(body()), so exit handlers and static
// destructors run there. Returns the child's exit status (or 128 + signal).
int run_in_child(const std::function<int()>& body);

// Sets (or with a null value unsets) an environment variable for one scope.
struct ScopedEnv {
    std::string name;
    bool had = false;
    std::string old;
    ScopedEnv(const std::string& name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
};
