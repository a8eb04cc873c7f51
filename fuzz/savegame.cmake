gv_fuzzer(fuzz_savegame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_savegame.cpp DEPS gv_game)
# The fixed-point check itself: the game's save changed on disk between its write and its
# read (as a writer and a reader that disagree would change it) must fail it, naming the state.
if(NOT GV_FUZZ AND GV_TESTS)
  gv_program_test(NAME fuzz_savegame_check_is_made
    COMMAND fuzz_savegame -each ${CMAKE_CURRENT_SOURCE_DIR}/found/savegame-latin-1-names)
  set_tests_properties(fuzz_savegame_check_is_made PROPERTIES
    ENVIRONMENT "GV_BACKEND=headless;GV_FUZZ_SAVEGAME_PLANT=1"
    PASS_REGULAR_EXPRESSION "fuzz_savegame: the state loaded from the game's own save differs")
endif()
