// Sleeping on the monotonic clock until a deadline, cut short only by input on a descriptor.
#pragma once

// Waits at most `seconds` (>= 0) for fd to become readable. A signal that interrupts the
// wait does not end it; data on fd, the deadline or any other poll failure does. An fd of
// -1 simply waits out the time.
void wait_readable_for(int fd, double seconds);
