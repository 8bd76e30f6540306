/*
 * Settles the restore mode once under call_once, so threads racing on first use wait for one
 * result. The environment is read before the reference is handed out, so a later assignment is
 * never overwritten.
 */
#include "toolkit/render/render_mode.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

static std::once_flag render_mode_once;
static RenderMode current_render_mode = RenderMode::Retained;

static RenderMode mode_from_environment() {
    const char* v = std::getenv("BRAMBLE_RENDER_MODE");
    if (!v) return RenderMode::Retained;
    if (std::strcmp(v, "immediate") == 0) return RenderMode::Immediate;
    if (std::strcmp(v, "dirty") == 0) return RenderMode::Dirty;
    return RenderMode::Retained;  // "retained", "prerender" and anything unknown
}

RenderMode& render_mode() {
    std::call_once(render_mode_once, [] { current_render_mode = mode_from_environment(); });
    return current_render_mode;
}
