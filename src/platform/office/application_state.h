#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/office/office_document.h"
#include "platform/office/office_session.h"

namespace wexolt::platform::office {

// What the objects of one application object share: its session and the documents it opened.
struct ApplicationState {
  std::shared_ptr<OfficeSession> session;
  std::function<void()> onQuit;
  std::mutex mutex;
  std::vector<std::shared_ptr<DocumentState>> documents;
  std::shared_ptr<DocumentState> active;
  bool quit = false;

  ApplicationState() = default;
  ApplicationState(const ApplicationState&) = delete;
  ApplicationState& operator=(const ApplicationState&) = delete;
  // The last object went without a quit, as when a caller's call raised. A process that can
  // still serve closes what it had open and waits for the next object as if it had quit; any
  // other stays, with its window, for whoever ends the word processor.
  ~ApplicationState();

  // Closes every open document; false when one would not close, which is left to the process's
  // end.
  bool CloseAll();

  // The session's call; raises once the application has quit.
  void Call(const std::function<void(const OfficeConnection&)>& work, std::uint64_t inputBytes = 0);
  // Where the files go that the office reaches under scratch names.
  const std::string& ScratchFolder() const { return session->ScratchFolder(); }
  void AddDocument(const std::shared_ptr<DocumentState>& document);
  void ForgetDocument(const std::shared_ptr<DocumentState>& document);
  std::shared_ptr<DocumentState> Active();
};

using StatePointer = std::shared_ptr<ApplicationState>;
using DocumentPointer = std::shared_ptr<DocumentState>;

}  // namespace wexolt::platform::office
