#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sys/make_parent_dirs.h"
#include "sys/replace_file.h"
#include "sys/utc_time.h"
#include "tests/support/temp_dir.h"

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
    make_parent_dirs(std::string(5000, 'd') + "/log.csv");  // name too long for the system
}

TEST(UtcTimestamp, IsIsoUtcToTheSecond) {
    EXPECT_EQ(utc_timestamp(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(utc_timestamp(1714564800), "2024-05-01T12:00:00Z");
    EXPECT_EQ(utc_timestamp_now().size(), 20u);
}

TEST(ReplaceFileWhole, WritesNewFilesAndReplacesOwnOnes) {
    TempDir tmp;
    EXPECT_TRUE(replace_file_whole(tmp / "f", "one\n"));
    EXPECT_EQ(read_text_file(tmp / "f"), "one\n");
    EXPECT_TRUE(replace_file_whole(tmp / "f", "two\n"));
    EXPECT_EQ(read_text_file(tmp / "f"), "two\n");
    EXPECT_FALSE(replace_file_whole(tmp / "missing/f", "x"));
}
