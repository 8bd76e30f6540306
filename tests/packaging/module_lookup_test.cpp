// Where the real binary finds its GUI module: with a private /proc that has no self/, and in
// a copied install tree where the file beside the program may be missing, a FIFO, a
// directory, or a module of another build.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// A copy of an install: bin/pagelore, and the real module where the install puts it. What
// lies beside the program decides when it is a regular file; anything else is passed over.
TEST(ModuleLookup, FirstRegularFileDecidesAndOnlyThisBuildsModuleLoads) {
    const fs::path built_module = fs::path(pagelore_binary()).parent_path() / module_name;
    struct Case {
        std::string beside;     // what is put beside the program
        std::string installed;  // what is put where the install puts the module
        std::string err;        // the message; "@" stands for the path that was refused
    };
    const std::string missing = "pagelore: the window needs pagelore-gui.so";
    const std::string refused = "pagelore: refused the GUI module @: ";
    const std::vector<Case> cases = {
        {"", "module", no_display},
        {"module", "", no_display},
        {"fifo", "module", no_display},
        {"directory", "module", no_display},
        {"fifo", "", missing},
        {"stale", "module", refused + "it is from another build of pagelore\n"},
        {"text", "module", refused + "not an ELF file\n"},
        {"", "stale", refused + "it is from another build of pagelore\n"},
        {"", "empty", refused + "not an ELF file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("beside: " + c.beside + ", installed: " + c.installed);
        TempDir prefix;
        const fs::path bin = prefix.path + "/bin";
        const fs::path lib = (bin / PAGELORE_GUI_MODULE_RELDIR).lexically_normal();
        fs::create_directories(bin);
        fs::create_directories(lib);
        fs::copy_file(pagelore_binary(), bin / "pagelore");
        fs::path at_fault;
        for (const auto& [what, where] : {std::pair{c.beside, bin}, std::pair{c.installed, lib}}) {
            const fs::path path = where / module_name;
            if (what == "module") fs::copy_file(built_module, path);
            if (what == "stale") fs::copy_file(STALE_GUI_MODULE_PATH, path);
            if (what == "fifo") {
                ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            }
            if (what == "directory") fs::create_directory(path);
            if (what == "text") write_text_file(path, "not a module\n");
            if (what == "empty") write_text_file(path, "");
            if (at_fault.empty() && what != "" && what != "fifo" && what != "directory")
                at_fault = path;
        }
        std::string want = c.err;
        if (want.find('@') != std::string::npos) want.replace(want.find('@'), 1, at_fault);
        ProcessResult r = run_gui(bin / "pagelore");
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        if (want == missing)
            EXPECT_EQ(
                r.err.rfind(missing + " (package pagelore-gui), not found in " + bin.string(), 0),
                0u)
                << r.err;
        else
            EXPECT_EQ(r.err, want);
    }
}

}  // namespace
