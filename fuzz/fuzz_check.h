// What every harness shares: a check that ends the run loudly, so libFuzzer keeps the input
// as a crash and the corpus replay fails, and a reader that cuts the input into fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

// Consumes the input from the front: single bytes for choices, the rest as text.
struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    FuzzInput(const uint8_t* d, size_t n) : data(d), size(n) {}
    bool empty() const { return pos >= size; }
    // The next byte, 0 once the input is used up.
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    // Bytes up to the next NUL (not included) or the end.
    std::string until_nul() {
        std::string out;
        while (pos < size && data[pos] != 0) out += static_cast<char>(data[pos++]);
        if (pos < size) ++pos;
        return out;
    }
    std::string rest() {
        std::string out(reinterpret_cast<const char*>(data) + pos, size - pos);
        pos = size;
        return out;
    }
};

// The whole input split at NUL bytes, as an argument vector is stored.
inline std::vector<std::string> split_at_nul(const uint8_t* data, size_t size) {
    std::vector<std::string> out;
    FuzzInput in(data, size);
    while (!in.empty()) out.push_back(in.until_nul());
    return out;
}
