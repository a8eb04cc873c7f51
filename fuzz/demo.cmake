gv_fuzzer(fuzz_demo SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_demo.cpp DEPS gv_app)
