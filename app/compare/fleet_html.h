// The fleet view as a self-contained HTML page: the table and an inline SVG chart of the ranked
// scores, outliers in red.
#ifndef TAMREL_APP_COMPARE_FLEET_HTML_H
#define TAMREL_APP_COMPARE_FLEET_HTML_H

#include "fleet.h"

#include <string>

// The page's text.
std::string fleet_html(const FleetTable& table);

// Writes the page through the library's report writer (tb_write_report_file), so a reader sees
// the previous page or the whole new one, and a path that is no regular file is refused. Its
// status; errno tells why after TB_STATUS_FILE_ERROR.
int fleet_write_html(const char* path, const FleetTable& table);

#endif
