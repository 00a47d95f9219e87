// The processor name from /proc/cpuinfo: three machines' texts as the kernel gives them, and the
// table's edges (an unknown part, the kernel's model name, x86 without a brand).
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace tamrel;

namespace {

std::string take(char* text) {
    std::string copy = text != nullptr ? text : "(null)";
    std::free(text);
    return copy;
}

std::string fixture(const char* name) {
    std::ifstream file(std::string(TB_TEST_DATA_DIR) + "/cpuinfo/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CpuinfoTest, RealMachinesAreNamedByTheirCores) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"graviton2.txt", "ARM Neoverse-N1"},
        // The board's "Model" line is no "model name".
        {"raspberry_pi_4.txt", "ARM Cortex-A72"},
        // Little and big cores, in the kernel's order.
        {"rk3588.txt", "ARM Cortex-A55 + ARM Cortex-A76"},
    };
    for (const auto& c : cases) {
        const std::string text = fixture(c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        EXPECT_EQ(take(cpu_name_from_cpuinfo(text.c_str())), c.name) << c.file;
    }
}

TEST(CpuinfoTest, PartsOutsideTheTableAndModelNames) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"processor\t: 0\nCPU implementer\t: 0xc0\nCPU part\t: 0xac3\n", "Ampere Ampere-1"},
        {"processor\t: 0\nCPU implementer\t: 0x61\nCPU part\t: 0x022\n\n"
         "processor\t: 1\nCPU implementer\t: 0x61\nCPU part\t: 0x023\n",
         "Apple Icestorm-M1 + Apple Firestorm-M1"},
        {"processor\t: 0\nCPU implementer\t: 0x46\nCPU part\t: 0x001\n", "Fujitsu A64FX"},
        {"processor\t: 0\nCPU implementer\t: 0x43\nCPU part\t: 0x0af\n", "Cavium ThunderX2-99xx"},
        // A part the table does not know; an implementer it does not know.
        {"processor\t: 0\nCPU implementer\t: 0x41\nCPU part\t: 0xd8f\n",
         "implementer 0x41 part 0xd8f"},
        {"processor\t: 0\nCPU implementer\t: 0x48\nCPU part\t: 0xd01\n",
         "implementer 0x48 part 0xd01"},
        // The kernel's model name where the table knows nothing; the table wins where it does.
        {"processor\t: 0\nmodel name\t: ARMv8 Processor rev 0 (v8l)\nCPU implementer\t: 0x48\n"
         "CPU part\t: 0xd01\n",
         "ARMv8 Processor rev 0 (v8l)"},
        {"processor\t: 0\nmodel name\t: ARMv7 Processor rev 3 (v7l)\nCPU implementer\t: 0x41\n"
         "CPU part\t: 0xd08\n",
         "ARM Cortex-A72"},
        // x86: the model name alone; CR LF line ends and trailing blanks are not part of it.
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel Core i7 9xx  \r\n",
         "Intel Core i7 9xx"},
        {"processor\t: 0\nCPU part\t: 0xd0c\n", "(null)"},
        {"", "(null)"},
        {"garbage without fields", "(null)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(take(cpu_name_from_cpuinfo(c.text)), c.name) << c.text;
    }
}

} // namespace
