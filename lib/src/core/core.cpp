// The kernel engine of one engine thread: the workspace and its refill (workspace.inc), one
// kernel's measurement (bookkeeping.inc), the 24 kernels (kernels.inc) and the calibrating driver
// (driver.inc).
//
// This one source is compiled twice, unoptimised and optimised, each copy under its own entry name
// (TB_CORE_ENTRY). Everything else sits in an anonymous namespace so that both copies link into
// one library; the test build names that namespace (TB_CORE_TEST_NAMESPACE) to reach the internals.
// The parts are included into this one translation unit, so the optimiser sees the kernels and
// their bookkeeping together and inlines the per-repetition call into every kernel loop.
#include "core.h"
#include "clock.h"
#include "records.h"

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

} // namespace

#ifdef TB_CORE_TEST_NAMESPACE
using namespace TB_CORE_TEST_NAMESPACE;
#endif

// The thread entry: allocates the thread's three records zero-filled, runs the engine on them and
// frees them.
extern "C" void* TB_CORE_ENTRY(void* benchmark_args_as_void) {
    tb_core_args_t* benchmark_args = static_cast<tb_core_args_t*>(benchmark_args_as_void);
    Workspace* work = static_cast<Workspace*>(calloc(1, sizeof(Workspace)));
    LoopState* loop = static_cast<LoopState*>(calloc(1, sizeof(LoopState)));
    RunSettings* run = static_cast<RunSettings*>(calloc(1, sizeof(RunSettings)));
    run_engine(benchmark_args, work, loop, run);
    free(run);
    free(loop);
    free(work);
    return nullptr;
}
