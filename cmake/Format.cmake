# The layout of the C++ sources, kept by clang-format and .clang-format:
#   cmake --build build --target format        rewrites every source in place
#   cmake --build build --target format-check  fails on a file that differs
find_program(PLENVO_CLANG_FORMAT NAMES clang-format clang-format-14)
if(PLENVO_CLANG_FORMAT)
    file(GLOB_RECURSE PLENVO_FORMATTED_SOURCES CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
        ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
        ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h)
    add_custom_target(format
        COMMAND ${PLENVO_CLANG_FORMAT} -i ${PLENVO_FORMATTED_SOURCES}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        COMMENT "Formatting the sources with clang-format"
        VERBATIM)
    add_custom_target(format-check
        COMMAND ${PLENVO_CLANG_FORMAT} --dry-run --Werror ${PLENVO_FORMATTED_SOURCES}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        COMMENT "Checking the layout of the sources with clang-format"
        VERBATIM)
endif()
