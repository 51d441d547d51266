#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace wexolt::test_support {

// Runs a program (its path first, then its arguments) with no input and its output and errors
// going to the given files; waits for it. The exit status, or -1 when it could not be started or
// did not exit normally.
int RunChildProcess(std::vector<std::string> words, const std::string& outputPath,
                    const std::string& errorPath);

// The same in two steps, for a test that acts on the child while it runs: the child's process id,
// or -1 when it could not be started; then its exit status as above.
pid_t StartChildProcess(std::vector<std::string> words, const std::string& outputPath,
                        const std::string& errorPath);
int WaitForChildProcess(pid_t child);

}  // namespace wexolt::test_support
