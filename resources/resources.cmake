# Data compiled into the program. font.cmake embeds the TrueType font, images.cmake the built-in images,
# keysyms.cmake the keysym table, gamma.cmake the gamma tables of image shrinking; each appends its
# generated sources to VESTRIK_RESOURCE_SOURCES.
include(${CMAKE_CURRENT_LIST_DIR}/font.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/images.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/keysyms.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/gamma.cmake)
