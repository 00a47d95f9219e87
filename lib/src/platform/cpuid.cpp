// The processor as CPUID describes it: its brand text (the name the reports show, with
// /proc/cpuinfo's answer where the processor names none) and the x86-64 level of its features.
#include "platform.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TB_HAVE_CPUID 1
#else
#define TB_HAVE_CPUID 0
#endif

namespace tamrel {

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

// The feature bits of each x86-64 level beyond the base, per CPUID word (the x86-64 psABI's
// list).
const unsigned LEVEL2_LEAF1_ECX = (1U << 0) | (1U << 9) | (1U << 13) | (1U << 19) | (1U << 20) |
                                  (1U << 23);  // SSE3 SSSE3 CX16 SSE4.1 SSE4.2 POPCNT
const unsigned LEVEL2_EXTENDED1_ECX = 1U << 0; // LAHF/SAHF
const unsigned LEVEL3_LEAF1_ECX =
    (1U << 12) | (1U << 22) | (1U << 27) | (1U << 28) | (1U << 29);  // FMA MOVBE OSXSAVE AVX F16C
const unsigned LEVEL3_LEAF7_EBX = (1U << 3) | (1U << 5) | (1U << 8); // BMI1 AVX2 BMI2
const unsigned LEVEL3_EXTENDED1_ECX = 1U << 5;                       // LZCNT
const unsigned LEVEL4_LEAF7_EBX =
    (1U << 16) | (1U << 17) | (1U << 28) | (1U << 30) | (1U << 31); // AVX512F DQ CD BW VL
const unsigned LEAF1_ECX_OSXSAVE = 1U << 27;
// XCR0: the SSE and AVX state; the AVX-512 opmask, upper halves of ZMM0-15 and ZMM16-31.
const unsigned long long AVX_STATE = (1ULL << 1) | (1ULL << 2);
const unsigned long long AVX512_STATE = AVX_STATE | (1ULL << 5) | (1ULL << 6) | (1ULL << 7);

bool has_all(unsigned word, unsigned bits) {
    return (word & bits) == bits;
}

} // namespace

char* cpuid_name_from_brand(const char brand[48]) {
    // A brand that fills all 48 bytes has no terminator of its own.
    return brand[0] == '\0' ? strdup(NO_CPUID_TEXT) : strndup(brand, 48);
}

char* get_cpu_name(void) {
    char brand[48];
    if (read_brand(brand) && brand[0] != '\0') {
        return cpuid_name_from_brand(brand);
    }
    char* name = get_cpuinfo_cpu_name();
    return name != nullptr ? name : strdup(NO_CPUID_TEXT);
}

bool get_x86_cpu_features(X86CpuFeatures* features) {
    *features = X86CpuFeatures{0, 0, 0, 0};
#if TB_HAVE_CPUID
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    features->leaf1_ecx = ecx;
    features->leaf1_edx = edx;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        features->leaf7_ebx = ebx;
    }
    if (__get_cpuid(0x80000001U, &eax, &ebx, &ecx, &edx) != 0) {
        features->extended1_ecx = ecx;
    }
    return true;
#else
    return false;
#endif
}

unsigned long long get_x86_enabled_register_state(void) {
#if TB_HAVE_CPUID
    X86CpuFeatures features;
    // XGETBV faults unless the system has enabled XSAVE, which OSXSAVE tells.
    if (!get_x86_cpu_features(&features) || !has_all(features.leaf1_ecx, LEAF1_ECX_OSXSAVE)) {
        return 0;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
#else
    return 0;
#endif
}

int cpuid_x86_64_level_from(const X86CpuFeatures* features, unsigned long long enabled_state) {
    if (!has_all(features->leaf1_ecx, LEVEL2_LEAF1_ECX) ||
        !has_all(features->extended1_ecx, LEVEL2_EXTENDED1_ECX)) {
        return 1;
    }
    if (!has_all(features->leaf1_ecx, LEVEL3_LEAF1_ECX) ||
        !has_all(features->leaf7_ebx, LEVEL3_LEAF7_EBX) ||
        !has_all(features->extended1_ecx, LEVEL3_EXTENDED1_ECX) ||
        (enabled_state & AVX_STATE) != AVX_STATE) {
        return 2;
    }
    if (!has_all(features->leaf7_ebx, LEVEL4_LEAF7_EBX) ||
        (enabled_state & AVX512_STATE) != AVX512_STATE) {
        return 3;
    }
    return 4;
}

int get_x86_64_level(void) {
    X86CpuFeatures features;
    if (!get_x86_cpu_features(&features)) {
        return 0;
    }
    return cpuid_x86_64_level_from(&features, get_x86_enabled_register_state());
}

} // namespace tamrel
