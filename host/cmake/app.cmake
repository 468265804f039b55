# The host application: start-up, tray and command table above the platform seam (velmora_app,
# plain C++), the GTK/WebKitGTK backend (velmora_platform_gtk), the `velmora` executable, and
# their unit and end-to-end tests.

find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_DESKTOP REQUIRED IMPORTED_TARGET
  gtk+-3.0 webkit2gtk-4.1 ayatana-appindicator3-0.1)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)

set(VELMORA_WARNINGS -Wall -Wextra)

pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser)

add_library(velmora_app STATIC
  src/app/absolute_url.cpp
  src/app/autostart.cpp
  src/app/bridge.cpp
  src/app/capability.cpp
  src/app/commands.cpp
  src/app/event_hub.cpp
  src/app/idle_monitor.cpp
  src/app/main_window.cpp
  src/app/oauth_request.cpp
  src/app/oauth_server.cpp
  src/app/own_service.cpp
  src/app/sign_in_window.cpp
  src/app/startup.cpp
  src/app/tray_commands.cpp
  src/app/tray_menu.cpp
  src/app/worker_pool.cpp
  src/platform/posix/instance_id.cpp
  src/platform/posix/local_service.cpp
  src/platform/posix/sized_thread.cpp
  src/platform/posix/url_launcher.cpp)
target_include_directories(velmora_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(velmora_app PUBLIC nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE PkgConfig::URIPARSER)
target_compile_options(velmora_app PRIVATE ${VELMORA_WARNINGS})

add_library(velmora_platform_gtk STATIC
  src/platform/gtk/bridge_scripts.cpp
  src/platform/gtk/gtk_idle.cpp
  src/platform/gtk/gtk_platform.cpp
  src/platform/gtk/gtk_tray.cpp
  src/platform/gtk/gtk_window.cpp
  src/platform/gtk/single_instance.cpp)
target_link_libraries(velmora_platform_gtk PUBLIC velmora_app PRIVATE PkgConfig::VELMORA_DESKTOP)
target_compile_options(velmora_platform_gtk PRIVATE ${VELMORA_WARNINGS})

add_executable(velmora src/main.cpp)
target_link_libraries(velmora PRIVATE velmora_app velmora_platform_gtk velmora_bundle)
target_compile_options(velmora PRIVATE ${VELMORA_WARNINGS})
set_target_properties(velmora PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/host)

# velmora_add_fuzzer(NAME <name> SOURCES <files relative to host/> [LIBS <link flags>])
# Builds host/build/velmora-fuzz-<name> with clang and registers app.fuzz_<name>, a bounded run
# over the seeds in host/fuzz/corpus/<name>/ (new inputs go to a scratch folder).
function(velmora_add_fuzzer)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/velmora-fuzz-${ARG_NAME})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(implicit)
  foreach(source ${ARG_SOURCES})
    list(APPEND implicit CXX ${source})
  endforeach()
  add_custom_command(
    OUTPUT ${fuzzer}
    COMMAND ${VELMORA_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${CMAKE_CURRENT_SOURCE_DIR}/src ${ARG_SOURCES}
            ${ARG_LIBS} -o ${fuzzer}
    DEPENDS ${ARG_SOURCES}
    IMPLICIT_DEPENDS ${implicit}
    COMMENT "Building the ${ARG_NAME} fuzzer with clang"
    VERBATIM)
  add_custom_target(velmora_fuzz_${ARG_NAME} ALL DEPENDS ${fuzzer})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-${ARG_NAME}-corpus)
  add_test(NAME app.fuzz_${ARG_NAME}
    COMMAND sh -c "mkdir -p \"$1\" && exec \"$0\" -max_total_time=10 -timeout=5 -rss_limit_mb=1024 -print_final_stats=1 \"$1\" \"$2\""
            ${fuzzer} ${work} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${ARG_NAME})
  set_tests_properties(app.fuzz_${ARG_NAME} PROPERTIES TIMEOUT 60)
endfunction()

if(VELMORA_BUILD_TESTS)
  add_executable(velmora_app_tests
    tests/app/autostart_test.cpp
    tests/app/bridge_test.cpp
    tests/app/commands_test.cpp
    tests/app/fake_platform.cpp
    tests/app/idle_monitor_test.cpp
    tests/app/oauth_request_test.cpp
    tests/app/oauth_server_test.cpp
    tests/app/own_service_test.cpp
    tests/app/sign_in_window_test.cpp
    tests/app/startup_test.cpp
    tests/app/tray_commands_test.cpp
    tests/app/tray_menu_test.cpp
    tests/app/url_launcher_test.cpp
    # Plain text and no GTK: the bridge scripts are checked without a display.
    src/platform/gtk/bridge_scripts.cpp)
  target_link_libraries(velmora_app_tests PRIVATE velmora_app GTest::gtest_main GTest::gmock)
  # The own-service tests start the real service on a free port.
  target_compile_definitions(velmora_app_tests PRIVATE
    VELMORA_SERVER_BINARY="$<TARGET_FILE:velmora-server>")
  # One of them listens on the sign-in receiver's fixed port.
  gtest_discover_tests(velmora_app_tests DISCOVERY_TIMEOUT 30 TEST_PREFIX "app."
    PROPERTIES RESOURCE_LOCK velmora-oauth-port)

  # libFuzzer targets for what pages and browsers send the host, built like the bundle's lookup
  # fuzzer (by hand with clang, which carries the fuzzer runtime); CTest gives each a short run,
  # host/fuzz/run-long.sh a long one.
  if(VELMORA_CLANGXX)
    velmora_add_fuzzer(NAME oauth_request
      SOURCES fuzz/oauth_request_fuzz.cpp src/app/oauth_request.cpp)
    velmora_add_fuzzer(NAME bridge_message
      SOURCES fuzz/bridge_message_fuzz.cpp src/app/absolute_url.cpp src/app/bridge.cpp
              src/app/capability.cpp src/app/commands.cpp src/app/event_hub.cpp
              src/app/main_window.cpp src/app/oauth_request.cpp src/app/oauth_server.cpp src/app/sign_in_window.cpp
              src/app/worker_pool.cpp src/platform/posix/url_launcher.cpp
      LIBS -luriparser)
  endif()

  # The real binary on a private Xvfb display, one CTest test per scenario (see e2e/e2e.py).
  # They share a lock because each starts a whole desktop session and WebKit's processes.
  foreach(scenario first-page window local-storage tray no-display bridge sign-in-window theme-sync
                   google-sign-in apple-sign-in main-window-stays tray-timer)
    add_test(NAME host.e2e.${scenario}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run-e2e.sh $<TARGET_FILE:velmora> ${scenario})
    set_tests_properties(host.e2e.${scenario} PROPERTIES
      TIMEOUT 120 RESOURCE_LOCK velmora-desktop-e2e
      ENVIRONMENT VELMORA_SERVER=$<TARGET_FILE:velmora-server>)
  endforeach()
endif()
