/*
 * Picks the office's filters for one file, each direction on its own. Reading goes by the file's
 * first bytes alone, and an unknown start gives an empty name that the caller must refuse. Writing
 * goes by a Word format number when an integer one is given, else by the name's ending, and raises
 * for a number outside the few accepted.
 */
#include "platform/office/office_filters.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "platform/file.h"
#include "platform/file_signatures.h"
#include "platform/office/office_error.h"

namespace wexolt::platform::office {

namespace {

using ::rtl::OUString;

// Word's save formats that a caller may name: binary, Open XML, with macros, template.
constexpr std::int32_t kFormatDocument = 0;
constexpr std::int32_t kFormatXmlDocument = 12;
constexpr std::int32_t kFormatXmlMacroDocument = 13;
constexpr std::int32_t kFormatXmlTemplate = 14;
constexpr std::int32_t kFormatDocumentDefault = 16;

// Whether the text ends with the lower-case ending, the text's letters taken in either case.
bool EndsWithIgnoringCase(const std::string& text, std::string_view lowerCaseEnding) {
  // Without this guard the reverse walk would run past the text's start.
  if (text.size() < lowerCaseEnding.size()) return false;
  return std::equal(lowerCaseEnding.rbegin(), lowerCaseEnding.rend(), text.rbegin(),
                    [](char a, char b) {
                      // Only the text's letter is lowered, so the ending must already be lower
                      // case: "A.DOCM" matches ".docm".
                      return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
                    });
}

}  // namespace

OUString ImportFilterFor(const std::string& path) {
  File file;
  // Zeroed, so a file of two to four bytes compares zeros in place of the bytes it lacks.
  unsigned char head[5] = {};
  if (!file.Open(path, OpenMode::kRead) || file.Read(head, sizeof head) < 2) {
    return {};
  }
  if (StartsWithKindMark(head, kCompoundFileSignature)) return "MS Word 97";
  if (StartsWithKindMark(head, kZipSignature)) return "MS Word 2007 XML";
  // Compares five characters, the literal's terminator left out.
  if (std::equal(head, head + 5, "{\\rtf")) return "Rich Text Format";
  return {};
}

OUString ExportFilterFor(const std::string& path, const Variant* format) {
  // A format given as another type, text for one, falls through to the name's ending.
  if (format != nullptr &&
      (format->Type() == VariantType::kI2 || format->Type() == VariantType::kI4)) {
    switch (format->Integer()) {
      case kFormatDocument: return "MS Word 97";
      case kFormatXmlDocument:
      // 12 and 16 both give the package filter.
      case kFormatDocumentDefault: return "MS Word 2007 XML";
      case kFormatXmlMacroDocument: return "MS Word 2007 XML VBA";
      case kFormatXmlTemplate: return "MS Word 2007 XML Template";
      default: Raise("a save format the word processor does not write");
    }
  }
  if (EndsWithIgnoringCase(path, ".doc")) return "MS Word 97";
  if (EndsWithIgnoringCase(path, ".dot")) return "MS Word 97 Vorlage";
  if (EndsWithIgnoringCase(path, ".docm")) return "MS Word 2007 XML VBA";
  // ".docx" matches none of these endings and gets the default below.
  if (EndsWithIgnoringCase(path, ".dotx") || EndsWithIgnoringCase(path, ".dotm")) {
    return "MS Word 2007 XML Template";
  }
  return "MS Word 2007 XML";
}

}  // namespace wexolt::platform::office
