// The three standard descriptors: kept occupied from the start, and standard output checked
// at the end, so that a report that never reached its reader is a failure a cron job or a
// timer can see.
#pragma once

#include <string>
#include <string_view>

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so that no file or
// socket opened later takes its number. The direction is the opposite of the descriptor's
// use (read-only on 1 and 2), so using one still fails with EBADF as the closed one did.
// Call first thing in main.
void occupy_closed_standard_fds();

// Writes data into stdout's buffer. False with error set to the system's text.
bool write_standard_output(std::string_view data, std::string& error);

// Flushes stdout. False with error set to the system's text when this flush or an earlier
// write to stdout failed.
bool flush_standard_output(std::string& error);
