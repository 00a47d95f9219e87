/* Facts about the machine, one function per fact. */
#ifndef TAMREL_BENCHMARK_PLATFORM_H
#define TAMREL_BENCHMARK_PLATFORM_H

/* Logical processors currently online; -1 when the query fails. */
int get_core_count(void);

/* Bytes of physical memory; 0 when the query fails. */
long long get_physical_memory(void);

/* The processor's name as a new heap text that the caller releases, or null when memory cannot
 * be had. "No CPUID information" when the processor does not name itself. */
char* get_cpu_name(void);

/* The processor name from the 48 bytes of the brand leaves, cut at the first zero byte. */
char* cpu_name_from_brand(const char brand[48]);

#endif
