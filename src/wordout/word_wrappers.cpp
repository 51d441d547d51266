/*
 * Reaches the word processor's automation members through InvokeHelper, each with the member's id
 * and call kind from platform::word_members and the result type it expects. The answer becomes a
 * wrapper object, text or integer. Getters of sub-objects wrap the returned dispatch in the next
 * wrapper, so callers walk from the application to documents, a document, a range and its font,
 * checking HasObject at each step. Argument lists come from two helpers: optional arguments all go
 * by reference, and a leading file name goes by value. Property setters pass one value argument
 * and expect no result.
 */
#include "wordout/word_wrappers.h"

namespace wexolt {

using platform::Argument;
using platform::ResultType;
using platform::Variant;
using namespace platform::word_members;

namespace {

// Optional arguments go by reference, as the server's declarations ask; a leading text argument
// goes by value.
template <std::size_t N>
std::array<Argument, N> ByReference(const VariantArguments<N>& values) {
  std::array<Argument, N> arguments;
  for (std::size_t i = 0; i < N; ++i) {
    // Every slot is marked by reference, omitted ones included.
    arguments[i] = Argument{values[i], true};
  }
  return arguments;
}

template <std::size_t N>
std::array<Argument, N + 1> TextThenByReference(std::string_view text,
                                                const VariantArguments<N>& values) {
  std::array<Argument, N + 1> arguments;
  // Slot 0 holds the text, so the N values move up by one; AddPicture's three optional arguments
  // give four in all.
  arguments[0] = Argument{Variant::Bstr(std::string(text)), false};
  for (std::size_t i = 0; i < N; ++i) {
    arguments[i + 1] = Argument{values[i], true};
  }
  return arguments;
}

}  // namespace

CWordDocuments CWordApplication::GetDocuments() {
  // The documents collection; its callers check HasObject before opening or adding a document.
  return CWordDocuments(
      InvokeHelper(application::kDocuments.id, application::kDocuments.kind, ResultType::kDispatch)
          .Object());
}

CWordRange CWordDocument::GetContent() {
  return CWordRange(
      InvokeHelper(document::kContent.id, document::kContent.kind, ResultType::kDispatch).Object());
}

CWordRange CWordDocument::Range(const VariantArguments<2>& arguments) {
  // Start and end positions go by reference. DocumentTextWindows reads the body through here one
  // window at a time and uses the returned range's end to see where the window stopped.
  return CWordRange(InvokeHelper(document::kRange.id, document::kRange.kind, ResultType::kDispatch,
                                 ByReference(arguments))
                        .Object());
}

void CWordApplication::SetVisible(bool visible) {
  // One value argument, not by reference, and kNone because setting a property gives nothing back.
  const Argument arguments[] = {{Variant::Bool(visible), false}};
  InvokeHelper(application::kVisible.id, application::kVisible.kind, ResultType::kNone, arguments);
}

std::string CWordApplication::GetVersion() {
  // The version comes back as text, which IsOldWord compares whole against its list of older
  // releases.
  return InvokeHelper(application::kVersion.id, application::kVersion.kind, ResultType::kBstr)
      .Text();
}

void CWordApplication::Quit(const VariantArguments<3>& arguments) {
  // The three quit arguments are all omitted by the callers shown and still go by reference.
  InvokeHelper(application::kQuit.id, application::kQuit.kind, ResultType::kNone,
               ByReference(arguments));
}

CWordSelection CWordApplication::GetSelection() {
  return CWordSelection(
      InvokeHelper(application::kSelection.id, application::kSelection.kind, ResultType::kDispatch)
          .Object());
}

CWordInlineShapes CWordDocument::GetInlineShapes() {
  return CWordInlineShapes(
      InvokeHelper(document::kInlineShapes.id, document::kInlineShapes.kind, ResultType::kDispatch)
          .Object());
}

void CWordDocument::Close(const VariantArguments<3>& arguments) {
  InvokeHelper(document::kClose.id, document::kClose.kind, ResultType::kNone,
               ByReference(arguments));
}

// Sixteen slots; the save routines fill only the file name, and the rest stay omitted.
void CWordDocument::SaveAs(const VariantArguments<16>& arguments) {
  InvokeHelper(document::kSaveAs.id, document::kSaveAs.kind, ResultType::kNone,
               ByReference(arguments));
}

CWordDocument CWordDocuments::Add(const VariantArguments<4>& arguments) {
  // A new blank document from four omitted arguments; the text routines then add pictures and text
  // to it.
  return CWordDocument(InvokeHelper(documents::kAdd.id, documents::kAdd.kind, ResultType::kDispatch,
                                    ByReference(arguments))
                           .Object());
}

// A refused open raises; SaveDocument catches that once to retry with another open format.
CWordDocument CWordDocuments::Open(const VariantArguments<16>& arguments) {
  return CWordDocument(InvokeHelper(documents::kOpen.id, documents::kOpen.kind,
                                    ResultType::kDispatch, ByReference(arguments))
                           .Object());
}

void CWordInlineShapes::AddPicture(std::string_view fileName,
                                   const VariantArguments<3>& arguments) {
  // The new shape comes back as a dispatch and is dropped; callers only need the call to succeed
  // or raise.
  InvokeHelper(inline_shapes::kAddPicture.id, inline_shapes::kAddPicture.kind,
               ResultType::kDispatch, TextThenByReference(fileName, arguments));
}

void CWordSelection::InsertFile(std::string_view fileName, const VariantArguments<4>& arguments) {
  // The file name goes by value, followed by four omitted arguments; when this raises, the binary
  // engine writes a head of the text file through SetText instead.
  InvokeHelper(selection::kInsertFile.id, selection::kInsertFile.kind, ResultType::kNone,
               TextThenByReference(fileName, arguments));
}

void CWordSelection::SetStart(std::int32_t start) {
  const Argument arguments[] = {{Variant::I4(start), false}};
  // SetTextFont sets this to 1 and then takes the selection's range to give it the fixed font.
  InvokeHelper(selection::kStart.id, selection::kStart.kind, ResultType::kNone, arguments);
}

void CWordSelection::SetText(std::string_view text) {
  const Argument arguments[] = {{Variant::Bstr(std::string(text)), false}};
  InvokeHelper(selection::kText.id, selection::kText.kind, ResultType::kNone, arguments);
}

CWordRange CWordSelection::GetRange() {
  return CWordRange(
      InvokeHelper(selection::kRange.id, selection::kRange.kind, ResultType::kDispatch).Object());
}

std::string CWordRange::GetText() {
  return InvokeHelper(range::kText.id, range::kText.kind, ResultType::kBstr).Text();
}

std::int32_t CWordRange::GetEnd() {
  // A 32-bit position; a value below the requested end marks the last window of the text.
  return InvokeHelper(range::kEnd.id, range::kEnd.kind, ResultType::kI4).Integer();
}

CWordFont CWordRange::GetFont() {
  // The range's font object, whose name SetTextFont then sets.
  return CWordFont(
      InvokeHelper(range::kFont.id, range::kFont.kind, ResultType::kDispatch).Object());
}

void CWordFont::SetName(std::string_view name) {
  // The font's name is set as a single text argument passed by value.
  const Argument arguments[] = {{Variant::Bstr(std::string(name)), false}};
  InvokeHelper(font::kName.id, font::kName.kind, ResultType::kNone, arguments);
}

}  // namespace wexolt
