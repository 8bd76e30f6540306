// Test-side helpers for files the GUI writes: a scratch directory, whole-file reads, and
// decoding a PNG with libpng (a standard decoder the program itself does not use).
#pragma once

#include <string>
#include <vector>

struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
};

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3
};

// False with error set when libpng refuses the file.
bool decode_png(const std::string& path, DecodedPng& image, std::string& error);
