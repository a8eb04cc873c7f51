// Runs the localisation start-up and tools outside the game:
//   loctool [--data DIR] [--sources DIR] -exportini|-export|-import|-showdup|-decipher [-editor]
// DIR defaults to the current folder; the switches are those of the game's command line.
#include "localisation/LocToolProgram.h"

#include <iostream>

int main(int argc, char** argv)
{
    return LocToolMain(argc, argv, std::cout, std::cerr);
}
