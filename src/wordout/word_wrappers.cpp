#include "wordout/word_wrappers.h"

namespace wexolt {

using platform::Argument;
using platform::InvokeKind;
using platform::ResultType;
using platform::Variant;

namespace {

// Optional arguments go by reference, as the server's declarations ask; a leading text argument
// goes by value.
template <std::size_t N>
std::array<Argument, N> ByReference(const VariantArguments<N>& values) {
  std::array<Argument, N> arguments;
  for (std::size_t i = 0; i < N; ++i) {
    arguments[i] = Argument{values[i], true};
  }
  return arguments;
}

template <std::size_t N>
std::array<Argument, N + 1> TextThenByReference(std::string_view text,
                                                const VariantArguments<N>& values) {
  std::array<Argument, N + 1> arguments;
  arguments[0] = Argument{Variant::Bstr(std::string(text)), false};
  for (std::size_t i = 0; i < N; ++i) {
    arguments[i + 1] = Argument{values[i], true};
  }
  return arguments;
}

}  // namespace

CWordDocuments CWordApplication::GetDocuments() {
  return CWordDocuments(
      InvokeHelper(word_dispid::kDocuments, InvokeKind::kPropertyGet, ResultType::kDispatch)
          .Object());
}

CWordRange CWordDocument::GetContent() {
  return CWordRange(
      InvokeHelper(word_dispid::kContent, InvokeKind::kPropertyGet, ResultType::kDispatch)
          .Object());
}

void CWordApplication::SetVisible(bool visible) {
  const Argument arguments[] = {{Variant::Bool(visible), false}};
  InvokeHelper(word_dispid::kVisible, InvokeKind::kPropertyPut, ResultType::kNone, arguments);
}

std::string CWordApplication::GetVersion() {
  return InvokeHelper(word_dispid::kVersion, InvokeKind::kPropertyGet, ResultType::kBstr).Text();
}

void CWordApplication::Quit(const VariantArguments<3>& arguments) {
  InvokeHelper(word_dispid::kQuit, InvokeKind::kMethod, ResultType::kNone,
               ByReference(arguments));
}

CWordSelection CWordApplication::GetSelection() {
  return CWordSelection(
      InvokeHelper(word_dispid::kSelection, InvokeKind::kPropertyGet, ResultType::kDispatch)
          .Object());
}

CWordInlineShapes CWordDocument::GetInlineShapes() {
  return CWordInlineShapes(
      InvokeHelper(word_dispid::kInlineShapes, InvokeKind::kPropertyGet, ResultType::kDispatch)
          .Object());
}

void CWordDocument::Close(const VariantArguments<3>& arguments) {
  InvokeHelper(word_dispid::kClose, InvokeKind::kMethod, ResultType::kNone,
               ByReference(arguments));
}

void CWordDocument::SaveAs(const VariantArguments<16>& arguments) {
  InvokeHelper(word_dispid::kSaveAs, InvokeKind::kMethod, ResultType::kNone,
               ByReference(arguments));
}

CWordDocument CWordDocuments::Add(const VariantArguments<4>& arguments) {
  return CWordDocument(InvokeHelper(word_dispid::kAdd, InvokeKind::kMethod,
                                    ResultType::kDispatch, ByReference(arguments))
                           .Object());
}

CWordDocument CWordDocuments::Open(const VariantArguments<16>& arguments) {
  return CWordDocument(InvokeHelper(word_dispid::kOpen, InvokeKind::kMethod,
                                    ResultType::kDispatch, ByReference(arguments))
                           .Object());
}

void CWordInlineShapes::AddPicture(std::string_view fileName,
                                   const VariantArguments<3>& arguments) {
  InvokeHelper(word_dispid::kAddPicture, InvokeKind::kMethod, ResultType::kDispatch,
               TextThenByReference(fileName, arguments));
}

void CWordSelection::InsertFile(std::string_view fileName, const VariantArguments<4>& arguments) {
  InvokeHelper(word_dispid::kInsertFile, InvokeKind::kMethod, ResultType::kNone,
               TextThenByReference(fileName, arguments));
}

void CWordSelection::SetStart(std::int32_t start) {
  const Argument arguments[] = {{Variant::I4(start), false}};
  InvokeHelper(word_dispid::kStart, InvokeKind::kPropertyPut, ResultType::kNone, arguments);
}

void CWordSelection::SetText(std::string_view text) {
  const Argument arguments[] = {{Variant::Bstr(std::string(text)), false}};
  InvokeHelper(word_dispid::kText, InvokeKind::kPropertyPut, ResultType::kNone, arguments);
}

CWordRange CWordSelection::GetRange() {
  return CWordRange(
      InvokeHelper(word_dispid::kRange, InvokeKind::kPropertyGet, ResultType::kDispatch)
          .Object());
}

std::string CWordRange::GetText() {
  return InvokeHelper(word_dispid::kText, InvokeKind::kPropertyGet, ResultType::kBstr).Text();
}

CWordFont CWordRange::GetFont() {
  return CWordFont(
      InvokeHelper(word_dispid::kFont, InvokeKind::kPropertyGet, ResultType::kDispatch)
          .Object());
}

void CWordFont::SetName(std::string_view name) {
  const Argument arguments[] = {{Variant::Bstr(std::string(name)), false}};
  InvokeHelper(word_dispid::kName, InvokeKind::kPropertyPut, ResultType::kNone, arguments);
}

}  // namespace wexolt
