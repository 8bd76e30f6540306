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
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/elf_build_id.h"
#include "app/elf_layout.h"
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

// What one of the places the module is looked for holds.
enum class Candidate { absent, module, refused };

// Reads from fd what the ELF layout asks for, all of it or nothing.
bool read_at(int fd, std::uint64_t offset, std::size_t size, std::string& out) {
    constexpr auto last = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > last || size > last - offset) return false;
    out.assign(size, '\0');
    return read_exactly_at(fd, &out[0], size, static_cast<off_t>(offset));
}

// Whether the open regular file is the module built with this program: whole, so that dlopen
// finds every segment it maps (a file cut short would end the program with SIGBUS there), a
// pagelore module at all (it names the entry among its dynamic symbols), and of this build (by
// the build id in its first bytes, where the linker puts the headers and the note). Nothing of
// it is loaded for this.
bool built_with_this_program(int fd, std::uint64_t size, std::string& why) {
    std::string head(64 * 1024, '\0');
    std::size_t got = 0;
    ssize_t n = 0;
    while (got < head.size() && (n = read_some(fd, &head[got], head.size() - got)) > 0)
        got += static_cast<std::size_t>(n);
    if (n < 0) {
        why = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    head.resize(got);
    ElfLayout layout;
    auto read = [fd](std::uint64_t offset, std::size_t count, std::string& out) {
        return read_at(fd, offset, count, out);
    };
    if (!read_elf_layout(read, layout, why)) return false;
    if (layout.needed > size) {
        why = "it is cut short (" + std::to_string(size) + " bytes, its segments need " +
              std::to_string(layout.needed) + ")";
        return false;
    }
    std::string id, id_why;
    const bool has_id = elf_build_id(head, id, id_why);
    if (has_id && id == gui_module_build_id) return true;
    if (!names_string(layout.dynamic_strings, gui_entry_name))
        why = "it is not a pagelore module";
    else
        why = has_id ? "it is from another build of pagelore" : id_why;
    return false;
}

// What the place path holds. Only a regular file is opened: a FIFO in its place would block
// dlopen for ever. It is opened without blocking and checked once more through the descriptor,
// in case something else was put there in between.
Candidate check_candidate(const std::string& path, std::string& why) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Candidate::absent;
        why = std::string("cannot open it: ") + std::strerror(errno);
        return Candidate::refused;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        return Candidate::refused;
    }
    const int fd = open_read_at(AT_FDCWD, path.c_str(), O_NONBLOCK);
    if (fd < 0) {
        why = std::string("cannot open it: ") + std::strerror(errno);
        return Candidate::refused;
    }
    bool good = false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else
        good = built_with_this_program(fd, static_cast<std::uint64_t>(st.st_size), why);
    close_fd(fd);
    return good ? Candidate::module : Candidate::refused;
}

}  // namespace

// Every place is tried in order and the first that holds this build's module is the one; only
// that file is ever loaded, so a later place may stand in for a refused earlier one (junk beside
// the program does not hide the installed module). When none holds it, the first refusal is
// the message, as the place looked at first says most about what was meant to be run there;
// when no place holds anything of that name, the places are listed.
int run_gui_module(int argc, char** argv) {
    const std::vector<std::string> dirs = module_dirs();
    std::string refused;
    for (const std::string& dir : dirs) {
        const std::string path = (std::filesystem::path(dir) / module_name).string();
        std::string why;
        const Candidate candidate = check_candidate(path, why);
        if (candidate == Candidate::absent) continue;
        if (candidate == Candidate::refused) {
            if (refused.empty()) refused = path + ": " + why;
            continue;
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
    if (!refused.empty()) {
        std::fprintf(stderr, "pagelore: refused the GUI module %s\n", refused.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "pagelore: the window needs %s (package pagelore-gui), not found in %s; the "
                 "console report works without it (pagelore --logic run)\n",
                 module_name, listed(dirs).c_str());
    return 1;
}
