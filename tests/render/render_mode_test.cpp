// The process-wide render mode: read from the environment on first use, then only assigned.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"
#include "toolkit/render/render_mode.h"

namespace {

// Each case in a fresh process, since only the first use reads BRAMBLE_RENDER_MODE.
TEST(RenderModeSetting, FirstUseReadsTheEnvironmentAndLaterChangesDoNot) {
    struct Case {
        const char* value;
        RenderMode want;
    };
    const Case cases[] = {
        {nullptr, RenderMode::Retained},     {"immediate", RenderMode::Immediate},
        {"dirty", RenderMode::Dirty},        {"retained", RenderMode::Retained},
        {"prerender", RenderMode::Retained}, {"Immediate", RenderMode::Retained},
        {"dirty ", RenderMode::Retained},    {"", RenderMode::Retained},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        int status = run_in_child([&] {
            ScopedEnv env("BRAMBLE_RENDER_MODE", c.value);
            RenderMode first = render_mode();
            setenv("BRAMBLE_RENDER_MODE", first == RenderMode::Dirty ? "immediate" : "dirty", 1);
            bool kept = render_mode() == first;
            render_mode() = RenderMode::Immediate;
            bool assigned = render_mode() == RenderMode::Immediate;
            return static_cast<int>(first) | (kept ? 4 : 0) | (assigned ? 8 : 0);
        });
        EXPECT_EQ(status, static_cast<int>(c.want) | 4 | 8);
    }
}

}  // namespace
