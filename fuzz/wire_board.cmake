gv_fuzzer(fuzz_wire_board SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_wire_board.cpp DEPS gv_scenes)
