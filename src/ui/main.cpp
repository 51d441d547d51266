/*
 * Hands the command line to RunProgram, whose result is the exit status.
 */
#include "ui/program.h"

int main(int argc, char** argv) { return wexolt::RunProgram(argc, argv); }
