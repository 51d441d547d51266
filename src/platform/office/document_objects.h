#pragma once

#include <memory>

#include "platform/automation/dispatch.h"
#include "platform/office/application_state.h"

namespace wexolt::platform::office {

// An open document: its content and ranges of it, its inline shapes (to which a picture file is
// added), closing and saving under a name.
std::shared_ptr<Dispatch> MakeDocumentObject(StatePointer state, DocumentPointer document);

}  // namespace wexolt::platform::office
