// The switches of the command-line tests in a build without TB_TEST_HOOKS: none, and no
// environment variable read.
#include "test_hooks.h"

namespace tamrel {

void test_hooks_apply(ContextHooks* /*hooks*/) {}

void test_hooks_apply_to_reports(void) {}

} // namespace tamrel
