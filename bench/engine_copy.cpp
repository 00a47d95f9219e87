// One copy of the kernel engine for tb_engine_compare: the engine's own source, its code starting
// TB_COMPARE_PADDING bytes after a 64-byte boundary. The compiler emits this top-level asm ahead
// of the engine's functions, so a padding that is a multiple of their alignment (16 bytes) moves
// every kernel by exactly that many bytes and changes nothing else.
#ifndef TB_COMPARE_PADDING
#error "TB_COMPARE_PADDING must give the bytes of padding before this copy's code"
#endif

#define TB_COMPARE_TEXT(value) #value
#define TB_COMPARE_NUMBER(value) TB_COMPARE_TEXT(value)

asm(".text\n\t.p2align 6\n\t.skip " TB_COMPARE_NUMBER(TB_COMPARE_PADDING) ", 0xcc\n");

#include "core.cpp"
