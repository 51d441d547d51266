/*
 * Serves "Word.Application" objects backed by private office processes. RegisterWordServer
 * installs a factory holding only a weak pointer to a WordServer. Create either reuses an idle
 * process or starts a new one, gives it a desktop window and returns an application object. When
 * that object quits, the process either waits idle or is ended; when the process itself ends, the
 * desktop's hook drops its entry. All callbacks hold weak pointers, so they do nothing once the
 * server is gone. The server mutex guards the list of entries, and most ending of processes
 * happens after the lock is released.
 */
#include "platform/office/word_server.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/automation/automation_registry.h"
#include "platform/desktop/desktop.h"
#include "platform/file_system.h"
#include "platform/office/office_objects.h"
#include "platform/office/office_session.h"
#include "platform/temp_folder.h"

namespace wexolt::platform {

namespace {

using office::OfficeSession;

constexpr char kProgId[] = "Word.Application";
constexpr char kWindowTitle[] = "Document - LibreOffice Writer";

std::string OfficeFolder(const WordServerSettings& settings) {
  // An empty setting falls back to the folder fixed when the program was built.
  return settings.officeFolder.empty() ? std::string(WEXOLT_OFFICE_PROGRAM_DIR)
                                       : settings.officeFolder;
}

// Serves application objects from private office processes. A process whose application quit
// stays warm, without a window, for the next object; at most one waits so.
class WordServer : public std::enable_shared_from_this<WordServer> {
 public:
  WordServer(ServerDesktop& desktop, office::SessionSettings settings)
      : desktop_(desktop), settings_(std::move(settings)) {}
  ~WordServer() { EndAll(); }
  WordServer(const WordServer&) = delete;
  WordServer& operator=(const WordServer&) = delete;

  std::shared_ptr<Dispatch> Create() {
    // An idle process is preferred. A new one is recorded with the desktop before it gets a
    // window.
    std::shared_ptr<OfficeSession> session = TakeIdle();
    if (!session) {
      session = OfficeSession::Start(settings_);
      if (!session) {
        return nullptr;
      }
      AddProcess(session);
    }
    {
      const std::lock_guard lock(mutex_);
      Entry* entry = Find(session);
      // OnTerminate may already have removed the entry if the process died between AddProcess and
      // here.
      if (entry == nullptr) {
        return nullptr;  // ended while it started
      }
      entry->window = desktop_.AddWindow(entry->process, std::string(kWordWindowClass), kWindowTitle);
    }
    const std::weak_ptr<WordServer> server = weak_from_this();
    const std::weak_ptr<OfficeSession> weakSession = session;
    // The quit callback goes back to OnQuit only while both the server and the session still
    // exist.
    return office::MakeApplicationObject(session, [server, weakSession] {
      if (const auto alive = server.lock()) {
        alive->OnQuit(weakSession.lock());
      }
    });
  }

  void EndAll() {
    std::vector<Entry> entries;
    {
      const std::lock_guard lock(mutex_);
      // The list is swapped out under the lock and ended outside it, so a termination callback
      // that runs meanwhile finds nothing left to remove.
      entries.swap(entries_);
    }
    for (Entry& entry : entries) {
      desktop_.RemoveProcess(entry.process);
      entry.session->End();
    }
  }

  std::vector<int> Pids() {
    const std::lock_guard lock(mutex_);
    std::vector<int> pids;
    for (const Entry& entry : entries_) {
      pids.push_back(entry.session->Pid());
    }
    return pids;
  }

 private:
  // process is the desktop's id for the process. window is kNoWindow until Create adds one and
  // again once the application quits. idle marks a process waiting to be reused.
  struct Entry {
    std::shared_ptr<OfficeSession> session;
    ProcessId process = kNoProcess;
    WindowHandle window = kNoWindow;
    bool idle = false;
  };

