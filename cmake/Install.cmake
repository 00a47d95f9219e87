# Installs the manual pages, the documents of the record and of the Slurm job script, the bash
# completion, and the CMake package (exported target, configuration and version files) and the
# pkg-config file, so that other projects find the library with find_package or pkg-config.
include(CMakePackageConfigHelpers)

# Installs file into destination compressed as the Debian policy asks (gzip -9n: the same bytes on
# every build), as NAME.gz beside the package's other generated files; without gzip, as it is.
# COMPONENT names the install component (by default the programs' one); a file may be installed
# into several places.
find_program(TB_GZIP gzip)
function(tb_install_compressed file destination)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "COMPONENT" "")
    if(NOT arg_COMPONENT)
        set(arg_COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
    endif()
    if(NOT TB_GZIP)
        install(FILES ${file} DESTINATION ${destination} COMPONENT ${arg_COMPONENT})
        return()
    endif()
    get_filename_component(name ${file} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/package/${name}.gz)
    if(NOT TARGET tb_compress_${name})
        add_custom_command(OUTPUT ${compressed}
            COMMAND ${TB_GZIP} -9 -n -c ${file} > ${compressed}
            DEPENDS ${file}
            COMMENT "Compressing ${name}")
        add_custom_target(tb_compress_${name} ALL DEPENDS ${compressed})
    endif()
    install(FILES ${compressed} DESTINATION ${destination} COMPONENT ${arg_COMPONENT})
endfunction()

tb_install_compressed(${PROJECT_SOURCE_DIR}/doc/tamrel_benchmark.1 ${CMAKE_INSTALL_MANDIR}/man1)
tb_install_compressed(${PROJECT_SOURCE_DIR}/doc/tamrel_compare.1 ${CMAKE_INSTALL_MANDIR}/man1)

# The record's format, its JSON Schema and the Slurm guide, in the programs' documentation folder,
# where the manual pages send their readers.
set(TB_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tamrel-benchmark)
install(FILES ${PROJECT_SOURCE_DIR}/doc/reports.md ${PROJECT_SOURCE_DIR}/doc/slurm.md
    ${TB_RECORD_SCHEMA_FILE} DESTINATION ${TB_DOC_DIR})

# Bash completion of both programs: one file, which bash-completion finds by each program's name,
# tamrel_compare as a link to it.
set(TB_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/app/completion/tamrel_benchmark DESTINATION ${TB_COMPLETION_DIR})
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/package/completion)
file(CREATE_LINK tamrel_benchmark ${PROJECT_BINARY_DIR}/package/completion/tamrel_compare SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/package/completion/tamrel_compare
    DESTINATION ${TB_COMPLETION_DIR})

set(TB_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tamrel_benchmark)
install(EXPORT tamrel_benchmark_targets
    NAMESPACE brellwin::
    FILE tamrel_benchmarkTargets.cmake
    DESTINATION ${TB_CMAKE_PACKAGE_DIR}
    COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/tamrel_benchmarkConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/tamrel_benchmarkConfig.cmake
    INSTALL_DESTINATION ${TB_CMAKE_PACKAGE_DIR})
# The library's interface keeps its promises within a major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/tamrel_benchmarkConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/package/tamrel_benchmarkConfig.cmake
    ${PROJECT_BINARY_DIR}/package/tamrel_benchmarkConfigVersion.cmake
    DESTINATION ${TB_CMAKE_PACKAGE_DIR}
    COMPONENT development)

# The pkg-config file names its folders in full, so it is written when it is installed: then the
# prefix is the one of that installation (cmake --install --prefix, or the package's /usr).
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(TB_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(TB_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
set(TB_PC_PREFIX "@TB_PC_PREFIX@")
# A static link of the library also needs the threads and mathematics libraries and, since the
# library is written in C++, its runtime when the program is linked by a C compiler. With a shared
# library they are private (pkg-config --static); with only the archive every link needs them.
# hwloc, which reads the processor topology, is named as its shared library (libhwloc15) rather
# than through Requires.private, whose hwloc.pc would add what a fully static hwloc needs
# (libudev) to every static link.
set(tb_pc_private_libraries "-lstdc++ -lm -pthread -lhwloc")
if(BUILD_SHARED_LIBS)
    set(TB_PC_LIBS "-L\${libdir} -ltamrel_benchmark")
    set(TB_PC_LIBS_PRIVATE "${tb_pc_private_libraries}")
else()
    set(TB_PC_LIBS "-L\${libdir} -ltamrel_benchmark ${tb_pc_private_libraries}")
    set(TB_PC_LIBS_PRIVATE "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tamrel_benchmark.pc.in
    ${PROJECT_BINARY_DIR}/package/tamrel_benchmark.pc.in @ONLY)
install(CODE "
    set(TB_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/package/tamrel_benchmark.pc.in\"
        \"${PROJECT_BINARY_DIR}/package/pkgconfig/tamrel_benchmark.pc\" @ONLY)
    file(INSTALL \"${PROJECT_BINARY_DIR}/package/pkgconfig/tamrel_benchmark.pc\"
        DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
" COMPONENT development)
