gv_fuzzer(fuzz_animation SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_animation.cpp DEPS gv_studio)
