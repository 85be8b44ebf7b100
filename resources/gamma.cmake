# The gamma tables of image shrinking, computed at build time by a small host program from the C library's
# pow, so the panel itself does not load the math library.
add_executable(vestrik_gamma_gen ${CMAKE_CURRENT_LIST_DIR}/gamma_gen.cpp)
set(vestrik_gamma_source ${CMAKE_BINARY_DIR}/generated/gamma_tables.cpp)
add_custom_command(OUTPUT ${vestrik_gamma_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND vestrik_gamma_gen ${vestrik_gamma_source}
  DEPENDS vestrik_gamma_gen
  COMMENT "Generating the gamma tables" VERBATIM)
list(APPEND VESTRIK_RESOURCE_SOURCES ${vestrik_gamma_source})
