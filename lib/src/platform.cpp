#include "platform.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TB_HAVE_CPUID 1
#else
#define TB_HAVE_CPUID 0
#endif

namespace {

const char NO_CPUID_TEXT[] = "No CPUID information";
const unsigned BRAND_FIRST_LEAF = 0x80000002U;
const unsigned BRAND_LAST_LEAF = 0x80000004U;

// Fills the 48 brand bytes; false when the processor has no brand leaves.
bool read_brand(char brand[48]) {
#if TB_HAVE_CPUID
    // gcc's cpuid.h gives an unsigned result here, clang's an int.
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000U, nullptr)) < BRAND_LAST_LEAF) {
        return false;
    }
    for (unsigned leaf = BRAND_FIRST_LEAF; leaf <= BRAND_LAST_LEAF; ++leaf) {
        unsigned registers[4] = {0, 0, 0, 0};
        __cpuid(leaf, registers[0], registers[1], registers[2], registers[3]);
        std::memcpy(brand + sizeof registers * (leaf - BRAND_FIRST_LEAF), registers,
                    sizeof registers);
    }
    return true;
#else
    (void)brand;
    return false;
#endif
}

} // namespace

int get_core_count(void) {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? -1 : static_cast<int>(count);
}

long long get_physical_memory(void) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages < 1 || page_size < 1) {
        return 0;
    }
    return static_cast<long long>(pages) * page_size;
}

char* cpu_name_from_brand(const char brand[48]) {
    // A brand that fills all 48 bytes has no terminator of its own.
    return brand[0] == '\0' ? strdup(NO_CPUID_TEXT) : strndup(brand, 48);
}

char* get_cpu_name(void) {
    char brand[48];
    if (!read_brand(brand)) {
        return strdup(NO_CPUID_TEXT);
    }
    return cpu_name_from_brand(brand);
}
