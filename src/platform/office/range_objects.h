#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <com/sun/star/text/XTextRange.hpp>

#include "platform/automation/dispatch.h"
#include "platform/office/application_state.h"

namespace wexolt::platform::office {

// A range of the document's text: its text, its end where it is known, and its font, whose name
// can be set.
std::shared_ptr<Dispatch> MakeRangeObject(StatePointer state, DocumentPointer document,
                                          css::uno::Reference<css::text::XTextRange> range,
                                          std::optional<std::size_t> end = std::nullopt);

}  // namespace wexolt::platform::office
