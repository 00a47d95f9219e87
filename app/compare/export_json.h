// The comparison as one JSON document, for scripts.
#ifndef TAMREL_APP_COMPARE_EXPORT_JSON_H
#define TAMREL_APP_COMPARE_EXPORT_JSON_H

#include "comparison.h"
#include "verdict.h"

#include <string>

// The sides with their files and counts, how the figures were judged, each figure with its
// medians, ratio, spreads, p-value and mark, the tally and the warnings; a number that is not
// known is null. doc/tamrel_compare.1 describes the document.
std::string export_json(const Comparison& comparison, const Verdict& verdict);

#endif
