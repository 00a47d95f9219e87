// Processor queries: the count and the name.
#include "platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string take(char* text) {
    std::string copy = text != nullptr ? text : "(null)";
    std::free(text);
    return copy;
}

TEST(PlatformTest, CoreCountIsTheOnlineProcessorCount) {
    EXPECT_EQ(get_core_count(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(PlatformTest, CpuNameIsAHeapText) {
    const std::string name = take(get_cpu_name());
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "(null)");
#if defined(__x86_64__)
    // Every x86-64 processor of the last two decades names itself through CPUID.
    EXPECT_NE(name, "No CPUID information");
#endif
}

TEST(PlatformTest, BrandBytesBecomeTheName) {
    char brand[48] = {};
    std::memcpy(brand, "  Example(R) CPU @ 2.00GHz", 26);
    EXPECT_EQ(take(cpu_name_from_brand(brand)), "  Example(R) CPU @ 2.00GHz");

    // A brand that fills all 48 bytes has no terminator of its own.
    std::memset(brand, 'x', sizeof brand);
    EXPECT_EQ(take(cpu_name_from_brand(brand)), std::string(48, 'x'));

    std::memset(brand, 0, sizeof brand);
    const std::string fallback = take(cpu_name_from_brand(brand));
    EXPECT_EQ(fallback, "No CPUID information");
    EXPECT_EQ(fallback.size(), 20u);
}

} // namespace
