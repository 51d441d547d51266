#include "platform/office/office_objects.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include "platform/automation/word_members.h"
#include "platform/file.h"
#include "platform/file_signatures.h"
#include "platform/office/office_error.h"
#include "platform/office/office_file_names.h"
#include "platform/office/office_session.h"
#include "platform/office/utf8_check.h"

namespace wexolt::platform::office {

namespace {

using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;
using namespace word_members;

// Whether the body holds nothing: one paragraph without characters, and no table. It reads no
// further than the first paragraph, so that a large document's text is never fetched whole.
bool IsEmptyBody(const Reference<css::text::XText>& body) {
  const Reference<css::container::XEnumerationAccess> paragraphs(body, UNO_QUERY);
  if (!paragraphs.is()) {
    return body->getString().isEmpty();
  }
  const Reference<css::container::XEnumeration> elements = paragraphs->createEnumeration();
  if (!elements->hasMoreElements()) {
    return true;
  }
  // A table comes first: it has cells, and the body goes on after it.
  const Reference<css::text::XTextRange> first(elements->nextElement(), UNO_QUERY);
  return first.is() && first->getString().isEmpty() && !elements->hasMoreElements();
}

constexpr std::int32_t kMemberNotFound = static_cast<std::int32_t>(0x80020003u);
// The version the server reports: one that writes Open XML packages.
constexpr char kVersion[] = "16.0";
// Word's save formats that a caller may name: binary, Open XML, with macros, template.
constexpr std::int32_t kFormatDocument = 0;
constexpr std::int32_t kFormatXmlDocument = 12;
constexpr std::int32_t kFormatXmlMacroDocument = 13;
constexpr std::int32_t kFormatXmlTemplate = 14;
constexpr std::int32_t kFormatDocumentDefault = 16;
// Screen resolution that a picture without its own resolution is drawn at.
constexpr double kPixelsPerInch = 96.0;
constexpr double kHundredthMillimetresPerInch = 2540.0;

css::beans::PropertyValue Property(const char* name, const css::uno::Any& value) {
  css::beans::PropertyValue property;
  property.Name = OUString::createFromAscii(name);
  property.Value = value;
  return property;
}

const Variant* ArgumentAt(std::span<const Argument> arguments, std::size_t position) {
  if (position == 0 || position > arguments.size() || arguments[position - 1].value.IsOmitted()) {
    return nullptr;
  }
  return &arguments[position - 1].value;
}

std::string TextArgument(std::span<const Argument> arguments, std::size_t position) {
  const Variant* value = ArgumentAt(arguments, position);
  if (value == nullptr || value->Type() != VariantType::kBstr) {
    throw AutomationError(kDispTypeMismatch, "a text argument is missing");
  }
  return value->Text();
}

bool FlagArgument(std::span<const Argument> arguments, std::size_t position) {
  const Variant* value = ArgumentAt(arguments, position);
  return value != nullptr && value->Integer() != 0 &&
         (value->Type() == VariantType::kBool || value->Type() == VariantType::kI2 ||
          value->Type() == VariantType::kI4);
}

// The import filter from the file's first bytes, as the office could otherwise take a damaged
// file for plain text. Empty for a file that is no word-processor document.
OUString ImportFilterFor(const std::string& path) {
  File file;
  unsigned char head[5] = {};
  if (!file.Open(path, OpenMode::kRead) || file.Read(head, sizeof head) < 2) {
    return {};
  }
  if (StartsWithKindMark(head, kCompoundFileSignature)) return "MS Word 97";
  if (StartsWithKindMark(head, kZipSignature)) return "MS Word 2007 XML";
  if (std::equal(head, head + 5, "{\\rtf")) return "Rich Text Format";
  return {};
}

bool EndsWith(const std::string& text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
    return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
  });
}

