// Finds and loads the GUI module. Where to look is fixed by the program's own location and by
// the build, never by the environment.
#include "app/gui_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/elf_build_id.h"
#include "sys/fd_io.h"

namespace {

const char module_name[] = "pagelore-gui.so";

// The program's own path, or empty. /proc/self/exe names it where /proc is this process's;
// under a private /proc without self/ the file the kernel was asked to run stands in, made
// absolute against the directory the program started in, which is why this is taken at
// start-up, before anything could change that directory.
std::string own_path() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) return std::string(path, static_cast<std::size_t>(length));
    const char* executed = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    char resolved[PATH_MAX];
    if (executed && realpath(executed, resolved)) return resolved;
    return "";
}

const std::string program_path = own_path();

// Where the module is looked for, in order, each once.
std::vector<std::string> module_dirs() {
    namespace fs = std::filesystem;
    std::vector<std::string> dirs;
    auto add = [&dirs](const fs::path& dir) {
        const std::string text = dir.lexically_normal().string();
        if (std::find(dirs.begin(), dirs.end(), text) == dirs.end()) dirs.push_back(text);
    };
    if (!program_path.empty()) {
        // The program's path has no links or dot-dots left, so dropping them here is exact.
        const fs::path here = fs::path(program_path).parent_path();
        add(here);
        add(here / PAGELORE_GUI_MODULE_RELDIR);
    }
    add(PAGELORE_GUI_MODULE_LIBDIR);
    return dirs;
}

// "a", "a or b", "a, b or c".
std::string listed(const std::vector<std::string>& dirs) {
    std::string text;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        if (i > 0) text += i + 1 == dirs.size() ? " or " : ", ";
        text += dirs[i];
    }
    return text;
}

// Whether the file at path is the module built with this program, by the build id in its
// first bytes, where the linker puts the headers and the note. It is read through a
// descriptor that is checked to be a regular file once more, and never loaded for this.
bool built_with_this_program(const std::string& path, std::string& why) {
    int fd = open_read_at(AT_FDCWD, path.c_str(), O_NONBLOCK);
    if (fd < 0) {
        why = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    std::string head(64 * 1024, '\0');
    std::size_t got = 0;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ssize_t n = 0;
    while (regular && got < head.size() && (n = read_some(fd, &head[got], head.size() - got)) > 0)
        got += static_cast<std::size_t>(n);
    const int read_error = errno;
    close_fd(fd);
    if (!regular) {
        why = "not a regular file";
        return false;
    }
    if (n < 0) {
        why = std::string("cannot read it: ") + std::strerror(read_error);
        return false;
    }
    head.resize(got);
    std::string id;
    if (!elf_build_id(head, id, why)) return false;
    if (id != gui_module_build_id) {
        why = "it is from another build of pagelore";
        return false;
    }
    return true;
}

}  // namespace

int run_gui_module(int argc, char** argv) {
    const std::vector<std::string> dirs = module_dirs();
    for (const std::string& dir : dirs) {
        const std::string path = (std::filesystem::path(dir) / module_name).string();
        struct stat st;
        // Only a regular file is opened: a FIFO in its place would block dlopen for ever.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string why;
        if (!built_with_this_program(path, why)) {
            std::fprintf(stderr, "pagelore: refused the GUI module %s: %s\n", path.c_str(),
                         why.c_str());
            return 1;
        }
        // RTLD_NOW: a module that does not fit this program fails here, with a message, not at
        // some later call.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        GuiEntry entry =
            module ? reinterpret_cast<GuiEntry>(dlsym(module, gui_entry_name)) : nullptr;
        if (!entry) {
            std::fprintf(stderr, "pagelore: cannot load the GUI: %s\n", dlerror());
            return 1;
        }
        return entry(argc, argv);
    }
    std::fprintf(stderr,
                 "pagelore: the window needs %s (package pagelore-gui), not found in %s; the "
                 "console report works without it (pagelore --logic run)\n",
                 module_name, listed(dirs).c_str());
    return 1;
}
