/*
 * Marks a row's trend; the negative test comes first, else -1 would read as up.
 */
#include "swap/model/console_view.h"

GroupMark mark_against(long kb, long prev_kb) {
    if (prev_kb < 0) return GroupMark::fresh;
    if (prev_kb < kb) return GroupMark::up;
    if (prev_kb > kb) return GroupMark::down;
    return GroupMark::same;
}
