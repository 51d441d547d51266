#pragma once

#include <string>
#include <vector>

namespace wexolt::testing {

// Runs a program (its path first, then its arguments) with no input and its output and errors
// going to the given files; waits for it. The exit status, or -1 when it could not be started or
// did not exit normally.
int RunChildProcess(std::vector<std::string> words, const std::string& outputPath,
                    const std::string& errorPath);

}  // namespace wexolt::testing
