/* What can make a benchmark's figures mislead, worked out in one place for tb_get_warning_texts
 * and for the record of each benchmark. */
#ifndef TAMREL_LIB_SRC_WARNINGS_H
#define TAMREL_LIB_SRC_WARNINGS_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

namespace tamrel {

struct ContextSettings;
struct ContextMachine;

/* The governor (read below the processors' sysfs folder) and the build's facts. */
void warnings_measurement(const char* cpu_sysfs_folder, tb_measurement_warnings_t* warnings);
/* The warnings a benchmark with these settings gets on this machine, in their order. */
void warnings_make(const ContextSettings& settings, const ContextMachine& machine,
                   const char* cpu_sysfs_folder, tb_warning_texts_t* warnings);

} // namespace tamrel

#endif
