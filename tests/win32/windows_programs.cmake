# The Windows programs of the Wine tests, built with the Windows program: the driver that
# works the real main window, the check of our profile store against Windows' own, and the
# check of the Windows file services.
add_executable(mirvo-wine-driver
  "${CMAKE_CURRENT_LIST_DIR}/driver/harness.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/driver/scenarios.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/driver/line_rules.cpp")
target_include_directories(mirvo-wine-driver PRIVATE "${PROJECT_SOURCE_DIR}/resources")
# The shell brings the pixel rules that line_rules compares GDI with.
target_link_libraries(mirvo-wine-driver PRIVATE mirvo_shell gdi32 user32 version)

# Loaded into the program under test by a message hook, to read its menu from inside.
add_library(mirvo-wine-probe SHARED "${CMAKE_CURRENT_LIST_DIR}/driver/probe.cpp")
set_target_properties(mirvo-wine-probe PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY "${MIRVO_BIN_DIR}")
target_link_libraries(mirvo-wine-probe PRIVATE user32)
# Like the programs, it must need no DLLs beyond Windows' own.
target_link_options(mirvo-wine-probe PRIVATE -static -static-libgcc -static-libstdc++)
add_dependencies(mirvo-wine-driver mirvo-wine-probe)

add_executable(mirvo-profile-check "${CMAKE_CURRENT_LIST_DIR}/profile_check.cpp")
target_link_libraries(mirvo-profile-check PRIVATE mirvo_engine)

add_executable(mirvo-files-check "${CMAKE_CURRENT_LIST_DIR}/files_check.cpp")
target_link_libraries(mirvo-files-check PRIVATE mirvo_os)
