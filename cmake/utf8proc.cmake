# utf8proc, whose grapheme cluster rules split UTF-8 text into units: Debian's library on
# Linux, its static archive where mirvo-cli is linked statically; for the Windows program and
# the web page, Debian's source package compiled with the mingw-w64 toolchain or emcc into a
# static library, fetched once into the build folder.
if(WIN32 OR EMSCRIPTEN)
  enable_language(C)
  set(MIRVO_UTF8PROC_DIR "${CMAKE_BINARY_DIR}/utf8proc")
  if(NOT EXISTS "${MIRVO_UTF8PROC_DIR}/source/utf8proc.c")
    message(STATUS "Fetching utf8proc's Debian source into ${MIRVO_UTF8PROC_DIR}")
    execute_process(
      COMMAND bash "${CMAKE_SOURCE_DIR}/cmake/fetch-utf8proc-source.sh" "${MIRVO_UTF8PROC_DIR}"
      RESULT_VARIABLE fetched)
    if(NOT fetched EQUAL 0)
      message(FATAL_ERROR "Could not fetch utf8proc's Debian source (needs deb-src access and dpkg-dev)")
    endif()
  endif()
  add_library(mirvo_utf8proc STATIC "${MIRVO_UTF8PROC_DIR}/source/utf8proc.c")
  target_include_directories(mirvo_utf8proc SYSTEM PUBLIC "${MIRVO_UTF8PROC_DIR}/source")
  target_compile_definitions(mirvo_utf8proc PUBLIC UTF8PROC_STATIC)
  target_compile_options(mirvo_utf8proc PRIVATE -w)
  add_library(utf8proc::utf8proc ALIAS mirvo_utf8proc)
else()
  find_path(UTF8PROC_INCLUDE_DIR utf8proc.h REQUIRED)
  if(MIRVO_STATIC_CLI)
    find_library(UTF8PROC_STATIC_LIBRARY NAMES libutf8proc.a REQUIRED)
    set(UTF8PROC_LIBRARY "${UTF8PROC_STATIC_LIBRARY}")
  else()
    find_library(UTF8PROC_LIBRARY utf8proc REQUIRED)
  endif()
  add_library(utf8proc::utf8proc UNKNOWN IMPORTED)
  set_target_properties(utf8proc::utf8proc PROPERTIES
    IMPORTED_LOCATION "${UTF8PROC_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${UTF8PROC_INCLUDE_DIR}")
endif()
