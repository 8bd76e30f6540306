// The holder's status fields against a plain model: lines as getline splits them, the first
// Name: line (less one tab) and the first Uid: line whose number strtol reads in range.
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "swap/read/holder_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    HolderStatus got = parse_holder_status(text);

    long uid = -1;
    bool named = false;
    std::string name;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!named && line.rfind("Name:", 0) == 0) {
            named = true;
            name = line.substr(line.size() > 5 && line[5] == '\t' ? 6 : 5);
        } else if (uid < 0 && line.rfind("Uid:", 0) == 0) {
            std::string value = line.substr(4);
            char* end = nullptr;
            long number = std::strtol(value.c_str(), &end, 10);
            if (end != value.c_str() && number >= 0 && number <= 4294967295L) uid = number;
        }
    }
    FUZZ_CHECK(got.uid == uid);
    FUZZ_CHECK(got.named == named);
    FUZZ_CHECK(got.name == name);
    return 0;
}
