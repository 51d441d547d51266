#include "platform/office/office_session.h"

#include <unistd.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include <com/sun/star/lang/DisposedException.hpp>

#include "platform/automation/dispatch.h"
#include "platform/office/office_error.h"
#include "platform/office/office_leftovers.h"

namespace wexolt::platform::office {

namespace {

using Clock = std::chrono::steady_clock;

// soffice.bin exits with this code after preparing a new profile and wants to be started again.
constexpr int kRestartExitCode = 81;
constexpr int kMaxRestarts = 3;
constexpr std::chrono::milliseconds kConnectRetry{25};
// A polite end is asked over UNO and waited for this long, then signals follow.
constexpr std::chrono::milliseconds kPoliteEnd{3000};
// How long an idle process may take to answer whether its bridge still works.
constexpr std::chrono::milliseconds kAnswerLimit{3000};

std::string NewPipeName() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  return std::string(kOfficePipePrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(counter++) + "-" + std::to_string(random());
}

std::optional<OfficeProcess> StartOffice(const SessionSettings& settings, const ProfileSlot& profile,
                                         const std::string& pipeName,
                                         const SessionLeftovers& leftovers) {
  std::vector<std::string> environment = leftovers.Environment();
  environment.emplace_back("SAL_USE_VCLPLUGIN=svp");
  return OfficeProcess::Start(
      {
          settings.officeFolder + "/soffice.bin",
          "-env:UserInstallation=" + Utf8(FileUrl(profile.Folder())),
          // Where the office looks for extensions installed for all users, and proves it may
          // write by making and removing a file: a folder of the profile, not the installation.
          "-env:UNO_SHARED_PACKAGES_CACHE=" +
              Utf8(FileUrl(profile.Folder() + "/shared-packages")),
          "--headless",
          "--invisible",
          "--norestore",
          "--nologo",
          "--nodefault",
          "--nolockcheck",
          "--accept=pipe,name=" + pipeName + ";urp;StarOffice.ComponentContext",
      },
      environment);
}

// The office's own text of a failure, or ours when it gave none.
std::string OrDefault(std::string text, const char* fallback) {
  return text.empty() ? fallback : text;
}

}  // namespace

std::shared_ptr<OfficeSession> OfficeSession::Start(const SessionSettings& settings) {
  const css::uno::Reference<css::uno::XComponentContext> local =
      LocalUnoContext(settings.officeFolder);
  if (!local.is()) {
    return nullptr;
  }
  std::optional<ProfileSlot> profile = ProfileSlot::Acquire(settings.profileFolder);
  if (!profile) {
    return nullptr;
  }
  const std::string pipeName = NewPipeName();
  // Made before the process, so that it goes after it on every way out.
  SessionLeftovers leftovers(pipeName, SingleInstancePipeName(profile->Folder()));
  std::optional<OfficeProcess> process = StartOffice(settings, *profile, pipeName, leftovers);
  const auto deadline = Clock::now() + settings.startLimit;
  OfficeConnection office;
  for (int restarts = 0; process && Clock::now() < deadline;) {
    if (const std::optional<int> status = process->ExitStatus()) {
      // A new profile's first start prepares it and exits; the next start serves.
      if (*status != kRestartExitCode || ++restarts > kMaxRestarts) {
        return nullptr;
      }
      process.reset();
      if (std::optional<OfficeProcess> next =
              StartOffice(settings, *profile, pipeName, leftovers)) {
        process.emplace(std::move(*next));
      }
      continue;
    }
    try {
      office = ConnectToOffice(local, pipeName);
    } catch (const css::uno::Exception&) {
      office = {};
    }
    if (office.desktop.is()) {
      break;
    }
    std::this_thread::sleep_for(kConnectRetry);
  }
  if (!process || !office.desktop.is()) {
    return nullptr;  // the process, if any, ends with its object
  }
  std::shared_ptr<OfficeSession> session(
      new OfficeSession(settings, std::move(*profile), std::move(leftovers),
                        std::move(*process)));
  session->office_ = office;
  return session;
}

OfficeSession::OfficeSession(const SessionSettings& settings, ProfileSlot profile,
                             SessionLeftovers leftovers, OfficeProcess process)
    : settings_(settings),
      profile_(std::move(profile)),
      leftovers_(std::move(leftovers)),
      process_(std::move(process)),
      pid_(process_.Pid()),
      watcher_([this] { Watch(); }) {}

OfficeSession::~OfficeSession() {
  End();
  {
    const std::lock_guard lock(watchMutex_);
    stopWatching_ = true;
  }
  watchWake_.notify_all();
  watcher_.join();
}

void OfficeSession::Watch() {
  std::unique_lock lock(watchMutex_);
  while (!stopWatching_) {
    if (!deadline_) {
      watchWake_.wait(lock);
      continue;
    }
    if (Clock::now() < *deadline_) {
      watchWake_.wait_until(lock, *deadline_);
      continue;
    }
    // The call is past its limit: killing the process breaks the connection it waits on.
    deadline_.reset();
    overLimit_ = true;
    dead_ = true;
    process_.Kill();
  }
}

bool OfficeSession::Alive() {
  if (!dead_ && process_.ExitStatus()) {
    dead_ = true;
  }
  return !dead_;
}

void OfficeSession::SetDeadline(std::chrono::milliseconds limit) {
  {
    const std::lock_guard lock(watchMutex_);
    deadline_ = Clock::now() + limit;
  }
  watchWake_.notify_all();
}

bool OfficeSession::Reusable() {
  if (!Alive()) {
    return false;
  }
  const std::lock_guard call(callMutex_);
  SetDeadline(std::min(settings_.callLimit.upperBound, kAnswerLimit));
  bool answered = false;
  try {
    office_.desktop->getCurrentComponent();
    answered = true;
  } catch (...) {
    // A bridge that fails to answer serves no further object.
  }
  {
    const std::lock_guard lock(watchMutex_);
    deadline_.reset();
  }
  return answered && !overLimit_ && Alive();
}

void OfficeSession::Call(const std::function<void(const OfficeConnection&)>& work,
                         std::uint64_t inputBytes) {
  const std::lock_guard call(callMutex_);
  if (!Alive()) {
    Raise("the word processor has ended");
  }
  SetDeadline(settings_.callLimit.For(inputBytes));
  // Set exactly when the work failed, whatever its text.
  std::optional<std::string> failure;
  bool disconnected = false;
  try {
    work(office_);
  } catch (const AutomationError& error) {
    failure = error.what();
  } catch (const css::lang::DisposedException& error) {
    // The bridge went with its peer; the process may not have been reaped yet.
    disconnected = true;
    failure = OrDefault(Utf8(error.Message), "the word processor has ended");
  } catch (const css::uno::Exception& error) {
    failure = OrDefault(Utf8(error.Message), "the word processor failed");
  } catch (const std::exception& error) {
    failure = error.what();
  }
  {
    const std::lock_guard lock(watchMutex_);
    deadline_.reset();
  }
  if (overLimit_) {
    Raise("the word processor did not answer in time");
  }
  if (disconnected) {
    Kill();  // a session without its bridge serves nothing more, even while its process lingers
  }
  if (failure) {
    Alive();  // a broken connection shows as an ended process
    Raise(*failure);
  }
}

void OfficeSession::End() {
  if (Alive()) {
    const std::lock_guard call(callMutex_);
    SetDeadline(std::min(settings_.callLimit.upperBound, kPoliteEnd));
    try {
      office_.desktop->terminate();
    } catch (...) {
      // The connection breaks as the office goes; nothing to do about it.
    }
    const std::lock_guard lock(watchMutex_);
    deadline_.reset();
  }
  dead_ = true;
  office_ = {};
  process_.End(kPoliteEnd);
}

void OfficeSession::Kill() {
  dead_ = true;
  process_.Kill();
  process_.End(std::chrono::milliseconds(0));
}

}  // namespace wexolt::platform::office
