/*
 * Checks write_png_rgb from both sides: the exact bytes it produces, and what it does to the file
 * system when it succeeds or fails. The byte tests take the file apart by hand, first into chunks
 * and then the IDAT data into stored blocks, whose joined contents are compared with the source
 * pixels row by row; another test lets libpng read the same kind of file. The remaining tests
 * cover paths that cannot be written, a write cut short, and replacing a file that exists, is open
 * or is reached through a link.
 */
#include "app/png_writer.h"
#include "tests/gui/png_file.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

// PNG lengths, CRCs and the Adler-32 have their high byte first. Each byte passes through unsigned
// char because plain char may be signed, and 0x80 would then widen to 0xffffff80 and spoil the
// upper bits. The caller must make sure that four bytes exist at this offset.
uint32_t be32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Low byte first, unlike be32: deflate stores a block's LEN and NLEN this way round.
unsigned le16(const std::string& bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

struct Chunk {
    std::string type;
    std::string data;
};

// Splits the file into chunks, checking the signature and every CRC against zlib's crc32.
std::vector<Chunk> read_chunks(const std::string& file) {
    std::vector<Chunk> chunks;
    EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    size_t at = 8;
    // A chunk takes at least 12 bytes: length, type and CRC of four bytes each around data that
    // may be empty, as in IEND.
    while (at + 12 <= file.size()) {
        uint32_t length = be32(file, at);
        Chunk chunk{file.substr(at + 4, 4), file.substr(at + 8, length)};
        // The CRC covers the type and the data but not the length field, so it starts four bytes
        // into the chunk and runs for length + 4 bytes.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4);
        EXPECT_EQ(be32(file, at + 8 + length), crc) << "CRC of " << chunk.type;
        chunks.push_back(chunk);
        at += 12 + length;
    }
    // Bytes left over after the last whole chunk make this fail.
    EXPECT_EQ(at, file.size());
    return chunks;
}

struct Block {
    bool final;
    unsigned length;
    bool operator==(const Block& other) const {
        return final == other.final && length == other.length;
    }
};

// Walks the stored blocks of a zlib stream, collecting their data and checking the Adler-32
// against zlib's.
std::vector<Block> read_stored_blocks(const std::string& stream, std::string& raw) {
    std::vector<Block> blocks;
    EXPECT_EQ(stream.substr(0, 2), std::string("\x78\x01", 2));
    size_t at = 2;
    for (;;) {
        // A stored block's header is five bytes: the flag byte, LEN and NLEN. Without this check a
        // stream lacking a final block would be read past its end.
        if (at + 5 > stream.size()) {
            ADD_FAILURE() << "stream ends inside a block header";
            return blocks;
        }
        // Bit 0 marks the final block and bits 1 and 2 give the type, zero for stored. Stored data
        // ends on a byte boundary, so each header starts in a fresh byte and its upper five bits
        // are padding.
        unsigned char head = static_cast<unsigned char>(stream[at]);
        EXPECT_EQ(head & 0xfe, 0) << "block type must be stored";
        unsigned length = le16(stream, at + 1);
        // The complement is taken in a full unsigned, so it is cut to 16 bits before comparing:
        // LEN 4 gives fffb.
        EXPECT_EQ(le16(stream, at + 3), (~length) & 0xffff) << "NLEN";
        raw += stream.substr(at + 5, length);
        blocks.push_back({(head & 1) != 0, length});
        at += 5 + length;
        if (head & 1) break;
    }
    // Only the four bytes of the Adler-32 may follow the final block.
    EXPECT_EQ(stream.size(), at + 4);
    uLong adler =
        adler32(1, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()));
    EXPECT_EQ(be32(stream, at), adler);
    return blocks;
}

// Gives the same varied bytes on every run, so a shifted or swapped row shows up. Index 1 gives
// 7919 >> 3 = 989, kept as 221; index 2 gives 1979, kept as 187.
std::vector<unsigned char> pattern_image(int width, int height) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>((i * 7919) >> 3);
    return rgb;
}

