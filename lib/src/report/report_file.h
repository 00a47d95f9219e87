// The report file: a report written whole into a new file that replaces the previous one only
// then.
#ifndef TAMREL_LIB_SRC_REPORT_REPORT_FILE_H
#define TAMREL_LIB_SRC_REPORT_REPORT_FILE_H

#include <cstdio>

namespace tamrel {

// A report being written: a new temporary file next to the final name, which replaces the
// report only once it is whole and on disk, so a failure never leaves a cut report and a link
// at the final name is never followed. It remembers the errno of its first failed write, so a
// full disk is reported with its cause instead of as success.
struct ReportFile {
    std::FILE* file;
    int first_errno;
    // The final name, borrowed from the caller until report_close.
    const char* path;
    // The temporary file's name (a heap text) until report_close renames or removes it.
    char* temporary_path;
    // The slot that lists the temporary file for tb_remove_unfinished_reports; -1 for none.
    int unfinished_slot;
};

// Creates the temporary file for a report at path and lists it for tb_remove_unfinished_reports
// until report_close. False with errno set when path names something other than a regular file
// (EISDIR for a folder, EEXIST for a link, FIFO, device or socket) or the file cannot be
// created; nothing is left behind then.
bool report_open(ReportFile* out, const char* path, const char* mode);
// Takes the result of a formatted write on out->file and remembers errno if it failed.
void report_check(ReportFile* out, int written);
int report_printf(ReportFile* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The status of a report that failed with this errno: TB_STATUS_OUT_OF_MEMORY for ENOMEM, else
// TB_STATUS_FILE_ERROR.
int report_failure_status(int error);

// Flushes, syncs and closes the temporary file and renames it over the final name:
// TB_STATUS_OK, or report_failure_status of the errno of the first failure when any write, the
// flush, the sync, the close or the rename failed; then the temporary file is removed and the
// previous report at the final name is left as it was.
int report_close(ReportFile* out);

// Makes the temporary file's data durable before the rename: fsync. Tests put a failing stand-in
// here to play a disk that fails at the end.
extern int (*g_report_sync_file)(int descriptor);

} // namespace tamrel

#endif
