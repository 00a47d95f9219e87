# Captures the first line of the C++ compiler's own version output, so the library names the
# compiler that built it, the architecture it is built for, and whether the build runs with
# sanitizers.
execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} --version
    OUTPUT_VARIABLE tb_compiler_output
    ERROR_QUIET
    RESULT_VARIABLE tb_compiler_status)
if(tb_compiler_status EQUAL 0 AND tb_compiler_output)
    string(REGEX REPLACE "\n.*" "" tb_compiler_line "${tb_compiler_output}")
else()
    set(tb_compiler_line "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
endif()
string(STRIP "${tb_compiler_line}" tb_compiler_line)
string(REPLACE "\\" "\\\\" tb_compiler_line "${tb_compiler_line}")
string(REPLACE "\"" "\\\"" tb_compiler_line "${tb_compiler_line}")
set(TB_COMPILER_TEXT "${tb_compiler_line}")
set(TB_VERSION_TEXT "${PROJECT_VERSION}")
# The architecture under the name Linux gives it (uname -m), whatever the system calls it.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" TB_ARCHITECTURE_TEXT)
if(TB_ARCHITECTURE_TEXT MATCHES "^(amd64|x64)$")
    set(TB_ARCHITECTURE_TEXT x86_64)
elseif(TB_ARCHITECTURE_TEXT STREQUAL "arm64")
    set(TB_ARCHITECTURE_TEXT aarch64)
endif()
if(TB_SANITIZE_ADDRESS_UNDEFINED OR TB_SANITIZE_THREAD)
    set(TB_BUILT_WITH_SANITIZERS 1)
else()
    set(TB_BUILT_WITH_SANITIZERS 0)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_info.h.in ${PROJECT_BINARY_DIR}/generated/build_info.h @ONLY)