TEST(PngWriter, StoredBlocksFollowTheRawDataSize) {
    struct Case {
        int width, height;
        std::vector<Block> blocks;
        size_t file_size;  // 0: not pinned
    };
    // Each row is a filter byte and 760 * 3 colour bytes, 2281 in all, so 560 rows make 1277360
    // bytes: 19 full blocks and a last one of 32195. The file adds 20 block headers (100), the
    // zlib header and Adler-32 (6), the signature (8), three chunk frames (36) and the IHDR data
    // (13), which gives 1277523.
    std::vector<Block> default_window(19, Block{false, 65535});
    default_window.push_back({true, 1277360 - 19 * 65535});
    const std::vector<Case> cases = {
        {1, 1, {{true, 4}}, 72},
        {1456, 15, {{true, 65535}}, 0},             // raw data of exactly one block
        {85, 256, {{false, 65535}, {true, 1}}, 0},  // one byte more
        {760, 560, default_window, 1277523},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string path = dir.path + "/shot.png", error;
        std::vector<unsigned char> rgb = pattern_image(c.width, c.height);
        ASSERT_TRUE(write_png_rgb(path, c.width, c.height, rgb, error)) << error;
        std::string file = read_text_file(path);
        if (c.file_size) {
            EXPECT_EQ(file.size(), c.file_size);
        }

        std::vector<Chunk> chunks = read_chunks(file);
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[1].type, "IDAT");
        EXPECT_EQ(chunks[2].type, "IEND");
        EXPECT_EQ(chunks[2].data, "");
        ASSERT_EQ(chunks[0].data.size(), 13u);
        EXPECT_EQ(be32(chunks[0].data, 0), static_cast<uint32_t>(c.width));
        EXPECT_EQ(be32(chunks[0].data, 4), static_cast<uint32_t>(c.height));
        // Eight bits per sample, colour type 2 (RGB), then zero for compression, filter method and
        // interlacing. The explicit length 5 keeps the zero bytes in the string.
        EXPECT_EQ(chunks[0].data.substr(8), std::string("\x08\x02\x00\x00\x00", 5));

        std::string raw;
        EXPECT_EQ(read_stored_blocks(chunks[1].data, raw), c.blocks);
        size_t row = static_cast<size_t>(c.width) * 3;
        // Must hold before the loop, which computes offsets into raw from the row size.
        ASSERT_EQ(raw.size(), c.height * (row + 1));
        for (int y = 0; y < c.height; ++y) {
            ASSERT_EQ(raw[y * (row + 1)], 0) << "filter byte of row " << y;
            ASSERT_EQ(0, raw.compare(y * (row + 1) + 1, row,
                                     reinterpret_cast<const char*>(rgb.data()) + y * row, row))
                << "row " << y;
        }
    }
}

TEST(PngWriter, OnePixelImageIsTheMinimalStream) {
    TempDir dir;
    std::string path = dir.path + "/dot.png", error;
    ASSERT_TRUE(write_png_rgb(path, 1, 1, {0xfa, 0x05, 0x80}, error)) << error;
    std::vector<Chunk> chunks = read_chunks(read_text_file(path));
    ASSERT_EQ(chunks.size(), 3u);
    // 78 01, final block of 4 bytes (LEN 4, NLEN fffb), filter 0 and the pixel, Adler-32.
    const unsigned char expected[] = {0x78, 0x01, 0x01, 0x04, 0x00, 0xfb, 0xff, 0x00,
                                      0xfa, 0x05, 0x80, 0x03, 0x7c, 0x01, 0x80};
    // The checksum by hand: over 00 fa 05 80 the low sum goes 1, 251, 256, 384 (0180) and the high
    // sum 1, 252, 508, 892 (037c), stored high sum first.
    EXPECT_EQ(chunks[1].data,
              std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(PngWriter, StandardDecoderReadsBackEveryPixel) {
    TempDir dir;
    std::string path = dir.path + "/shot.png", error;
    std::vector<unsigned char> rgb = pattern_image(760, 560);
    ASSERT_TRUE(write_png_rgb(path, 760, 560, rgb, error)) << error;
    DecodedPng image;
    ASSERT_TRUE(decode_png(path, image, error)) << error;
    EXPECT_EQ(image.width, 760);
    EXPECT_EQ(image.height, 560);
    EXPECT_TRUE(image.rgb == rgb);
}

TEST(PngWriter, MissingDirectoriesAreCreatedAndAnyValidNameIsWritten) {
    TempDir dir;
    const std::vector<std::string> names = {
        "shots/new/x.png",
        std::string(251, 'n') + ".png",  // the longest name a directory entry may have
    };
    // The long name is 251 + 4 = 255 bytes, so a temporary file named by adding a suffix to it
    // would exceed the limit.
    for (const std::string& name : names) {
        std::string path = dir.path + "/" + name, error;
        ASSERT_TRUE(write_png_rgb(path, 2, 2, pattern_image(2, 2), error)) << error;
        DecodedPng image;
        EXPECT_TRUE(decode_png(path, image, error)) << error;
    }
}

// A file that cannot be opened (nor a temporary file beside it) is said in one line, with
// no reason after the path.
TEST(PngWriter, UnopenablePathFailsWithItsNameOnly) {
    TempDir dir;
    std::ofstream(dir.path + "/plain") << "a regular file";
    std::filesystem::create_directory(dir.path + "/folder");
    const std::string fifo = dir.path + "/fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::vector<std::string> paths = {
        dir.path + "/plain/x.png",      // parent is a regular file
        dir.path + "/plain/sub/x.png",  // its directories cannot be made either
        dir.path + "/folder",           // a directory, not a file
        "/proc/pagelore-shot.png",      // root cannot create files there
        fifo,                           // nobody reads it: an open would wait for ever
        "/dev/full",                    // a device
    };
    for (const std::string& path : paths) {
        std::string error;
        EXPECT_FALSE(write_png_rgb(path, 1, 1, {1, 2, 3}, error)) << path;
        EXPECT_EQ(error, "cannot write screenshot " + path);
    }
    // The three entries are plain, folder and fifo.png; the iterator does not descend into folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 3)
        << "no temporary file left";
}

// Limits the size of files this process may write, for the duration of one scope.
struct FileSizeLimit {
    rlimit saved;
    void (*saved_handler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the code under test can report.
        saved_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit is lowered. A process without privileges could not raise a lowered
        // hard limit again, and the destructor has to restore it.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back first, so the signal stays ignored for as long as the low limit
        // applies.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, saved_handler);
    }
};

TEST(PngWriter, ShortWriteIsAFailureAndKeepsTheOldFile) {
    TempDir dir;
    std::string path = dir.path + "/shot.png", error;
    std::ofstream(path) << "previous screenshot";
    {
        // The full image needs 1277523 bytes, so the write fails partway, after the file was
        // opened. The inner scope lifts the limit before the checks.
        FileSizeLimit limit(100000);
        EXPECT_FALSE(write_png_rgb(path, 760, 560, pattern_image(760, 560), error));
    }
    // Searching from position 0 makes this a prefix test; the reason after the colon is left open.
    EXPECT_EQ(error.rfind("cannot write screenshot " + path + ": ", 0), 0u) << error;
    EXPECT_EQ(read_text_file(path), "previous screenshot");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1)
        << "no temporary file left";
}

