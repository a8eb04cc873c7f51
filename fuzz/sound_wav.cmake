set(gv_sound_wav_fuzz_sources ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_sound_wav.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ChunkMutator.cpp)
# In the plain build the entry and its mutator are compiled once for the target and for
# gv_fuzz_tests (tests/fuzz), which links them; the libFuzzer build compiles them for fuzzing.
if(NOT GV_FUZZ)
  add_library(gv_sound_wav_fuzz_parts OBJECT ${gv_sound_wav_fuzz_sources})
  target_link_libraries(gv_sound_wav_fuzz_parts PRIVATE gv_options gv_sound gv_files gv_platform)
  set(gv_sound_wav_fuzz_sources $<TARGET_OBJECTS:gv_sound_wav_fuzz_parts>)
endif()
gv_fuzzer(fuzz_sound_wav SOURCES ${gv_sound_wav_fuzz_sources} DEPS gv_sound gv_files gv_platform)
