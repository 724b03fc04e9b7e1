// The program's main(), kept apart so that the tests can link a main of their own.
#include "program.h"

int main(int argc, char** argv) { return renumber::program(argc, argv); }
