// The processor's name from /proc/cpuinfo, for machines whose processor does not name itself
// through CPUID: 64-bit ARM above all, whose kernel gives only the implementer and part numbers
// of each core. They are named as lscpu names them, through a table of the common parts.
#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tamrel {

namespace {

struct ArmVendor {
    unsigned implementer;
    const char* name;
};

struct ArmPart {
    unsigned implementer;
    unsigned part;
    const char* name;
};

const ArmVendor ARM_VENDORS[] = {
    {0x41, "ARM"},      {0x42, "Broadcom"}, {0x43, "Cavium"}, {0x46, "Fujitsu"},
    {0x51, "Qualcomm"}, {0x56, "Marvell"},  {0x61, "Apple"},  {0xc0, "Ampere"},
};

// AWS Graviton processors report Arm's own cores: Graviton1 the Cortex-A72, Graviton2 the
// Neoverse-N1, Graviton3 the Neoverse-V1, Graviton4 the Neoverse-V2.
const ArmPart ARM_PARTS[] = {
    {0x41, 0xd03, "Cortex-A53"},      {0x41, 0xd04, "Cortex-A35"},
    {0x41, 0xd05, "Cortex-A55"},      {0x41, 0xd07, "Cortex-A57"},
    {0x41, 0xd08, "Cortex-A72"},      {0x41, 0xd09, "Cortex-A73"},
    {0x41, 0xd0a, "Cortex-A75"},      {0x41, 0xd0b, "Cortex-A76"},
    {0x41, 0xd0c, "Neoverse-N1"},     {0x41, 0xd0d, "Cortex-A77"},
    {0x41, 0xd40, "Neoverse-V1"},     {0x41, 0xd41, "Cortex-A78"},
    {0x41, 0xd44, "Cortex-X1"},       {0x41, 0xd46, "Cortex-A510"},
    {0x41, 0xd47, "Cortex-A710"},     {0x41, 0xd48, "Cortex-X2"},
    {0x41, 0xd49, "Neoverse-N2"},     {0x41, 0xd4d, "Cortex-A715"},
    {0x41, 0xd4e, "Cortex-X3"},       {0x41, 0xd4f, "Neoverse-V2"},
    {0x41, 0xd80, "Cortex-A520"},     {0x41, 0xd81, "Cortex-A720"},
    {0x41, 0xd82, "Cortex-X4"},       {0x41, 0xd84, "Neoverse-V3"},
    {0x41, 0xd8e, "Neoverse-N3"},     {0x42, 0x516, "Vulcan"},
    {0x43, 0x0a1, "ThunderX-88XX"},   {0x43, 0x0a2, "ThunderX-81XX"},
    {0x43, 0x0a3, "ThunderX-83XX"},   {0x43, 0x0af, "ThunderX2-99xx"},
    {0x43, 0x0b8, "ThunderX3-T110"},  {0x46, 0x001, "A64FX"},
    {0x51, 0x001, "Oryon"},           {0x51, 0x800, "Falkor-V1/Kryo"},
    {0x51, 0x802, "Kryo-3XX-Gold"},   {0x51, 0x803, "Kryo-3XX-Silver"},
    {0x51, 0x804, "Kryo-4XX-Gold"},   {0x51, 0x805, "Kryo-4XX-Silver"},
    {0x51, 0xc00, "Falkor"},          {0x56, 0x131, "Feroceon-88FR131"},
    {0x56, 0x581, "PJ4/PJ4b"},        {0x56, 0x584, "PJ4B-MP"},
    {0x61, 0x022, "Icestorm-M1"},     {0x61, 0x023, "Firestorm-M1"},
    {0x61, 0x024, "Icestorm-M1-Pro"}, {0x61, 0x025, "Firestorm-M1-Pro"},
    {0x61, 0x028, "Icestorm-M1-Max"}, {0x61, 0x029, "Firestorm-M1-Max"},
    {0x61, 0x032, "Blizzard-M2"},     {0x61, 0x033, "Avalanche-M2"},
    {0xc0, 0xac3, "Ampere-1"},        {0xc0, 0xac4, "Ampere-1a"},
};

const char CPUINFO_PATH[] = "/proc/cpuinfo";
// Enough for the blocks of several hundred cores; the rest is not needed to name them.
const std::size_t CPUINFO_LIMIT = 1 << 20;
const unsigned NO_IMPLEMENTER = ~0U;

const char* arm_vendor(unsigned implementer) {
    for (const ArmVendor& vendor : ARM_VENDORS) {
        if (vendor.implementer == implementer) {
            return vendor.name;
        }
    }
    return nullptr;
}

const char* arm_part(unsigned implementer, unsigned part) {
    for (const ArmPart& entry : ARM_PARTS) {
        if (entry.implementer == implementer && entry.part == part) {
            return entry.name;
        }
    }
    return nullptr;
}

// The value of a "key<tabs> : value" line whose key is the given one; false for another key.
bool field_value(const std::string& line, const char* key, std::string* value) {
    const std::size_t length = std::strlen(key);
    if (line.compare(0, length, key) != 0) {
        return false;
    }
    std::size_t at = length;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    if (at >= line.size() || line[at] != ':') {
        return false;
    }
    const std::size_t begin = line.find_first_not_of(" \t", at + 1);
    const std::size_t end = line.find_last_not_of(" \t\r");
    *value = begin == std::string::npos || end < begin ? "" : line.substr(begin, end - begin + 1);
    return true;
}

// A number as the kernel writes it (0x41, or decimal).
unsigned number_of(const std::string& text) {
    return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 0));
}