// The export filter: from Word's format number when one is given, else from the name; a name
// without a known ending gets the default of a word processor that writes packages.
OUString ExportFilterFor(const std::string& path, const Variant* format) {
  if (format != nullptr && (format->Type() == VariantType::kI2 || format->Type() == VariantType::kI4)) {
    switch (format->Integer()) {
      case kFormatDocument: return "MS Word 97";
      case kFormatXmlDocument:
      case kFormatDocumentDefault: return "MS Word 2007 XML";
      case kFormatXmlMacroDocument: return "MS Word 2007 XML VBA";
      case kFormatXmlTemplate: return "MS Word 2007 XML Template";
      default: Raise("a save format the word processor does not write");
    }
  }
  if (EndsWith(path, ".doc")) return "MS Word 97";
  if (EndsWith(path, ".dot")) return "MS Word 97 Vorlage";
  if (EndsWith(path, ".docm")) return "MS Word 2007 XML VBA";
  if (EndsWith(path, ".dotx") || EndsWith(path, ".dotm")) return "MS Word 2007 XML Template";
  return "MS Word 2007 XML";
}

// What the loads of hostile files share: no macros, no link updates.
std::vector<css::beans::PropertyValue> SafeLoadProperties() {
  return {
      Property("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
      Property("UpdateDocMode", css::uno::Any(css::document::UpdateDocMode::NO_UPDATE)),
  };
}

Sequence<css::beans::PropertyValue> AsSequence(const std::vector<css::beans::PropertyValue>& list) {
  return Sequence<css::beans::PropertyValue>(list.data(), static_cast<sal_Int32>(list.size()));
}

// A text document read from the URL, or a new one for an empty URL, as a model without a window
// or view: nothing is laid out, neither while it is read nor while calls fill it.
Reference<css::lang::XComponent> LoadModel(const OfficeConnection& office, const OUString& url,
                                           std::vector<css::beans::PropertyValue> properties) {
  const Reference<css::lang::XComponent> component(
      office.context->getServiceManager()->createInstanceWithContext(
          "com.sun.star.text.TextDocument", office.context),
      UNO_QUERY_THROW);
  try {
    const Reference<css::frame::XLoadable> loadable(component, UNO_QUERY_THROW);
    if (url.isEmpty()) {
      loadable->initNew();
    } else {
      properties.push_back(Property("URL", css::uno::Any(url)));
      loadable->load(AsSequence(properties));
    }
  } catch (...) {
    component->dispose();
    throw;
  }
  return component;
}

// The URL of a name the office takes (see office_file_names.h); none means the file cannot be
// named to the office.
OUString OfficeUrl(const std::string& officeName) {
  if (officeName.empty()) Raise("the file's name cannot be handed to the word processor");
  return FileUrl(officeName);
}

// The size of the file, 0 when it cannot be read: what a call's time limit grows with.
std::uint64_t FileBytes(const std::string& path) {
  File file;
  return file.Open(path, OpenMode::kRead) ? file.Length() : 0;
}

// A picture as it went into a document: drawn at this size, as a character of its paragraph.
struct PictureState {
  Reference<css::graphic::XGraphic> graphic;
  css::awt::Size size;
};

struct DocumentState {
  Reference<css::lang::XComponent> component;
  Reference<css::text::XTextDocument> text;
  // The document's selection: where text goes in and what the font applies to.
  Reference<css::text::XTextCursor> selection;
  // The bytes of the files read into the document, which its calls' time limits grow with.
  std::uint64_t inputBytes = 0;
  std::vector<PictureState> pictures;
  // A new document that holds nothing but the pictures added to it, each in a paragraph of its
  // own, with the selection behind the last.
  bool onlyPictures = false;
  bool closed = false;
  // Where the last range of the body ended, and its position in characters: a document read
  // window by window is walked once, not from its start for every window.
  Reference<css::text::XTextCursor> reading;
  std::size_t readingAt = 0;
  // While a new document is filled by calls, its views are not updated and nothing is kept for
  // undoing; both come back before it is saved.
  bool building = false;

  void StartBuilding() {
    const Reference<css::frame::XModel> model(component, UNO_QUERY_THROW);
    const Reference<css::document::XUndoManagerSupplier> undo(component, UNO_QUERY_THROW);
    model->lockControllers();
    undo->getUndoManager()->lock();
    building = true;
  }
  // The text changed: a position counted before may no longer be where it was.
  void ForgetReading() { reading.clear(); }
  void EndBuilding() {
    if (!building) return;
    building = false;
    const Reference<css::document::XUndoManagerSupplier> undo(component, UNO_QUERY_THROW);
    undo->getUndoManager()->unlock();
    const Reference<css::frame::XModel> model(component, UNO_QUERY_THROW);
    model->unlockControllers();
  }
};

Reference<css::text::XTextContent> MakePicture(const Reference<css::text::XTextDocument>& document,
                                               const PictureState& state) {
  const Reference<css::lang::XMultiServiceFactory> factory(document, UNO_QUERY_THROW);
  const Reference<css::text::XTextContent> picture(
      factory->createInstance("com.sun.star.text.TextGraphicObject"), UNO_QUERY_THROW);
  const Reference<css::beans::XPropertySet> properties(picture, UNO_QUERY_THROW);
  properties->setPropertyValue("Graphic", css::uno::Any(state.graphic));
  properties->setPropertyValue("AnchorType",
                               css::uno::Any(css::text::TextContentAnchorType_AS_CHARACTER));
  if (state.size.Width > 0 && state.size.Height > 0) {
    properties->setPropertyValue("Width", css::uno::Any(state.size.Width));
    properties->setPropertyValue("Height", css::uno::Any(state.size.Height));
  }
  return picture;
}

// The document-wide defaults of character and paragraph formatting, from one document to another.
void CopyDefaults(const Reference<css::text::XTextDocument>& from,
                  const Reference<css::text::XTextDocument>& to) {
  const auto defaults = [](const Reference<css::text::XTextDocument>& document) {
    const Reference<css::lang::XMultiServiceFactory> factory(document, UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(
        factory->createInstance("com.sun.star.text.Defaults"), UNO_QUERY_THROW);
  };
  const Reference<css::beans::XPropertySet> source = defaults(from);
  const Reference<css::beans::XPropertySet> target = defaults(to);
  for (const css::beans::Property& property : source->getPropertySetInfo()->getProperties()) {
    if (property.Attributes & css::beans::PropertyAttribute::READONLY) continue;
    try {
      const css::uno::Any value = source->getPropertyValue(property.Name);
      if (value != target->getPropertyValue(property.Name)) {
        target->setPropertyValue(property.Name, value);
      }
    } catch (const css::uno::Exception&) {
      // A default the other document does not take keeps its own value.
    }
  }
}

// A paragraph style that nothing uses any more, so that it is not saved with the document. A
// style the office will not remove stays.
void RemoveParagraphStyle(const Reference<css::text::XTextDocument>& document,
                          const char* name) {
  try {
    const Reference<css::style::XStyleFamiliesSupplier> supplier(document, UNO_QUERY_THROW);
    const Reference<css::container::XNameContainer> styles(
        supplier->getStyleFamilies()->getByName("ParagraphStyles"), UNO_QUERY_THROW);
    styles->removeByName(OUString::createFromAscii(name));
  } catch (const css::uno::Exception&) {
  }
}

// How many characters the text goes on for behind from, up to limit: a cursor goes right only
// when the text is long enough.
std::size_t CharactersWithin(css::text::XText& text, const Reference<css::text::XTextRange>& from,
                             std::size_t limit) {
  std::size_t reachable = 0;
  std::size_t unreachable = limit;
  while (unreachable - reachable > 1) {
    const std::size_t probe = reachable + (unreachable - reachable) / 2;
    const Reference<css::text::XTextCursor> cursor = text.createTextCursorByRange(from);
    (cursor->goRight(static_cast<sal_Int16>(probe), false) ? reachable : unreachable) = probe;
  }
  return reachable;
}

// Moves the cursor by any number of characters, as far as the text goes; how far it moved. The
// office's cursor takes at most a 16-bit count at a time.
std::size_t GoRight(css::text::XText& text, css::text::XTextCursor& cursor, std::size_t count,
                    bool expand) {
  std::size_t moved = 0;
  while (moved < count) {
    const auto step = static_cast<sal_Int16>(std::min<std::size_t>(count - moved, SAL_MAX_INT16));
    const Reference<css::text::XTextRange> from = cursor.getEnd();
    if (!cursor.goRight(step, expand)) {
      // The cursor went as far as the text goes, somewhere within the step.
      return moved + CharactersWithin(text, from, static_cast<std::size_t>(step));
    }
    moved += static_cast<std::size_t>(step);
  }
  return moved;
}

void CloseDocument(const DocumentState& document) {
  const Reference<css::util::XCloseable> closeable(document.component, UNO_QUERY);
  if (closeable.is()) {
    closeable->close(true);
  } else {
    document.component->dispose();
  }
}

struct ApplicationState {
  std::shared_ptr<OfficeSession> session;
  std::function<void()> onQuit;
  std::mutex mutex;
  std::vector<std::shared_ptr<DocumentState>> documents;
  std::shared_ptr<DocumentState> active;
  bool quit = false;

  ApplicationState() = default;
  ApplicationState(const ApplicationState&) = delete;
  ApplicationState& operator=(const ApplicationState&) = delete;
  // The last object went without a quit, as when a caller's call raised. A process that can
  // still serve closes what it had open and waits for the next object as if it had quit; any
  // other stays, with its window, for whoever ends the word processor.
  ~ApplicationState() {
    if (quit || !session->Reusable()) return;
    if (CloseAll() && session->Reusable() && onQuit) {
      onQuit();
    }
  }

  // Closes every open document; false when one would not close, which is left to the process's
  // end.
  bool CloseAll() {
    std::vector<std::shared_ptr<DocumentState>> open;
    {
      const std::lock_guard lock(mutex);
      open.swap(documents);
      active = nullptr;
    }
    bool allClosed = true;
    for (const std::shared_ptr<DocumentState>& document : open) {
      document->closed = true;
      try {
        session->Call([&](const OfficeConnection&) { CloseDocument(*document); },
                      document->inputBytes);
      } catch (const AutomationError&) {
        allClosed = false;
      }
    }
    return allClosed;
  }

  void Call(const std::function<void(const OfficeConnection&)>& work,
            std::uint64_t inputBytes = 0) {
    if (quit) Raise("the word processor has quit");
    session->Call(work, inputBytes);
  }
  // Where the files go that the office reaches under scratch names.
  const std::string& ScratchFolder() const { return session->ScratchFolder(); }
  void AddDocument(const std::shared_ptr<DocumentState>& document) {
    const std::lock_guard lock(mutex);
    documents.push_back(document);
    active = document;
  }
  void ForgetDocument(const std::shared_ptr<DocumentState>& document) {
    const std::lock_guard lock(mutex);
    std::erase(documents, document);
    active = documents.empty() ? nullptr : documents.back();
  }
  std::shared_ptr<DocumentState> Active() {
    const std::lock_guard lock(mutex);
    return active;
  }
};

using StatePointer = std::shared_ptr<ApplicationState>;
using DocumentPointer = std::shared_ptr<DocumentState>;

// An object of the server: answers the members of its table and refuses every other call.
class OfficeObject : public Dispatch {
 public:
  explicit OfficeObject(StatePointer state) : state_(std::move(state)) {}

  Variant Invoke(DispId id, InvokeKind kind, ResultType /*result*/,
                 std::span<const Argument> arguments) override {
    std::optional<Variant> answer = Answer(id, kind, arguments);
    if (!answer) {
      throw AutomationError(kMemberNotFound, "no such member");
    }
    return std::move(*answer);
  }

 protected:
  // The member's result, or nullopt when the object has no such member.
  virtual std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                        std::span<const Argument> arguments) = 0;

  ApplicationState& State() { return *state_; }
  const StatePointer& StateRef() const { return state_; }

 private:
  StatePointer state_;
};

class DocumentObject;

// An object that belongs to one open document.
class DocumentPart : public OfficeObject {
 public:
  DocumentPart(StatePointer state, DocumentPointer document)
      : OfficeObject(std::move(state)), document_(std::move(document)) {}

 protected:
  const DocumentPointer& Document() {
    if (document_->closed) Raise("the document is closed");
    return document_;
  }

 private:
  DocumentPointer document_;
};

class FontObject final : public DocumentPart {
 public:
  FontObject(StatePointer state, DocumentPointer document, Reference<css::text::XTextRange> range)
      : DocumentPart(std::move(state), std::move(document)), range_(std::move(range)) {}

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> arguments) override {
    if (font::kName.Is(id, kind)) {
      Document();
      const OUString name = FromUtf8(TextArgument(arguments, kPutValuePosition));
      State().Call(
          [&](const OfficeConnection&) {
            const Reference<css::beans::XPropertySet> properties(range_, UNO_QUERY_THROW);
            // Word's font name covers every script; the office keeps one per script.
            for (const char* property :
                 {"CharFontName", "CharFontNameAsian", "CharFontNameComplex"}) {
              properties->setPropertyValue(OUString::createFromAscii(property),
                                           css::uno::Any(name));
            }
          },
          Document()->inputBytes);
      return Variant();
    }
    return std::nullopt;
  }

 private:
  Reference<css::text::XTextRange> range_;
};

