# The compare tool's manual page against the program: every option of its usage text is
# described in OPTIONS, the five exit statuses are there, and groff and mandoc render the page
# without a warning.
#
# cmake -DPROGRAM=<tamrel_compare> -DMAN_PAGE=<page> -DGROFF=<groff> -DMANDOC=<mandoc> -P this
foreach(tool GROFF MANDOC)
    if(NOT EXISTS "${${tool}}")
        string(TOLOWER ${tool} name)
        message(FATAL_ERROR "${name} is needed to check the manual page (Debian: groff-base, mandoc)")
    endif()
endforeach()

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

execute_process(COMMAND ${PROGRAM} -h OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} -h ended with ${status}")
endif()
execute_process(
    COMMAND ${GROFF} -man -Tascii -P-cbou -rHY=0 -rLL=2000n ${MAN_PAGE}
    OUTPUT_VARIABLE page
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff could not render ${MAN_PAGE}")
endif()
string(REGEX MATCH "\nOPTIONS\n.*\nEXIT STATUS\n" options "${page}")
string(REGEX MATCH "\nEXIT STATUS\n.*\nEXAMPLES\n" exit_statuses "${page}")

# Usage lines such as "\t -p <percent> ..... text  [default 5]", "\t --fleet ..... text" and
# "\t -h, --help ..... text".
string(REGEX MATCHALL "\t --?[a-z][^\n]*" usage_lines "${usage}")
list(LENGTH usage_lines option_count)
if(option_count LESS 2)
    fail("the usage text lists ${option_count} options:\n${usage}")
endif()
foreach(line IN LISTS usage_lines)
    string(REGEX MATCH "^\t (--?[a-z][a-z-]*(, --[a-z][a-z-]*)?)( <([a-z]+)>)?" _ "${line}")
    set(tag "${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_4)
        string(APPEND tag " ${CMAKE_MATCH_4}")
    endif()
    # A short tag shares its line with the description.
    if(NOT options MATCHES "\n       ${tag}(\n +| +)([^\n]+)")
        fail("option '${tag}' of the usage text is not described in OPTIONS")
        continue()
    endif()
    set(description "${CMAKE_MATCH_2}")
    if(line MATCHES "\\[default ([^]]+)\\]")
        string(FIND "${description}" "Default: ${CMAKE_MATCH_1}" at)
        if(at LESS 0)
            fail("option '${tag}' does not name its default '${CMAKE_MATCH_1}'")
        endif()
    endif()
endforeach()

foreach(status 0 1 2 3 4)
    if(NOT exit_statuses MATCHES "\n       ${status} +[A-Z]")
        fail("exit status ${status} is not described in EXIT STATUS")
    endif()
endforeach()

execute_process(
    COMMAND ${GROFF} -ww -z -man ${MAN_PAGE}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR out OR err)
    fail("groff -ww warns:\n${out}${err}")
endif()
execute_process(
    COMMAND ${MANDOC} -T lint -W warning ${MAN_PAGE}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR out OR err)
    fail("mandoc -T lint warns:\n${out}${err}")
endif()

if(failures)
    message(FATAL_ERROR "The manual page ${MAN_PAGE} disagrees with the program:${failures}")
endif()
message(STATUS "The manual page describes all ${option_count} options of the usage text")
