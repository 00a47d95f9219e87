/*
 * Prints the version block to standard output, finding the copy in use by comparing each copy's
 * target name with that of the context's optimised build.
 */
#include "version.h"

#include "console.h"

#include <cstdio>
#include <cstring>

namespace {

// What a copy of the optimised engine is on this machine, after its target.
const char* copy_note(const tb_engine_copy_t& copy, const tb_build_info_t& chosen) {
    if (std::strcmp(copy.target, chosen.target) == 0) {
        return " (runs here)";
    }
    // A copy that could run here but was not chosen gets no note.
    return copy.runnable != 0 ? "" : " (not on this processor)";
}

} // namespace

void app_print_version(const tb_context_t* context) {
    tb_system_info_t info = {nullptr, nullptr, nullptr, 0};
    tb_get_system_info(context, &info);
    tb_build_info_t chosen = {};
    tb_get_build_info(context, TB_OPTIMIZED, &chosen);
    std::printf("%s (Brellwin Tamrel Benchmark) %s\n", APP_PROGRAM_NAME, info.version);
    std::printf("Compiler: %s\n", info.compiler);
    std::printf("Optimized build targets:");
    const int count = tb_get_optimized_copy_count(context);
    for (int index = 0; index < count; ++index) {
        tb_engine_copy_t copy = {};
        tb_get_optimized_copy(context, index, &copy);
        // The separator comes before each entry, so copies A and B, with A chosen and B runnable,
        // print as "targets: A (runs here), B".
        std::printf("%s %.*s%s", index == 0 ? "" : ",", static_cast<int>(sizeof copy.target),
                    copy.target, copy_note(copy, chosen));
    }
    std::printf("\n");
}
