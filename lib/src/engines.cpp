// The engine builds: which copy of the optimised engine runs as the Optimized build, the copies'
// queries, the forced choice and the build information.
#include "engines.h"

#include "build_info.h"
#include "context.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

namespace tamrel {

namespace {

// Copies a text into a fixed field, cut to the field.
void copy_field(char* field, std::size_t size, const char* text) {
    // The "%s" format keeps a percent sign in the text from being read as a conversion, and
    // snprintf ends the field with a null even when it cuts: a field of 8 holds at most 7
    // characters.
    std::snprintf(field, size, "%s", text);
}

bool valid_copy_index(const ContextMachine& machine, int index) {
    return index >= 0 && index < machine.optimized_engine_count;
}

} // namespace

// Level 0 on the engine's side passes on any processor, while level 0 on the processor's side
// passes only such copies: a level 3 copy is refused at processor level 2 and accepted at 3 or 4.
bool engine_runs_on(const EngineBuild* engine, int processor_level) {
    return engine->x86_64_level <= processor_level || engine->x86_64_level == 0;
}

// Needs a count of at least 1, since the first entry is read before the loop. The result points
// into the caller's array, so that array must outlive it.
const EngineBuild* engine_choose(const EngineBuild* engines, int count, int processor_level) {
    // One copy is run as built, on any processor.
    const EngineBuild* chosen = &engines[0];
    for (int i = 1; i < count; ++i) {
        // The strict comparison leaves the earlier entry in place when two copies have the same
        // level.
        if (engine_runs_on(&engines[i], processor_level) &&
            engines[i].x86_64_level > chosen->x86_64_level) {
            chosen = &engines[i];
        }
    }
    return chosen;
}

const EngineBuild* engine_of_machine(void) {
    return engine_choose(ENGINE_OPTIMIZED_COPIES, ENGINE_OPTIMIZED_COPY_COUNT, get_x86_64_level());
}

// Matches the whole target, case included, and does not ask whether this processor can run the
// copy.
const EngineBuild* engine_find(const char* target) {
    for (int i = 0; i < ENGINE_OPTIMIZED_COPY_COUNT; ++i) {
        if (std::strcmp(ENGINE_OPTIMIZED_COPIES[i].target, target) == 0) {
            return &ENGINE_OPTIMIZED_COPIES[i];
        }
    }
    return nullptr;
}

// Every value other than TB_OPTIMIZED gives the unoptimised engine, so a caller with an unchecked
// build number must test it first, as tb_get_build_info does.
const EngineBuild* engine_of(const ContextMachine& machine, int build) {
    return build == TB_OPTIMIZED ? machine.optimized_engine : &ENGINE_NONOPTIMIZED;
}

void engine_build_info(const ContextMachine& machine, int build, tb_build_info_t* info) {
    const EngineBuild* engine = engine_of(machine, build);
    std::memset(info, 0, sizeof *info);
    copy_field(info->target, sizeof info->target, engine->target);
    copy_field(info->architecture, sizeof info->architecture, TB_ARCHITECTURE_TEXT);
    copy_field(info->flags, sizeof info->flags, engine->flags);
}

} // namespace tamrel

using namespace tamrel;

int tb_get_optimized_copy_count(const tb_context_t* context) {
    return context != nullptr ? context->machine.optimized_engine_count : 0;
}

int tb_get_optimized_copy(const tb_context_t* context, int index, tb_engine_copy_t* copy) {
    if (context == nullptr || copy == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    // The index is tested before the table is read, and a refused call leaves the caller's copy
    // untouched.
    if (!valid_copy_index(context->machine, index)) {
        return TB_STATUS_REFUSED;
    }
    const EngineBuild* engine = &context->machine.optimized_engines[index];
    std::memset(copy, 0, sizeof *copy);
    copy_field(copy->target, sizeof copy->target, engine->target);
    copy->runnable = engine_runs_on(engine, context->machine.x86_64_level) ? 1 : 0;
    return TB_STATUS_OK;
}

int tb_set_optimized_target(tb_context_t* context, const char* target) {
    if (context == nullptr || target == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    // Searches the context's own list of copies, not the global table that engine_find reads.
    for (int i = 0; i < context->machine.optimized_engine_count; ++i) {
        const EngineBuild* engine = &context->machine.optimized_engines[i];
        if (std::strcmp(engine->target, target) == 0) {
            if (!engine_runs_on(engine, context->machine.x86_64_level)) {
                return TB_STATUS_REFUSED;
            }
            // Reached only for a matching copy that can run, so a refused call keeps the previous
            // choice. From here engine_of, and with it the build information, follows the new
            // copy.
            context->machine.optimized_engine = engine;
            return TB_STATUS_OK;
        }
    }
    return TB_STATUS_REFUSED;
}

int tb_get_build_info(const tb_context_t* context, int build, tb_build_info_t* info) {
    if (context == nullptr || info == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    if (build != TB_NON_OPTIMIZED && build != TB_OPTIMIZED) {
        return TB_STATUS_REFUSED;
    }
    engine_build_info(context->machine, build, info);
    return TB_STATUS_OK;
}
