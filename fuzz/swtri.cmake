gv_fuzzer(fuzz_swtri SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_swtri.cpp DEPS gv_swtri)
