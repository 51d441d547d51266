#pragma once

#include <string_view>

#include "wordout/word_wrappers.h"

namespace wexolt {

// Call sequences that every output routine makes on the word processor the same way.

// Arguments of an open with the repair option: the path, open-and-repair and no encoding dialog.
VariantArguments<16> OpenAndRepairArguments(std::string_view path);

// Saves the document under the path, then closes it without saving changes.
void SaveAndClose(CWordDocument& document, std::string_view path);
void SaveDocumentAs(CWordDocument& document, std::string_view path);
void CloseWithoutSaving(CWordDocument& document);

// Quits the word processor and lets the application object go.
void QuitWord(CWordApplication& word);

}  // namespace wexolt
