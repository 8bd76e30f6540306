// Command-line options of the forms "--name", "--name=VALUE" and "--name VALUE", read the same
// way by every option parser of the program.
#pragma once

#include <string>
#include <string_view>

// Is arg the option name alone, or name directly followed by "=" and a value?
bool is_option(std::string_view arg, std::string_view name);

// The value of an option: the text after the first "=" of arg (possibly empty), else the next
// argument whatever it looks like (index then moves past it). False when there is neither.
bool option_value(const char* arg, int& index, int argc, const char* const* argv,
                  std::string& value);
