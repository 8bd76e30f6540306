/*
 * Picks two fields out of a status text in one walk over its lines, which ends as soon as both are
 * found.
 */
#include "swap/read/holder_status.h"

#include "sys/decimal.h"
#include "sys/starts_with.h"
#include "sys/text_lines.h"

HolderStatus parse_holder_status(std::string_view text) {
    HolderStatus status;
    for_each_line(text, [&](std::string_view line) {
        if (!status.named && starts_with(line, "Name:")) {
            std::string_view value = line.substr(5);
            if (!value.empty() && value[0] == '\t') value.remove_prefix(1);
            status.name = value;
            status.named = true;
        } else if (status.uid < 0 && starts_with(line, "Uid:")) {
            std::size_t pos = 4;
            long uid = 0;
            // A number out of range, such as 4294967296, leaves status.uid at -1, so a later Uid:
            // line is still tried.
            if (scan_decimal_long(line, pos, uid) && uid >= 0 && uid <= 4294967295L)
                status.uid = uid;
        }
        return status.uid < 0 || !status.named;
    });
    return status;
}
