# The manual page against the program: every option of the real usage text is described in the
# OPTIONS section with its value and default, the help option and the three exit statuses are
# there, and groff and mandoc render the page without a warning.
#
# cmake -DPROGRAM=<tamrel_benchmark> -DMAN_PAGE=<page> -DGROFF=<groff> -DMANDOC=<mandoc> -P this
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

# One line, one paragraph: the descriptions can be matched whole.
execute_process(
    COMMAND ${GROFF} -man -Tascii -P-cbou -rHY=0 -rLL=2000n ${MAN_PAGE}
    OUTPUT_VARIABLE page
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff could not render ${MAN_PAGE}")
endif()
string(REGEX MATCH "\nOPTIONS\n.*\nEXECUTION MODES\n" options "${page}")
string(REGEX MATCH "\nEXIT STATUS\n.*\nENVIRONMENT\n" exit_statuses "${page}")

string(REGEX MATCHALL "\t -[a-z][^\n]*" usage_lines "${usage}")
list(LENGTH usage_lines option_count)
if(option_count LESS 5)
    fail("the usage text lists ${option_count} options:\n${usage}")
endif()
foreach(line IN LISTS usage_lines)
    string(REGEX MATCH "^\t -([a-z]) +(<([a-z]+)>)?" _ "${line}")
    set(tag "-${CMAKE_MATCH_1}")
    # An option with a long name is described as "-r, --repetitions count".
    set(tag_pattern "-${CMAKE_MATCH_1}(, --[a-z]+)?")
    if(CMAKE_MATCH_3)
        string(APPEND tag " ${CMAKE_MATCH_3}")
        string(APPEND tag_pattern " ${CMAKE_MATCH_3}")
    endif()
    # A tag wider than the indent has its description on the next line, a short one beside it.
    if(NOT options MATCHES "\n       ${tag_pattern}(\n +| +)([^\n]+)")
        fail("option '${tag}' of the usage text is not described in OPTIONS")
        continue()
    endif()
    set(description "${CMAKE_MATCH_3}")
    if(line MATCHES "\\[default ([^]]+)\\]")
        string(FIND "${description}" "${CMAKE_MATCH_1}" at)
        if(at LESS 0)
            fail("option '${tag}' does not name its default '${CMAKE_MATCH_1}'")
        endif()
    endif()
endforeach()

if(NOT options MATCHES "\n       -h, --help\n")
    fail("the help option -h, --help is not described in OPTIONS")
endif()
if(usage MATCHES "\t --version " AND NOT options MATCHES "\n       --version\n")
    fail("the option --version of the usage text is not described in OPTIONS")
endif()
foreach(status 0 1 2)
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
