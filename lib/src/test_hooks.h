/* The one place where the switches of the command-line tests are read: from the environment into
 * the hooks record of each new context (tb_init). They are compiled in only when the build sets
 * the CMake option TB_TEST_HOOKS (the test presets do); any other build links the empty stand-in
 * test_hooks_off.cpp, which reads nothing. The switches:
 *
 * - TB_TEST_CORRUPT_EXPECTED=BUILD:KERNEL:SECTION, BUILD "nonoptimized" or "optimized": that
 *   build's expected checksum of the kernel (1 to 24) in the section (0 to 2) is off by a
 *   thousandth, so its verification fails there.
 * - TB_TEST_ENGINE_OUT_OF_MEMORY=N: engine thread N (from 1) of every run cannot get its
 *   records; with 0, no verification pass can.
 * - TB_TEST_BIND_TO_CPU=N: every engine thread that is to be bound is bound to CPU N in place of
 *   its own CPUs; a CPU the system does not have makes it refuse the binding.
 * - TB_TEST_SIGNAL_WHILE_WRITING=N: signal N is sent to the process while each report is
 *   written, after its temporary file is whole and before it replaces the report; also for a
 *   file of tb_write_report_file, which applies this switch itself. */
#ifndef TAMREL_LIB_SRC_TEST_HOOKS_H
#define TAMREL_LIB_SRC_TEST_HOOKS_H

#include "context.h"

namespace tamrel {

/* Fills the hooks record from the switches that are set. */
void test_hooks_apply(ContextHooks* hooks);
// Only the switch of the report files (TB_TEST_SIGNAL_WHILE_WRITING), for a program that writes
// a file through tb_write_report_file without a context.
void test_hooks_apply_to_reports(void);

} // namespace tamrel

#endif
