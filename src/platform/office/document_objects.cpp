/*
 * Answers automation calls on a document and on its inline shapes with office calls. The content
 * and Range members give range objects over the body, Close forgets and closes the document,
 * SaveAs stores it through an export filter, and the inline shapes add a picture file at the end
 * of the body. Close, SaveAs and Range pass the document's input size to Call, so their time limit
 * grows with it. Range keeps a reading cursor and its character position on the document, so
 * consecutive ranges walk forward from where the last one ended instead of from the body's start.
 */
#include "platform/office/document_objects.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>

#include "platform/automation/word_members.h"
#include "platform/office/call_arguments.h"
#include "platform/office/cursor_moves.h"
#include "platform/office/document_pictures.h"
#include "platform/office/office_error.h"
#include "platform/office/office_file_names.h"
#include "platform/office/office_filters.h"
#include "platform/office/range_objects.h"
#include "platform/office/server_object.h"

namespace wexolt::platform::office {

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;
using namespace word_members;

class InlineShapesObject final : public DocumentPart {
 public:
  using DocumentPart::DocumentPart;

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> arguments) override {
    if (inline_shapes::kAddPicture.Is(id, kind)) {
      AddPicture(TextArgument(arguments, inline_shapes::kAddPictureFileNamePosition));
      // The answer is a null object, not an object for the new shape.
      return Variant::Object(nullptr);
    }
    // Any other member or call kind gets no answer from here.
    return std::nullopt;
  }

 private:
  // The picture goes in as a character of its own paragraph at the end, at its own size.
  void AddPicture(const std::string& path) {
    const DocumentPointer& document = Document();
    // The flag is put back after the read, so adding a picture leaves it as it was.
    const bool onlyPictures = document->onlyPictures;
    ReadFileIn(path, [&](const OfficeConnection& office, const OUString& url, bool) {
      const Reference<css::graphic::XGraphicProvider> provider =
          css::graphic::GraphicProvider::create(office.context);
      const Reference<css::graphic::XGraphic> graphic =
          provider->queryGraphic(AsSequence({Property("URL", css::uno::Any(url))}));
      // A file that the provider cannot turn into a graphic raises here, before anything is
      // inserted.
      if (!graphic.is()) Raise("the picture cannot be read");
      const css::awt::Size size = NaturalSize(graphic);
      const Reference<css::text::XText> text = document->text->getText();
      // A paragraph break goes in first unless the body is empty and no picture has been added
      // yet. So the first picture in an empty document takes the existing paragraph, and each
      // later picture starts a paragraph of its own.
      if (!document->pictures.empty() || !text->getString().isEmpty()) {
        text->insertControlCharacter(text->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK,
                                     false);
      }
      text->insertTextContent(text->getEnd(), MakePicture(document->text, {graphic, size}),
                              false);
      // Recording the picture makes the next one get its own paragraph even when the body's text
      // is still empty.
      document->pictures.push_back({graphic, size});
    });
    document->onlyPictures = onlyPictures;
  }
};

