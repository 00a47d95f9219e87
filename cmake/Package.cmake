# The Debian packages, made by CPack's DEB generator (cmake --workflow --preset package) from the
# install rules' components, as Debian's policy for shared libraries has them:
#  - tamrel-benchmark (component runtime): the two programs, their manual pages, their bash
#    completion and the Slurm job script; the programs link the shared library;
#  - libtamrel-benchmark3 (component library): the shared library, named after its SONAME
#    libtamrel_benchmark.so.3 so that another major version can be installed beside it, with its
#    shlibs, symbols and ldconfig trigger;
#  - libtamrel-benchmark-dev (component development): the headers, the static archive, the .so
#    link, the CMake package and the pkg-config file.
# Each holds its copyright (MIT) and the change log in its own documentation folder; the
# programs' package also the record's format, its JSON Schema and the Slurm guide.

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

set(tb_package_version ${PROJECT_VERSION})
set(tb_library_package libtamrel-benchmark${PROJECT_VERSION_MAJOR})
set(tb_package_names tamrel-benchmark ${tb_library_package} libtamrel-benchmark-dev)
set(tb_package_components runtime library development)
# Each package's copyright file, in Debian's machine-readable format, names its package.
list(JOIN tb_package_names ", " TB_PACKAGE_NAMES)
foreach(name component IN ZIP_LISTS tb_package_names tb_package_components)
    set(TB_PACKAGE_NAME ${name})
    configure_file(packaging/copyright.in ${PROJECT_BINARY_DIR}/package/copyright-${name} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/package/copyright-${name}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name} RENAME copyright
        COMPONENT ${component})
    tb_install_compressed(${PROJECT_SOURCE_DIR}/packaging/changelog
        ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${tb_package_components})
set(CPACK_PACKAGE_NAME tamrel-benchmark)
set(CPACK_PACKAGE_VENDOR "Brellwin")
set(CPACK_PACKAGE_VERSION ${tb_package_version})
set(CPACK_PACKAGE_CONTACT "Brellwin Tamrel Benchmark developers <benchmark@brellwin.example>")
# Each package's description below starts with its own synopsis. CPack would put one summary for
# all of them before it, unless the summary is CPack's own default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_DEBIAN_PACKAGE_SOURCE tamrel-benchmark)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME tamrel-benchmark)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${tb_library_package})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtamrel-benchmark-dev)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The control files' long descriptions: a synopsis, then paragraphs wrapped to lines of at most
# 79 characters.
function(tb_wrap_paragraphs output synopsis)
    set(text "${synopsis}")
    set(separator "\n")
    foreach(paragraph IN LISTS ARGN)
        string(APPEND text "${separator}")
        set(separator "\n\n")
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
set(tb_package_what "tamrel_benchmark measures the double-precision floating-point speed of the \
machine with 24 numerical kernels, each timed in long, medium and short loops, in two builds of \
one kernel engine: without optimisation and with full optimisation. It runs single-thread, \
multi-thread and longer workstation runs, prints a summary and writes a text report, an HTML \
report and a JSON record of the results.")
tb_wrap_paragraphs(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "processor benchmark with 24 numerical kernels"
    "${tb_package_what}"
    "tamrel_compare reads those JSON records: it compares benchmarks, several on each side, with \
a rank test that tells a change from noise, and ranks a fleet of machines. A Slurm job script \
measures every node of an allocation and ranks them."
    "${tb_package_arch_text}")
tb_wrap_paragraphs(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "processor benchmark with 24 numerical kernels - shared library"
    "The library behind tamrel_benchmark, with a C interface (tb_init to tb_cleanup): it plans \
and runs the benchmark's runs on the kernel engine's two builds, scores them and writes the text \
and HTML reports and the JSON record that tamrel_compare reads."
    "This package holds the shared library libtamrel_benchmark.so.${PROJECT_VERSION_MAJOR}. \
${tb_package_arch_text}")
tb_wrap_paragraphs(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "processor benchmark with 24 numerical kernels - development files"
    "The library behind tamrel_benchmark, with a C interface (tb_init to tb_cleanup): it plans \
and runs the benchmark's runs on the kernel engine's two builds, scores them and writes the text \
and HTML reports and the JSON record that tamrel_compare reads."
    "This package holds its C and C++ headers, the static archive, the link to the shared \
library, the CMake package (find_package(tamrel_benchmark), target brellwin::tamrel_benchmark, \
or brellwin::tamrel_benchmark_static for the archive) and the pkg-config file \
(tamrel_benchmark).")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Depends. The programs need the library of their own version; the -dev package the library it
# links to, of the same version.
set(tb_library_dependency "${tb_library_package} (= ${tb_package_version})")
# A static link of the archive, and the CMake package, need hwloc's headers, library and
# pkg-config file.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${tb_library_dependency}, libhwloc-dev")
# The rest comes from the libraries each binary links dynamically, through dpkg-shlibdeps. A cross
# build has no package database of its target's libraries for it to read: it names them itself,
# with the versions of the cross toolchain it was built against.
string(REGEX MATCH "^[0-9]+" tb_compiler_major "${CMAKE_CXX_COMPILER_VERSION}")
set(tb_cross_dependencies
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libhwloc15 (>= 2.9), libstdc++6 (>= ${tb_compiler_major})")
if(CMAKE_CROSSCOMPILING)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${tb_library_dependency}, ${tb_cross_dependencies}")
    set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${tb_cross_dependencies}")
else()
    # The programs' shlibdeps find the library in the build, which no installed package provides;
    # the dependency on it is named above.
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${tb_library_dependency}")
endif()
# The library's package gets no shlibdeps from CPack: that would also write maintainer scripts
# that call ldconfig, where Debian now uses a trigger. cmake/PackageControl.cmake writes its
# Depends (dpkg-shlibdeps on the built library, natively), its shlibs, symbols and triggers files
# when cpack runs, after the build.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
set(tb_control_folder ${PROJECT_BINARY_DIR}/package/control-library)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    "${tb_control_folder}/shlibs;${tb_control_folder}/symbols;${tb_control_folder}/triggers")
# The packages hold a shared library: a static build (BUILD_SHARED_LIBS off) has none to package.
if(BUILD_SHARED_LIBS)
    set(tb_library_soname "$<TARGET_SONAME_FILE_NAME:tb_library>")
else()
    set(tb_library_soname "")
endif()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/package/PackageControlSettings.cmake CONTENT "\
set(TB_LIBRARY_FILE \"$<TARGET_FILE:tb_library>\")
set(TB_LIBRARY_SONAME \"${tb_library_soname}\")
set(TB_CONTROL_FOLDER \"${tb_control_folder}\")
set(TB_LIBRARY_PACKAGE \"${tb_library_package}\")
set(TB_PACKAGE_VERSION \"${tb_package_version}\")
set(TB_NM \"${CMAKE_NM}\")
set(TB_CROSSCOMPILING \"${CMAKE_CROSSCOMPILING}\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageControl.cmake)
set(CPACK_TB_PACKAGE_CONTROL_SETTINGS ${PROJECT_BINARY_DIR}/package/PackageControlSettings.cmake)
# Folders of the package are rwxr-xr-x whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/build-.*/;/\\\\.git/")
include(CPack)
