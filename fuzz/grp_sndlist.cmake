gv_fuzzer(fuzz_grp_sndlist SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_grp_sndlist.cpp DEPS gv_files)
