# The i486 test build (included by CMakeLists.txt when HORIZON_I486 is on; see
# CMakePresets.json, preset "i486", and scripts/test-i486): the core compiled
# exactly as HORIZON.EXE compiles it (src/dos/codegen.mk), so that its i386
# forms (the inline assembly and the loops shaped for seven registers) are
# the ones chosen, over the virtual PC, as a 32-bit Linux program. It gives
#   build/i486-tests/horizon        the headless program (scripts/show-hashes runs it)
#   build/i486-tests/horizon_tests  the loops' tests and the golden frames
# Only the compiler's 32-bit libraries are there (no 32-bit SDL, libpng or
# zlib), so the host is linked as the node build links it: headless, no PNG
# pictures, the frame log's CRC-32 the core's own. The data files come from a native build.
set(HORIZON_DATA_DIR "${CMAKE_SOURCE_DIR}/build/release/data" CACHE PATH "The native build's data folder")

# HORIZON.EXE's code generation, read from the make file both DOS builds share.
file(READ ${CMAKE_SOURCE_DIR}/src/dos/codegen.mk codegen)
string(REGEX REPLACE "\\\\\n" " " codegen "${codegen}")
string(REGEX MATCH "I486_CODEGEN :=([^\n]*)" codegen "${codegen}")
string(REPLACE "$(EXTRA_CXXFLAGS)" "" codegen "${CMAKE_MATCH_1}")
separate_arguments(HORIZON_I486_CODEGEN UNIX_COMMAND "${codegen}")
target_compile_options(horizon_core PRIVATE ${HORIZON_I486_CODEGEN})

# Everything else 32-bit for the i486 too, optimised as the counter's host code
# (bench/i486/count.mk); the kernel's headers are the 64-bit ones, as there.
set(HORIZON_I486_HOST -m32 -march=i486 -O2 -fno-pie -idirafter /usr/include/x86_64-linux-gnu)
add_compile_options(${HORIZON_I486_HOST})
add_link_options(-m32 -no-pie)
foreach(lib horizon_core horizon_platform horizon_support)
  target_compile_options(${lib} PRIVATE ${HORIZON_I486_HOST})
endforeach()

file(GLOB HORIZON_I486_HOST_SOURCES CONFIGURE_DEPENDS src/host/*.cpp)
list(FILTER HORIZON_I486_HOST_SOURCES EXCLUDE REGEX "${HORIZON_NATIVE_ONLY_HOST}")
add_library(horizon_host STATIC ${HORIZON_I486_HOST_SOURCES} src/web/png_none.cpp)
target_include_directories(horizon_host PUBLIC src)
target_compile_options(horizon_host PRIVATE ${HORIZON_WARNINGS})
target_link_libraries(horizon_host PUBLIC horizon_core horizon_platform)

# The program, carrying the native build's data files as its archive.
add_executable(mkarchive tools/mkarchive/main.cpp)
target_link_libraries(mkarchive PRIVATE horizon_platform)
horizon_take_native_data(${CMAKE_BINARY_DIR}/data HORIZON_DATA_FILES)
add_custom_target(horizon_data ALL DEPENDS ${HORIZON_DATA_FILES})
# Every program of this build sets the x87 as HORIZON.EXE does.
set(HORIZON_I486_X87 tests/i486/x87_precision.cpp)
add_executable(horizon src/host/main.cpp src/host/none/no_display.cpp ${HORIZON_I486_X87})
target_link_libraries(horizon PRIVATE horizon_host)
find_package(CLI11 CONFIG QUIET)
if(TARGET CLI11::CLI11)
  target_link_libraries(horizon PRIVATE CLI11::CLI11)
endif()
add_dependencies(horizon horizon_data)
set_property(TARGET horizon APPEND PROPERTY LINK_DEPENDS ${HORIZON_DATA_FILES})
add_custom_command(TARGET horizon POST_BUILD
  COMMAND mkarchive $<TARGET_FILE:horizon> ${HORIZON_DATA_FILES}
  COMMENT "Appending the data archive to horizon")

if(HORIZON_TESTS)
  # Debian's GoogleTest sources, built 32-bit here (its libraries are 64-bit);
  # no zlib (no test of this build needs it).
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_library(ZLIB::ZLIB INTERFACE IMPORTED)
  # The tests of the core's loops and parts, the virtual PC's and the golden
  # frames; not those of the tools, the window, the sound device, the recorder,
  # DOSBox or the options that need the native host (PNG pictures, zlib's files).
  set(HORIZON_I486_UNTESTED
    ".*/(xm_[a-z_]+|mxm_tool|window|audio_queue|recorder|gus_play|hmath_x87|dos_check|horizon_binary|replay_clock|card_fit)_test\\.cpp$")
  include(cmake/tests.cmake)
  target_sources(horizon_tests PRIVATE ${HORIZON_I486_X87})
endif()