class RangeObject final : public DocumentPart {
 public:
  // end: the range's end position, where it is known.
  RangeObject(StatePointer state, DocumentPointer document, Reference<css::text::XTextRange> range,
              std::optional<std::size_t> end = std::nullopt)
      : DocumentPart(std::move(state), std::move(document)), range_(std::move(range)), end_(end) {}

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> /*arguments*/) override {
    if (range::kFont.Is(id, kind)) {
      return Variant::Object(std::make_shared<FontObject>(StateRef(), Document(), range_));
    }
    if (range::kText.Is(id, kind)) {
      Document();  // raises once the document is closed
      std::string text;
      State().Call([&](const OfficeConnection&) { text = Utf8(range_->getString()); });
      return Variant::Bstr(text);
    }
    if (range::kEnd.Is(id, kind) && end_) {
      Document();
      return Variant::I4(static_cast<std::int32_t>(
          std::min<std::size_t>(*end_, std::numeric_limits<std::int32_t>::max())));
    }
    return std::nullopt;
  }

 private:
  Reference<css::text::XTextRange> range_;
  std::optional<std::size_t> end_;
};

class SelectionObject final : public DocumentPart {
 public:
  using DocumentPart::DocumentPart;

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> arguments) override {
    if (selection::kInsertFile.Is(id, kind)) {
      return InsertFile(TextArgument(arguments, selection::kInsertFileNamePosition));
    }
    if (selection::kStart.Is(id, kind)) {
      const Variant* start = ArgumentAt(arguments, kPutValuePosition);
      if (start == nullptr) throw AutomationError(kDispTypeMismatch, "no start position");
      return SetStart(start->Integer());
    }
    if (selection::kText.Is(id, kind)) {
      const OUString text = FromUtf8(TextArgument(arguments, kPutValuePosition));
      const DocumentPointer& document = Document();
      document->onlyPictures = false;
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
            range.set(document->text->getText()
                          ->createTextCursorByRange(document->selection.get())
                          .get());
          },
          document->inputBytes);
      return Variant::Object(std::make_shared<RangeObject>(StateRef(), document, range));
    }
    return std::nullopt;
  }

 private:
  // The file's text goes in at the selection, which then covers it.
  Variant InsertFile(const std::string& path) {
    const DocumentPointer& document = Document();
    const std::optional<bool> isUtf8 = IsUtf8File(path);
    if (!isUtf8) Raise("the file cannot be read");
    const OfficeReadName source(path, State().ScratchFolder());
    const OUString url = OfficeUrl(source.Path());
    const std::vector<css::beans::PropertyValue> filter = {
        Property("FilterName", css::uno::Any(OUString("Text (encoded)"))),
        Property("FilterOptions",
                 css::uno::Any(OUString::createFromAscii(*isUtf8 ? "UTF8" : "MS_1252"))),
    };
    document->inputBytes += FileBytes(path);
    document->ForgetReading();
    const bool onlyPictures = std::exchange(document->onlyPictures, false);
    State().Call(
        [&](const OfficeConnection& office) {
          if (onlyPictures) {
            LoadTextBehindPictures(office, *document, url, filter);
          } else {
            InsertTextAtSelection(*document, url, filter);
          }
        },
        document->inputBytes);
    return Variant();
  }

  // The text goes in as one more document in the document's own text: for a text of many
  // megabytes slower than loading it as a document.
  static void InsertTextAtSelection(DocumentState& document, const OUString& url,
                                    const std::vector<css::beans::PropertyValue>& filter) {
    const Reference<css::text::XText> text = document.text->getText();
    const Reference<css::text::XTextCursor>& selection = document.selection;
    selection->collapseToStart();
    // A mark before the insertion point stays put while the text goes in behind it.
    const Reference<css::text::XTextCursor> before = text->createTextCursorByRange(selection.get());
    const bool atStart = !before->goLeft(1, false);
    const Reference<css::document::XDocumentInsertable> insertable(selection, UNO_QUERY_THROW);
    insertable->insertDocumentFromURL(url, AsSequence(filter));
    const Reference<css::text::XTextRange> end = selection->getEnd();
    if (atStart) {
      selection->gotoStart(false);
    } else {
      selection->gotoRange(before.get(), false);
      selection->goRight(1, false);
    }
    selection->gotoRange(end, true);
  }

  // The same document as the text inserted behind the pictures, made the fast way: the text is
  // loaded as a document of its own, and the pictures go in before it, the last
  // one in the paragraph of the text's first line. That document then takes the old one's place.
  static void LoadTextBehindPictures(const OfficeConnection& office, DocumentState& document,
                                     const OUString& url,
                                     const std::vector<css::beans::PropertyValue>& filter) {
    std::vector<css::beans::PropertyValue> properties = SafeLoadProperties();
    properties.insert(properties.end(), filter.begin(), filter.end());
    DocumentState loaded;
    loaded.component = LoadModel(office, url, properties);
    try {
      loaded.text.set(loaded.component, UNO_QUERY_THROW);
      loaded.StartBuilding();
      const Reference<css::text::XText> text = loaded.text->getText();
      // A text loaded on its own has a new document's defaults and its lines are preformatted;
      // inserted, they would take the document's defaults and plain paragraphs.
      CopyDefaults(document.text, loaded.text);
      const Reference<css::text::XTextCursor> all = text->createTextCursor();
      all->gotoStart(false);
      all->gotoEnd(true);
      const Reference<css::beans::XPropertySet> paragraphs(all, UNO_QUERY_THROW);
      paragraphs->setPropertyValue("ParaStyleName", css::uno::Any(OUString("Standard")));
      RemoveParagraphStyle(loaded.text, "Preformatted Text");
      for (auto each = document.pictures.rbegin(); each != document.pictures.rend(); ++each) {
        if (each != document.pictures.rbegin()) {
          text->insertControlCharacter(text->getStart(),
                                       css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        }
        text->insertTextContent(text->getStart(), MakePicture(loaded.text, *each), false);
      }
      // The selection covers the text: from behind the last picture (a character and a
      // paragraph break each before it) to the end.
      loaded.selection = text->createTextCursor();
      loaded.selection->gotoStart(false);
      const std::size_t pictures = document.pictures.size();
      GoRight(*text, *loaded.selection, pictures == 0 ? 0 : 2 * pictures - 1, false);
      loaded.selection->gotoEnd(true);
    } catch (...) {
      CloseDocument(loaded);
      throw;
    }
    loaded.pictures = std::move(document.pictures);
    loaded.inputBytes = document.inputBytes;
    std::swap(document, loaded);
    CloseDocument(loaded);
  }

  // Word counts positions in characters from the start of the document.
  Variant SetStart(std::int32_t start) {
    const DocumentPointer& document = Document();
    document->onlyPictures = false;  // the text would go in where the selection now starts
    State().Call([&](const OfficeConnection&) {
      const Reference<css::text::XTextCursor>& selection = document->selection;
      const Reference<css::text::XTextRange> end = selection->getEnd();
      selection->gotoStart(false);
      GoRight(*document->text->getText(), *selection,
              static_cast<std::size_t>(std::max(start, 0)), false);
      selection->gotoRange(end, true);
    }, document->inputBytes);
    return Variant();
  }
};

