/*
 * Answers automation calls on a document's selection: inserting a text file at it, moving its
 * start, replacing its text and handing out a range over it. Answer matches each member by id and
 * call kind and returns nullopt for anything else, which OfficeObject::Invoke turns into an error.
 * Every member first goes through Document(), so it raises once the document is closed. Each
 * change to the office runs inside State().Call with the document's input byte count, which sets
 * how long that call may take.
 */
#include "platform/office/selection_object.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/word_members.h"
#include "platform/office/call_arguments.h"
#include "platform/office/cursor_moves.h"
#include "platform/office/office_error.h"
#include "platform/office/range_objects.h"
#include "platform/office/server_object.h"
#include "platform/office/text_insertion.h"
#include "platform/office/utf8_check.h"

namespace wexolt::platform::office {

namespace {

using css::uno::Reference;
using ::rtl::OUString;
using namespace word_members;

class SelectionObject final : public DocumentPart {
 public:
  using DocumentPart::DocumentPart;

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> arguments) override {
    if (selection::kInsertFile.Is(id, kind)) {
      // The file name is read from its own argument position; InsertFile does the rest.
      return InsertFile(TextArgument(arguments, selection::kInsertFileNamePosition));
    }
    if (selection::kStart.Is(id, kind)) {
      // The new start arrives as the put value, and a call without one is refused as a type
      // mismatch.
      const Variant* start = ArgumentAt(arguments, kPutValuePosition);
      if (start == nullptr) throw AutomationError(kDispTypeMismatch, "no start position");
      return SetStart(start->Integer());
    }
    if (selection::kText.Is(id, kind)) {
      const OUString text = FromUtf8(TextArgument(arguments, kPutValuePosition));
      const DocumentPointer& document = Document();
      // The document now holds text, so a later InsertFile must not take the path that loads a new
      // document behind the pictures, which would drop this text when the documents are swapped.
      document->onlyPictures = false;
      // The selection's text changes here, so any position counted before no longer holds.
      document->ForgetReading();
      State().Call([&](const OfficeConnection&) { document->selection->setString(text); },
                   document->inputBytes);
      return Variant();
    }
    if (selection::kRange.Is(id, kind)) {
      const DocumentPointer& document = Document();
      Reference<css::text::XTextRange> range;
      State().Call(
          [&](const OfficeConnection&) {
            // A new cursor over the selection, not the selection itself, so later moves of the
            // selection leave the returned range where it is.
            range.set(document->text->getText()
                          ->createTextCursorByRange(document->selection.get())
                          .get());
          },
          document->inputBytes);
      return Variant::Object(MakeRangeObject(StateRef(), document, range));
    }
    return std::nullopt;
  }

 private:
  // The file's text goes in at the selection, which then covers it.
  Variant InsertFile(const std::string& path) {
    const DocumentPointer& document = Document();
    // Unreadable gives nullopt and raises. Otherwise true picks the UTF8 filter option and false
    // picks MS_1252.
    const std::optional<bool> isUtf8 = IsUtf8File(path);
    if (!isUtf8) Raise("the file cannot be read");
    const std::vector<css::beans::PropertyValue> filter = {
        Property("FilterName", css::uno::Any(OUString("Text (encoded)"))),
        Property("FilterOptions",
                 css::uno::Any(OUString::createFromAscii(*isUtf8 ? "UTF8" : "MS_1252"))),
    };
    // ReadFileIn reports whether the document held only pictures and clears that flag before the
    // work runs, so this choice is made once per document.
    ReadFileIn(path, [&](const OfficeConnection& office, const OUString& url, bool onlyPictures) {
      if (onlyPictures) {
        LoadTextBehindPictures(office, *document, url, filter);
      } else {
        InsertTextAtSelection(*document, url, filter);
      }
    });
    return Variant();
  }

  // Word counts positions in characters from the start of the document.
  Variant SetStart(std::int32_t start) {
    const DocumentPointer& document = Document();
    document->onlyPictures = false;  // the text would go in where the selection now starts
    State().Call([&](const OfficeConnection&) {
      const Reference<css::text::XTextCursor>& selection = document->selection;
      // The end is kept before gotoStart, because that call collapses the selection and loses it.
      const Reference<css::text::XTextRange> end = selection->getEnd();
      selection->gotoStart(false);
      // Negative starts clamp to 0. For example, start 5 on a selection covering characters 8 to
      // 12: the cursor goes to 0, moves right 5, then extends to the saved end, so the selection
      // covers 5 to 12.
      GoRight(*document->text->getText(), *selection,
              static_cast<std::size_t>(std::max(start, 0)), false);
      selection->gotoRange(end, true);
    }, document->inputBytes);
    return Variant();
  }
};

}  // namespace

std::shared_ptr<Dispatch> MakeSelectionObject(StatePointer state, DocumentPointer document) {
  return std::make_shared<SelectionObject>(std::move(state), std::move(document));
}

}  // namespace wexolt::platform::office
