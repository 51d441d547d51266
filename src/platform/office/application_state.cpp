/*
 * Keeps the documents that one application object has opened, under a mutex, and runs work on the
 * office through its session. The active document is the last one added, or the last one left
 * after one is forgotten. When the state goes without a quit and its session is reusable, every
 * document is closed, and onQuit is told only if all of them closed.
 */
#include "platform/office/application_state.h"

#include "platform/automation/dispatch.h"
#include "platform/office/office_error.h"

namespace wexolt::platform::office {

ApplicationState::~ApplicationState() {
  if (quit || !session->Reusable()) return;
  // Reusable is asked again after closing, because the closes themselves run through the session.
  if (CloseAll() && session->Reusable() && onQuit) {
    onQuit();
  }
}

bool ApplicationState::CloseAll() {
  std::vector<std::shared_ptr<DocumentState>> open;
  {
    const std::lock_guard lock(mutex);
    open.swap(documents);
    active = nullptr;
  }
  bool allClosed = true;
  for (const std::shared_ptr<DocumentState>& document : open) {
    // Marked closed before the call, so a document whose close fails still counts as closed.
    document->closed = true;
    try {
      session->Call([&](const OfficeConnection&) { CloseDocument(*document); },
                    document->inputBytes);
    } catch (const AutomationError&) {
      allClosed = false;
    }
  }
  return allClosed;
}

void ApplicationState::Call(const std::function<void(const OfficeConnection&)>& work,
                            std::uint64_t inputBytes) {
  if (quit) Raise("the word processor has quit");
  session->Call(work, inputBytes);
}

void ApplicationState::AddDocument(const std::shared_ptr<DocumentState>& document) {
  const std::lock_guard lock(mutex);
  documents.push_back(document);
  active = document;
}

void ApplicationState::ForgetDocument(const std::shared_ptr<DocumentState>& document) {
  const std::lock_guard lock(mutex);
  std::erase(documents, document);
  active = documents.empty() ? nullptr : documents.back();
}

std::shared_ptr<DocumentState> ApplicationState::Active() {
  const std::lock_guard lock(mutex);
  return active;
}

}  // namespace wexolt::platform::office
