# Which source files make up which target. Files are picked up by folder, so adding a file
# to a module needs no change here.

# Parts of output/ and persist/ that drive the window system belong to the shell.
set(MIRVO_SHELL_FILES_IN_ENGINE_FOLDERS "(deliver|recent_menu|palette_dialogs)\\.cpp$")

file(GLOB MIRVO_ENGINE_SOURCES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/palette/*.cpp"
  "${CMAKE_SOURCE_DIR}/src/output/*.cpp"
  "${CMAKE_SOURCE_DIR}/src/persist/*.cpp")
list(FILTER MIRVO_ENGINE_SOURCES EXCLUDE REGEX "${MIRVO_SHELL_FILES_IN_ENGINE_FOLDERS}")

file(GLOB MIRVO_SHELL_SOURCES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/app/*.cpp"
  "${CMAKE_SOURCE_DIR}/src/view/*.cpp"
  "${CMAKE_SOURCE_DIR}/src/dialogs/*.cpp"
  "${CMAKE_SOURCE_DIR}/src/output/*.cpp"
  "${CMAKE_SOURCE_DIR}/src/persist/*.cpp")
list(FILTER MIRVO_SHELL_SOURCES INCLUDE REGEX
  "/src/(app|view|dialogs)/|${MIRVO_SHELL_FILES_IN_ENGINE_FOLDERS}")

if(WIN32)
  set(MIRVO_FILES_SOURCES "${CMAKE_SOURCE_DIR}/src/platform/win32/files.cpp")
else()
  set(MIRVO_FILES_SOURCES "${CMAKE_SOURCE_DIR}/src/platform/posix/files.cpp")
endif()

file(GLOB MIRVO_CLI_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/cli/*.cpp")

# The Spread and Mirror ramps and the Smooth blend round every floating-point operation on
# its own: no fused multiply-add, and on 32-bit x86 the SSE unit instead of the x87's wider
# registers, so that every build truncates the same values to the same integers.
set(MIRVO_EXACT_FLOAT_OPTIONS -ffp-contract=off)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  list(APPEND MIRVO_EXACT_FLOAT_OPTIONS -msse2 -mfpmath=sse)
endif()
set_source_files_properties(
  "${CMAKE_SOURCE_DIR}/src/palette/range_ops.cpp"
  "${CMAKE_SOURCE_DIR}/src/output/gradient_writer.cpp"
  PROPERTIES COMPILE_OPTIONS "${MIRVO_EXACT_FLOAT_OPTIONS}")
