# The WebAssembly builds (included by CMakeLists.txt under the emscripten
# toolchain; see CMakePresets.json, preset "web"):
#   horizon-node  build/web-node/horizon.js: horizon with its command line, on node
#   horizon-web   build/web/: the page (index.html, horizon.js/.wasm, the worklet, the data)
# The data files (module.mxm, ball.raw) are made by the native tools:
# HORIZON_DATA_DIR names a native build's data folder.
set(HORIZON_DATA_DIR "${CMAKE_SOURCE_DIR}/build/release/data" CACHE PATH "The native build's data folder")
set(HORIZON_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page is put")
set(HORIZON_WEB_NODE_OUT "${CMAKE_SOURCE_DIR}/build/web-node" CACHE PATH "Where the node build is put")

# The same code as natively; the GF1's vector paths are x86-64 only, wasm takes
# the scalar one, which the 128-bit vector unit speeds up without changing a bit.
# No C++ exceptions: the program's exits are jumps (setjmp), and emscripten's
# exception call sites would catch a jump passing through them and go on
# after the call. Only the command line (CLI11) catches exceptions.
# Bulk memory: a copy or fill of unknown length is the instruction
# (memory.copy, memory.fill), not a call out to JavaScript (copyWithin) for
# every copy over 512 bytes, such as the frame's to the linear frame buffer.
set(HORIZON_WASM_CODEGEN -msimd128 -mbulk-memory)
foreach(lib horizon_core horizon_platform)
  target_compile_options(${lib} PRIVATE ${HORIZON_WASM_CODEGEN})
endforeach()

# The host files that need no SDL, libpng or terminal of their own.
file(GLOB HORIZON_WEB_HOST_SOURCES CONFIGURE_DEPENDS src/host/*.cpp)
list(FILTER HORIZON_WEB_HOST_SOURCES EXCLUDE REGEX "${HORIZON_NATIVE_ONLY_HOST}")
add_library(horizon_host_common STATIC ${HORIZON_WEB_HOST_SOURCES} src/web/png_none.cpp)
target_include_directories(horizon_host_common PUBLIC src)
target_compile_options(horizon_host_common PRIVATE ${HORIZON_WARNINGS} ${HORIZON_WASM_CODEGEN})
target_link_libraries(horizon_host_common PUBLIC horizon_core horizon_platform)

set(HORIZON_WASM_LINK -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB)

# --- node: the native command line, headless, on the real file system ---
find_path(HORIZON_CLI11_DIR CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
file(CREATE_LINK ${HORIZON_CLI11_DIR}/CLI ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)  # CLI11 alone, not /usr/include
add_executable(horizon-node src/host/main.cpp src/host/none/no_display.cpp src/web/node_tty.cpp)
target_include_directories(horizon-node PRIVATE ${CMAKE_BINARY_DIR}/cli11)
target_compile_options(horizon-node PRIVATE -fexceptions)
target_link_libraries(horizon-node PRIVATE horizon_host_common)
target_link_options(horizon-node PRIVATE ${HORIZON_WASM_LINK} -fexceptions -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0)
set_target_properties(horizon-node PROPERTIES OUTPUT_NAME horizon RUNTIME_OUTPUT_DIRECTORY ${HORIZON_WEB_NODE_OUT})

# --- the page ---
add_executable(horizon-web src/web/web_main.cpp src/web/window_web.cpp src/web/audio_web.cpp)
target_compile_options(horizon-web PRIVATE ${HORIZON_WARNINGS})
target_link_libraries(horizon-web PRIVATE horizon_host_common horizon_xm)
# ASYNCIFY: the program's waits for the retrace return to the browser and resume.
target_link_options(horizon-web PRIVATE ${HORIZON_WASM_LINK} -sENVIRONMENT=web -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=262144
  "-sASYNCIFY_IMPORTS=['web_wait_refresh']"
  --no-entry -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=['_web_run','_web_key','_web_convert_xm','_web_convert_message','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','FS','UTF8ToString','HEAPU8','HEAP16']")
set_target_properties(horizon-web PROPERTIES OUTPUT_NAME horizon RUNTIME_OUTPUT_DIRECTORY ${HORIZON_WEB_OUT})

set(HORIZON_WEB_PAGE src/web/index.html src/web/page.js src/web/audio_worklet.js)
set(HORIZON_WEB_COPIES)
foreach(f ${HORIZON_WEB_PAGE})
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${HORIZON_WEB_OUT}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${f} ${HORIZON_WEB_OUT}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/${f})
  list(APPEND HORIZON_WEB_COPIES ${HORIZON_WEB_OUT}/${name})
endforeach()
horizon_take_native_data(${HORIZON_WEB_OUT}/data web_data)
list(APPEND HORIZON_WEB_COPIES ${web_data})
add_custom_target(horizon-web-files ALL DEPENDS ${HORIZON_WEB_COPIES})

# --- the loops' tests on node (HORIZON_TESTS; preset "web-tests"): every
# form this build runs, the Wasm ones among them, against its reference ---
if(HORIZON_TESTS)
  # Debian's GoogleTest sources, built here for wasm32 (no threads).
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB HORIZON_SUPPORT_SOURCES CONFIGURE_DEPENDS support/*.cpp)
  add_library(horizon_support STATIC ${HORIZON_SUPPORT_SOURCES})
  target_include_directories(horizon_support PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(horizon_support PRIVATE ${HORIZON_WARNINGS} -fno-rtti ${HORIZON_WASM_CODEGEN})
  target_link_libraries(horizon_support PUBLIC horizon_core)
  # The tests of the loops that have forms, and of the parts around them.
  set(HORIZON_WEB_TESTS crc32 depth_glow flower_tunnel layers overlays polar_maps rasteriser relief textures
    title_tunnel transitions stacked_twin word_tunnel)
  list(TRANSFORM HORIZON_WEB_TESTS REPLACE "(.+)" "tests/\\1_test.cpp")
  add_executable(horizon_web_tests ${HORIZON_WEB_TESTS})
  target_include_directories(horizon_web_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(horizon_web_tests PRIVATE ${HORIZON_WASM_CODEGEN})
  target_link_libraries(horizon_web_tests PRIVATE horizon_host_common horizon_support GTest::gtest GTest::gtest_main)
  target_link_options(horizon_web_tests PRIVATE ${HORIZON_WASM_LINK} -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
    -sWASM_ASYNC_COMPILATION=0)
  set_target_properties(horizon_web_tests PROPERTIES OUTPUT_NAME horizon_tests RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # The forms timed on node (bench/wasm/form_times.cpp): build/web-tests/form_times.js.
  add_executable(horizon_web_form_times bench/wasm/form_times.cpp)
  target_compile_options(horizon_web_form_times PRIVATE ${HORIZON_WARNINGS} ${HORIZON_WASM_CODEGEN})
  target_link_libraries(horizon_web_form_times PRIVATE horizon_host_common horizon_support)
  target_link_options(horizon_web_form_times PRIVATE ${HORIZON_WASM_LINK} -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0)
  set_target_properties(horizon_web_form_times PROPERTIES OUTPUT_NAME form_times RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
