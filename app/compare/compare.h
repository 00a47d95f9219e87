// Running a comparison of two sides of record files: read them, compare, write the chosen form
// to standard output, and say with the exit status what was found. The command line and the
// interleaved runner both come here, so that a comparison they start is the same.
#ifndef TAMREL_APP_COMPARE_COMPARE_H
#define TAMREL_APP_COMPARE_COMPARE_H

#include <string>
#include <vector>

// The program's exit statuses.
constexpr int COMPARE_EXIT_DONE = 0;
// A file missing or refused, or the output could not be written (and a fleet's failed benchmark).
constexpr int COMPARE_EXIT_FAILURE = 1;
constexpr int COMPARE_EXIT_USAGE = 2;
// --fail-if-slower and something is slower; or the fleet has outliers.
constexpr int COMPARE_EXIT_SLOWER = 3;
// --fail-if-slower and no verdict could be reached: a side has too few records for the test to
// reach alpha, or nothing was compared.
constexpr int COMPARE_EXIT_NO_VERDICT = 4;

// The forms of the comparison: the text table with its head, the table as CSV or as Markdown,
// or one JSON document.
enum CompareFormat { COMPARE_TEXT = 0, COMPARE_CSV = 1, COMPARE_MARKDOWN = 2, COMPARE_JSON = 3 };

// What the command line says about the comparison's output and verdict.
struct CompareOutput {
    CompareFormat format;
    // A figure that moved by more than this many percent of its old value is marked.
    double percent;
    // The verdict's level (--alpha), and whether it judges single kernels too (--kernels).
    double alpha;
    bool kernels;
    // The exit status says the verdict.
    bool fail_if_slower;
};

// The output of a plain `tamrel_compare OLD... -- NEW...`: text, 5 %, alpha 0.05, the scores
// only, exit status 0 whatever the verdict.
CompareOutput compare_default_output();

// Runs the comparison exactly as `tamrel_compare [options] OLD... -- NEW...` does: reads every
// file (each refused one is named with its reason on standard error, and then nothing is
// compared), writes the chosen form to standard output (CSV, which has no place for them, gives
// the warnings to standard error), and returns the exit status: COMPARE_EXIT_DONE, or
// COMPARE_EXIT_FAILURE for a refused file or an output that could not be written, or with
// fail_if_slower the verdict's: COMPARE_EXIT_SLOWER when slower, COMPARE_EXIT_NO_VERDICT when
// none could be reached (a message on standard error says why). COMPARE_EXIT_USAGE when a side
// has no path.
int compare_run(const std::vector<std::string>& old_paths,
                const std::vector<std::string>& new_paths, const CompareOutput& output);

#endif
