// The comparison's table as Markdown, to paste into a review.
#ifndef TAMREL_APP_COMPARE_EXPORT_MARKDOWN_H
#define TAMREL_APP_COMPARE_EXPORT_MARKDOWN_H

#include "comparison.h"
#include "verdict.h"

#include <string>

// The columns and figures of the text table: the rank test's and the spreads' only where they
// apply.
std::string export_markdown(const Comparison& comparison, const Verdict& verdict);

#endif
