// Markup helpers of the HTML report, open to the tests.
#ifndef TAMREL_LIB_SRC_REPORT_HTML_H
#define TAMREL_LIB_SRC_REPORT_HTML_H

#include <cstdio>

namespace tamrel {

// Writes text with & < > " ' replaced by their character references, so any text shows as
// typed. Returns a negative value when a write failed.
int html_write_escaped(std::FILE* file, const char* text);

} // namespace tamrel

#endif
