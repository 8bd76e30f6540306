/*
 * Formats UTC timestamps; a time that gmtime_r cannot convert gives an empty string.
 */
#include "sys/utc_time.h"

std::string utc_timestamp(std::time_t when) {
    std::tm parts{};
    char text[32] = "";
    if (gmtime_r(&when, &parts)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string utc_timestamp_now() { return utc_timestamp(std::time(nullptr)); }
