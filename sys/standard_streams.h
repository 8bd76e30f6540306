// Standard output checked at the end, so that a report that never reached its reader is a
// failure a cron job or a timer can see.
#pragma once

#include <string>
#include <string_view>

// Writes data into stdout's buffer. False with error set to the system's text.
bool write_standard_output(std::string_view data, std::string& error);

// Flushes stdout. False with error set to the system's text when this flush or an earlier
// write to stdout failed.
bool flush_standard_output(std::string& error);
