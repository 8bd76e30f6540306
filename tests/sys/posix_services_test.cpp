#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sys/directory.h"
#include "sys/fd_io.h"
#include "sys/link_guard.h"
#include "sys/make_parent_dirs.h"
#include "sys/replace_file.h"
#include "sys/utc_time.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

// The names in a directory but for "." and "..".
static std::set<std::string> names_in(const std::string& path) {
    std::set<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

static bool is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(MakeParentDirs, CreatesEveryMissingDirectoryBeforeTheLastSlash) {
    TempDir tmp;
    make_parent_dirs(tmp / "a/b/c/file.csv");
    EXPECT_TRUE(is_dir(tmp / "a/b/c"));
    EXPECT_FALSE(path_exists(tmp / "a/b/c/file.csv"));

    make_parent_dirs(tmp / "x//y/");  // the part after the last slash is never created
    EXPECT_TRUE(is_dir(tmp / "x/y"));
}

TEST(MakeParentDirs, RelativePathsStartAtTheWorkingDirectory) {
    TempDir tmp;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(tmp.path.c_str()), 0);
    make_parent_dirs("./logs/today.csv");
    make_parent_dirs("plain.csv");  // no slash: nothing to create
    bool made = is_dir(tmp / "logs");
    ASSERT_EQ(chdir(old), 0);
    EXPECT_TRUE(made);
    EXPECT_FALSE(path_exists(tmp / "plain.csv"));
}

TEST(MakeParentDirs, IgnoresWhatItCannotCreate) {
    TempDir tmp;
    write_text_file(tmp / "file", "x");
    make_parent_dirs(tmp / "file/sub/log.csv");  // a file is in the way
    EXPECT_EQ(read_text_file(tmp / "file"), "x");
    EXPECT_FALSE(is_dir(tmp / "file"));

    // a name too long for the system, relative to the working directory
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(tmp.path.c_str()), 0);
    make_parent_dirs("short/" + std::string(5000, 'd') + "/log.csv");
    ASSERT_EQ(chdir(old), 0);
    EXPECT_TRUE(is_dir(tmp / "short"));  // the part before it is still made
    EXPECT_EQ(names_in(tmp / "short"), std::set<std::string>{});
    EXPECT_EQ(names_in(tmp.path), (std::set<std::string>{"file", "short"}));
}

