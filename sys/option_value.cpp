/*
 * Tells an option's name from a longer word with the same start, and takes its value from the same
 * argument or the next one.
 */
#include "sys/option_value.h"

#include <cstring>

#include "sys/starts_with.h"

bool is_option(std::string_view arg, std::string_view name) {
    return starts_with(arg, name) && (arg.size() == name.size() || arg[name.size()] == '=');
}

bool option_value(const char* arg, int& index, int argc, const char* const* argv,
                  std::string& value) {
    if (const char* eq = std::strchr(arg, '=')) {
        value = eq + 1;
        return true;
    }
    if (index + 1 >= argc) return false;
    value = argv[++index];
    return true;
}
