// The test-only switches of test_hooks.h. They keep their state in this unit's globals, which a
// test program sets once at its start, before any engine thread runs.
#include "test_hooks.h"

#include "core/core.h"
#include "platform/thread.h"
#include "report/report_file.h"
#include "verify.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace tamrel {

namespace {

// The expected values with one checksum off, for the build that the switch names.
ExpectedValues g_corrupted_values;

// The engine thread of each run that gets no memory, and the count of the current run's threads.
int g_thread_without_memory = 0;
int g_threads_started = 0;

void* allocate_nothing(size_t count, size_t size) {
    (void)count;
    (void)size;
    return nullptr;
}

int build_named(const char* name) {
    if (std::strcmp(name, "nonoptimized") == 0) {
        return TB_NON_OPTIMIZED;
    }
    return std::strcmp(name, "optimized") == 0 ? TB_OPTIMIZED : -1;
}

void corrupt_expected_value(ContextHooks* hooks, const char* setting) {
    char name[16] = "";
    int kernel = 0;
    int section = 0;
    if (std::sscanf(setting, "%15[a-z]:%d:%d", name, &kernel, &section) != 3) {
        return;
    }
    const int build = build_named(name);
    if (build < 0 || kernel < 1 || kernel > TB_KERNEL_COUNT || section < 0 ||
        section >= TB_CORE_SECTION_COUNT) {
        return;
    }
    g_corrupted_values = VERIFY_EXPECTED_VALUES;
    double& checksum = g_corrupted_values.checksums[section][kernel - 1];
    checksum = checksum != 0.0 ? checksum * 1.001 : 1.0;
    hooks->expected_values[build] = &g_corrupted_values;
}

// The CPU every bound engine thread is bound to in place of its own; -1 for none.
int g_binding_cpu = -1;

// Starts an engine thread, first taking the memory of the chosen one of its run (the first
// thread of a run is the one with the progress handler) and binding it to the switch's CPU.
ThreadHandle* start_thread_with_hook(ThreadEntry entry, void* argument, const int* cpus,
                                     int cpu_count) {
    auto* block = static_cast<tb_core_args_t*>(argument);
    g_threads_started = block->callback_handler.callback != nullptr ? 1 : g_threads_started + 1;
    if (g_threads_started == g_thread_without_memory) {
        block->allocate_zeroed = allocate_nothing;
    }
    if (g_binding_cpu >= 0 && cpus != nullptr && cpu_count > 0) {
        return thread_init(entry, argument, &g_binding_cpu, 1);
    }
    return thread_init(entry, argument, cpus, cpu_count);
}

void bind_elsewhere(ContextHooks* hooks, const char* setting) {
    char* end = nullptr;
    const long cpu = std::strtol(setting, &end, 10);
    if (end == setting || *end != '\0' || cpu < 0 || cpu > 65535) {
        return;
    }
    g_binding_cpu = static_cast<int>(cpu);
    hooks->start_thread = start_thread_with_hook;
}

void take_engine_memory(ContextHooks* hooks, const char* setting) {
    char* end = nullptr;
    const long thread = std::strtol(setting, &end, 10);
    if (end == setting || *end != '\0' || thread < 0 || thread > 4096) {
        return;
    }
    if (thread == 0) {
        hooks->engine_allocate_zeroed = allocate_nothing;
        return;
    }
    g_thread_without_memory = static_cast<int>(thread);
    hooks->start_thread = start_thread_with_hook;
}

// The signal sent to the process while each report is written; 0 for none.
int g_signal_while_writing = 0;

// Sends the signal as another process would, while the report's temporary file is whole but not
// yet renamed; then syncs as usual, when the signal did not end the process.
int signal_then_sync(int descriptor) {
    kill(getpid(), g_signal_while_writing);
    return fsync(descriptor);
}

void signal_while_writing(const char* setting) {
    char* end = nullptr;
    const long signal_number = std::strtol(setting, &end, 10);
    if (end == setting || *end != '\0' || signal_number < 1 || signal_number >= NSIG) {
        return;
    }
    g_signal_while_writing = static_cast<int>(signal_number);
    g_report_sync_file = signal_then_sync;
}

} // namespace

void test_hooks_apply(ContextHooks* hooks) {
    const char* corrupt = std::getenv("TB_TEST_CORRUPT_EXPECTED");
    if (corrupt != nullptr) {
        corrupt_expected_value(hooks, corrupt);
    }
    const char* memory = std::getenv("TB_TEST_ENGINE_OUT_OF_MEMORY");
    if (memory != nullptr) {
        take_engine_memory(hooks, memory);
    }
    const char* binding = std::getenv("TB_TEST_BIND_TO_CPU");
    if (binding != nullptr) {
        bind_elsewhere(hooks, binding);
    }
    test_hooks_apply_to_reports();
}

void test_hooks_apply_to_reports(void) {
    const char* signal_number = std::getenv("TB_TEST_SIGNAL_WHILE_WRITING");
    if (signal_number != nullptr) {
        signal_while_writing(signal_number);
    }
}

} // namespace tamrel
