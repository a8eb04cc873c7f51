#pragma once
// Stand-in for libFuzzer when the compiler has none: feeds every file of the corpus folders
// (or files) given on the command line, then a fixed number of seeded mutations of them (3000,
// or N with -rounds=N), to LLVMFuzzerTestOneInput. A crash or sanitizer report fails the test.
// With -each, every input (and no mutation) runs in a process of its own: each failure is
// named with its file and the rest still run, and the end code is 1 when any failed.
// The program's main (ReplayMain.cpp) is this alone; a test calls it with the arguments a
// replay test gets.
int ReplayCorpus(int argc, char** argv);
