gv_fuzzer(fuzz_layout SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_layout.cpp DEPS gv_studio)
