// A scratch folder shaped like /sys/devices/system/cpu, for the frequency governor and driver
// queries.
#ifndef TAMREL_TESTS_SYSFS_FIXTURE_H
#define TAMREL_TESTS_SYSFS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CpuFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        char folder_template[] = "/tmp/tb_cpu_XXXXXX";
        ASSERT_NE(mkdtemp(folder_template), nullptr);
        folder = folder_template;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Writes text as the scaling_governor of the named processor folder ("cpu3").
    void set_governor(const std::string& cpu, const std::string& text) {
        const std::filesystem::path cpufreq = std::filesystem::path(folder) / cpu / "cpufreq";
        std::filesystem::create_directories(cpufreq);
        std::ofstream(cpufreq / "scaling_governor") << text;
    }

    // Writes text as the scaling_driver of the named processor folder.
    void set_driver(const std::string& cpu, const std::string& text) {
        const std::filesystem::path cpufreq = std::filesystem::path(folder) / cpu / "cpufreq";
        std::filesystem::create_directories(cpufreq);
        std::ofstream(cpufreq / "scaling_driver") << text;
    }

    std::string folder;
};

#endif
