// The usage text as a user must see it, written out independently of the program's own copy.
#ifndef TAMREL_TESTS_USAGE_TEXT_H
#define TAMREL_TESTS_USAGE_TEXT_H

inline const char EXPECTED_USAGE_TEXT[] =
    "Brellwin Tamrel Benchmark\n"
    "Usage:\n"
    "\t -o <file>    ..... .txt and .html reports file name      [default "
    "tamrel_benchmark_report]\n"
    "\t -c <comment> ..... comment added to the report\n"
    "\t -j <cores>   ..... number of cores (0 - auto detection)  [default 1]\n"
    "\t -t <seconds> ..... execution time in seconds per kernel  [default 0.5]\n"
    "\t -w           ..... enable workstation mode               [default off]\n";

#endif