class InlineShapesObject final : public DocumentPart {
 public:
  using DocumentPart::DocumentPart;

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> arguments) override {
    if (inline_shapes::kAddPicture.Is(id, kind)) {
      AddPicture(TextArgument(arguments, inline_shapes::kAddPictureFileNamePosition));
      return Variant::Object(nullptr);
    }
    return std::nullopt;
  }

 private:
  // The picture goes in as a character of its own paragraph at the end, at its own size.
  void AddPicture(const std::string& path) {
    const DocumentPointer& document = Document();
    const OfficeReadName source(path, State().ScratchFolder());
    const OUString url = OfficeUrl(source.Path());
    document->inputBytes += FileBytes(path);
    document->ForgetReading();
    // A picture that fails half-way may leave a paragraph behind.
    const bool onlyPictures = std::exchange(document->onlyPictures, false);
    State().Call([&](const OfficeConnection& office) {
      const Reference<css::graphic::XGraphicProvider> provider =
          css::graphic::GraphicProvider::create(office.context);
      const Reference<css::graphic::XGraphic> graphic =
          provider->queryGraphic(AsSequence({Property("URL", css::uno::Any(url))}));
      if (!graphic.is()) Raise("the picture cannot be read");
      const css::awt::Size size = NaturalSize(graphic);
      const Reference<css::text::XText> text = document->text->getText();
      if (!document->pictures.empty() || !text->getString().isEmpty()) {
        text->insertControlCharacter(text->getEnd(), css::text::ControlCharacter::PARAGRAPH_BREAK,
                                     false);
      }
      text->insertTextContent(text->getEnd(), MakePicture(document->text, {graphic, size}),
                              false);
      document->pictures.push_back({graphic, size});
    }, document->inputBytes);
    document->onlyPictures = onlyPictures;
  }

  static css::awt::Size NaturalSize(const Reference<css::graphic::XGraphic>& graphic) {
    const Reference<css::beans::XPropertySet> properties(graphic, UNO_QUERY_THROW);
    css::awt::Size size;
    properties->getPropertyValue("Size100thMM") >>= size;
    if (size.Width > 0 && size.Height > 0) return size;
    css::awt::Size pixels;
    properties->getPropertyValue("SizePixel") >>= pixels;
    const double scale = kHundredthMillimetresPerInch / kPixelsPerInch;
    return css::awt::Size(static_cast<sal_Int32>(pixels.Width * scale),
                          static_cast<sal_Int32>(pixels.Height * scale));
  }
};

