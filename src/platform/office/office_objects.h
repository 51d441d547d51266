#pragma once

#include <functional>
#include <memory>

#include "platform/automation/dispatch.h"

namespace wexolt::platform::office {

class OfficeSession;

// The application object of "Word.Application" served by an office session: the members the
// program's wrappers call (documents, open with repair, save, a document's text, new documents
// with pictures and an inserted text file, selection, range and font name, version, quit).
// Quitting closes the documents it opened and then runs onQuit. When its last object goes without
// a quit, it does the same only while the session is reusable.
std::shared_ptr<Dispatch> MakeApplicationObject(std::shared_ptr<OfficeSession> session,
                                                std::function<void()> onQuit);

}  // namespace wexolt::platform::office
