gv_fuzzer(fuzz_xml_depth SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_xml_depth.cpp DEPS gv_studio)
