#include "platform/office/text_insertion.h"

#include <utility>

#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>

#include "platform/office/cursor_moves.h"
#include "platform/office/document_pictures.h"

namespace wexolt::platform::office {

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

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

}  // namespace

void InsertTextAtSelection(DocumentState& document, const OUString& url,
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

void LoadTextBehindPictures(const OfficeConnection& office, DocumentState& document,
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

}  // namespace wexolt::platform::office
