#pragma once

#include <memory>

#include "platform/automation/dispatch.h"
#include "platform/office/application_state.h"

namespace wexolt::platform::office {

// The document's selection: a text file inserted at it, its start moved, its text set, and its
// range.
std::shared_ptr<Dispatch> MakeSelectionObject(StatePointer state, DocumentPointer document);

}  // namespace wexolt::platform::office