class DocumentObject final : public DocumentPart {
 public:
  using DocumentPart::DocumentPart;

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> arguments) override {
    if (document::kInlineShapes.Is(id, kind)) {
      return Variant::Object(std::make_shared<InlineShapesObject>(StateRef(), Document()));
    }
    if (document::kContent.Is(id, kind)) {
      const DocumentPointer& document = Document();
      Reference<css::text::XTextRange> body;
      State().Call([&](const OfficeConnection&) {
        body.set(document->text->getText(), UNO_QUERY_THROW);
      });
      return Variant::Object(std::make_shared<RangeObject>(StateRef(), document, body));
    }
    if (document::kRange.Is(id, kind)) {
      return BodyRange(ArgumentAt(arguments, document::kRangeStartPosition),
                       ArgumentAt(arguments, document::kRangeEndPosition));
    }
    if (document::kClose.Is(id, kind)) {
      // Changes are never saved on closing: the only saves are the explicit ones.
      const DocumentPointer document = Document();
      State().ForgetDocument(document);
      document->closed = true;
      State().Call([&](const OfficeConnection&) { CloseDocument(*document); },
                   document->inputBytes);
      return Variant();
    }
    if (document::kSaveAs.Is(id, kind)) {
      const std::string path = TextArgument(arguments, document::kSaveAsFileNamePosition);
      const OUString filter =
          ExportFilterFor(path, ArgumentAt(arguments, document::kSaveAsFormatPosition));
      OfficeWriteName target(path, State().ScratchFolder());
      const OUString url = OfficeUrl(target.Path());
      const DocumentPointer& document = Document();
      State().Call([&](const OfficeConnection&) {
        document->EndBuilding();
        const Reference<css::frame::XStorable> storable(document->component, UNO_QUERY_THROW);
        storable->storeToURL(url, AsSequence({
                                      Property("FilterName", css::uno::Any(filter)),
                                      Property("Overwrite", css::uno::Any(true)),
                                  }));
      }, document->inputBytes);
      if (!target.Keep()) Raise("the saved document cannot take its name");
      return Variant();
    }
    return std::nullopt;
  }

 private:
  // Word counts positions in characters from the start of the body; an omitted start is its
  // start and an omitted end its end. A range that starts where the last one ended goes on
  // from there.
  Variant BodyRange(const Variant* startArgument, const Variant* endArgument) {
    const DocumentPointer& document = Document();
    const auto position = [](const Variant* value) {
      return static_cast<std::size_t>(std::max(value->Integer(), 0));
    };
    const std::size_t start = startArgument == nullptr ? 0 : position(startArgument);
    Reference<css::text::XTextRange> range;
    std::optional<std::size_t> end;
    State().Call([&](const OfficeConnection&) {
      const Reference<css::text::XText> body = document->text->getText();
      if (!document->reading.is() || document->readingAt > start) {
        document->reading = body->createTextCursor();
        document->reading->gotoStart(false);
        document->readingAt = 0;
      }
      document->readingAt +=
          GoRight(*body, *document->reading, start - document->readingAt, false);
      const Reference<css::text::XTextCursor> cursor =
          body->createTextCursorByRange(document->reading->getStart());
      if (endArgument == nullptr) {
        cursor->gotoEnd(true);
      } else {
        const std::size_t wanted = std::max(position(endArgument), start);
        end = document->readingAt + GoRight(*body, *cursor, wanted - document->readingAt, true);
        document->reading->gotoRange(cursor->getEnd(), false);
        document->readingAt = *end;
      }
      range.set(cursor.get());
    }, document->inputBytes);
    return Variant::Object(std::make_shared<RangeObject>(StateRef(), document, range, end));
  }
};

