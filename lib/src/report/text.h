// Cell writers of the text report's tables. Each writes one piece of a row to an open file and
// returns what the formatted write returns; only the divider ends its line.
#ifndef TAMREL_LIB_SRC_REPORT_TEXT_H
#define TAMREL_LIB_SRC_REPORT_TEXT_H

#include <cstdio>

namespace tamrel {

// "+", 15 "-", then count times "+" and 13 "-", then "+" and CR LF.
int text_print_table_divider(std::FILE* file, int count);
// "| text|" with the text left-aligned in 14 characters.
int text_print_str_first_cell(std::FILE* file, const char* text);
// "text |" with the text right-aligned in 12 characters.
int text_print_str_cell(std::FILE* file, const char* text);
// "value |" right-aligned in 12 characters at the score precision of the value.
int text_print_float_cell(std::FILE* file, double value);
// "| number|" with the number left-aligned in 14 characters.
int text_print_int_first_cell(std::FILE* file, int number);

} // namespace tamrel

#endif
