# The test program (horizon_tests) and its helpers, for the native build and
# the i486 test build (cmake/i486.cmake), which brings GTest::gtest,
# GTest::gtest_main and ZLIB::ZLIB of its own.
enable_testing()
file(GLOB HORIZON_TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
if(HORIZON_I486)
  list(FILTER HORIZON_TEST_SOURCES EXCLUDE REGEX "${HORIZON_I486_UNTESTED}")
endif()
add_executable(horizon_tests ${HORIZON_TEST_SOURCES} tests/support/temp_root.cpp)
target_link_libraries(horizon_tests PRIVATE horizon_host horizon_support GTest::gtest GTest::gtest_main ZLIB::ZLIB)
target_compile_definitions(horizon_tests PRIVATE
  HORIZON_BINARY="$<TARGET_FILE:horizon>"
  HORIZON_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  HORIZON_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(horizon_tests horizon)
# Tests that fail and crash after writing temporaries, for the test of the
# test processes' own temporary folder.
add_executable(horizon_temp_probe tests/support/temp_root_probe.cpp tests/support/temp_root.cpp)
target_link_libraries(horizon_temp_probe PRIVATE GTest::gtest GTest::gtest_main)
add_dependencies(horizon_tests horizon_temp_probe)
target_compile_definitions(horizon_tests PRIVATE HORIZON_TEMP_PROBE="$<TARGET_FILE:horizon_temp_probe>")
include(GoogleTest)
gtest_discover_tests(horizon_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
