// What can make a benchmark's figures mislead: a processor frequency governor that changes the
// clock with the load, and a library built with sanitizers or without optimisation.
#include "context.h"

#include "build_info.h"
#include "platform.h"

#include <cstring>

namespace {

// A compile-time fact of this library's code: the sanitizer options of the build, or a
// sanitizer the compiler flags turned on by hand.
bool built_with_sanitizers() {
#if TB_BUILT_WITH_SANITIZERS || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// A compile-time fact of this library's code outside the engine, whose flags are its own.
bool built_with_optimization() {
#ifdef __OPTIMIZE__
    return true;
#else
    return false;
#endif
}

} // namespace

int tb_get_measurement_warnings(const tb_context_t* context, tb_measurement_warnings_t* warnings) {
    if (context == nullptr || warnings == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    std::memset(warnings, 0, sizeof *warnings);
    get_non_performance_governor(context->cpu_sysfs_folder, warnings->frequency_governor,
                                 sizeof warnings->frequency_governor);
    warnings->sanitized = built_with_sanitizers() ? 1 : 0;
    warnings->unoptimized = built_with_optimization() ? 0 : 1;
    return TB_STATUS_OK;
}