class DocumentsObject final : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> arguments) override {
    if (documents::kAdd.Is(id, kind)) {
      return Load(OUString(), SafeLoadProperties(), false, 0);
    }
    if (documents::kOpen.Is(id, kind)) {
      const std::string path = TextArgument(arguments, documents::kOpenFileNamePosition);
      const OUString filter = ImportFilterFor(path);
      if (filter.isEmpty()) Raise("not a word-processor document");
      std::vector<css::beans::PropertyValue> properties = SafeLoadProperties();
      properties.push_back(Property("FilterName", css::uno::Any(filter)));
      if (FlagArgument(arguments, documents::kOpenAndRepairPosition)) {
        properties.push_back(Property("RepairPackage", css::uno::Any(true)));
      }
      const OfficeReadName source(path, State().ScratchFolder());
      return Load(OfficeUrl(source.Path()), properties, true, FileBytes(path));
    }
    return std::nullopt;
  }

 private:
  // A file that loads without any text counts as one the word processor could not open.
  // A new document (one that needs no text) is built by the calls that follow.
  Variant Load(const OUString& url, const std::vector<css::beans::PropertyValue>& properties,
               bool needsText, std::uint64_t inputBytes) {
    auto document = std::make_shared<DocumentState>();
    document->inputBytes = inputBytes;
    State().Call([&](const OfficeConnection& office) {
      document->component = LoadModel(office, url, properties);
      document->text.set(document->component, UNO_QUERY);
      if (!document->text.is() || (needsText && IsEmptyBody(document->text->getText()))) {
        CloseDocument(*document);
        Raise("the word processor found no text in the file");
      }
      document->selection = document->text->getText()->createTextCursor();
      document->selection->gotoStart(false);
      if (!needsText) {
        document->StartBuilding();
        document->onlyPictures = true;
      }
    }, inputBytes);
    State().AddDocument(document);
    return Variant::Object(std::make_shared<DocumentObject>(StateRef(), document));
  }
};

