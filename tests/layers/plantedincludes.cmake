cmake_minimum_required(VERSION 3.25)
# cmake -DCHECK=<CheckLayers.cmake> -DWORK_DIR=<folder> -P plantedincludes.cmake
#
# Runs the layer check on a small tree of four layers, first as it is (the
# check passes), then with one include planted at a time (the check fails
# and names the file and the header).
set(rules "low:|side:low|mid:low|high:mid,low")

function(make_tree root)
    file(REMOVE_RECURSE "${root}")
    file(WRITE "${root}/low/clow.h" "#pragma once\n#include <QString>\n#include <QtCore/QList>\n")
    file(WRITE "${root}/low/clow.cpp" "#include \"clow.h\"\n#include \"low/clow.h\"\n#include <sys/types.h>\n")
    file(WRITE "${root}/side/cside.h" "#pragma once\n#include \"low/clow.h\"\n")
    file(WRITE "${root}/mid/cmid.h" "#pragma once\n#include \"low/clow.h\"\n")
    file(WRITE "${root}/mid/inner/cinner.cpp" "#include <low/clow.h>\n")
    file(WRITE "${root}/high/chigh.cpp" "#include \"mid/cmid.h\"\n#  include \"low/clow.h\"\n")
endfunction()

function(run_check root result output)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -DLAYERS=${rules} -P ${CHECK}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${result} "${code}" PARENT_SCOPE)
    set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")
make_tree("${WORK_DIR}/clean")
run_check("${WORK_DIR}/clean" code output)
if(NOT code EQUAL 0)
    list(APPEND failures "the clean tree was refused:\n${output}")
endif()

# Each case: the file planted, its include, and the header the check names.
set(cases
    "low/clow.cpp|#include \"mid/cmid.h\"|mid/cmid.h"
    "low/clow.cpp|#include <high/chigh.h>|high/chigh.h"
    "low/sub/deeper/cdeep.h|#include \"side/cside.h\"|side/cside.h"
    "mid/inner/cinner.cpp|#include <side/cside.h>|side/cside.h"
    "mid/cmid.h|  #  include   \"high/chigh.h\"|high/chigh.h"
    "side/cside.h|#include\"mid/cmid.h\"|mid/cmid.h")
set(number 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 file)
    list(GET parts 1 include)
    list(GET parts 2 header)
    math(EXPR number "${number} + 1")
    set(root "${WORK_DIR}/case${number}")
    make_tree("${root}")
    file(APPEND "${root}/${file}" "${include}\n")
    run_check("${root}" code output)
    if(code EQUAL 0)
        list(APPEND failures "${include} in ${file} was not found")
    elseif(NOT output MATCHES "${file} includes ${header}")
        list(APPEND failures "${include} in ${file} was not named:\n${output}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "The layer check found each of the ${number} planted includes")
