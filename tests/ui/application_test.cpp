// The start-up: the single-instance guard against a real second process of the program.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <wx/app.h>

#include <chrono>
#include <string>
#include <thread>

#include "ui/main_frame.h"
#include "ui/program_settings.h"
#include "ui/window_test_support.h"

extern char** environ;

namespace wexolt::test_support {
namespace {

// The program itself, started in the test's environment and ended when the object goes.
class RunningProgram {
 public:
  RunningProgram() {
    char* words[] = {const_cast<char*>(WEXOLT_PROGRAM), nullptr};
    if (::posix_spawn(&pid_, WEXOLT_PROGRAM, nullptr, nullptr, words, environ) != 0) {
      pid_ = 0;
    }
  }
  ~RunningProgram() { End(); }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Started() const { return pid_ != 0; }
  void End() {
    if (pid_ != 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = 0;
    }
  }

 private:
  pid_t pid_ = 0;
};

// Whether the instance lock holds a process id, that is, an instance has taken it.
bool LockTaken(const std::string& lockPath) {
  struct stat status {};
  return ::stat(lockPath.c_str(), &status) == 0 && status.st_size > 0;
}

class StartUpTest : public StartedProgramTest {
 protected:
  void SetUp() override {}
};

TEST_F(StartUpTest, SecondInstanceShowsItsMessageAndMakesNoWindowUntilTheFirstHasEnded) {
  const std::string lockPath = SettingsFolder() + kSingleInstanceName;
  RunningProgram first;
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(RunEventsUntil([&] { return LockTaken(lockPath); }, std::chrono::seconds(60)));

  EXPECT_FALSE(StartProgram());
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<RecordingPrompts::Message>{
                {"Another instance of program is running.", wxOK}}));
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty());

  first.End();
  ASSERT_TRUE(StartProgram());
  ASSERT_NE(Frame(), nullptr);
  EXPECT_TRUE(Frame()->IsShown());
  EXPECT_EQ(environment.prompts.messages.size(), 1U);
}

}  // namespace
}  // namespace wexolt::test_support
