#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace wexolt::platform {

class AutomationRegistry;
class ServerDesktop;

// How the word-processor server runs its LibreOffice processes.
struct WordServerSettings {
  // Every call on an object of the server ends within its limit: past it the process is ended
  // and the call raises. The limit is callLimitBase plus callLimitPerMebibyte for each MiB of
  // the files the call reads (the file opened, the text and pictures put into a document), and
  // never more than callLimit, so that a call doomed only by its size fails sooner.
  std::chrono::milliseconds callLimit{std::chrono::seconds(150)};
  std::chrono::milliseconds callLimitBase{std::chrono::seconds(30)};
  std::chrono::milliseconds callLimitPerMebibyte{std::chrono::seconds(4)};
  // How long a new process may take until it answers, its profile's first start included.
  std::chrono::milliseconds startLimit{std::chrono::seconds(60)};
  // The folder of LibreOffice's soffice.bin; empty takes the one the server was built for.
  std::string officeFolder;
  // Where the private profiles live; empty takes "office/" in the private scratch folder.
  std::string profileFolder;
};

// Whether LibreOffice's writer is installed where the server looks for it, and the server was
// built into this program.
bool IsWordServerInstalled(const WordServerSettings& settings = {});

// Registers the LibreOffice-backed server for "Word.Application" in the registry when the writer
// is installed; false (and nothing registered) otherwise. Its application objects show their
// main windows on the desktop. Replaces a server registered by an earlier call.
bool RegisterWordServer(AutomationRegistry& registry, ServerDesktop& desktop,
                        const WordServerSettings& settings = {});

// Takes the server out of the registry and ends every process it started. Also done at exit.
void UnregisterWordServer(AutomationRegistry& registry);

// The system ids of the office processes the server is running, busy or idle.
std::vector<int> WordServerProcessIds();

}  // namespace wexolt::platform