  Entry* Find(const std::shared_ptr<OfficeSession>& session) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& each) { return each.session == session; });
    return found == entries_.end() ? nullptr : &*found;
  }

  // A warm process, when one waits and still runs; those that died meanwhile are ended.
  std::shared_ptr<OfficeSession> TakeIdle() {
    std::vector<Entry> dead;
    std::shared_ptr<OfficeSession> taken;
    {
      const std::lock_guard lock(mutex_);
      for (auto each = entries_.begin(); each != entries_.end();) {
        // Only idle entries are checked for liveness. Dead ones are removed, and the first live
        // one is taken and marked busy.
        if (each->idle && !each->session->Alive()) {
          dead.push_back(std::move(*each));
          each = entries_.erase(each);
          continue;
        }
        if (each->idle && !taken) {
          each->idle = false;
          taken = each->session;
        }
        ++each;
      }
    }
    for (Entry& entry : dead) {
      desktop_.RemoveProcess(entry.process);
      entry.session->End();
    }
    return taken;
  }

  void AddProcess(const std::shared_ptr<OfficeSession>& session) {
    const std::weak_ptr<WordServer> server = weak_from_this();
    const std::weak_ptr<OfficeSession> weakSession = session;
    ServerDesktop::ProcessHooks hooks{
        [server, weakSession](int /*exitCode*/) {
          if (const auto alive = server.lock()) {
            alive->OnTerminate(weakSession.lock());
          }
        },
        // A close request is refused, as a busy word processor would.
        [](WindowHandle) {},
    };
    // The process is registered under its system pid where the desktop accepts that, and as a
    // process the desktop owns otherwise.
    ProcessId process = desktop_.AddSystemProcess(static_cast<ProcessId>(session->Pid()), hooks);
    if (process == kNoProcess) {
      process = desktop_.AddProcess(std::move(hooks));
    }
    const std::lock_guard lock(mutex_);
    // The entry starts busy and without a window; Create adds the window.
    entries_.push_back(Entry{session, process, kNoWindow, false});
  }

  void OnQuit(const std::shared_ptr<OfficeSession>& session) {
    if (!session) {
      return;
    }
    std::optional<Entry> ended;
    {
      const std::lock_guard lock(mutex_);
      Entry* entry = Find(session);
      if (entry == nullptr) {
        return;
      }
      desktop_.RemoveWindow(entry->window);
      entry->window = kNoWindow;
      const bool anotherWaits = std::any_of(entries_.begin(), entries_.end(),
                                            [](const Entry& each) { return each.idle; });
      // At most one process waits. If this one has died or another is already idle, it is removed
      // and ended instead of kept.
      if (session->Alive() && !anotherWaits) {
        entry->idle = true;
        return;
      }
      ended = std::move(*entry);
      // The vector index is recovered from the entry's pointer.
      entries_.erase(entries_.begin() + (entry - entries_.data()));
    }
    desktop_.RemoveProcess(ended->process);
    ended->session->End();
  }

  // The desktop has already forgotten the process and its windows.
  void OnTerminate(const std::shared_ptr<OfficeSession>& session) {
    if (!session) {
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      // The desktop has already dropped the process, so only the entry is erased, and the session
      // is killed rather than ended.
      std::erase_if(entries_, [&](const Entry& each) { return each.session == session; });
    }
    session->Kill();
  }

  ServerDesktop& desktop_;
  const office::SessionSettings settings_;
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

// Guards registeredServer, which RegisterWordServer, UnregisterWordServer and WordServerProcessIds
// all read or replace.
std::mutex serverMutex;
// Ended at exit with every process it runs.
std::shared_ptr<WordServer> registeredServer;

}  // namespace

bool IsWordServerInstalled(const WordServerSettings& settings) {
  // The office binary must be executable, and the writer library and bootstrap file must exist.
  const std::string folder = OfficeFolder(settings);
  // The office itself and its word processor.
  return ::access((folder + "/soffice.bin").c_str(), X_OK) == 0 &&
         PathExists(folder + "/libswlo.so") && PathExists(folder + "/fundamentalrc");
}

bool RegisterWordServer(AutomationRegistry& registry, ServerDesktop& desktop,
                        const WordServerSettings& settings) {
  if (!IsWordServerInstalled(settings)) {
    return false;
  }
  std::string profileFolder = settings.profileFolder;
  if (profileFolder.empty()) {
    const std::string privateFolder = GetPrivateTempFolder();
    if (privateFolder.empty()) {
      return false;
    }
    // Without a configured profile folder, an "office/" folder in the private scratch folder is
    // used, and registration fails if there is no such folder.
    profileFolder = privateFolder + "office/";
  }
  // Leftover single-instance sockets are removed before any process starts with this profile.
  office::RemoveLeftSingleInstanceSockets(profileFolder);
  auto server = std::make_shared<WordServer>(
      desktop,
      office::SessionSettings{
          OfficeFolder(settings), profileFolder,
          office::CallLimit{settings.callLimitBase, settings.callLimitPerMebibyte,
                            settings.callLimit},
          settings.startLimit});
  const std::weak_ptr<WordServer> weak = server;
  // After the server is replaced or unregistered, the weak pointer expires and the factory returns
  // null.
  registry.Register(kProgId, [weak]() -> std::shared_ptr<Dispatch> {
    const auto alive = weak.lock();
    return alive ? alive->Create() : nullptr;
  });
  std::shared_ptr<WordServer> previous;
  {
    const std::lock_guard lock(serverMutex);
    // The previous server is released when this function returns, after the lock is dropped, and
    // its destructor runs EndAll.
    previous = std::exchange(registeredServer, std::move(server));
  }
  return true;  // the previous server, if any, ends its processes as it goes
}

void UnregisterWordServer(AutomationRegistry& registry) {
  registry.Unregister(kProgId);
  std::shared_ptr<WordServer> server;
  {
    const std::lock_guard lock(serverMutex);
    // The server is moved out, so a second call finds nothing to end.
    server = std::move(registeredServer);
  }
  if (server) {
    server->EndAll();
  }
}

std::vector<int> WordServerProcessIds() {
  std::shared_ptr<WordServer> server;
  {
    const std::lock_guard lock(serverMutex);
    // A copy taken under the lock keeps the server alive while Pids runs without serverMutex held.
    server = registeredServer;
  }
  return server ? server->Pids() : std::vector<int>{};
}

}  // namespace wexolt::platform
