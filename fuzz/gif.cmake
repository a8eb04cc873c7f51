gv_fuzzer(fuzz_gif SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_gif.cpp DEPS gv_files)
