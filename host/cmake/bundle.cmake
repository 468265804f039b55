# The site bundle: the generator that turns the web client's static export and the manifest
# into C++ (host/tools/), the lookup that serves it (host/src/bundle/), and their tests, fuzz
# target and benchmark.

find_package(PkgConfig REQUIRED)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)

get_filename_component(VELMORA_HOST_DIR ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(VELMORA_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)

# Lookup and MIME rules over any table; no table of its own.
add_library(velmora_bundle_core STATIC
  ${VELMORA_HOST_DIR}/src/bundle/asset_lookup.cpp
  ${VELMORA_HOST_DIR}/src/bundle/mime.cpp)
target_include_directories(velmora_bundle_core PUBLIC ${VELMORA_HOST_DIR}/src)
target_link_libraries(velmora_bundle_core PUBLIC PkgConfig::BROTLIDEC)
target_compile_options(velmora_bundle_core PRIVATE -Wall -Wextra)

add_executable(velmora_bundle_gen
  ${VELMORA_HOST_DIR}/tools/bundle_gen.cpp
  ${VELMORA_HOST_DIR}/tools/manifest.cpp
  ${VELMORA_HOST_DIR}/tools/perfect_hash_builder.cpp
  ${VELMORA_HOST_DIR}/src/bundle/mime.cpp)
set_target_properties(velmora_bundle_gen PROPERTIES OUTPUT_NAME velmora-bundle-gen)
target_include_directories(velmora_bundle_gen PRIVATE ${VELMORA_HOST_DIR}/src ${VELMORA_HOST_DIR}/tools)
target_link_libraries(velmora_bundle_gen PRIVATE
  PkgConfig::BROTLI OpenSSL::Crypto nlohmann_json::nlohmann_json Threads::Threads)
target_compile_options(velmora_bundle_gen PRIVATE -Wall -Wextra)

# velmora_generate_bundle(NAME <name> WEB_OUT <dir> FUNCTION <qualified name>
#                         [MANIFEST <file>] [DEV_URL <url>] [ALLOW_MISSING_LANDING] [JOBS <n>])
# Generates ${VELMORA_GENERATED_DIR}/<name>.cpp (and the blob it embeds) from a static export.
# Sets <name>_SOURCE in the caller's scope.
function(velmora_generate_bundle)
  cmake_parse_arguments(ARG "ALLOW_MISSING_LANDING" "NAME;WEB_OUT;FUNCTION;MANIFEST;DEV_URL;JOBS" "" ${ARGN})
  set(cpp ${VELMORA_GENERATED_DIR}/${ARG_NAME}.cpp)
  set(blob ${VELMORA_GENERATED_DIR}/${ARG_NAME}.bin)

  # The glob is redone on every build, so files added to or removed from the export are seen.
  file(GLOB_RECURSE web_files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${ARG_WEB_OUT}/*")
  # Adding a file is caught by the dependency on it, removing one is not: the list of inputs
  # (and the settings) go into a file that is rewritten only when they change.
  set(inputs ${VELMORA_GENERATED_DIR}/${ARG_NAME}.inputs)
  list(JOIN web_files "\n" listing)
  set(inputs_text "dev-url ${ARG_DEV_URL}\n${listing}\n")
  set(previous "")
  if(EXISTS ${inputs})
    file(READ ${inputs} previous)
  endif()
  if(NOT previous STREQUAL inputs_text)
    file(WRITE ${inputs} "${inputs_text}")
  endif()

  set(args --web-out ${ARG_WEB_OUT} --out-cpp ${cpp} --out-blob ${blob} --function ${ARG_FUNCTION})
  set(deps velmora_bundle_gen ${inputs} ${web_files})
  if(ARG_MANIFEST)
    get_filename_component(manifest_dir ${ARG_MANIFEST} DIRECTORY)
    file(GLOB icon_files CONFIGURE_DEPENDS "${manifest_dir}/icons/*")
    list(APPEND args --manifest ${ARG_MANIFEST})
    if(ARG_DEV_URL)
      list(APPEND args --dev-url ${ARG_DEV_URL})
    endif()
    list(APPEND deps ${ARG_MANIFEST} ${icon_files})
  endif()
  if(ARG_ALLOW_MISSING_LANDING)
    list(APPEND args --allow-missing-landing)
  endif()
  if(ARG_JOBS)
    list(APPEND args --jobs ${ARG_JOBS})
  endif()

  add_custom_command(
    OUTPUT ${cpp} ${blob}
    COMMAND velmora_bundle_gen ${args}
    DEPENDS ${deps}
    COMMENT "Compressing ${ARG_WEB_OUT} into the site bundle ${ARG_NAME}"
    VERBATIM)
  # The source pulls the blob in with .incbin, which the compiler's dependency scan misses.
  set_source_files_properties(${cpp} PROPERTIES GENERATED TRUE OBJECT_DEPENDS ${blob})
  set(${ARG_NAME}_SOURCE ${cpp} PARENT_SCOPE)
endfunction()

# The bundle and context compiled into velmora. Quality 11 is slow on the full export; two
# threads keep that within the machine's two-job budget.
velmora_generate_bundle(
  NAME app_bundle
  WEB_OUT ${VELMORA_WEB_OUT}
  FUNCTION velmora::bundle::compiled_table
  MANIFEST ${VELMORA_HOST_DIR}/manifest.json
  DEV_URL "${VELMORA_DEV_URL}"
  JOBS 2)

add_library(velmora_bundle STATIC
  ${VELMORA_HOST_DIR}/src/bundle/compiled_bundle.cpp
  ${app_bundle_SOURCE})
target_link_libraries(velmora_bundle PUBLIC velmora_bundle_core)
target_compile_options(velmora_bundle PRIVATE -Wall -Wextra)

if(VELMORA_BUILD_TESTS)
  velmora_generate_bundle(
    NAME fixture_bundle
    WEB_OUT ${VELMORA_HOST_DIR}/tests/bundle/fixture
    FUNCTION velmora::bundle::testing::fixture_table)
  velmora_generate_bundle(
    NAME no_landing_bundle
    WEB_OUT ${VELMORA_HOST_DIR}/tests/bundle/fixture-no-landing
    FUNCTION velmora::bundle::testing::no_landing_table
    ALLOW_MISSING_LANDING)

  # Both the tests and the fuzzer compile these sources; one target owns the generation so
  # that a parallel build never runs the generator twice on the same output.
  add_custom_target(velmora_fixture_bundles DEPENDS ${fixture_bundle_SOURCE} ${no_landing_bundle_SOURCE})

  add_executable(velmora_bundle_tests
    ${VELMORA_HOST_DIR}/tests/bundle/lookup_test.cpp
    ${VELMORA_HOST_DIR}/tests/bundle/mime_test.cpp
    ${VELMORA_HOST_DIR}/tests/bundle/generator_test.cpp
    ${VELMORA_HOST_DIR}/tests/bundle/compiled_bundle_test.cpp
    ${VELMORA_HOST_DIR}/tools/perfect_hash_builder.cpp
    ${fixture_bundle_SOURCE}
    ${no_landing_bundle_SOURCE})
  target_include_directories(velmora_bundle_tests PRIVATE ${VELMORA_HOST_DIR}/tools)
  target_link_libraries(velmora_bundle_tests PRIVATE velmora_bundle GTest::gtest_main)
  target_compile_definitions(velmora_bundle_tests PRIVATE
    VELMORA_BUNDLE_GEN="$<TARGET_FILE:velmora_bundle_gen>"
    VELMORA_TEST_WEB_OUT="${VELMORA_WEB_OUT}"
    VELMORA_TEST_HOST_DIR="${VELMORA_HOST_DIR}"
    VELMORA_TEST_SCRATCH_DIR="${CMAKE_CURRENT_BINARY_DIR}/bundle-test-scratch")
  add_dependencies(velmora_bundle_tests velmora_bundle_gen velmora_fixture_bundles)
  gtest_discover_tests(velmora_bundle_tests DISCOVERY_TIMEOUT 30 TEST_PREFIX "bundle.")

  # Percent-decoding and lookup under libFuzzer. The fuzzer runtime comes with clang, while
  # the rest of the build uses the default compiler, so this is compiled by hand.
  find_program(VELMORA_CLANGXX NAMES clang++ clang++-14)
  if(VELMORA_CLANGXX)
    set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/velmora-fuzz-lookup)
    set(fuzz_sources
      ${VELMORA_HOST_DIR}/fuzz/lookup_fuzz.cpp
      ${VELMORA_HOST_DIR}/src/bundle/asset_lookup.cpp
      ${fixture_bundle_SOURCE}
      ${no_landing_bundle_SOURCE})
    add_custom_command(
      OUTPUT ${fuzzer}
      COMMAND ${VELMORA_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
              -fno-sanitize-recover=undefined -I${VELMORA_HOST_DIR}/src ${fuzz_sources}
              -lbrotlidec -o ${fuzzer}
      DEPENDS ${fuzz_sources} ${VELMORA_GENERATED_DIR}/fixture_bundle.bin
              ${VELMORA_GENERATED_DIR}/no_landing_bundle.bin
              ${VELMORA_HOST_DIR}/src/bundle/asset_lookup.hpp
              ${VELMORA_HOST_DIR}/src/bundle/bundle_table.hpp
      COMMENT "Building the lookup fuzzer with clang"
      VERBATIM)
    add_custom_target(velmora_fuzz_lookup ALL DEPENDS ${fuzzer})
    add_dependencies(velmora_fuzz_lookup velmora_fixture_bundles)
    set(fuzz_work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-lookup-corpus)
    # New inputs go to the first folder (scratch); the committed seeds are only read.
    add_test(NAME bundle.fuzz_lookup
      COMMAND sh -c "mkdir -p \"$1\" && exec \"$0\" -max_total_time=10 -timeout=5 -rss_limit_mb=1024 -print_final_stats=1 \"$1\" \"$2\""
              ${fuzzer} ${fuzz_work} ${VELMORA_HOST_DIR}/fuzz/corpus/lookup)
    set_tests_properties(bundle.fuzz_lookup PROPERTIES TIMEOUT 60)
  else()
    message(WARNING "clang++ not found: the lookup fuzzer is not built (install clang)")
  endif()
endif()

if(VELMORA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(velmora_bundle_bench ${VELMORA_HOST_DIR}/bench/bundle_bench.cpp)
  target_link_libraries(velmora_bundle_bench PRIVATE velmora_bundle benchmark::benchmark)
endif()
