cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=<src> -DLAYERS=<a|b|...> -P CheckLayers.cmake
#
# Fails when a file of src/<layer> includes a header of a layer that comes
# after its own in LAYERS (the layers from the bottom up). The alarm
# program, outside the layers, may include the store and the desktop support
# (notifications and sounds) only.
string(REPLACE "|" ";" layers "${LAYERS}")
set(problems "")

function(check_folder folder allowed)
    file(GLOB sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z0-9_]+/")
        foreach(line IN LISTS includes)
            string(REGEX MATCH "\"([a-z0-9_]+)/[^\"]*\"" header "${line}")
            set(target "${CMAKE_MATCH_1}")
            if(IS_DIRECTORY "${SOURCE_DIR}/${target}" AND NOT target IN_LIST allowed)
                file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
                list(APPEND problems "${name} includes ${header}, above its layer ${folder}")
            endif()
        endforeach()
    endforeach()
    set(problems "${problems}" PARENT_SCOPE)
endfunction()

set(below "")
foreach(layer IN LISTS layers)
    list(APPEND below "${layer}")
    check_folder("${layer}" "${below}")
endforeach()
check_folder(alarmprog "store;desktop;alarmprog")

if(problems)
    list(JOIN problems "\n" text)
    message(FATAL_ERROR "Includes that point up:\n${text}")
endif()
list(LENGTH layers count)
message(STATUS "The includes of ${count} layers point down only")
