# The real scenes on the placeholder data. Replayed as a test it runs its seeds and a few
# mutations only: every input enters a scene (the first one too), with a few frames only.
gv_fuzzer(fuzz_scenes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_scenes.cpp DEPS gv_scenes gv_game REPLAY_ROUNDS 20)
add_dependencies(fuzz_scenes gv_data)
target_compile_definitions(fuzz_scenes PRIVATE GV_DATA_DIR="${GV_DATA_DIR}")
