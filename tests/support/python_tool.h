#pragma once

#include <string>
#include <vector>

namespace wexolt::test_support {

// Runs one of the test tools (tests/tools) on the system's own Python, isolated from the user's
// site and variables, with its output and errors going to the given files. The exit status, or
// -1 when it could not be started or did not exit normally.
int RunPythonTool(const std::string& script, const std::vector<std::string>& arguments,
                  const std::string& outputPath, const std::string& errorPath);

}  // namespace wexolt::test_support
