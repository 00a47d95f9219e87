// The kernel engine of one engine thread: the workspace and its refill (workspace.inc), one
// kernel's measurement (bookkeeping.inc), the 24 kernels (kernels.inc), the calibrating driver
// (driver.inc) and the verification pass (verification.inc).
//
// This one source is compiled twice, unoptimised and optimised, each copy under its own entry name
// (TB_CORE_ENTRY) and verification entry name (TB_CORE_VERIFY_ENTRY; a copy without one has no
// verification pass). Everything else sits in an anonymous namespace so that both copies link into
// one library; the test build names that namespace (TB_CORE_TEST_NAMESPACE) to reach the internals.
// The parts are included into this one translation unit, so the optimiser sees the kernels and
// their bookkeeping together and inlines the per-repetition call into every kernel loop. Each part
// uses what the includes below and the parts before it define, so their order is fixed; the first
// lines of each part name what it needs.
#include "core.h"
#include "clock.h"
#include "records.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#ifndef TB_CORE_ENTRY
#error "TB_CORE_ENTRY must name the entry of this build of the engine"
#endif

#ifdef TB_CORE_TEST_NAMESPACE
namespace TB_CORE_TEST_NAMESPACE {
#else
namespace {
#endif

#ifdef TB_CORE_TEST_NAMESPACE
// The test copies read the clock through a hook that a test may set on its own thread to script
// the readings; every other thread reads the real clock.
thread_local double (*clock_override)() = nullptr;

void set_clock_override(double (*clock)()) {
    clock_override = clock;
}

double read_clock() {
    return clock_override != nullptr ? clock_override() : thread_clock();
}
#else
// The shipped builds call the clock directly: even an always-inlined wrapper changes the
// optimiser's inlining decisions, and with them the kernels' machine code.
#define read_clock thread_clock
#endif

#include "workspace.inc"

#include "bookkeeping.inc"

#include "kernels.inc"

#include "driver.inc"

#ifdef TB_CORE_VERIFY_ENTRY
#include "verification.inc"
#endif

// The three records of an engine thread or a verification pass.
struct ThreadRecords {
    Workspace* work;
    LoopState* loop;
    RunSettings* run;
};

// Releases one record through release, or free when it is null; a missing record is skipped.
void release_record(tb_core_release_t release, void* record, size_t size) {
    if (record == nullptr) {
        return;
    }
    if (release != nullptr) {
        release(record, size);
    } else {
        free(record);
    }
}

void free_records(tb_core_release_t release, ThreadRecords* records) {
    release_record(release, records->run, sizeof(RunSettings));
    release_record(release, records->loop, sizeof(LoopState));
    release_record(release, records->work, sizeof(Workspace));
}

// Allocates the three records zero-filled through allocate (calloc when null); false, with none
// kept, when any of them cannot be had. Inlined into each entry, so that the thread entry keeps
// the shape it has without a verification entry.
__attribute__((always_inline)) inline bool
allocate_records(tb_core_allocate_t allocate, tb_core_release_t release, ThreadRecords* records) {
    const tb_core_allocate_t allocate_zeroed = allocate != nullptr ? allocate : calloc;
    records->work = static_cast<Workspace*>(allocate_zeroed(1, sizeof(Workspace)));
    records->loop = static_cast<LoopState*>(allocate_zeroed(1, sizeof(LoopState)));
    records->run = static_cast<RunSettings*>(allocate_zeroed(1, sizeof(RunSettings)));
    if (records->work == nullptr || records->loop == nullptr || records->run == nullptr) {
        free_records(release, records);
        return false;
    }
    return true;
}

} // namespace

#ifdef TB_CORE_TEST_NAMESPACE
using namespace TB_CORE_TEST_NAMESPACE;
#endif

// The thread entry: allocates the thread's three records zero-filled, runs the engine on them and
// frees them. A thread without its records measures nothing and says so in the status.
extern "C" void* TB_CORE_ENTRY(void* benchmark_args_as_void) {
    tb_core_args_t* benchmark_args = static_cast<tb_core_args_t*>(benchmark_args_as_void);
    if (benchmark_args == nullptr) {
        return nullptr;
    }
    ThreadRecords records;
    if (!allocate_records(benchmark_args->allocate_zeroed, benchmark_args->release, &records)) {
        benchmark_args->status = ENOMEM;
        return nullptr;
    }
    benchmark_args->status = 0;
    run_engine(benchmark_args, records.work, records.loop, records.run);
    free_records(benchmark_args->release, &records);
    return nullptr;
}

#ifdef TB_CORE_VERIFY_ENTRY
// The verification entry: the pass on records of its own, allocated and freed like a thread's.
extern "C" __attribute__((cold)) void TB_CORE_VERIFY_ENTRY(tb_core_verification_t* verification) {
    if (verification == nullptr) {
        return;
    }
    ThreadRecords records;
    if (!allocate_records(verification->allocate_zeroed, verification->release, &records)) {
        verification->status = ENOMEM;
        return;
    }
    verification->status = 0;
    run_verification(records.work, records.loop, verification);
    free_records(verification->release, &records);
}
#endif
