/*
 * Turns the placement part of a benchmark record into an HTML block: a heading, a summary of the
 * processors, a sentence on the placement rule and a table with a row for each run that has places
 * of its own. The functions returning strings build plain text and never touch the file.
 * topology_section_write fetches their text and passes it to write_line and write_row, which
 * escape it on the way out. Output goes through the one ReportFile, with the result of each
 * escaped write and tab handed to report_check, so the writers themselves return nothing.
 */
#include "topology_section.h"

#include "html.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace tamrel {

namespace {

// Printed into the div tag as it stands, without escaping, so it must stay valid markup.
const char SECTION_ATTRIBUTES[] = "id=\"processor_topology\" style=\"margin-top: 2.5em;\"";
// The order must match the cells that topology_section_write gives write_row for each run.
const char* const COLUMNS[] = {"Run", "Build", "Threads", "Where they ran"};

// The start of a line at depth tabs.
void indent(ReportFile* out, int depth) {
    for (int level = 0; level < depth; ++level) {
        report_check(out, std::fputc('\t', out->file));
    }
}

// Cell and line text can hold names taken from the record, so it passes through here rather than
// report_printf. It is written up to its first null character.
void write_escaped(ReportFile* out, const std::string& text) {
    report_check(out, html_write_escaped(out->file, text.c_str()));
}

// Only exactly 1 takes the singular, so zero reads "0 packages".
std::string counted(long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A cache size in megabytes, whole or with one decimal ("18 MB", "1.5 MB"), or below one
// megabyte in kilobytes; "of unknown size" for a negative one (tb_cache_record_t).
std::string size_text(long long bytes) {
    const long long megabyte = 1024LL * 1024LL;
    char text[32];
    if (bytes < 0) {
        return "of unknown size";
    }
    if (bytes >= megabyte) {
        // The division is done in floating point to keep the fraction: 1572864 bytes give 1.5.
        const double megabytes = static_cast<double>(bytes) / static_cast<double>(megabyte);
        // The remainder, not the rounded value, picks the format, so a size a few kilobytes above
        // 18 MB prints as "18.0 MB".
        std::snprintf(text, sizeof text, bytes % megabyte == 0 ? "%.0f MB" : "%.1f MB", megabytes);
    } else {
        // Integer division drops the rest: 1536 bytes give "1 KB", and anything under 1024 gives
        // "0 KB".
        std::snprintf(text, sizeof text, "%lld KB", bytes / 1024);
    }
    return text;
}

// The caches of the highest level: "L3 18 MB", or "L3 2 x 32 MB" for one per package.
std::string last_level_caches(const tb_placement_record_t& placement) {
    // Points into the record's own array, and stays null when no cache qualifies, which gives an
    // empty text.
    const tb_cache_record_t* last = nullptr;
    for (int i = 0; placement.caches != nullptr && i < placement.cache_count; ++i) {
        const tb_cache_record_t& cache = placement.caches[i];
        // Caches without a type and instruction caches are passed over. On the same level the
        // larger size wins, so a known size beats a negative one; between equals the first stays.
        if (cache.type != nullptr && std::strcmp(cache.type, "instruction") != 0 &&
            (last == nullptr || cache.level > last->level ||
             (cache.level == last->level && cache.size_bytes > last->size_bytes))) {
            last = &cache;
        }
    }
    if (last == nullptr) {
        return "";
    }
    std::string text = "L" + std::to_string(last->level) + " ";
    if (last->instances > 1) {
        text += std::to_string(last->instances) + " x ";
    }
    return text + size_text(last->size_bytes);
}

// The CPUs of one thread, with its kind of core in brackets only when the machine has several
// kinds and the index lies inside core_kinds. A kind without a name shows its index, as in "CPU 4
// (kind 1)".
std::string one_place(const tb_placement_record_t& placement, const tb_thread_place_t& place) {
    if (place.cpus.cpus == nullptr || place.cpus.count < 1) {
        return "CPUs unknown";
    }
    std::string text =
        (place.cpus.count == 1 ? "CPU " : "CPUs ") + topology_section_cpu_ranges(place.cpus);
    if (placement.core_kinds != nullptr && placement.core_kind_count > 1 && place.core_kind >= 0 &&
        place.core_kind < placement.core_kind_count) {
        const tb_core_kind_record_t& kind = placement.core_kinds[place.core_kind];
        text += " (" +
                (kind.name == nullptr ? "kind " + std::to_string(place.core_kind)
                                      : std::string(kind.name)) +
                ")";
    }
    return text;
}

// Compares the lists position by position, so the same CPUs in another order count as different.
bool same_cpus(const tb_cpu_list_t& a, const tb_cpu_list_t& b) {
    // With a null array on either side the lists match only if both are null and their counts
    // agree; the loop below then never reads a null pointer.
    if (a.count != b.count || a.cpus == nullptr || b.cpus == nullptr) {
        return a.count == b.count && a.cpus == b.cpus;
    }
    for (int i = 0; i < a.count; ++i) {
        if (a.cpus[i] != b.cpus[i]) {
            return false;
        }
    }
    return true;
}

// Any rule other than the two tested gets the last sentence.
const char* rule_text(const tb_placement_record_t& placement) {
    if (placement.rule == TB_PLACEMENT_SCHEDULER) {
        return "Threads placed by the operating system's scheduler.";
    }
    if (placement.rule == TB_PLACEMENT_TOPOLOGY) {
        return "Threads placed by the topology: distinct cores first, the fastest kind first.";
    }
    return "Threads placed in the order of the process's CPUs: the topology could not be used.";
}

// An element on a line of its own, holding the text escaped.
void write_line(ReportFile* out, int depth, const char* tag, const char* attributes,
                const std::string& text) {
    indent(out, depth);
    // The attributes may be empty but not null, since the first character is read; an empty text
    // leaves no stray space in the tag.
    report_printf(out, "<%s%s%s>", tag, attributes[0] != '\0' ? " " : "", attributes);
    write_escaped(out, text);
    report_printf(out, "</%s>\n", tag);
}

void write_row(ReportFile* out, int depth, const std::vector<std::string>& cells, bool bold) {
    indent(out, depth);
    report_printf(out, "<tr>\n");
    for (const std::string& cell : cells) {
        indent(out, depth + 1);
        report_printf(out, "<td>%s", bold ? "<b>" : "");
        write_escaped(out, cell);
        report_printf(out, "%s</td>\n", bold ? "</b>" : "");
    }
    indent(out, depth);
    report_printf(out, "</tr>\n");
}

// A valid slot is enough here, while the table also asks for places and no copy, so a table can
// end up with its heading row alone.
bool any_run(const tb_benchmark_record_t& record) {
    for (const auto& build : record.runs) {
        for (const tb_run_record_t& run : build) {
            if (run.valid != 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Joins neighbours only when each number is one above the last, so the list should be ascending.
// For 0, 1, 2, 3, 8, 10, 11 the first pass stops at 3 and writes "0-3", then come "8" and "10,
// 11": a pair is listed, and a dash needs three or more. A null or empty list gives an empty text.
std::string topology_section_cpu_ranges(const tb_cpu_list_t& list) {
    std::string text;
    for (int i = 0; list.cpus != nullptr && i < list.count;) {
        int end = i;
        while (end + 1 < list.count && list.cpus[end + 1] == list.cpus[end] + 1) {
            ++end;
        }
        text += (text.empty() ? "" : ", ") + std::to_string(list.cpus[i]);
        if (end > i) {
            text += (end == i + 1 ? ", " : "-") + std::to_string(list.cpus[end]);
        }
        // The loop header has no step; this moves past the whole range just written.
        i = end + 1;
    }
    return text;
}

std::string topology_section_summary(const tb_placement_record_t& placement) {
    std::string text = counted(placement.packages, "package", "packages") + ", " +
                       counted(placement.cores, "core", "cores");
    if (placement.core_kind_count > 1) {
        text += " of " + std::to_string(placement.core_kind_count) + " kinds";
    }
    text += ", " + counted(placement.logical_cpus, "logical processor", "logical processors");
    if (placement.numa_nodes > 1) {
        text += ", " + counted(placement.numa_nodes, "NUMA node", "NUMA nodes");
    }
    const std::string caches = last_level_caches(placement);
    // Without a usable cache entry the line ends before the comma.
    return caches.empty() ? text : text + ", " + caches;
}

std::string topology_section_places(const tb_placement_record_t& placement,
                                    const tb_thread_place_t* places, int count) {
    if (places == nullptr) {
        return "unknown";
    }
    // A lone thread is never "alike", so it reads "1: CPU 0" rather than "all 1 threads".
    bool alike = count > 1;
    for (int i = 1; alike && i < count; ++i) {
        alike = same_cpus(places[i].cpus, places[0].cpus);
    }
    if (alike) {
        // Only the CPUs were compared; the kind of core shown is that of the first thread.
        return "all " + std::to_string(count) + " threads: " + one_place(placement, places[0]);
    }
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Threads are numbered from 1, though the array starts at 0.
        text +=
            (i == 0 ? "" : "; ") + std::to_string(i + 1) + ": " + one_place(placement, places[i]);
    }
    return text;
}

void topology_section_write(ReportFile* out, int depth, const tb_benchmark_record_t& record) {
    const tb_placement_record_t* placement = record.placement;
    // These checks come before any output, so a skipped section leaves no empty div behind.
    if (placement == nullptr || record.machine_known == 0 || !any_run(record)) {
        return;
    }
    indent(out, depth);
    report_printf(out, "<div %s>\n", SECTION_ATTRIBUTES);
    write_line(out, depth + 1, "h3", "class=\"thin_font\"", "Processor topology");
    write_line(out, depth + 1, "p", "",
               placement->topology_known != 0 ? topology_section_summary(*placement)
                                              : "The topology could not be read.");
    write_line(out, depth + 1, "p", "", rule_text(*placement));
    indent(out, depth + 1);
    report_printf(out, "<table class=\"grey_border\">\n");
    indent(out, depth + 2);
    report_printf(out, "<tbody>\n");
    write_row(out, depth + 3, std::vector<std::string>(std::begin(COLUMNS), std::end(COLUMNS)),
              true);
    // The build is the outer loop, so rows of the same build stand together.
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
            const tb_run_record_t& ran = record.runs[build][kind];
            // Places and their counts use the same build and run type indexes as the runs.
            const int count = placement->place_counts[build][kind];
            // A slot the scoring filled with another run's figures ran nothing of its own.
            if (ran.valid == 0 || ran.copy_of >= 0 || count < 1) {
                continue;
            }
            write_row(out, depth + 3,
                      {TB_RUN_TYPE_NAMES[kind], TB_OPTIMIZATION_NAMES[build], std::to_string(count),
                       topology_section_places(*placement, placement->places[build][kind], count)},
                      false);
        }
    }
    indent(out, depth + 2);
    report_printf(out, "</tbody>\n");
    indent(out, depth + 1);
    report_printf(out, "</table>\n");
    indent(out, depth);
    report_printf(out, "</div>\n");
}

} // namespace tamrel
