gv_fuzzer(fuzz_sound_ogg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_sound_ogg.cpp DEPS gv_sound gv_files gv_platform)
