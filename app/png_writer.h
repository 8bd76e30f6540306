// A small PNG writer of its own: 8-bit RGB, one IDAT chunk holding a zlib stream of stored
// (uncompressed) deflate blocks, so no compression library is needed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Writes the image (rgb: width * height * 3 bytes, rows top to bottom) to path, creating
// missing directories on the way. A regular file is replaced whole (a reader never sees a
// half-written image) and keeps its permission bits; a link to one is written through; a
// FIFO, device or directory is refused (see write_output_file). False with error set when
// the file cannot be written: "cannot write screenshot " + path when it cannot be opened,
// followed by ": " + why when a planted link was refused or the writing failed.
bool write_png_rgb(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& rgb, std::string& error);

// Writes one chunk: length, 4-character type, data, CRC-32 of type and data. False when a
// write falls short.
bool write_png_chunk(FILE* file, const char* type, const std::vector<unsigned char>& data);
