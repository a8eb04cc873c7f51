#pragma once
// Stand-in for libFuzzer when the compiler has none: feeds every file of the corpus folders
// (or files) given on the command line, then a fixed number of seeded mutations of them (3000,
// or N with -rounds=N), to LLVMFuzzerTestOneInput. A crash or sanitizer report fails the test.
// The program's main (ReplayMain.cpp) is this alone; a test calls it with the arguments a
// replay test gets.
int ReplayCorpus(int argc, char** argv);
