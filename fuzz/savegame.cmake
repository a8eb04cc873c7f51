gv_fuzzer(fuzz_savegame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_savegame.cpp DEPS gv_game)
