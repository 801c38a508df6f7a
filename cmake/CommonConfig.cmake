# Settings shared by every target of the project.
set(CMAKE_CXX_EXTENSIONS OFF)

option(PLENVO_WERROR "Treat compiler warnings as errors" OFF)
set(PLENVO_SANITIZE "" CACHE STRING
    "Sanitizers to build with, as -fsanitize takes them (address,undefined); empty for none")

add_library(plenvo_common INTERFACE)
target_compile_features(plenvo_common INTERFACE cxx_std_20)
target_compile_options(plenvo_common INTERFACE
    -Wall -Wextra -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference)
# Warnings that only some compilers have (GCC's -Wlogical-op), where the
# compiler has them.
include(CheckCXXCompilerFlag)
foreach(flag -Wlogical-op)
    string(MAKE_C_IDENTIFIER "PLENVO_CXX_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
        target_compile_options(plenvo_common INTERFACE ${flag})
    endif()
endforeach()
if(PLENVO_WERROR)
    target_compile_options(plenvo_common INTERFACE -Werror)
endif()
if(PLENVO_SANITIZE)
    target_compile_options(plenvo_common INTERFACE -fsanitize=${PLENVO_SANITIZE} -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=all)
    target_link_options(plenvo_common INTERFACE -fsanitize=${PLENVO_SANITIZE})
endif()
target_compile_definitions(plenvo_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_FOREACH
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER)
