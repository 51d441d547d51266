/*
 * Builds the fixed argument lists for the processor's open, save-as, close and quit calls and
 * makes those calls in one order: save, close without saving, then quit and release.
 */
#include "wordout/word_calls.h"

#include <string>

namespace wexolt {

using platform::Variant;
using platform::word_members::document::kCloseSaveChangesPosition;
using platform::word_members::document::kSaveAsFileNamePosition;
using platform::word_members::documents::kNoEncodingDialogPosition;
using platform::word_members::documents::kOpenAndRepairPosition;
using platform::word_members::documents::kOpenFileNamePosition;

VariantArguments<16> OpenAndRepairArguments(std::string_view path) {
  // Every slot starts omitted, and only the three set below carry values.
  VariantArguments<16> arguments = OmittedArguments<16>();
  SetArgument(arguments, kOpenFileNamePosition, Variant::Bstr(std::string(path)));
  SetArgument(arguments, kOpenAndRepairPosition, Variant::Bool(true));
  SetArgument(arguments, kNoEncodingDialogPosition, Variant::Bool(true));
  return arguments;
}

void SaveAndClose(CWordDocument& document, std::string_view path) {
  SaveDocumentAs(document, path);
  // The close comes after the explicit save, so the document is written once, under the given
  // path.
  CloseWithoutSaving(document);
}

void SaveDocumentAs(CWordDocument& document, std::string_view path) {
  VariantArguments<16> saveArguments = OmittedArguments<16>();
  SetArgument(saveArguments, kSaveAsFileNamePosition, Variant::Bstr(std::string(path)));
  document.SaveAs(saveArguments);
}

void CloseWithoutSaving(CWordDocument& document) {
  VariantArguments<3> closeArguments = OmittedArguments<3>();
  // Zero goes in the save-changes slot; the other two close arguments stay omitted.
  SetArgument(closeArguments, kCloseSaveChangesPosition, Variant::I2(0));
  document.Close(closeArguments);
}

void QuitWord(CWordApplication& word) {
  word.Quit(OmittedArguments<3>());
  // Quit needs the dispatch still held, so the release comes last; if Quit raises, the release is
  // skipped and the exception goes to the caller.
  word.ReleaseDispatch();
}

}  // namespace wexolt
