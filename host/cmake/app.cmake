# The host application: start-up, tray and command table above the platform seam (velmora_app,
# plain C++), the GTK/WebKitGTK backend (velmora_platform_gtk), the `velmora` executable, and
# their unit and end-to-end tests.

find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_DESKTOP REQUIRED IMPORTED_TARGET
  gtk+-3.0 webkit2gtk-4.1 ayatana-appindicator3-0.1)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)

set(VELMORA_WARNINGS -Wall -Wextra)

add_library(velmora_app STATIC
  src/app/commands.cpp
  src/app/startup.cpp
  src/app/tray_menu.cpp
  src/app/worker_pool.cpp
  src/platform/posix/sized_thread.cpp)
target_include_directories(velmora_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(velmora_app PUBLIC nlohmann_json::nlohmann_json Threads::Threads)
target_compile_options(velmora_app PRIVATE ${VELMORA_WARNINGS})

add_library(velmora_platform_gtk STATIC
  src/platform/gtk/gtk_platform.cpp
  src/platform/gtk/gtk_tray.cpp
  src/platform/gtk/gtk_window.cpp)
target_link_libraries(velmora_platform_gtk PUBLIC velmora_app PRIVATE PkgConfig::VELMORA_DESKTOP)
target_compile_options(velmora_platform_gtk PRIVATE ${VELMORA_WARNINGS})

add_executable(velmora src/main.cpp)
target_link_libraries(velmora PRIVATE velmora_app velmora_platform_gtk velmora_bundle)
target_compile_options(velmora PRIVATE ${VELMORA_WARNINGS})
set_target_properties(velmora PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/host)

if(VELMORA_BUILD_TESTS)
  add_executable(velmora_app_tests
    tests/app/commands_test.cpp
    tests/app/fake_platform.cpp
    tests/app/startup_test.cpp
    tests/app/tray_menu_test.cpp)
  target_link_libraries(velmora_app_tests PRIVATE velmora_app GTest::gtest_main GTest::gmock)
  gtest_discover_tests(velmora_app_tests DISCOVERY_TIMEOUT 30 TEST_PREFIX "app.")

  # The real binary on a private Xvfb display, one CTest test per scenario (see e2e/e2e.py).
  # They share a lock because each starts a whole desktop session and WebKit's processes.
  foreach(scenario first-page window local-storage tray no-display)
    add_test(NAME host.e2e.${scenario}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run-e2e.sh $<TARGET_FILE:velmora> ${scenario})
    set_tests_properties(host.e2e.${scenario} PROPERTIES
      TIMEOUT 120 RESOURCE_LOCK velmora-desktop-e2e)
  endforeach()
endif()
