# Downloads: the task threads, the queue and the download windows.
add_library(lumetta_downloads STATIC
    download.cpp
    download_queue.cpp
)
target_include_directories(lumetta_downloads PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lumetta_downloads
    PUBLIC lumetta_store lumetta_common_ui Qt5::Widgets Qt5::Multimedia
    PRIVATE CURL::libcurl)
