# The table from legacy X11 keysyms to Unicode, generated at build time from the system's keysymdef.h
# (package x11proto-dev). Its size is checked here, at configure time, so a strange header stops the
# build early.
find_path(VESTRIK_KEYSYM_INCLUDE_DIR X11/keysymdef.h HINTS ${X11DEPS_INCLUDE_DIRS})
if(NOT VESTRIK_KEYSYM_INCLUDE_DIR)
  message(FATAL_ERROR "X11/keysymdef.h not found: install x11proto-dev (scripts/install-deps)")
endif()
set(vestrik_keysymdef ${VESTRIK_KEYSYM_INCLUDE_DIR}/X11/keysymdef.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vestrik_keysymdef})

include(${CMAKE_CURRENT_LIST_DIR}/keysym_parse.cmake)
vestrik_parse_keysyms(${vestrik_keysymdef} vestrik_keysym_pairs)
list(LENGTH vestrik_keysym_pairs vestrik_keysym_count)
if(vestrik_keysym_count LESS VESTRIK_KEYSYM_PAIRS_MIN OR vestrik_keysym_count GREATER VESTRIK_KEYSYM_PAIRS_MAX)
  message(FATAL_ERROR "${vestrik_keysymdef} gives ${vestrik_keysym_count} keysym pairs, expected "
                      "${VESTRIK_KEYSYM_PAIRS_MIN}-${VESTRIK_KEYSYM_PAIRS_MAX}")
endif()
message(STATUS "Keysym table: ${vestrik_keysym_count} pairs from ${vestrik_keysymdef}")

set(vestrik_keysym_source ${CMAKE_BINARY_DIR}/generated/keysym_table.cpp)
add_custom_command(OUTPUT ${vestrik_keysym_source}
  COMMAND ${CMAKE_COMMAND} -DHEADER=${vestrik_keysymdef} -DOUTPUT=${vestrik_keysym_source}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_keysyms.cmake
  DEPENDS ${vestrik_keysymdef} ${CMAKE_CURRENT_LIST_DIR}/embed_keysyms.cmake
          ${CMAKE_CURRENT_LIST_DIR}/keysym_parse.cmake
  COMMENT "Generating the keysym table" VERBATIM)
list(APPEND VESTRIK_RESOURCE_SOURCES ${vestrik_keysym_source})
