// The comparison from files to the exit status; the figures and the forms are the comparison's
// and the exporters' business.
#include "compare.h"

#include "comparison.h"
#include "export_csv.h"
#include "export_json.h"
#include "export_markdown.h"
#include "export_text.h"
#include "verdict.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char PROGRAM_NAME[] = "tamrel_compare";
constexpr double DEFAULT_PERCENT = 5.0;

// Reads every file of a side into it; false when one was refused (each is named on standard
// error).
bool read_side(const std::vector<std::string>& paths, CompareSide* side, size_t* refused) {
    // A refused file does not end the loop, so one run names every bad file of the side rather
    // than just the first.
    for (const std::string& path : paths) {
        Record record;
        std::string reason;
        if (!record_read(path.c_str(), &record, &reason)) {
            std::fprintf(stderr, "%s: '%s': %s\n", PROGRAM_NAME, path.c_str(), reason.c_str());
            *refused += 1;
            continue;
        }
        // Path and record are added together, and only after a successful read, so the same index
        // in both vectors means the same file.
        side->paths.push_back(path);
        side->records.push_back(record);
    }
    // The count belongs to the caller and adds up over both sides: a refusal on the old side makes
    // the call for the new side return false too.
    return *refused == 0;
}

std::string exported(const Comparison& comparison, const Verdict& verdict, CompareFormat format) {
    switch (format) {
        case COMPARE_CSV:
            return export_csv(comparison, verdict);
        case COMPARE_MARKDOWN:
            return export_markdown(comparison, verdict);
        case COMPARE_JSON:
            return export_json(comparison, verdict);
        // Text leaves the switch for the return below it, which also serves a value outside the
        // enum.
        case COMPARE_TEXT:
            break;
    }
    return export_text(comparison, verdict);
}

// The exit status of --fail-if-slower, with a message where there is no verdict.
int verdict_status(const Verdict& verdict) {
    switch (verdict.outcome) {
        case VERDICT_SLOWER:
            return COMPARE_EXIT_SLOWER;
        case VERDICT_TOO_FEW:
        case VERDICT_NOTHING_COMPARED:
            std::fprintf(stderr, "%s: --fail-if-slower: %s\n", PROGRAM_NAME,
                         verdict.summary.c_str());
            return COMPARE_EXIT_NO_VERDICT;
        case VERDICT_NOT_SLOWER:
            break;
    }
    return COMPARE_EXIT_DONE;
}

int output_failed() {
    // A failed write need not set errno; EIO then stands in, so that the message does not end in
    // the text for "no error".
    std::fprintf(stderr, "%s: cannot write the comparison: %s\n", PROGRAM_NAME,
                 std::strerror(errno != 0 ? errno : EIO));
    return COMPARE_EXIT_FAILURE;
}

} // namespace

CompareOutput compare_default_output() {
    return {COMPARE_TEXT, DEFAULT_PERCENT, VERDICT_DEFAULT_ALPHA, false, false};
}

int compare_run(const std::vector<std::string>& old_paths,
                const std::vector<std::string>& new_paths, const CompareOutput& output) {
    // Must come before the comparison, which takes records[0] of each side without checking.
    if (old_paths.empty() || new_paths.empty()) {
        std::fprintf(stderr, "%s: each side needs one or more records\n", PROGRAM_NAME);
        return COMPARE_EXIT_USAGE;
    }
    // The comparison keeps pointers to both sides, so they must live until the export and the
    // verdict are done.
    CompareSide old_side;
    CompareSide new_side;
    size_t refused = 0;
    read_side(old_paths, &old_side, &refused);
    read_side(new_paths, &new_side, &refused);
    const size_t given = old_paths.size() + new_paths.size();
    if (refused > 0) {
        // With 10 files and 1 refused this prints 10 given, 9 read, 1 refused; for a plain pair
        // the message from read_side is enough.
        if (given > 2) {
            std::fprintf(stderr, "%s: %zu records given, %zu read, %zu refused: nothing compared\n",
                         PROGRAM_NAME, given, given - refused, refused);
        }
        return COMPARE_EXIT_FAILURE;
    }
    // Neither side is empty here, so 2 in all means one on each.
    if (given == 2) {
        std::fprintf(stderr,
                     "%s: one record on each side cannot tell noise from change; give 4 or more "
                     "on each side (OLD... -- NEW...) for a rank test\n",
                     PROGRAM_NAME);
    }
    const Comparison comparison = comparison_make(old_side, new_side, output.percent, output.alpha);
    const Verdict verdict =
        verdict_decide(comparison, {output.percent, output.alpha, output.kernels});
    const std::string text = exported(comparison, verdict, output.format);
    // Cleared so that output_failed cannot report an error left by an earlier call.
    errno = 0;
    // fputs may only fill the buffer; the flush brings out a failure such as a full disk while the
    // exit status can still tell it.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        return output_failed();
    }
    // Text, Markdown and JSON hold the warnings; the CSV table leaves them to standard error.
    if (output.format == COMPARE_CSV) {
        for (const std::string& warning : comparison.warnings) {
            std::fprintf(stderr, "%s: %s\n", PROGRAM_NAME, warning.c_str());
        }
    }
    return output.fail_if_slower ? verdict_status(verdict) : COMPARE_EXIT_DONE;
}
