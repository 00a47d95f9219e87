// Pieces of the JSON record writer, open to the tests.
#ifndef TAMREL_LIB_SRC_REPORT_JSON_H
#define TAMREL_LIB_SRC_REPORT_JSON_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <string>

namespace tamrel {

// A benchmark date "HH:MM DD/MM/YYYY" as ISO 8601 local time "YYYY-MM-DDTHH:MM"; empty when the
// text has another form or names no real hour, minute, day or month.
std::string json_iso_date(const char* date);

// The whole record as text, ending in a line break; false when memory ran out.
bool json_record_text(const tb_result_t& result, const tb_benchmark_record_t& record,
                      std::string* text);

} // namespace tamrel

#endif
