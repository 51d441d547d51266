#include "platform/office/office_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace wexolt::platform::office {

namespace {

constexpr std::chrono::milliseconds kPollInterval{10};

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Writes the whole text to a file of the system's; only system calls, for the forked child.
bool WriteWhole(const char* path, const char* text) {
  const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  const std::size_t length = std::strlen(text);
  const bool written = ::write(descriptor, text, length) == static_cast<ssize_t>(length);
  ::close(descriptor);
  return written;
}

// Moves the calling process into a network namespace of its own, where no interface is up: it
// can reach no host, this one included, whatever a document asks. A process without the right
// to make one makes it inside a user namespace of its own, where it stays the same user. Only
// system calls, for the forked child; false when neither is allowed.
bool CutOffNetwork(const char* userMap, const char* groupMap) {
  if (::unshare(CLONE_NEWNET) == 0) {
    return true;
  }
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    return false;
  }
  // Unmapped, it would see its own files as nobody's; the network is cut either way.
  WriteWhole("/proc/self/setgroups", "deny");
  WriteWhole("/proc/self/uid_map", userMap);
  WriteWhole("/proc/self/gid_map", groupMap);
  return true;
}

}  // namespace

std::optional<OfficeProcess> OfficeProcess::Start(const std::vector<std::string>& words,
                                                  const std::vector<std::string>& extraEnvironment) {
  if (words.empty()) {
    return std::nullopt;
  }
  std::vector<std::string> arguments = words;
  std::vector<std::string> environment;
  // A setting given here replaces the inherited one: the first of a name is the one read.
  const auto overridden = [&extraEnvironment](std::string_view setting) {
    const std::string_view name = setting.substr(0, setting.find('=') + 1);
    return std::any_of(extraEnvironment.begin(), extraEnvironment.end(),
                       [name](const std::string& extra) { return extra.starts_with(name); });
  };
  for (char** each = environ; each != nullptr && *each != nullptr; ++each) {
    if (!overridden(*each)) {
      environment.emplace_back(*each);
    }
  }
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> argumentPointers = PointersTo(arguments);
  std::vector<char*> environmentPointers = PointersTo(environment);

  // Everything the child needs is ready before the fork: after it only system calls follow.
  const pid_t parent = ::getpid();
  sigset_t none;
  sigemptyset(&none);
  // Each of the user and the group mapped to itself, for a user namespace.
  const std::string userMap =
      std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1";
  const std::string groupMap =
      std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1";
  // The child says over this pipe whether its network is cut; it closes at its exec or exit.
  int report[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    const char networkCut = CutOffNetwork(userMap.c_str(), groupMap.c_str()) ? 1 : 0;
    if (::write(report[1], &networkCut, 1) != 1) {
      ::_exit(127);
    }
    // A group of its own: its helpers end with it, and a terminal's signals meant for us do
    // not reach it. It is killed when the thread that started it ends, with the program too,
    // so that no office of ours outlives us even when we are killed.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
      ::_exit(127);
    }
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
      ::sigaction(number, &defaults, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Its messages would mix with ours; it reads nothing.
    const int nothing = ::open("/dev/null", O_RDWR);
    if (nothing >= 0) {
      ::dup2(nothing, 0);
      ::dup2(nothing, 1);
      ::dup2(nothing, 2);
    }
    ::execve(argumentPointers[0], argumentPointers.data(), environmentPointers.data());
    ::_exit(127);
  }
  // Also set from here, so that a signal to the group cannot miss a child not yet in it.
  ::setpgid(pid, pid);
  ::close(report[1]);
  char networkCut = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &networkCut, 1);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  OfficeProcess process(pid);
  process.networkCut_ = got == 1 && networkCut == 1;
  return process;
}

OfficeProcess::OfficeProcess(OfficeProcess&& other) noexcept {
  const std::lock_guard lock(other.mutex_);
  pid_ = other.pid_;
  status_ = other.status_;
  networkCut_ = other.networkCut_;
  other.pid_ = -1;
}

OfficeProcess::~OfficeProcess() { End(std::chrono::milliseconds(0)); }

std::optional<int> OfficeProcess::ReapLocked(bool block) {
  if (pid_ <= 0 || status_) {
    return status_;
  }
  int raw = 0;
  pid_t reaped = -1;
  do {
    reaped = ::waitpid(pid_, &raw, block ? 0 : WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  if (reaped == pid_) {
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  } else if (reaped < 0) {
    status_ = -1;  // not our child any more; nothing left to reap
  }
  return status_;
}

std::optional<int> OfficeProcess::ExitStatus() {
  const std::lock_guard lock(mutex_);
  return ReapLocked(false);
}

void OfficeProcess::End(std::chrono::milliseconds grace) {
  {
    const std::lock_guard lock(mutex_);
    if (pid_ <= 0 || ReapLocked(false)) {
      return;
    }
    ::kill(-pid_, SIGTERM);
  }
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      const std::lock_guard lock(mutex_);
      if (ReapLocked(false)) {
        break;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  const std::lock_guard lock(mutex_);
  // The group may hold helpers that outlive the leader; they go too.
  ::kill(-pid_, SIGKILL);
  ReapLocked(true);
}

void OfficeProcess::Kill() {
  const std::lock_guard lock(mutex_);
  // Only while unreaped: a reaped id may already belong to someone else.
  if (pid_ > 0 && !status_) {
    ::kill(-pid_, SIGKILL);
  }
}

}  // namespace wexolt::platform::office
