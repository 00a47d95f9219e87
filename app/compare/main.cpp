// tamrel_compare: compares two JSON records of the benchmark. Exit status 0 when it compared, 1
// when a file is missing or holds no record it can read, 2 for a bad command line.
#include "compare.h"
#include "record.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char PROGRAM_NAME[] = "tamrel_compare";
constexpr double DEFAULT_PERCENT = 5.0;
constexpr int EXIT_USAGE = 2;

constexpr char USAGE_TEXT[] =
    "Usage: tamrel_compare [-p <percent>] OLD.json NEW.json\n"
    "Compares two JSON records of the Brellwin Tamrel Benchmark: the scores, MP ratios and\n"
    "kernel speeds of every run type both hold, old, new and new/old.\n"
    "\t -p <percent> ..... mark figures that moved by more than this  [default 5]\n"
    "\t -h, --help   ..... show this text\n";

struct Options {
    const char* paths[2];
    double percent;
};

int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s", PROGRAM_NAME, message.c_str(), USAGE_TEXT);
    return EXIT_USAGE;
}

bool read_percent(const char* text, double* percent) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < 0.0) {
        return false;
    }
    *percent = value;
    return true;
}

// 0 when the options are complete; else the exit status, after the usage text or an error.
int parse_options(int argc, char** argv, Options* options) {
    options->percent = DEFAULT_PERCENT;
    int files = 0;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "-h" || argument == "--help") {
            std::printf("%s", USAGE_TEXT);
            std::exit(0);
        }
        if (argument == "-p") {
            if (index + 1 >= argc) {
                return usage_error("option '-p' needs a value");
            }
            if (!read_percent(argv[index + 1], &options->percent)) {
                return usage_error(std::string("invalid percentage '") + argv[index + 1] +
                                   "' (a finite number, not negative)");
            }
            ++index;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usage_error("unknown option '" + argument + "'");
        } else if (files == 2) {
            return usage_error("unexpected argument '" + argument + "'");
        } else {
            options->paths[files++] = argv[index];
        }
    }
    if (files < 2) {
        return usage_error("two records are needed, the old and the new one");
    }
    return 0;
}

bool read_or_explain(const char* path, Record* record) {
    std::string reason;
    if (record_read(path, record, &reason)) {
        return true;
    }
    std::fprintf(stderr, "%s: '%s': %s\n", PROGRAM_NAME, path, reason.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    Options options = {{nullptr, nullptr}, DEFAULT_PERCENT};
    const int status = parse_options(argc, argv, &options);
    if (status != 0) {
        return status;
    }
    Record old_record;
    Record new_record;
    if (!read_or_explain(options.paths[0], &old_record) ||
        !read_or_explain(options.paths[1], &new_record)) {
        return EXIT_FAILURE;
    }
    const CompareInput input = {options.paths[0], &old_record, options.paths[1], &new_record,
                                options.percent};
    errno = 0;
    if (compare_print(stdout, input) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write the comparison: %s\n", PROGRAM_NAME,
                     std::strerror(errno != 0 ? errno : EIO));
        return EXIT_FAILURE;
    }
    return 0;
}
