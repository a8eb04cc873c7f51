gv_fuzzer(fuzz_sound_wav SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_sound_wav.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ChunkMutator.cpp DEPS gv_sound gv_files gv_platform)
