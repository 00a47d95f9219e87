# Read by cpack (CPACK_PROJECT_CONFIG_FILE), after the build: writes the control files of the
# shared library's package from the library that was built, as Debian's policy asks of a shared
# library package:
#  - shlibs and symbols, through which dpkg-shlibdeps makes the Depends of packages whose programs
#    link the library (symbols names every exported function and table, each since the first
#    packaged version);
#  - triggers, which runs ldconfig once after the package is installed or removed;
#  - and, natively, its Depends, from dpkg-shlibdeps on the library (a cross build names them in
#    cmake/Package.cmake).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
include(${CPACK_TB_PACKAGE_CONTROL_SETTINGS})
if(NOT TB_LIBRARY_SONAME)
    message(FATAL_ERROR "The Debian packages hold the shared library: configure the build with "
        "-DBUILD_SHARED_LIBS=ON, as the package presets do")
endif()
file(MAKE_DIRECTORY ${TB_CONTROL_FOLDER})

if(NOT TB_LIBRARY_SONAME MATCHES "^(lib.+)\\.so\\.([0-9]+)$")
    message(FATAL_ERROR "the library's SONAME '${TB_LIBRARY_SONAME}' is not libNAME.so.MAJOR")
endif()
set(tb_soname_name ${CMAKE_MATCH_1})
set(tb_soname_major ${CMAKE_MATCH_2})
file(WRITE ${TB_CONTROL_FOLDER}/shlibs
    "${tb_soname_name} ${tb_soname_major} ${TB_LIBRARY_PACKAGE} (>= ${TB_PACKAGE_VERSION})\n")
file(WRITE ${TB_CONTROL_FOLDER}/triggers "activate-noawait ldconfig\n")

execute_process(COMMAND ${TB_NM} -D --defined-only ${TB_LIBRARY_FILE}
    OUTPUT_VARIABLE tb_exports RESULT_VARIABLE tb_status)
if(NOT tb_status EQUAL 0)
    message(FATAL_ERROR "${TB_NM} cannot read the symbols of ${TB_LIBRARY_FILE}")
endif()
string(REGEX MATCHALL "[^\n]+" tb_export_lines "${tb_exports}")
set(tb_symbols "")
foreach(line IN LISTS tb_export_lines)
    if(line MATCHES "^[0-9a-f]* [A-Za-z] ([^ ]+)$")
        list(APPEND tb_symbols ${CMAKE_MATCH_1})
    endif()
endforeach()
list(SORT tb_symbols)
set(tb_symbols_text "${TB_LIBRARY_SONAME} ${TB_LIBRARY_PACKAGE} #MINVER#\n")
string(APPEND tb_symbols_text "* Build-Depends-Package: libtamrel-benchmark-dev\n")
foreach(symbol IN LISTS tb_symbols)
    string(APPEND tb_symbols_text " ${symbol}@Base ${TB_PACKAGE_VERSION}\n")
endforeach()
file(WRITE ${TB_CONTROL_FOLDER}/symbols "${tb_symbols_text}")

if(NOT TB_CROSSCOMPILING)
    # dpkg-shlibdeps wants a debian/control in the folder it runs in.
    set(tb_shlibdeps_folder ${TB_CONTROL_FOLDER}/shlibdeps)
    file(WRITE ${tb_shlibdeps_folder}/debian/control "")
    execute_process(COMMAND dpkg-shlibdeps -O ${TB_LIBRARY_FILE}
        WORKING_DIRECTORY ${tb_shlibdeps_folder}
        OUTPUT_VARIABLE tb_shlibdeps OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE tb_status)
    if(NOT tb_status EQUAL 0 OR NOT tb_shlibdeps MATCHES "shlibs:Depends=(.+)")
        message(FATAL_ERROR "dpkg-shlibdeps cannot name the Depends of ${TB_LIBRARY_FILE}")
    endif()
    set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
