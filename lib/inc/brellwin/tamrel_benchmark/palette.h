/* The colours of the HTML report and its charts, as CSS hexadecimal texts, so that other pages
 * about the benchmark's figures (tamrel_compare's fleet page) look like the report. Plain string
 * literals, usable from C and in concatenations such as "color: " TB_PALETTE_TEXT ";". */
#ifndef BRELLWIN_TAMREL_BENCHMARK_PALETTE_H
#define BRELLWIN_TAMREL_BENCHMARK_PALETTE_H

/* The Non optimized build's blue, and a darker shade of it that reads as text on white. */
#define TB_PALETTE_BLUE "#1e90ff"
#define TB_PALETTE_DARK_BLUE "#1864b4"
/* The Optimized build's grey, and its darker shade. */
#define TB_PALETTE_GREY "#909090"
#define TB_PALETTE_DARK_GREY "#606060"
/* Text on the blue or grey headings. */
#define TB_PALETTE_LIGHT_TEXT "#f0f8ff"
/* Body text, grid lines, every other row's stripe and notes. */
#define TB_PALETTE_TEXT "#333333"
#define TB_PALETTE_GRID "#d0d0d0"
#define TB_PALETTE_MINOR_GRID "#ececec"
#define TB_PALETTE_STRIPE "#f3f6f9"
#define TB_PALETTE_NOTE "#777777"
/* What is worse: a slower kernel, an outlier, a point where a sweep's threads start to share. */
#define TB_PALETTE_WORSE "#c0392b"
/* A reference line: a sweep's ideal speed-up. */
#define TB_PALETTE_GREEN "#2e8b57"

#endif
