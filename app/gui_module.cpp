// Finds and loads the GUI module. Where to look is fixed by the program's own location, never
// by the environment.
#include "app/gui_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#ifndef PAGELORE_GUI_MODULE_DIR
#define PAGELORE_GUI_MODULE_DIR "../lib/pagelore"
#endif

static const char module_name[] = "pagelore-gui.so";

static std::string program_directory() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string self(path, static_cast<std::size_t>(length));
    std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

int run_gui_module(int argc, char** argv) {
    const std::string here = program_directory();
    const std::string installed = here + "/" PAGELORE_GUI_MODULE_DIR "/" + module_name;
    const std::string beside = here + "/" + module_name;
    // A missing module is reported under the installed name, where a package puts it.
    const bool only_beside =
        access(installed.c_str(), F_OK) != 0 && access(beside.c_str(), F_OK) == 0;
    const std::string& path = only_beside ? beside : installed;
    // RTLD_NOW: a module that does not fit this program fails here, with a message, not at
    // some later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    GuiEntry entry = module ? reinterpret_cast<GuiEntry>(dlsym(module, gui_entry_name)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "pagelore: cannot load the GUI: %s\n", dlerror());
        return 1;
    }
    return entry(argc, argv);
}
