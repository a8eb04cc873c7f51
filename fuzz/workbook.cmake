gv_fuzzer(fuzz_workbook SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_workbook.cpp DEPS gv_loc)
