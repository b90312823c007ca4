# `make package`: a Debian package of the Linux programs, and a zip of the Windows program
# with a short README. CPack takes what the install rules put in place.
set(CPACK_PACKAGE_NAME "mirvo")
set(CPACK_PACKAGE_VENDOR "The Mirvo authors")
set(CPACK_PACKAGE_CONTACT "The Mirvo authors <mirvo@example.org>")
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
  # mirvo.exe holds utf8proc's code, so its notice travels beside Mirvo's own.
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)
  install(FILES "${MIRVO_UTF8PROC_DIR}/source/LICENSE.md" DESTINATION . RENAME utf8proc-LICENSE.txt)
else()
  include(GNUInstallDirs)
  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  # About names the copyright file under the prefix that the build was configured with.
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
    message(STATUS "A package of this build names the licence notices under ${CMAKE_INSTALL_PREFIX}, "
      "not /usr, in About: configure with -DCMAKE_INSTALL_PREFIX=/usr to package it")
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION "web")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  # The libraries the programs link, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The window needs a platform plugin, which no library links.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # Preview opens the page through xdg-open; without it the program says so and goes on.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
  # The first packaging of this upstream version: the package is 1.10-1.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  # The summary above is the first line; CPack indents these lines below it, and a line
  # of its own stands for an empty one.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Mirvo wraps every visible character of a line of text in an element of its
own colour, for hand-written HTML, forum posts, game chat and terminals. The
colours run along a range of a 256-colour palette: choose its two ends,
spread or mirror a gradient between them, filter and recolour it.

The package holds two programs over the same engine: mirvo, a Qt window with
the palette grid, a live preview and the clipboard, and mirvo-cli, which
colours text, files or standard input for scripts. Output can be font or
span elements, BBCode, MiniMessage, ampersand or ANSI colour codes, or a
template of one's own; a visible unit is a whole grapheme cluster of UTF-8
text.]])
  # The shares of the install that Debian keeps beside each package: the licences of the
  # programs and of what they link, and the changes of each version.
  set(MIRVO_DEBIAN_DOCS "${PROJECT_BINARY_DIR}/debian")
  file(READ "${PROJECT_SOURCE_DIR}/resources/debian/copyright.in" copyright)
  string(REGEX REPLACE "^(#[^\n]*\n)+" "" copyright "${copyright}")
  file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
  string(FIND "${licence}" "Permission is hereby granted" permission)
  string(SUBSTRING "${licence}" ${permission} -1 licence)
  string(STRIP "${licence}" licence)
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " MIRVO_EXPAT_TEXT " ${licence}")
  string(CONFIGURE "${copyright}" copyright @ONLY)
  file(WRITE "${MIRVO_DEBIAN_DOCS}/copyright" "${copyright}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/resources/debian/copyright.in" "${PROJECT_SOURCE_DIR}/LICENSE")
  add_custom_command(OUTPUT "${MIRVO_DEBIAN_DOCS}/changelog.Debian.gz"
    COMMAND bash "${PROJECT_SOURCE_DIR}/cmake/debian-changelog.sh"
      "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${CPACK_DEBIAN_PACKAGE_RELEASE}"
      "${CPACK_PACKAGE_CONTACT}" "${MIRVO_DEBIAN_DOCS}/changelog.Debian.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/cmake/debian-changelog.sh"
    VERBATIM)
  add_custom_target(mirvo-debian-changelog ALL DEPENDS "${MIRVO_DEBIAN_DOCS}/changelog.Debian.gz")
  install(FILES "${MIRVO_DEBIAN_DOCS}/copyright" "${MIRVO_DEBIAN_DOCS}/changelog.Debian.gz"
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # What lintian is told to leave, each with its reason, in the file it reads for that.
  install(FILES "${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME mirvo)
endif()
include(CPack)
