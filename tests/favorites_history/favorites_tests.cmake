# Favorites: store, bookmark file, favorites bar and windows.
lumetta_test(favorites_store_test SOURCES favorites_store_test.cpp LIBS lumetta_favorites)
lumetta_test(favorites_bookmark_file_test SOURCES bookmark_file_test.cpp LIBS lumetta_favorites)
