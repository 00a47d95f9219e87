# The Debian package, made by CPack's DEB generator (cmake --workflow --preset package). It holds
# everything cmake --install puts in place: the program, its manual page, the library with its
# headers, CMake package and pkg-config file, and the package's copyright and change log.

# A package is meant for other machines: the instruction sets of its optimised engine are the
# ones named by TB_OPTIMIZED_ARCH, never that of the machine that happens to build it. The x86-64
# package holds one copy per x86-64 level and runs the best that the processor can run.
list(LENGTH TB_OPTIMIZED_TARGETS tb_package_copy_count)
if(tb_package_copy_count GREATER 1)
    list(JOIN TB_OPTIMIZED_TARGETS ", " tb_package_targets)
    list(TRANSFORM TB_OPTIMIZED_TARGETS PREPEND "-march=" OUTPUT_VARIABLE tb_package_marches)
    list(JOIN tb_package_marches " " tb_package_marches)
    set(tb_package_arch_text "Its optimised engine is compiled once for each of ${tb_package_targets} \
(${tb_package_marches}). At start the program runs the best copy that the processor and its \
operating system can run, and TB_OPTIMIZED_TARGET chooses a lower one.")
elseif(TB_OPTIMIZED_ARCH STREQUAL "native")
    set(tb_package_arch_text "Its optimised engine is compiled for the instruction set of the \
machine that built it (-march=native). On a processor without those instructions the optimised \
runs cannot execute.")
elseif(TB_OPTIMIZED_ARCH)
    set(tb_package_arch_text "Its optimised engine is compiled for ${TB_OPTIMIZED_ARCH} \
(-march=${TB_OPTIMIZED_ARCH}). On a processor without those instructions the optimised runs cannot \
execute.")
else()
    set(tb_package_arch_text "Its optimised engine is compiled for the compiler's default \
instruction set (no -march=).")
endif()

install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
tb_install_compressed(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamrel-benchmark)
set(CPACK_PACKAGE_VENDOR "Brellwin")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brellwin Tamrel Benchmark developers <benchmark@brellwin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "processor benchmark with 24 numerical kernels")
# The control file's long description: paragraphs wrapped to lines of at most 79 characters.
function(tb_wrap_paragraphs output)
    set(text "")
    foreach(paragraph IN LISTS ARGN)
        if(text)
            string(APPEND text "\n\n")
        endif()
        string(REGEX MATCHALL "[^ ]+" words "${paragraph}")
        set(line "")
        foreach(word IN LISTS words)
            string(LENGTH "${line} ${word}" length)
            if(line AND length GREATER 79)
                string(APPEND text "${line}\n")
                set(line "${word}")
            elseif(line)
                string(APPEND line " ${word}")
            else()
                set(line "${word}")
            endif()
        endforeach()
        string(APPEND text "${line}")
    endforeach()
    set(${output} "${text}" PARENT_SCOPE)
endfunction()
tb_wrap_paragraphs(CPACK_PACKAGE_DESCRIPTION
    "tamrel_benchmark measures the double-precision floating-point speed of the machine \
with 24 numerical kernels, each timed in long, medium and short loops, in two builds of one \
kernel engine: without optimisation and with full optimisation. It runs single-thread, \
multi-thread and longer workstation runs, prints a summary and writes a text and an HTML report."
    "The package also holds the benchmark library with its C and C++ headers, its CMake \
package (find_package(tamrel_benchmark)) and its pkg-config file (tamrel_benchmark)."
    "${tb_package_arch_text}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the program links dynamically, through dpkg-shlibdeps. A cross
# build has no package database of its target's libraries for it to read: it names them itself,
# with the versions of the cross toolchain it was built against.
if(CMAKE_CROSSCOMPILING)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    string(REGEX MATCH "^[0-9]+" tb_compiler_major "${CMAKE_CXX_COMPILER_VERSION}")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= ${tb_compiler_major})")
else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
# Folders of the package are rwxr-xr-x whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/build-.*/;/\\\\.git/")
include(CPack)
