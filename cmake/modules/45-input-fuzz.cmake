# libFuzzer targets of the program's outside inputs, and the generator of
# their seeds from real modules (clang only; scripts/fuzz-inputs.sh
# configures and runs them). The code under test is compiled into each
# target, so that the fuzzer sees its coverage.
if(HORIZON_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  file(GLOB FUZZ_MUSIC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/music/*.cpp)
  function(horizon_input_fuzzer name)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/fuzz/${name}.cpp ${ARGN})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${HORIZON_WARNINGS} ${FUZZ_FLAGS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  endfunction()

  # The player, the driver and the GF1 with the rest of the virtual PC.
  horizon_input_fuzzer(card_play_fuzz ${FUZZ_MUSIC} ${HORIZON_PLATFORM_SOURCES})
  horizon_input_fuzzer(card_fit_fuzz ${HORIZON_XM_SOURCES} ${CMAKE_SOURCE_DIR}/src/music/module_check.cpp)
  horizon_input_fuzzer(archive_fuzz ${CMAKE_SOURCE_DIR}/src/platform/host/archive.cpp)
  horizon_input_fuzzer(frame_log_fuzz ${CMAKE_SOURCE_DIR}/src/host/frame_log.cpp)
  target_link_libraries(frame_log_fuzz PRIVATE horizon_core ZLIB::ZLIB)
  horizon_input_fuzzer(ultrasnd_fuzz ${CMAKE_SOURCE_DIR}/src/host/sound.cpp ${CMAKE_SOURCE_DIR}/src/music/detect_gus.cpp)
  target_link_libraries(ultrasnd_fuzz PRIVATE horizon_host)
  # horizon's own main, with the run of the show replaced.
  if(TARGET CLI11::CLI11)
    horizon_input_fuzzer(command_line_fuzz ${CMAKE_SOURCE_DIR}/fuzz/horizon_main.cpp)
    target_link_libraries(command_line_fuzz PRIVATE horizon_host CLI11::CLI11)
  endif()

  add_executable(fuzz_seeds ${CMAKE_SOURCE_DIR}/fuzz/fuzz_seeds.cpp ${CMAKE_SOURCE_DIR}/src/platform/host/archive.cpp)
  target_include_directories(fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fuzz_seeds PRIVATE horizon_xm)
  target_compile_options(fuzz_seeds PRIVATE ${HORIZON_WARNINGS})
endif()
