/*
 * Hands the command line to ReplayCorpus, whose result becomes the exit code.
 */
#include "ReplayDriver.h"

int main(int argc, char** argv)
{
    return ReplayCorpus(argc, argv);
}
