// The texts of the library's statuses, one per TB_STATUS_... value, from the public list.
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

namespace {

#define TB_STATUS_VALUE(name, value, text) value,
constexpr int STATUS_VALUES[] = {TB_STATUS_LIST(TB_STATUS_VALUE)};
#undef TB_STATUS_VALUE

// The texts are indexed by the status, so the list's values must be 0, 1, 2 ... in its order.
constexpr bool values_follow_the_list_order() {
    int expected = 0;
    for (const int value : STATUS_VALUES) {
        if (value != expected++) {
            return false;
        }
    }
    return true;
}
static_assert(values_follow_the_list_order(), "TB_STATUS_LIST values must run 0, 1, 2 ...");

#define TB_STATUS_TEXT(name, value, text) text,
const char* const STATUS_TEXTS[TB_STATUS_COUNT] = {TB_STATUS_LIST(TB_STATUS_TEXT)};
#undef TB_STATUS_TEXT

const char UNKNOWN_STATUS_TEXT[] = "unknown status";

} // namespace

extern "C" const char* tb_status_text(int status) {
    if (status < 0 || status >= TB_STATUS_COUNT) {
        return UNKNOWN_STATUS_TEXT;
    }
    return STATUS_TEXTS[status];
}