// One core's name: the table's, else the kernel's model name of its block, else its numbers.
std::string core_name(unsigned implementer, unsigned part, const std::string& model_name) {
    const char* vendor = arm_vendor(implementer);
    const char* name = arm_part(implementer, part);
    if (vendor != nullptr && name != nullptr) {
        return std::string(vendor) + " " + name;
    }
    if (!model_name.empty()) {
        return model_name;
    }
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "implementer 0x%02x part 0x%03x", implementer, part);
    return numbers;
}

void add_distinct(std::vector<std::string>* names, const std::string& name) {
    for (const std::string& known : *names) {
        if (known == name) {
            return;
        }
    }
    names->push_back(name);
}

std::string read_cpuinfo() {
    std::string text;
    std::FILE* file = std::fopen(CPUINFO_PATH, "r");
    if (file == nullptr) {
        return text;
    }
    char buffer[4096];
    std::size_t got = 0;
    while (text.size() < CPUINFO_LIMIT && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

} // namespace

char* cpu_name_from_cpuinfo(const char* text) {
    std::vector<std::string> names;
    std::string first_model_name;
    std::string model_name;
    unsigned implementer = NO_IMPLEMENTER;
    const char* line_start = text;
    while (*line_start != '\0') {
        const char* line_end = std::strchr(line_start, '\n');
        const std::size_t length = line_end != nullptr
                                       ? static_cast<std::size_t>(line_end - line_start)
                                       : std::strlen(line_start);
        const std::string line(line_start, length);
        line_start += line_end != nullptr ? length + 1 : length;
        std::string value;
        if (field_value(line, "processor", &value)) {
            // Each core's block starts anew.
            model_name.clear();
            implementer = NO_IMPLEMENTER;
        } else if (field_value(line, "model name", &value)) {
            model_name = value;
            first_model_name = first_model_name.empty() ? value : first_model_name;
        } else if (field_value(line, "CPU implementer", &value)) {
            implementer = number_of(value);
        } else if (field_value(line, "CPU part", &value) && implementer != NO_IMPLEMENTER) {
            add_distinct(&names, core_name(implementer, number_of(value), model_name));
        }
    }
    if (names.empty()) {
        return first_model_name.empty() ? nullptr : strdup(first_model_name.c_str());
    }
    // Cores of several kinds (big.LITTLE) are named in the order the kernel lists them.
    std::string joined = names[0];
    for (std::size_t i = 1; i < names.size(); ++i) {
        joined += " + " + names[i];
    }
    return strdup(joined.c_str());
}

char* get_cpuinfo_cpu_name(void) {
    const std::string text = read_cpuinfo();
    return cpu_name_from_cpuinfo(text.c_str());
}

} // namespace tamrel
