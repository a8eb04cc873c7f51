gv_fuzzer(fuzz_video SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_video.cpp DEPS gv_studio)
