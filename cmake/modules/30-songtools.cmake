# The song compiler, the light-mask generator, and the demo's two data files
# made with them and the XM library (horizon_xm): data/quartz-horizon.xm ->
# data/module.mxm, and data/ball.raw.
target_link_libraries(mxmtool PRIVATE horizon_xm)

file(GLOB SONGC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/songc/*.cpp)
add_executable(songc ${SONGC_SOURCES})
target_link_libraries(songc PRIVATE horizon_xm)
target_include_directories(songc PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_compile_options(songc PRIVATE ${HORIZON_WARNINGS})

add_executable(ballgen ${CMAKE_SOURCE_DIR}/tools/ballgen/main.cpp)
target_compile_options(ballgen PRIVATE ${HORIZON_WARNINGS})

set(HORIZON_SONG_SOURCE ${CMAKE_SOURCE_DIR}/song/quartz-horizon.song)
set(HORIZON_SONG_XM ${CMAKE_BINARY_DIR}/data/quartz-horizon.xm)
set(HORIZON_MODULE ${CMAKE_BINARY_DIR}/data/module.mxm)
set(HORIZON_BALL ${CMAKE_BINARY_DIR}/data/ball.raw)
add_custom_command(OUTPUT ${HORIZON_SONG_XM}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND songc ${HORIZON_SONG_SOURCE} ${HORIZON_SONG_XM}
  DEPENDS songc ${HORIZON_SONG_SOURCE}
  COMMENT "Compiling the song into data/quartz-horizon.xm")
# The song is mixed for the card (its first row sets the global volume), so it
# keeps its levels: no headroom.
add_custom_command(OUTPUT ${HORIZON_MODULE}
  COMMAND mxmtool convert --quiet --headroom 0 ${HORIZON_SONG_XM} ${HORIZON_MODULE}
  DEPENDS mxmtool ${HORIZON_SONG_XM}
  COMMENT "Converting the song into data/module.mxm")
add_custom_command(OUTPUT ${HORIZON_BALL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND ballgen ${HORIZON_BALL}
  DEPENDS ballgen
  COMMENT "Drawing the light mask data/ball.raw")
add_custom_target(horizon_data ALL DEPENDS ${HORIZON_MODULE} ${HORIZON_BALL})
set(HORIZON_DATA_FILES ${HORIZON_MODULE} ${HORIZON_BALL})

# The test binary is made after the modules: link it to the library then.
# Debian's libxmp, when present, is the reference player of the comparison test.
pkg_check_modules(XMP QUIET IMPORTED_TARGET libxmp)
function(horizon_songtools_link_tests)
  if(TARGET horizon_tests)
    if(TARGET PkgConfig::XMP)
      target_link_libraries(horizon_tests PRIVATE PkgConfig::XMP)
      target_compile_definitions(horizon_tests PRIVATE HORIZON_LIBXMP=1)
    endif()
    target_link_libraries(horizon_tests PRIVATE horizon_xm)
    add_dependencies(horizon_tests horizon_data mxmtool)
    add_dependencies(horizon_tests songc)
    target_compile_definitions(horizon_tests PRIVATE HORIZON_MXMTOOL="$<TARGET_FILE:mxmtool>"
      HORIZON_SONGC="$<TARGET_FILE:songc>")
  endif()
endfunction()
cmake_language(DEFER CALL horizon_songtools_link_tests)

# libFuzzer target of the XM reader and converter.
if(HORIZON_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(xm_reader_fuzz ${CMAKE_SOURCE_DIR}/fuzz/xm_reader_fuzz.cpp ${HORIZON_XM_SOURCES})
  target_include_directories(xm_reader_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(xm_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(xm_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