class DocumentObject final : public DocumentPart {
 public:
  using DocumentPart::DocumentPart;

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> arguments) override {
    if (document::kInlineShapes.Is(id, kind)) {
      // Each call makes a new shapes object that shares this state and document.
      return Variant::Object(std::make_shared<InlineShapesObject>(StateRef(), Document()));
    }
    if (document::kContent.Is(id, kind)) {
      const DocumentPointer& document = Document();
      Reference<css::text::XTextRange> body;
      State().Call([&](const OfficeConnection&) {
        // This call passes no input size, so it gets the limit for zero bytes.
        body.set(document->text->getText(), UNO_QUERY_THROW);
      });
      return Variant::Object(MakeRangeObject(StateRef(), document, body));
    }
    if (document::kRange.Is(id, kind)) {
      return BodyRange(ArgumentAt(arguments, document::kRangeStartPosition),
                       ArgumentAt(arguments, document::kRangeEndPosition));
    }
    if (document::kClose.Is(id, kind)) {
      // Changes are never saved on closing: the only saves are the explicit ones.
      const DocumentPointer document = Document();
      // Forgotten first, so the state no longer lists the document or makes it active even if the
      // office's close raises.
      State().ForgetDocument(document);
      document->closed = true;
      State().Call([&](const OfficeConnection&) { CloseDocument(*document); },
                   document->inputBytes);
      return Variant();
    }
    if (document::kSaveAs.Is(id, kind)) {
      SaveAs(TextArgument(arguments, document::kSaveAsFileNamePosition),
             ArgumentAt(arguments, document::kSaveAsFormatPosition));
      return Variant();
    }
    return std::nullopt;
  }

 private:
  void SaveAs(const std::string& path, const Variant* format) {
    // The filter is chosen from the path and the optional format before anything is written.
    const OUString filter = ExportFilterFor(path, format);
    // The office stores to the target's path, and Keep must succeed afterwards or the save raises.
    OfficeWriteName target(path, State().ScratchFolder());
    const OUString url = OfficeUrl(target.Path());
    const DocumentPointer& document = Document();
    State().Call([&](const OfficeConnection&) {
      // Building ends before the store, so the controller and undo locks are lifted first.
      document->EndBuilding();
      const Reference<css::frame::XStorable> storable(document->component, UNO_QUERY_THROW);
      storable->storeToURL(url, AsSequence({
                                    Property("FilterName", css::uno::Any(filter)),
                                    Property("Overwrite", css::uno::Any(true)),
                                }));
    }, document->inputBytes);
    if (!target.Keep()) Raise("the saved document cannot take its name");
  }

  // Word counts positions in characters from the start of the body; an omitted start is its
  // start and an omitted end its end. A range that starts where the last one ended goes on
  // from there.
  Variant BodyRange(const Variant* startArgument, const Variant* endArgument) {
    const DocumentPointer& document = Document();
    const auto position = [](const Variant* value) {
      // Negative positions are taken as 0.
      return static_cast<std::size_t>(std::max(value->Integer(), 0));
    };
    const std::size_t start = startArgument == nullptr ? 0 : position(startArgument);
    Reference<css::text::XTextRange> range;
    std::optional<std::size_t> end;
    State().Call([&](const OfficeConnection&) {
      const Reference<css::text::XText> body = document->text->getText();
      // The reading cursor is reused only when it is at or before the start, because cursors here
      // move only right. For example, after a range that ended at 40, a range starting at 40 moves
      // it by 0, while a range starting at 10 makes a fresh cursor and walks 10 characters.
      if (!document->reading.is() || document->readingAt > start) {
        document->reading = body->createTextCursor();
        document->reading->gotoStart(false);
        document->readingAt = 0;
      }
      // GoRight reports how far it got, so past the end of the text readingAt stops at the text's
      // length rather than at start.
      document->readingAt +=
          GoRight(*body, *document->reading, start - document->readingAt, false);
      const Reference<css::text::XTextCursor> cursor =
          body->createTextCursorByRange(document->reading->getStart());
      if (endArgument == nullptr) {
        // Without an end, the range reaches the body's end, the reading cursor stays at the start
        // and no end is recorded.
        cursor->gotoEnd(true);
      } else {
        // An end before the start is taken as the start, which gives an empty range.
        const std::size_t wanted = std::max(position(endArgument), start);
        // Here wanted ≥ start ≥ readingAt, so the subtraction cannot wrap, even when the text
        // ended before start.
        end = document->readingAt + GoRight(*body, *cursor, wanted - document->readingAt, true);
        // The reading cursor moves to the range's end, so a range that starts there goes on
        // without walking the text again.
        document->reading->gotoRange(cursor->getEnd(), false);
        document->readingAt = *end;
      }
      range.set(cursor.get());
    }, document->inputBytes);
    return Variant::Object(MakeRangeObject(StateRef(), document, range, end));
  }
};

}  // namespace

std::shared_ptr<Dispatch> MakeDocumentObject(StatePointer state, DocumentPointer document) {
  return std::make_shared<DocumentObject>(std::move(state), std::move(document));
}

}  // namespace wexolt::platform::office
