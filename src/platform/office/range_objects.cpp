/*
 * Presents a text range of an office document as an automation object that answers Font, Text and
 * End, and a Font object on the same range whose Name can be set. Each answer first calls
 * Document(), which raises once the document is closed, and any work on the office runs inside
 * State().Call, one call at a time under its limit.
 */
#include "platform/office/range_objects.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include <com/sun/star/beans/XPropertySet.hpp>

#include "platform/automation/word_members.h"
#include "platform/office/call_arguments.h"
#include "platform/office/server_object.h"

namespace wexolt::platform::office {

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using namespace word_members;

class FontObject final : public DocumentPart {
 public:
  FontObject(StatePointer state, DocumentPointer document, Reference<css::text::XTextRange> range)
      : DocumentPart(std::move(state), std::move(document)), range_(std::move(range)) {}

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> arguments) override {
    if (font::kName.Is(id, kind)) {
      // Called first so that a closed document raises before the argument is read or the office is
      // touched.
      Document();
      const ::rtl::OUString name = FromUtf8(TextArgument(arguments, kPutValuePosition));
      // The document's inputBytes goes with the call, so the time allowed grows with the size of
      // the document.
      State().Call(
          [&](const OfficeConnection&) {
            const Reference<css::beans::XPropertySet> properties(range_, UNO_QUERY_THROW);
            // Word's font name covers every script; the office keeps one per script.
            for (const char* property :
                 {"CharFontName", "CharFontNameAsian", "CharFontNameComplex"}) {
              properties->setPropertyValue(::rtl::OUString::createFromAscii(property),
                                           css::uno::Any(name));
            }
          },
          Document()->inputBytes);
      return Variant();
    }
    // Any other member, or a member asked with another kind, is not answered here.
    return std::nullopt;
  }

 private:
  Reference<css::text::XTextRange> range_;
};

class RangeObject final : public DocumentPart {
 public:
  RangeObject(StatePointer state, DocumentPointer document, Reference<css::text::XTextRange> range,
              std::optional<std::size_t> end)
      : DocumentPart(std::move(state), std::move(document)), range_(std::move(range)), end_(end) {}

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> /*arguments*/) override {
    if (range::kFont.Is(id, kind)) {
      // The font object holds the same range, so a name set through it changes exactly this
      // range's characters.
      return Variant::Object(std::make_shared<FontObject>(StateRef(), Document(), range_));
    }
    if (range::kText.Is(id, kind)) {
      Document();  // raises once the document is closed
      std::string text;
      State().Call([&](const OfficeConnection&) { text = Utf8(range_->getString()); });
      return Variant::Bstr(text);
    }
    // End is answered only when the range was made with an end; without one it falls through to
    // nullopt.
    if (range::kEnd.Is(id, kind) && end_) {
      Document();
      // Clamped to the largest 32-bit value: an end of 3,000,000,000 answers 2147483647.
      return Variant::I4(static_cast<std::int32_t>(
          std::min<std::size_t>(*end_, std::numeric_limits<std::int32_t>::max())));
    }
    return std::nullopt;
  }

 private:
  Reference<css::text::XTextRange> range_;
  std::optional<std::size_t> end_;
};

}  // namespace

std::shared_ptr<Dispatch> MakeRangeObject(StatePointer state, DocumentPointer document,
                                          Reference<css::text::XTextRange> range,
                                          std::optional<std::size_t> end) {
  return std::make_shared<RangeObject>(std::move(state), std::move(document), std::move(range),
                                       end);
}

}  // namespace wexolt::platform::office
