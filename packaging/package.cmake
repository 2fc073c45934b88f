# The Debian package (cpack -G DEB in the build directory): the programs, the manual pages, the
# examples, the web page and the pavoweb service with its settings in /etc/pavo, for /usr.
# Its dependencies are the run-time libraries the programs link (found by dpkg-shlibdeps) and
# the font; nothing of the build or the tests.
#
# The service, its user and its settings are installed only into /usr (the package, or
# cmake --install --prefix /usr), where the settings belong in /etc: an installation elsewhere
# (/usr/local, a folder) gets no service and writes nothing outside its prefix.
set(PAVO_INSTALLED_BINDIR "/usr/${CMAKE_INSTALL_BINDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/pavoweb.service ${CMAKE_BINARY_DIR}/packaging/pavoweb.service
               @ONLY)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL \"${CMAKE_BINARY_DIR}/packaging/pavoweb.service\"
         DESTINATION \"/usr/lib/systemd/system\")
    file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/pavo.sysusers\" DESTINATION \"/usr/lib/sysusers.d\"
         RENAME pavo.conf)
    file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/pavoweb.conf\" DESTINATION \"/etc/pavo\")
  endif()")
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/pavo/pavoweb.conf\n")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pavo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "PAVO drill developers <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drill-and-practice teaching system for English")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS unifont)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles
                                       ${CMAKE_CURRENT_LIST_DIR}/postinst)
include(CPack)
