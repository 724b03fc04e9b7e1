// The program's main(), apart from program() so that a test build can link a main of its own.
#include "program.h"

int main(int argc, char** argv) { return renumber::program(argc, argv); }
