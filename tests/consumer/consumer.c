/* Uses the installed library from C: a context, a setting, the system information. The build
 * passes EXPECTED_VERSION, the version that find_package or pkg-config found, which must be the
 * library's own. */
#include <brellwin/tamrel_benchmark/tamrel_benchmark.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    tb_context_t* context = tb_init();
    if (context == NULL) {
        fprintf(stderr, "consumer_c: tb_init failed\n");
        return 1;
    }
    tb_system_info_t info = {NULL, NULL, NULL, 0};
    const int status = tb_set_execution_time(context, 0.25) + tb_get_system_info(context, &info);
    if (status != TB_STATUS_OK || info.version == NULL || info.logical_cores < 1) {
        fprintf(stderr, "consumer_c: the library answered with status %d\n", status);
        tb_cleanup(context);
        return 1;
    }
    if (strcmp(info.version, EXPECTED_VERSION) != 0) {
        fprintf(stderr, "consumer_c: found version %s, but the library is %s\n", EXPECTED_VERSION,
                info.version);
        tb_cleanup(context);
        return 1;
    }
    printf("C consumer: version %s, %d logical cores, %s, first kernel %s\n", info.version,
           info.logical_cores, info.cpu_name, TB_KERNEL_NAMES[0]);
    return tb_cleanup(context);
}
