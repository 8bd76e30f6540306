#include "swap/read/holder_status.h"

#include "sys/decimal.h"
#include "sys/starts_with.h"

HolderStatus parse_holder_status(std::string_view text) {
    HolderStatus status;
    while (!text.empty() && (status.uid < 0 || !status.named)) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!status.named && starts_with(line, "Name:")) {
            std::string_view value = line.substr(5);
            if (!value.empty() && value[0] == '\t') value.remove_prefix(1);
            status.name = value;
            status.named = true;
        } else if (status.uid < 0 && starts_with(line, "Uid:")) {
            std::size_t pos = 4;
            long uid = 0;
            if (scan_decimal_long(line, pos, uid) && uid >= 0 && uid <= 4294967295L)
                status.uid = uid;
        }
    }
    return status;
}
