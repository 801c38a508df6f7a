cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=<src> -DLAYERS=<folder>:<layer>,<layer>...|<folder>:... -P CheckLayers.cmake
#
# Fails when a file of src/<folder>, in any of its subfolders, includes a
# header of another folder of src/ that its rule does not name, in quotes or
# in angle brackets. Each rule names the layers whose headers the folder may
# include beside its own: those it uses and those they reach.
string(REPLACE "|" ";" rules "${LAYERS}")
set(problems "")
set(count 0)

foreach(rule IN LISTS rules)
    string(REGEX MATCH "^([a-z0-9_]+):(.*)$" matched "${rule}")
    if(NOT matched)
        message(FATAL_ERROR "Not a layer rule: \"${rule}\"")
    endif()
    set(folder "${CMAKE_MATCH_1}")
    string(REPLACE "," ";" allowed "${CMAKE_MATCH_2}")
    list(APPEND allowed "${folder}")
    math(EXPR count "${count} + 1")

    file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z0-9_]+/")
        foreach(line IN LISTS includes)
            string(REGEX MATCH "[\"<](([a-z0-9_]+)/[^\">]*)[\">]" header "${line}")
            set(target "${CMAKE_MATCH_2}")
            if(IS_DIRECTORY "${SOURCE_DIR}/${target}" AND NOT target IN_LIST allowed)
                file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
                list(APPEND problems "${name} includes ${CMAKE_MATCH_1}, of a layer ${folder} does not use")
            endif()
        endforeach()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n" text)
    message(FATAL_ERROR "Includes outside the layers a folder uses:\n${text}")
endif()
message(STATUS "The includes of ${count} folders stay within the layers they use")
