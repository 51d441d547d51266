/*
 * Checks that RemoveLeftScratch clears what office sessions leave behind. In a private temp folder
 * it plants session folders, named by pipe names that carry a process id, with matching sockets in
 * /tmp: one set for a process that has ended and one for the test's own running process. It also
 * plants a folder whose name carries no id, and two document lock files. After the call, the ended
 * process's folder and socket and both lock files must be gone and everything else kept; the test
 * then removes the sockets itself, since they lie outside the private folder.
 */
#include "salvage/left_scratch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

namespace fs = std::filesystem;
using test_support::PlantSocket;
using test_support::PrivateTempScope;
using test_support::WriteFileBytes;

// The id of a process that has ended.
pid_t EndedProcess() {
  // Forks a child that exits at once and reaps it, so the returned id names no running process.
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return child;
}

std::string SocketOfPipe(const std::string& pipe) {
  // The socket path is built from the user id and the pipe name.
  return "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipe;
}

TEST(RemoveLeftScratch, OfficeSessionsOfAKilledProgramAndOldLockFilesGoThoseOfARunningOneStay) {
  PrivateTempScope scope;
  const std::string scratch = scope.PrivateFolder();
  ASSERT_FALSE(scratch.empty());
  // The process id and the start second tie the pipe names to this run, so that entries from other
  // runs do not collide with them.
  const std::string serial = std::to_string(::getpid()) + "-" + std::to_string(::time(nullptr));
  const std::string killedPipe = "wexolt-" + std::to_string(EndedProcess()) + "-0-" + serial;
  const std::string runningPipe = "wexolt-" + std::to_string(::getpid()) + "-0-" + serial;
  // What an office leaves in its temporary folder: certificate databases in "lu" folders.
  fs::create_directories(scratch + "office-" + killedPipe + "/lu1234abc.tmp");
  WriteFileBytes(scratch + "office-" + killedPipe + "/lu1234abc.tmp/cert9.db", "db");
  fs::create_directories(scratch + "office-" + runningPipe + "/lu5678def.tmp");
  fs::create_directories(scratch + "office-someone-else");
  PlantSocket(SocketOfPipe(killedPipe));
  PlantSocket(SocketOfPipe(runningPipe));
  // Lock files of the documents an office opened there in earlier runs.
  WriteFileBytes(scratch + ".~lock.{75702094-43DA-4A3D-833E-5D85429BD10F}.docx#", "lock");
  WriteFileBytes(scratch + ".~lock.Pe0121test.txt#", "lock");

  RemoveLeftScratch();

  EXPECT_FALSE(fs::exists(scratch + ".~lock.{75702094-43DA-4A3D-833E-5D85429BD10F}.docx#"));
  EXPECT_FALSE(fs::exists(scratch + ".~lock.Pe0121test.txt#"));
  // symlink_status tests the entry itself, so a link left in place would still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch + "office-" + killedPipe)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(SocketOfPipe(killedPipe))));
  EXPECT_TRUE(fs::exists(scratch + "office-" + runningPipe + "/lu5678def.tmp"));
  EXPECT_TRUE(fs::exists(scratch + "office-someone-else"));
  EXPECT_TRUE(fs::is_socket(SocketOfPipe(runningPipe)));
  std::error_code error;
  fs::remove(SocketOfPipe(runningPipe), error);
  fs::remove(SocketOfPipe(killedPipe), error);
}

}  // namespace
}  // namespace wexolt