class ApplicationObject final : public OfficeObject {
 public:
  using OfficeObject::OfficeObject;

 protected:
  std::optional<Variant> Answer(DispId id, InvokeKind kind,
                                std::span<const Argument> /*arguments*/) override {
    if (application::kDocuments.Is(id, kind)) {
      return Variant::Object(std::make_shared<DocumentsObject>(StateRef()));
    }
    if (application::kVisible.Is(id, kind)) {
      return Variant();  // the office never shows a window
    }
    if (application::kVersion.Is(id, kind)) return Variant::Bstr(kVersion);
    if (application::kSelection.Is(id, kind)) {
      const DocumentPointer active = State().Active();
      if (!active) Raise("no document is open");
      return Variant::Object(std::make_shared<SelectionObject>(StateRef(), active));
    }
    if (application::kQuit.Is(id, kind)) {
      Quit();
      return Variant();
    }
    return std::nullopt;
  }

 private:
  void Quit() {
    ApplicationState& state = State();
    if (state.quit) return;
    state.CloseAll();
    state.quit = true;
    if (state.onQuit) state.onQuit();
  }
};

}  // namespace

std::shared_ptr<Dispatch> MakeApplicationObject(std::shared_ptr<OfficeSession> session,
                                                std::function<void()> onQuit) {
  auto state = std::make_shared<ApplicationState>();
  state->session = std::move(session);
  state->onQuit = std::move(onQuit);
  return std::make_shared<ApplicationObject>(std::move(state));
}

}  // namespace wexolt::platform::office
