/*
 * Starts a program with posix_spawn, with its input from /dev/null and its output and errors going
 * to files that are created or truncated with owner-only permission, and waits for its exit
 * status. RunChildProcess simply chains StartChildProcess and WaitForChildProcess, and a -1 from
 * the first passes through the second unchanged.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace wexolt::test_support {

int RunChildProcess(std::vector<std::string> words, const std::string& outputPath,
                    const std::string& errorPath) {
  return WaitForChildProcess(StartChildProcess(std::move(words), outputPath, errorPath));
}

pid_t StartChildProcess(std::vector<std::string> words, const std::string& outputPath,
                        const std::string& errorPath) {
  if (words.empty()) {
    return -1;
  }
  std::vector<char*> argv;
  for (std::string& word : words) {
    // argv points into words, which this function holds by value, so the pointers stay valid for
    // the posix_spawn call below.
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return -1;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t child = 0;
  // words[0] is taken as a path, since posix_spawn does not search PATH; the child gets this
  // process's environment.
  const int spawned = posix_spawn(&child, words[0].c_str(), &actions, nullptr, argv.data(),
                                  environ);
  // The actions are destroyed whether or not the spawn succeeded.
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : -1;
}

int WaitForChildProcess(pid_t child) {
  if (child < 0) {
    return -1;
  }
  int status = 0;
  // Retries when a signal interrupts the wait; any other error gives -1.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  // A child ended by a signal reports -1, just as one that never started does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace wexolt::test_support