TEST(UtcTimestamp, IsIsoUtcToTheSecond) {
    EXPECT_EQ(utc_timestamp(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(utc_timestamp(1714564800), "2024-05-01T12:00:00Z");
    EXPECT_EQ(utc_timestamp_now().size(), 20u);
}

static mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The new file has exactly the mode asked for, whatever the umask and whatever the file it
// replaces had, and nothing but the file is left beside it.
TEST(ReplaceFileWhole, WritesNewFilesAndReplacesOwnOnesWithExactlyTheirMode) {
    TempDir tmp;
    const std::string f = tmp / "f";
    const mode_t mask = umask(077);
    std::string error;
    EXPECT_TRUE(replace_file_whole(f, "one\n", error)) << error;
    EXPECT_EQ(read_text_file(f), "one\n");
    EXPECT_EQ(mode_of(f), 0600u);
    EXPECT_TRUE(replace_file_whole(f, "two\n", error, 0644)) << error;
    EXPECT_EQ(read_text_file(f), "two\n");
    EXPECT_EQ(mode_of(f), 0644u);  // not narrowed by the umask
    umask(0);
    EXPECT_TRUE(replace_file_whole(f, "three\n", error)) << error;
    umask(mask);
    EXPECT_EQ(read_text_file(f), "three\n");
    EXPECT_EQ(mode_of(f), 0600u);  // not the replaced file's 0644, not widened by the umask
    EXPECT_EQ(names_in(tmp.path), std::set<std::string>{"f"});
}

// Each failure says why and leaves no file behind, neither the one asked for nor a
// temporary one.
TEST(ReplaceFileWhole, FailuresSayWhyAndLeaveNoFile) {
    TempDir tmp;
    write_text_file(tmp / "plain", "x");
    ASSERT_EQ(mkdir((tmp / "dir").c_str(), 0700), 0);
    ASSERT_EQ(symlink((tmp / "plain").c_str(), (tmp / "link").c_str()), 0);
    const std::set<std::string> before = names_in(tmp.path);
    const struct {
        std::string path, error;
    } cases[] = {
        {tmp / "missing/f",
         "cannot create a temporary file in " + tmp / "missing" + ": " + std::strerror(ENOENT)},
        {tmp / "plain/f",
         "cannot create a temporary file in " + tmp / "plain" + ": " + std::strerror(ENOTDIR)},
        {tmp / "dir", "not a regular file owned by this user"},
        {tmp / "link", "not a regular file owned by this user"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(replace_file_whole(c.path, "new", error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(names_in(tmp.path), before);
    EXPECT_EQ(names_in(tmp / "dir"), std::set<std::string>{});
    EXPECT_EQ(read_text_file(tmp / "plain"), "x");
}

// A write that stops at the file size limit: the temporary file, made by then, goes again
// and the old file stays as it was.
TEST(ReplaceFileWhole, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
    TempDir tmp;
    const std::string f = tmp / "f";
    write_text_file(f, "old");
    const int status = run_in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4, 4};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        std::string error;
        if (replace_file_whole(f, "longer than the limit", error)) return 1;
        return error == std::strerror(EFBIG) ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_text_file(f), "old");
    EXPECT_EQ(names_in(tmp.path), std::set<std::string>{"f"});
}

// The kernel's protected_symlinks rule, which is off on some machines: in a sticky
// world-writable directory a link is followed only when it is the caller's or the
// directory owner's.
TEST(LinksSafeToFollow, RefusesOnlyAStrangersLinkInAStickySharedDirectory) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give links and directories to another user";
    TempDir tmp;
    write_text_file(tmp / "target/x", "x");
    const struct {
        const char* dir;
        mode_t mode;
        uid_t dir_owner, link_owner;
        bool followed;
    } cases[] = {
        {"tmp-like", 01777, 0, 65534, false},          {"own-link", 01777, 0, 0, true},
        {"owners-link", 01777, 65534, 65534, true},    {"not-sticky", 0777, 0, 65534, true},
        {"not-world-writable", 01775, 0, 65534, true},
    };
    for (const auto& c : cases) {
        std::string dir = tmp / c.dir, link = dir + "/link";
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
        ASSERT_EQ(chown(dir.c_str(), c.dir_owner, c.dir_owner), 0);
        ASSERT_EQ(symlink((tmp / "target").c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
        for (const std::string& path : {link, link + "/x", link + "/missing/y.csv"}) {
            std::string error;
            bool is_link = false;
            EXPECT_EQ(links_safe_to_follow(path, error, &is_link), c.followed) << path;
            if (c.followed) continue;
            EXPECT_EQ(error, "not following symlink " + link +
                                 " (owned by uid 65534 in sticky "
                                 "world-writable directory " +
                                 dir + ")");
        }
        std::string error;
        bool is_link = false;
        EXPECT_TRUE(links_safe_to_follow(dir + "/plain.csv", error, &is_link));
        EXPECT_FALSE(is_link);
        if (c.followed) {
            EXPECT_TRUE(links_safe_to_follow(link, error, &is_link));
            EXPECT_TRUE(is_link);
        }
    }
}

TEST(WriteOutputFile, KeepsModeWritesThroughOwnLinksAndRefusesTheRest) {
    TempDir tmp;
    std::string existing = tmp / "shot.png", fresh = tmp / "new.png", link = tmp / "link.png";
    write_text_file(existing, "old");
    ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
    ASSERT_EQ(symlink(existing.c_str(), link.c_str()), 0);
    mode_t mask = umask(022);
    std::string error;
    EXPECT_TRUE(write_output_file(existing, "new", error)) << error;
    EXPECT_TRUE(write_output_file(fresh, "fresh", error)) << error;
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    EXPECT_TRUE(write_output_file(link, "through", error)) << error;
    EXPECT_EQ(read_text_file(existing), "through");
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // Neither a device nor a FIFO (one nobody reads would block an open for writing), also
    // behind a link; both are refused as files that cannot be opened (the FIFO behind the
    // link fails the non-blocking open itself: nobody reads it).
    const std::string fifo = tmp / "fifo.png", fifo_link = tmp / "fifo-link.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink(fifo.c_str(), fifo_link.c_str()), 0);
    for (const std::string& path : {std::string("/dev/null"), fifo, fifo_link}) {
        SCOPED_TRACE(path);
        OutputFault fault = OutputFault::none;
        EXPECT_FALSE(write_output_file(path, "no", error, &fault));
        EXPECT_EQ(error, path == fifo_link ? std::strerror(ENXIO) : "not a regular file");
        EXPECT_EQ(fault, OutputFault::cannot_open);
    }
    EXPECT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// In a sticky directory only a file's owner may rename over it, however writable the file:
// the replacement fails at its last step, and neither the file nor the directory may show it.
TEST(WriteOutputFile, FailedRenameLeavesTheFileAsItWasAndNoTemporaryFile) {
    TempDir tmp;
    const std::string shared = tmp / "shared", theirs = shared + "/theirs.png";
    ASSERT_EQ(chmod(tmp.path.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    write_text_file(theirs, "theirs");
    ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
    int status = run_as_nobody([&] {
        std::string error;
        if (write_output_file(theirs, "mine", error)) return 1;
        return error == std::strerror(EPERM) ? 0 : 2;
    });
    if (status == -1) GTEST_SKIP() << "needs root to act as another user";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_text_file(theirs), "theirs");
    std::vector<std::string> names;
    if (DIR* dir = opendir(shared.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    EXPECT_EQ(names, std::vector<std::string>{"theirs.png"});
}

// Names of every length up to the longest a file system takes, so that the listing's batches
// end at every kind of record boundary.
TEST(DirListing, ListsEveryEntryOnceAcrossItsBatches) {
    TempDir tmp;
    std::multiset<std::string> made = {".", ".."};
    for (int i = 0; i < 2000; ++i) {
        std::string name = std::to_string(i) + std::string(static_cast<std::size_t>(i % 250), 'x');
        ASSERT_EQ(mkdir((tmp / name).c_str(), 0755), 0) << name;
        made.insert(name);
    }
    DirListing listing;
    ASSERT_TRUE(open_listing(tmp.path.c_str(), listing));
    std::multiset<std::string> listed;
    while (const char* name = next_entry_name(listing)) listed.insert(name);
    EXPECT_EQ(next_entry_name(listing), nullptr);  // and stays at the end
    close_listing(listing);
    EXPECT_EQ(listed, made);

    errno = 0;
    EXPECT_FALSE(open_listing((tmp / "missing").c_str(), listing));
    EXPECT_EQ(errno, ENOENT);
    std::string error;
    ASSERT_TRUE(replace_file_whole(tmp / "file", "not a directory\n", error)) << error;
    EXPECT_FALSE(open_listing((tmp / "file").c_str(), listing));
    EXPECT_EQ(errno, ENOTDIR);
}

// A long kernel list comes a page at a time, each read short of the buffer: the reader of such
// files goes on until a read gives nothing, where the one for short files stops at the first.
TEST(ReadLongFile, TakesAKernelListThatSpansManyReads) {
    std::vector<void*> maps;  // enough mappings that /proc/self/maps spans several pages
    for (int i = 0; i < 200; ++i)
        maps.push_back(
            mmap(nullptr, 4096, i % 2 ? PROT_READ : PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::string whole, first;
    ASSERT_TRUE(read_long_file_at(AT_FDCWD, "/proc/self/maps", whole, 16 << 20));
    ASSERT_TRUE(read_file_at(AT_FDCWD, "/proc/self/maps", first, 16 << 20));
    for (void* map : maps) munmap(map, 4096);
    EXPECT_GT(whole.size(), 3 * 4096u);
    EXPECT_GT(std::count(whole.begin(), whole.end(), '\n'), 200);
    EXPECT_EQ(whole.back(), '\n');
    EXPECT_EQ(whole.compare(0, first.size(), first), 0);
}
