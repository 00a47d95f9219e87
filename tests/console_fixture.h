// The context that the console tests show: a test processor with 12 logical processors.
#ifndef TAMREL_TESTS_CONSOLE_FIXTURE_H
#define TAMREL_TESTS_CONSOLE_FIXTURE_H

#include "context.h"
#include "test_support.h"

#include <gtest/gtest.h>

// A context that names a test processor with 12 logical processors.
class ConsoleContextTest : public testing::Test {
  protected:
    void SetUp() override {
        context = tamrel::context_create(test_support::heap_text("Test CPU"), 12);
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override { tb_cleanup(context); }

    tb_context_t* context = nullptr;
};

#endif
