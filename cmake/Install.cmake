# Installs the manual pages, and the CMake package (exported target, configuration and version
# files) and the pkg-config file, so that other projects find the library with find_package or
# pkg-config.
include(CMakePackageConfigHelpers)

# Installs file into destination compressed as the Debian policy asks (gzip -9n: the same bytes on
# every build), as NAME.gz beside the package's other generated files; without gzip, as it is.
find_program(TB_GZIP gzip)
function(tb_install_compressed file destination)
    if(NOT TB_GZIP)
        install(FILES ${file} DESTINATION ${destination})
        return()
    endif()
    get_filename_component(name ${file} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/package/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${TB_GZIP} -9 -n -c ${file} > ${compressed}
        DEPENDS ${file}
        COMMENT "Compressing ${name}")
    add_custom_target(tb_compress_${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${destination})
endfunction()

tb_install_compressed(${PROJECT_SOURCE_DIR}/doc/tamrel_benchmark.1 ${CMAKE_INSTALL_MANDIR}/man1)
tb_install_compressed(${PROJECT_SOURCE_DIR}/doc/tamrel_compare.1 ${CMAKE_INSTALL_MANDIR}/man1)

set(TB_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tamrel_benchmark)
install(EXPORT tamrel_benchmark_targets
    NAMESPACE brellwin::
    FILE tamrel_benchmarkTargets.cmake
    DESTINATION ${TB_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/tamrel_benchmarkConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/tamrel_benchmarkConfig.cmake
    INSTALL_DESTINATION ${TB_CMAKE_PACKAGE_DIR})
# The library's interface keeps its promises within a major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/tamrel_benchmarkConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/package/tamrel_benchmarkConfig.cmake
    ${PROJECT_BINARY_DIR}/package/tamrel_benchmarkConfigVersion.cmake
    DESTINATION ${TB_CMAKE_PACKAGE_DIR})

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
configure_file(${CMAKE_CURRENT_LIST_DIR}/tamrel_benchmark.pc.in
    ${PROJECT_BINARY_DIR}/package/tamrel_benchmark.pc.in @ONLY)
install(CODE "
    set(TB_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/package/tamrel_benchmark.pc.in\"
        \"${PROJECT_BINARY_DIR}/package/pkgconfig/tamrel_benchmark.pc\" @ONLY)
    file(INSTALL \"${PROJECT_BINARY_DIR}/package/pkgconfig/tamrel_benchmark.pc\"
        DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
")
