// The engine builds: which copy runs as the Optimized build, and the build information query.
#include "engines.h"

#include "build_info.h"
#include "context.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies a text into a fixed field, cut to the field.
void copy_field(char* field, std::size_t size, const char* text) {
    std::snprintf(field, size, "%s", text);
}

} // namespace

const benchmark_engine_build_t* benchmark_engine_of(const tb_context_t* context, int optimization) {
    return optimization == TB_OPTIMIZED ? context->optimized_engine
                                        : &BENCHMARK_NONOPTIMIZED_ENGINE;
}

int tb_get_build_info(const tb_context_t* context, int build, tb_build_info_t* info) {
    if (context == nullptr || info == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    if (build != TB_NON_OPTIMIZED && build != TB_OPTIMIZED) {
        return TB_STATUS_REFUSED;
    }
    const benchmark_engine_build_t* engine = benchmark_engine_of(context, build);
    std::memset(info, 0, sizeof *info);
    copy_field(info->target, sizeof info->target, engine->target);
    copy_field(info->architecture, sizeof info->architecture, TB_ARCHITECTURE_TEXT);
    copy_field(info->flags, sizeof info->flags, engine->flags);
    return TB_STATUS_OK;
}
