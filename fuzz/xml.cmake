gv_fuzzer(fuzz_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_xml.cpp DEPS gv_app)
