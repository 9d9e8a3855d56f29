# The music player's fuzz target and the generator of its seed corpus
# (clang only; scripts/fuzz-player.sh configures and runs them).
if(HORIZON_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "mxm_load_fuzz needs clang (-DCMAKE_CXX_COMPILER=clang++); not built")
elseif(HORIZON_FUZZ)
  file(GLOB PLAYER_FUZZ_MUSIC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/music/*.cpp)
  add_executable(mxm_load_fuzz ${CMAKE_SOURCE_DIR}/fuzz/mxm_load_fuzz.cpp ${PLAYER_FUZZ_MUSIC})
  target_include_directories(mxm_load_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(mxm_load_fuzz PRIVATE ${HORIZON_WARNINGS}
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(mxm_load_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(mxm_load_fuzz PRIVATE horizon_platform)

  add_executable(mxm_seed_corpus ${CMAKE_SOURCE_DIR}/fuzz/mxm_seed_corpus.cpp)
  target_include_directories(mxm_seed_corpus PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(mxm_seed_corpus PRIVATE ${HORIZON_WARNINGS})
endif()
