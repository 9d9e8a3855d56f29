# The core's boundaries: compiled freestanding for an i486 and linked alone it
# needs the seam and a few compiler helpers, nothing else
# (scripts/check-freestanding-core); and no include cycles in src/
# (scripts/check-include-graph), and the core including only itself and the
# seam, the seam only itself.
if(HORIZON_TESTS)
  add_test(NAME include_graph_acyclic COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/check-include-graph ${CMAKE_SOURCE_DIR} ${HORIZON_CORE_DIRS})
  get_target_property(core_options horizon_core COMPILE_OPTIONS)
  set(core_code_flags)
  # The sanitizers and the frame pointer they keep for their stack traces are
  # not the DOS program's code generation (the i486 loops' asm needs ebp), nor
  # is the native build's alignment of functions and loops.
  foreach(option ${core_options})
    if(option MATCHES "^-f" AND NOT option MATCHES "sanitize|omit-frame-pointer|^-falign-")
      list(APPEND core_code_flags ${option})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES core_code_flags)
  add_test(NAME freestanding_core
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-freestanding-core ${CMAKE_SOURCE_DIR} ${HORIZON_CORE_INCLUDE}
                   ${CMAKE_BINARY_DIR}/freestanding ${HORIZON_CORE_DIRS} -- ${core_code_flags})
endif()
