// The texts of the library's statuses, one per TB_STATUS_... value.
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

namespace {

// Indexed by the status; each says what the status says in its header comment.
const char* const STATUS_TEXTS[TB_STATUS_COUNT] = {
    "success",
    "a required pointer was null",
    "an argument was refused or exceeds what was detected",
    "a report file could not be opened, written or closed",
    "an engine thread, its argument block or the run's arrays could not be had",
    "a planned run needs more engine threads than this machine can run",
    "an engine build computed a wrong result in its verification",
    "an engine thread or a verification pass could not get its memory",
};

const char UNKNOWN_STATUS_TEXT[] = "unknown status";

} // namespace

extern "C" const char* tb_status_text(int status) {
    if (status < 0 || status >= TB_STATUS_COUNT) {
        return UNKNOWN_STATUS_TEXT;
    }
    return STATUS_TEXTS[status];
}
