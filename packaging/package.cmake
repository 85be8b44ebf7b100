# The Debian package (`cpack -G DEB` in a build tree): the installed files under /usr, the binary
# stripped, dependencies computed by dpkg-shlibdeps from the libraries the binary loads.
set(VESTRIK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vestrik)

# Debian wants compressed manual pages and change logs, compressed without a time stamp (gzip -n).
find_program(VESTRIK_GZIP gzip REQUIRED)
set(VESTRIK_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
foreach(pair "docs/vestrik.1:vestrik.1.gz" "packaging/changelog:changelog.Debian.gz")
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(OUTPUT ${VESTRIK_PACKAGING_OUT}/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VESTRIK_PACKAGING_OUT}
    COMMAND ${VESTRIK_GZIP} -9nc ${CMAKE_SOURCE_DIR}/${source} > ${VESTRIK_PACKAGING_OUT}/${target}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND VESTRIK_PACKAGING_FILES ${VESTRIK_PACKAGING_OUT}/${target})
endforeach()
add_custom_target(vestrik_packaging_files ALL DEPENDS ${VESTRIK_PACKAGING_FILES})
install(FILES ${VESTRIK_PACKAGING_OUT}/changelog.Debian.gz packaging/copyright DESTINATION ${VESTRIK_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vestrik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vestrik developers <vestrik@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/vestrik")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lightweight desktop panel for X11")
# CPack puts the summary on the first line and indents the lines below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "vestrik runs beside any window manager that follows EWMH and puts one dock
window along the bottom of the screen: a menu button with an application
menu, two launcher boxes, a taskbar of the managed windows, a notification
area for the status icons of other programs (system tray), a pager of the
virtual desktops and a clock. A settings window edits the menus and imports
applications from the system's desktop entry files.")
include(CPack)
