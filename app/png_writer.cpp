#include "app/png_writer.h"

#include <cstdint>
#include <cstdlib>

#include "sys/replace_file.h"

// CRC-32 of the PNG standard, bit by bit; the image is written once per run, so a table
// would buy nothing.
static uint32_t crc32_update(uint32_t crc, const unsigned char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return crc;
}

static uint32_t adler32(const std::vector<unsigned char>& data) {
    uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b * 65536 + a;
}

static void put_u32_be(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

static void put_u16_le(std::vector<unsigned char>& out, uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

bool write_png_chunk(FILE* file, const char* type, const std::vector<unsigned char>& data) {
    std::vector<unsigned char> length;
    put_u32_be(length, static_cast<uint32_t>(data.size()));
    const unsigned char* type_bytes = reinterpret_cast<const unsigned char*>(type);
    uint32_t crc = crc32_update(0xffffffffu, type_bytes, 4);
    crc = crc32_update(crc, data.data(), data.size());
    std::vector<unsigned char> crc_bytes;
    put_u32_be(crc_bytes, crc ^ 0xffffffffu);
    return fwrite(length.data(), 1, 4, file) == 4 && fwrite(type, 1, 4, file) == 4 &&
           (data.empty() || fwrite(data.data(), 1, data.size(), file) == data.size()) &&
           fwrite(crc_bytes.data(), 1, 4, file) == 4;
}

// Every row starts with filter byte 0 (None).
static std::vector<unsigned char> raw_rows(int width, int height,
                                           const std::vector<unsigned char>& rgb) {
    size_t row_bytes = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(height) * (row_bytes + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const unsigned char* row = rgb.data() + static_cast<size_t>(y) * row_bytes;
        raw.insert(raw.end(), row, row + row_bytes);
    }
    return raw;
}

// zlib header, stored blocks of at most 65535 bytes, Adler-32.
static std::vector<unsigned char> zlib_stored(const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> out{0x78, 0x01};
    out.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
    size_t pos = 0;
    for (;;) {
        size_t len = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        bool last = pos + len == raw.size();
        out.push_back(last ? 1 : 0);
        put_u16_le(out, static_cast<uint32_t>(len));
        put_u16_le(out, static_cast<uint32_t>(~len & 0xffff));
        out.insert(out.end(), raw.begin() + static_cast<long>(pos),
                   raw.begin() + static_cast<long>(pos + len));
        pos += len;
        if (last) break;
    }
    put_u32_be(out, adler32(raw));
    return out;
}

static bool write_png_file(FILE* file, int width, int height,
                           const std::vector<unsigned char>& rgb) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    std::vector<unsigned char> header;
    put_u32_be(header, static_cast<uint32_t>(width));
    put_u32_be(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // depth 8, truecolour RGB, no interlace
    return fwrite(signature, 1, 8, file) == 8 && write_png_chunk(file, "IHDR", header) &&
           write_png_chunk(file, "IDAT", zlib_stored(raw_rows(width, height, rgb))) &&
           write_png_chunk(file, "IEND", {});
}

bool write_png_rgb(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& rgb, std::string& error) {
    if (width <= 0 || height <= 0 ||
        rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        error = "cannot write screenshot " + path + ": bad image size";
        return false;
    }
    // The image is put together in memory, then written out in one go by write_output_file,
    // which replaces a regular file whole, writes through a link to one and refuses the rest.
    char* bytes = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&bytes, &size);
    bool built = memory && write_png_file(memory, width, height, rgb);
    if (memory && fclose(memory) != 0) built = false;
    std::string png = built ? std::string(bytes, size) : std::string();
    free(bytes);
    if (!built) {
        error = "cannot write screenshot " + path + ": out of memory";
        return false;
    }
    std::string why;
    OutputFault fault = OutputFault::none;
    if (write_output_file(path, png, why, &fault)) return true;
    // A file that cannot be opened is said in the one line users know; a refused link or a
    // failed write says why.
    error = "cannot write screenshot " + path;
    if (fault != OutputFault::cannot_open) error += ": " + why;
    return false;
}