TEST(PngWriter, ExistingFileIsReplacedWhole) {
    TempDir dir;
    std::string path = dir.path + "/shot.png", error;
    std::ofstream(path) << std::string(100000, 'x');
    // Opened before the write but read after it, so overwriting the file in place would show in
    // what this stream returns.
    std::ifstream earlier_reader(path, std::ios::binary);
    ASSERT_TRUE(write_png_rgb(path, 1, 1, {1, 2, 3}, error)) << error;
    EXPECT_EQ(read_text_file(path).size(), 72u);
    // A reader that opened the old file keeps seeing all of it, not a mix.
    std::string seen((std::istreambuf_iterator<char>(earlier_reader)),
                     std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, std::string(100000, 'x'));
}

TEST(PngWriter, ExistingFileKeepsItsModeAndLinksAreWrittenThrough) {
    TempDir dir;
    std::string path = dir.path + "/shot.png", link = dir.path + "/latest.png", error;
    std::ofstream(path) << "previous screenshot";
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(write_png_rgb(path, 1, 1, {1, 2, 3}, error)) << error;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);  // our own link: written through
    // Two pixels wide, to tell this image from the one-pixel file already at path.
    ASSERT_TRUE(write_png_rgb(link, 2, 1, {1, 2, 3, 4, 5, 6}, error)) << error;
    DecodedPng image;
    ASSERT_TRUE(decode_png(path, image, error)) << error;
    EXPECT_EQ(image.width, 2);
    // lstat looks at the link itself; stat would follow it and could not show that a regular file
    // had taken its place.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(PngWriter, LinkPlantedInAStickyDirectoryIsNotFollowed) {
    TempDir dir;
    std::string planted, error;
    if (!plant_link(dir, "shot.png", planted))
        GTEST_SKIP() << "needs root to plant another user's link";
    // Here the link stands in the middle of the path, where a directory would be; the next call
    // has it as the last component. The message is compared for the second call only.
    EXPECT_FALSE(write_png_rgb(planted + "/sub/x.png", 1, 1, {1, 2, 3}, error));
    EXPECT_FALSE(write_png_rgb(planted, 1, 1, {1, 2, 3}, error));
    EXPECT_EQ(error, "cannot write screenshot " + planted + ": not following symlink " + planted +
                         " (owned by uid 65534 in sticky world-writable directory " + dir.path +
                         "/shared)");
    EXPECT_FALSE(path_exists(dir.path + "/elsewhere/target"));
}

}  // namespace
