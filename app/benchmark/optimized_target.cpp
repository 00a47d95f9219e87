#include "optimized_target.h"

#include "console.h"

#include <cstdio>
#include <cstring>
#include <string>

const char APP_OPTIMIZED_TARGET_VARIABLE[] = "TB_OPTIMIZED_TARGET";

namespace {

// The targets of the copies, of all or only of those this processor runs, blank-separated.
std::string copy_list(const tb_context_t* context, bool runnable_only) {
    std::string list;
    const int count = tb_get_optimized_copy_count(context);
    for (int i = 0; i < count; ++i) {
        tb_engine_copy_t copy = {"", 0};
        if (tb_get_optimized_copy(context, i, &copy) == TB_STATUS_OK &&
            (copy.runnable != 0 || !runnable_only)) {
            list += list.empty() ? "" : " ";
            list += copy.target;
        }
    }
    return list;
}

// The variable's value as it may be shown on a terminal: its control characters (C0, DEL and
// C1 as UTF-8 encodes it) as blanks, so that a value cannot drive the terminal or break the line.
std::string shown_value(const char* value) {
    std::string shown;
    for (const char* at = value; *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        const auto next = static_cast<unsigned char>(at[1]);
        const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
        shown += byte < 0x20 || byte == 0x7F || c1 ? ' ' : *at;
        at += c1 ? 1 : 0;
    }
    return shown;
}

bool holds_copy(const tb_context_t* context, const char* target) {
    const int count = tb_get_optimized_copy_count(context);
    for (int i = 0; i < count; ++i) {
        tb_engine_copy_t copy = {"", 0};
        if (tb_get_optimized_copy(context, i, &copy) == TB_STATUS_OK &&
            std::strcmp(copy.target, target) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool app_force_optimized_target(tb_context_t* context, const char* target) {
    if (target == nullptr || target[0] == '\0' ||
        tb_set_optimized_target(context, target) == TB_STATUS_OK) {
        return true;
    }
    if (holds_copy(context, target)) {
        std::fprintf(stderr,
                     "%s: %s=%s: this processor cannot run that copy of the optimised engine; "
                     "it can run: %s\n",
                     APP_PROGRAM_NAME, APP_OPTIMIZED_TARGET_VARIABLE, shown_value(target).c_str(),
                     copy_list(context, true).c_str());
    } else {
        std::fprintf(stderr,
                     "%s: %s=%s: this program holds no copy of the optimised engine for that "
                     "target; it holds: %s\n",
                     APP_PROGRAM_NAME, APP_OPTIMIZED_TARGET_VARIABLE, shown_value(target).c_str(),
                     copy_list(context, false).c_str());
    }
    return false;
}
