/* TB_API marks what the library offers its callers. The library is built with hidden symbols,
 * so a shared build exports exactly the functions and tables so marked; in the static archive
 * the mark changes nothing. */
#ifndef BRELLWIN_TAMREL_BENCHMARK_EXPORT_H
#define BRELLWIN_TAMREL_BENCHMARK_EXPORT_H

#if defined(__GNUC__)
#define TB_API __attribute__((visibility("default")))
#else
#define TB_API
#endif

#endif
