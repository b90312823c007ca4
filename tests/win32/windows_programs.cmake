# The Windows programs of the Wine tests, built with the Windows program: the driver that
# works the real main window, and the check of our profile store against Windows' own.
add_executable(mirvo-wine-driver
  "${CMAKE_CURRENT_LIST_DIR}/driver/harness.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/driver/scenarios.cpp")
target_include_directories(mirvo-wine-driver PRIVATE "${CMAKE_SOURCE_DIR}/resources")
target_link_libraries(mirvo-wine-driver PRIVATE gdi32 user32)

if(EXISTS "${CMAKE_SOURCE_DIR}/src/persist/profile_store.h")
  add_executable(mirvo-profile-check "${CMAKE_CURRENT_LIST_DIR}/profile_check.cpp")
  target_link_libraries(mirvo-profile-check PRIVATE mirvo_engine)
endif()
