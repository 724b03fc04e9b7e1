#include "program.h"

int main(int argc, char** argv) { return renumber::program(argc, argv); }
