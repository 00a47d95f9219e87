# Installs the CMake package (exported target, configuration and version files) and the
# pkg-config file, so that other projects find the library with find_package or pkg-config.
include(CMakePackageConfigHelpers)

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
