// The usage text as a user must see it, written out independently of the program's own copy.
#ifndef TAMREL_TESTS_USAGE_TEXT_H
#define TAMREL_TESTS_USAGE_TEXT_H

// The seven lines every version of the program begins its usage text with.
#define EXPECTED_SPECIFIED_USAGE_LINES                                                             \
    "Brellwin Tamrel Benchmark\n"                                                                  \
    "Usage:\n"                                                                                     \
    "\t -o <file>    ..... .txt and .html reports file name      [default "                        \
    "tamrel_benchmark_report]\n"                                                                   \
    "\t -c <comment> ..... comment added to the report\n"                                          \
    "\t -j <cores>   ..... number of cores (0 - auto detection)  [default 1]\n"                    \
    "\t -t <seconds> ..... execution time in seconds per kernel  [default 0.5]\n"                  \
    "\t -w           ..... enable workstation mode               [default off]\n"

inline const char EXPECTED_SPECIFIED_USAGE_TEXT[] = EXPECTED_SPECIFIED_USAGE_LINES;

// The whole text: the seven lines, then the options added after them.
inline const char EXPECTED_USAGE_TEXT[] = EXPECTED_SPECIFIED_USAGE_LINES
    "\t -r <count>   ..... repetitions, median reports (--repetitions)\n"
    "\t -b <build>   ..... nonoptimized|optimized|both (--build) [default nonoptimized]\n"
    "\t -q           ..... no progress line (--quiet)            [default off]\n"
    "\t -h           ..... this text (--help)\n"
    "\t --version    ..... version, compiler and engine copies\n"
    "\t --placement scheduler|topology ..... where the threads run: left to the scheduler, or on\n"
    "\t                distinct cores by the machine's topology  [default topology]\n"
    "\t --sweep      ..... one Manual run per thread count the topology suggests;\n"
    "\t                -j 1,2,4 (a list) runs these counts\n"
    "\t Long names of -o -c -j -t -w: --output --comment --threads --time --workstation\n"
    "\t A value may be joined (-j4, --threads=4); -qw is -q -w; -- ends the options\n";

#endif
