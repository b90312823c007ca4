# `make package`: a Debian package of the Linux programs, and a zip of the Windows program
# with a short README. CPack takes what the install rules put in place.
set(CPACK_PACKAGE_NAME "mirvo")
set(CPACK_PACKAGE_VENDOR "The Mirvo developers")
set(CPACK_PACKAGE_CONTACT "The Mirvo developers <mirvo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turn a line of text into gradient-coloured HTML")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://mirvo.example.org")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
# Packages never carry debugging symbols, whatever the build type.
set(CPACK_STRIP_FILES TRUE)

if(WIN32)
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_SYSTEM_NAME "windows-x86")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  install(TARGETS mirvo RUNTIME DESTINATION .)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/windows/README.txt" DESTINATION .)
else()
  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION "web")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  # The libraries the programs link, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The window needs a platform plugin, which no library links.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Turn a line of text into gradient-coloured HTML\n"
    " Mirvo wraps every visible character of a line of text in its own coloured\n"
    " element, with colours from a 256-colour palette. It comes as a desktop\n"
    " program (mirvo) and a command-line program (mirvo-cli).")
endif()
include(CPack)
