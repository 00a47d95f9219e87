// The fleet view as a self-contained HTML page: the table and an inline SVG chart of the ranked
// scores, outliers in red.
#ifndef TAMREL_APP_COMPARE_FLEET_HTML_H
#define TAMREL_APP_COMPARE_FLEET_HTML_H

#include "fleet.h"

#include <string>

// The page's text.
std::string fleet_html(const FleetTable& table);

// Writes the page to a new temporary file beside path and renames it over path, so a reader
// sees the previous page or the whole new one. False with the reason when it cannot.
bool fleet_write_html(const char* path, const FleetTable& table, std::string* reason);

#endif
