# The board is plain logic on the studio layer's XML helpers: built from its one source, the
# fuzz build need not compile every scene under the sanitizers.
gv_fuzzer(fuzz_wire_board SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_wire_board.cpp
          ${PROJECT_SOURCE_DIR}/scenes/opening/WireBoard.cpp DEPS gv_studio)
