# libFuzzer targets for what callers send the service (server/fuzz/), built by hand with clang
# like the host's, since the fuzzer runtime comes with clang and the rest of the build uses the
# default compiler. The service's sources are compiled once, each to its own object, and shared
# by every target; each target links only its harness on top. CTest gives each a short run,
# host/fuzz/run-long.sh a long one.

find_program(VELMORA_CLANGXX NAMES clang++ clang++-14)
if(NOT VELMORA_CLANGXX)
  message(WARNING "clang++ not found: the service's fuzzers are not built (install clang)")
  return()
endif()

set(fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz-objects)
file(MAKE_DIRECTORY ${fuzz_dir})
set(fuzz_flags -std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined
               -fno-sanitize-recover=undefined)
# The same definitions and include folders as the service's own build, its libraries' included.
set(core_defs $<TARGET_PROPERTY:velmora_server_core,INTERFACE_COMPILE_DEFINITIONS>)
# The system's own folder stays out: naming it again would break the C++ headers' include_next.
set(core_includes $<FILTER:$<TARGET_PROPERTY:velmora_server_core,INTERFACE_INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>)
set(fuzz_compile ${VELMORA_CLANGXX} ${fuzz_flags} "-D$<JOIN:${core_defs},$<SEMICOLON>-D>"
                 "-I$<JOIN:${core_includes},$<SEMICOLON>-I>" -I${CMAKE_CURRENT_SOURCE_DIR}/fuzz)

# The network sessions and the server's assembly read nothing the targets need, and the targets
# never post to a provider (no token endpoint is set); clang 14 cannot compile that coroutine.
get_target_property(core_sources velmora_server_core SOURCES)
list(REMOVE_ITEM core_sources src/server.cpp src/net/http_session.cpp
                              src/net/websocket_session.cpp src/net/form_post.cpp)

# velmora_fuzz_object(<source relative to server/> <output variable>)
function(velmora_fuzz_object source out_var)
  string(REGEX REPLACE "[/.]" "_" name ${source})
  set(object ${fuzz_dir}/${name}.o)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${fuzz_compile} -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} -o ${object}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    IMPLICIT_DEPENDS CXX ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    COMMENT "Compiling ${source} for the fuzzers"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  set(${out_var} ${object} PARENT_SCOPE)
endfunction()

set(shared_objects)
foreach(source ${core_sources} fuzz/fuzz_world.cpp)
  velmora_fuzz_object(${source} object)
  list(APPEND shared_objects ${object})
endforeach()

set(fuzz_artifacts ${CMAKE_CURRENT_BINARY_DIR}/fuzz-artifacts)

# velmora_add_server_fuzzer(<name>): server/fuzz/<name>_fuzz.cpp becomes
# build/server/velmora-fuzz-<name>, and CTest's server.fuzz_<name> a bounded run over the seeds in
# server/fuzz/corpus/<name>/ (new inputs go to a scratch folder, a crash's input to
# build/server/fuzz-artifacts/).
function(velmora_add_server_fuzzer name)
  velmora_fuzz_object(fuzz/${name}_fuzz.cpp harness)
  set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/velmora-fuzz-${name})
  add_custom_command(
    OUTPUT ${fuzzer}
    COMMAND ${VELMORA_CLANGXX} -fsanitize=fuzzer,address,undefined ${harness} ${shared_objects}
            -lsqlite3 -lssl -lcrypto -lsodium -ldate-tz -lpthread -o ${fuzzer}
    DEPENDS ${harness} ${shared_objects}
    COMMENT "Linking the ${name} fuzzer"
    VERBATIM)
  add_custom_target(velmora_server_fuzz_${name} ALL DEPENDS ${fuzzer})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-${name}-corpus)
  add_test(NAME server.fuzz_${name}
    COMMAND sh -c "mkdir -p \"$1\" \"$3\" && exec \"$0\" -max_total_time=8 -timeout=10 -rss_limit_mb=2048 -artifact_prefix=\"$3/$4-\" -print_final_stats=1 \"$1\" \"$2\""
            ${fuzzer} ${work} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name} ${fuzz_artifacts}
            ${name})
  set_tests_properties(server.fuzz_${name} PROPERTIES TIMEOUT 60)
endfunction()

velmora_add_server_fuzzer(request)
velmora_add_server_fuzzer(record)
velmora_add_server_fuzzer(sign_in_form)
velmora_add_server_fuzzer(live_frame)
