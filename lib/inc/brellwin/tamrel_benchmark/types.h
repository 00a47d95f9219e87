/* Records and enumerations shared by the library, its front end and its reports.
 * Plain C so that any language with a C FFI can read a result record. */
#ifndef BRELLWIN_TAMREL_BENCHMARK_TYPES_H
#define BRELLWIN_TAMREL_BENCHMARK_TYPES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Number of kernels: the bound of every walk over kernel speeds. */
enum { TB_KERNEL_COUNT = 24 };

/* Kind of a run; also the index into TB_RUN_TYPE_NAMES and tb_optimization_result_t.runs. */
typedef enum tb_run_type_t {
    TB_RUN_MANUAL = 0,
    TB_RUN_SINGLE_CORE = 1,
    TB_RUN_MULTI_CORE = 2,
    TB_RUN_QUAD_CORE = 3,
    TB_RUN_WORKSTATION = 4
} tb_run_type_t;

enum { TB_RUN_TYPE_COUNT = 5 };

/* Build of the kernel engine; also the index into tb_result_t.optimizations. */
typedef enum tb_optimization_t { TB_NON_OPTIMIZED = 0, TB_OPTIMIZED = 1 } tb_optimization_t;

enum { TB_OPTIMIZATION_COUNT = 2 };

/* What a benchmark plans. Any value other than Manual and Workstation plans like Full. */
typedef enum tb_execution_mode_t {
    TB_MODE_MANUAL = 0,
    TB_MODE_FULL = 1,
    TB_MODE_WORKSTATION = 2
} tb_execution_mode_t;

enum { TB_EXECUTION_MODE_COUNT = 3 };

/* Result of one run; speeds in MFLOPS. */
typedef struct tb_run_result_t {
    /* Non-zero when the benchmark ran this run type in this build (or filled it with the figures
     * of a run of the same thread count); 0 for a run type it did not run. */
    int valid;
    double score;
    /* The MP ratio: this run's score over the Single core run's score of the same build; 0 when
     * the build has no Single core run. */
    double ratio;
    double maximum;
    double average;
    double geometric;
    double harmonic;
    double minimum;
    double kernels[TB_KERNEL_COUNT];
} tb_run_result_t;

/* System information head. All texts are borrowed: compiler and version are static, cpu_name
 * belongs to the context and stays readable until tb_cleanup. */
typedef struct tb_system_info_t {
    const char* compiler;
    const char* version;
    const char* cpu_name;
    /* The detected count: the logical processors this process may use. */
    int logical_cores;
} tb_system_info_t;

/* Results of one build of the engine (a tb_optimization_t value indexes them). */
typedef struct tb_optimization_result_t {
    double score;
    /* The optimized ratio: this build's score over the Non optimized build's score. */
    double ratio;
    tb_run_result_t runs[TB_RUN_TYPE_COUNT];
} tb_optimization_result_t;

/* Whole result of a benchmark; owned by the caller and holding no owned pointers. */
typedef struct tb_result_t {
    tb_system_info_t system;
    char date[32];
    char comment[128];
    /* The thread count of the benchmark's last run: the reports' "Logical cores". */
    int core_count;
    tb_optimization_result_t optimizations[TB_OPTIMIZATION_COUNT];
} tb_result_t;

#ifdef __cplusplus
}
#endif

#endif
