// Uses the installed library from C++: a context, a setting, the system information.
#include <brellwin/tamrel_benchmark/tamrel_benchmark.h>

#include <cstdio>
#include <string>

int main() {
    tb_context_t* context = tb_init();
    if (context == nullptr) {
        std::fprintf(stderr, "consumer_cpp: tb_init failed\n");
        return 1;
    }
    // Value initialisation leaves null texts and zero cores, so the check below catches a call
    // that filled nothing in.
    tb_system_info_t info{};
    // Both calls run before the check; C++ leaves their order open, and neither needs the other's
    // result.
    const int status = tb_set_comment(context, "consumer") + tb_get_system_info(context, &info);
    if (status != TB_STATUS_OK || info.version == nullptr || info.logical_cores < 1) {
        std::fprintf(stderr, "consumer_cpp: the library answered with status %d\n", status);
        tb_cleanup(context);
        return 1;
    }
    // Starting from a std::string makes each + a concatenation, and copies the texts before the
    // cleanup.
    const std::string line = std::string("C++ consumer: version ") + info.version +
                             ", compiled by " + info.compiler + ", build names " +
                             TB_OPTIMIZATION_NAMES[0] + " and " + TB_OPTIMIZATION_NAMES[1];
    std::printf("%s\n", line.c_str());
    return tb_cleanup(context);
}
