# History, page log, favicon fetching and the history window.
add_library(lumetta_history STATIC
    history.cpp
    page_log.cpp
    favicon.cpp
    form_manage_history.cpp
)
target_include_directories(lumetta_history PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lumetta_history PUBLIC lumetta_store lumetta_common_ui Qt5::Widgets PRIVATE CURL::libcurl)
