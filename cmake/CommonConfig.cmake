# Settings shared by every target of the project.
add_library(plenvo_common INTERFACE)
target_compile_features(plenvo_common INTERFACE cxx_std_20)
target_compile_options(plenvo_common INTERFACE -Wall -Wextra)
target_compile_definitions(plenvo_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_FOREACH
    QT_NO_URL_CAST_FROM_STRING)
