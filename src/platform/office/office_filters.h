#pragma once

#include <string>

#include <rtl/ustring.hxx>

#include "platform/automation/variant.h"

namespace wexolt::platform::office {

// The office's filter that reads the file, chosen from its first bytes, as the office could
// otherwise take a damaged file for plain text. Empty for a file that is no word-processor
// document.
::rtl::OUString ImportFilterFor(const std::string& path);

// The office's filter that writes a document: from Word's format number when one is given, else
// from the name's ending; a name without a known ending gets the default of a word processor that
// writes packages. Raises for a format number the word processor does not write.
::rtl::OUString ExportFilterFor(const std::string& path, const Variant* format);

}  // namespace wexolt::platform::office
