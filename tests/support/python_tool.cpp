/*
 * Builds the command line for a test tool and runs it as a child process.
 */
#include "support/python_tool.h"

#include <utility>

#include "support/child_process.h"

namespace wexolt::test_support {

int RunPythonTool(const std::string& script, const std::vector<std::string>& arguments,
                  const std::string& outputPath, const std::string& errorPath) {
  // -I runs Python isolated from PYTHON* variables and the user's site folder, and -B stops it
  // writing bytecode files beside the scripts.
  std::vector<std::string> words = {WEXOLT_PYTHON, "-I", "-B",
                                    std::string(WEXOLT_TEST_TOOLS_DIR) + "/" + script};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return RunChildProcess(std::move(words), outputPath, errorPath);
}

}  // namespace wexolt::test_support
