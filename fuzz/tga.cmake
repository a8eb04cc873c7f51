gv_fuzzer(fuzz_tga SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_tga.cpp DEPS gv_files)
