gv_fuzzer(fuzz_grp_archive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_grp_archive.cpp DEPS gv_files)
