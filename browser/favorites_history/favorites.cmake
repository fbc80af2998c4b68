# Favorites: the store, the bookmark file, the favorites bar and the favorites windows.
add_library(lumetta_favorites STATIC
    ${CMAKE_CURRENT_LIST_DIR}/favorites.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bookmark_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/favorites_bar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_add_to_fav.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_import_export_fav.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_manage_fav.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_new_fav.cpp
)
target_include_directories(lumetta_favorites PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lumetta_favorites PUBLIC
    lumetta_store lumetta_common_ui Qt5::Widgets Qt5::WebKitWidgets)
