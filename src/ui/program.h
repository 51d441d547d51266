#pragma once

namespace wexolt {

// Runs the program with its command line and returns the exit code.
int RunProgram(int argc, char** argv);

}  // namespace wexolt
