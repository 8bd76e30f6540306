// Decoding a PNG with libpng (a standard decoder the program itself does not use), for tests
// of the files the GUI writes; scratch directories and file reads come from the test support.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3
};

// False with error set when libpng refuses the file.
bool decode_png(const std::string& path, DecodedPng& image, std::string& error);
