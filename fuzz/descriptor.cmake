gv_fuzzer(fuzz_descriptor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_descriptor.cpp DEPS gv_graphics)
