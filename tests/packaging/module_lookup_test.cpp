// Where the real binary finds its GUI module: with a private /proc that has no self/, and in
// a copied install tree where the file beside the program or the installed one may be
// missing, a FIFO, a directory, a module of another build, one cut short, or another library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/gui/png_file.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

const std::string no_display = "pagelore: cannot open display\n";
// A socket path nothing can create: a GUI run that got its module fails at the display.
const std::string display_set = "DISPLAY=/proc/self/no-x-server:0";
const std::string module_name = "pagelore-gui.so";

ProcessResult run_gui(const std::string& binary, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.unset_env = {"BRAMBLE_THEME", "BRAMBLE_RENDER_MODE"};
    options.set_env = {display_set};
    return run_process(argv, options);
}

// The GUI comes up and writes its screenshot although /proc, as this process sees it, is a
// fixture tree without self/: the program knows its own path from what the kernel ran.
TEST(ModuleLookup, PrivateProcWithoutSelfStillOpensTheWindow) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace of its own";
    if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/unshare here";
    std::string error;
    XvfbServer* server = shared_xvfb(error);
    if (!server) GTEST_SKIP() << error;
    ProcTree proc;
    proc.add_process(1, "init", "");
    write_text_file(proc.dir / "meminfo", "MemTotal:       1000000 kB\n");
    TempDir dir;
    const std::string shot = dir / "shot.png";
    ProcessOptions options;
    options.unset_env = {"BRAMBLE_THEME", "BRAMBLE_RENDER_MODE"};
    options.set_env = {"DISPLAY=" + server->display_name};
    options.cwd = dir.path;
    // Started by a path relative to the working directory, which does not hold the module.
    fs::create_directory(dir / "bin");
    fs::copy_file(pagelore_binary(), dir / "bin/pagelore");
    fs::copy_file(fs::path(pagelore_binary()).parent_path() / module_name,
                  dir / ("bin/" + module_name));
    ProcessResult r = run_process({"/usr/bin/unshare", "--mount", "--", "/bin/sh", "-c",
                                   "mount --bind \"$0\" /proc && test ! -e /proc/self && "
                                   "exec bin/pagelore --screenshot \"$1\"",
                                   proc.root(), shot},
                                  options);
    ASSERT_EQ(r.status, 0) << r.err;
    // (A sanitizer's runtime may warn first that it cannot read /proc/self.)
    const std::string written = "screenshot written to " + shot + "\n";
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), written.size())), written)
        << r.err;
    DecodedPng image;
    ASSERT_TRUE(decode_png(shot, image, error)) << error;
    EXPECT_EQ(image.width, 760);
    EXPECT_EQ(image.height, 560);
}

// A copy of an install: bin/pagelore, and what is put beside it and where the install puts
// the module. The first place that holds this build's whole module is the one; anything else
// is never loaded, and when no place holds it the first refusal is reported.
TEST(ModuleLookup, FirstGoodModuleLoadsAndOtherwiseTheFirstRefusalIsSaid) {
    const fs::path built_module = fs::path(pagelore_binary()).parent_path() / module_name;
    // A library that is no pagelore module at all: the C library this test runs with.
    Dl_info libc;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::puts), &libc), 0);
    // The module cut short, as by an interrupted copy: its build id note is kept, the code
    // dlopen would map is not.
    const std::uintmax_t cut_size = 70000;
    ASSERT_GT(fs::file_size(built_module), cut_size);
    struct Case {
        std::string beside;     // what is put beside the program
        std::string installed;  // what is put where the install puts the module
        std::string err;        // the message; "@" stands for the path that was refused
        std::string at_fault;   // where that is: "beside" or "installed"
    };
    const std::string missing = "pagelore: the window needs pagelore-gui.so";
    const std::string refused = "pagelore: refused the GUI module @: ";
    const std::string stale = refused + "it is from another build of pagelore\n";
    const std::string not_regular = refused + "it is not a regular file\n";
    const std::string cut = refused + "it is cut short (70000 bytes, its segments need ";
    const std::vector<Case> cases = {
        {"", "", missing, ""},
        {"", "module", no_display, ""},
        {"module", "", no_display, ""},
        {"module", "stale", no_display, ""},
        {"fifo", "module", no_display, ""},
        {"directory", "module", no_display, ""},
        {"stale", "module", no_display, ""},
        {"text", "module", no_display, ""},
        {"cut", "module", no_display, ""},
        {"libc", "module", no_display, ""},
        {"fifo", "", not_regular, "beside"},
        {"directory", "", not_regular, "beside"},
        {"fifo", "stale", not_regular, "beside"},
        {"", "directory", not_regular, "installed"},
        {"stale", "", stale, "beside"},
        {"", "stale", stale, "installed"},
        {"stale", "cut", stale, "beside"},
        {"text", "", refused + "not an ELF file\n", "beside"},
        {"", "empty", refused + "not an ELF file\n", "installed"},
        {"libc", "", refused + "it is not a pagelore module\n", "beside"},
        {"", "libc", refused + "it is not a pagelore module\n", "installed"},
        {"cut", "", cut, "beside"},
        {"", "cut", cut, "installed"},
        {"cut", "stale", cut, "beside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("beside: " + c.beside + ", installed: " + c.installed);
        TempDir prefix;
        const fs::path bin = prefix.path + "/bin";
        const fs::path lib = (bin / PAGELORE_GUI_MODULE_RELDIR).lexically_normal();
        fs::create_directories(bin);
        fs::create_directories(lib);
        fs::copy_file(pagelore_binary(), bin / "pagelore");
        for (const auto& [what, where] : {std::pair{c.beside, bin}, std::pair{c.installed, lib}}) {
            const fs::path path = where / module_name;
            if (what == "module") fs::copy_file(built_module, path);
            if (what == "stale") fs::copy_file(STALE_GUI_MODULE_PATH, path);
            if (what == "libc") fs::copy_file(libc.dli_fname, path);
            if (what == "cut") {
                fs::copy_file(built_module, path);
                fs::resize_file(path, cut_size);
            }
            if (what == "fifo") {
                ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            }
            if (what == "directory") fs::create_directory(path);
            if (what == "text") write_text_file(path, "not a module\n");
            if (what == "empty") write_text_file(path, "");
        }
        std::string want = c.err;
        if (want.find('@') != std::string::npos)
            want.replace(want.find('@'), 1, ((c.at_fault == "beside" ? bin : lib) / module_name));
        ProcessResult r = run_gui(bin / "pagelore");
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        if (want == missing) {
            EXPECT_EQ(
                r.err.rfind(missing + " (package pagelore-gui), not found in " + bin.string(), 0),
                0u)
                << r.err;
        } else if (c.err == cut) {
            // What the segments need is the module's own; more than what is left of it.
            const std::string need = r.err.rfind(want, 0) == 0 ? r.err.substr(want.size()) : "";
            const std::size_t digits = need.find_first_not_of("0123456789");
            EXPECT_TRUE(digits > 0 && digits != std::string::npos &&
                        std::stoull(need.substr(0, digits)) > cut_size &&
                        need.substr(digits) == ")\n")
                << r.err;
        } else {
            EXPECT_EQ(r.err, want);
        }
    }
}

}  // namespace
