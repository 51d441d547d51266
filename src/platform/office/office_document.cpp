/*
 * Gives helpers for documents in the office. Building mode locks the controllers and the undo
 * manager while content goes in, and EndBuilding lifts both once. Property lists are built by name
 * and turned into sequences. Text models are made blank or loaded with macros off and without
 * updating links, bodies are tested for emptiness and documents are closed.
 */
#include "platform/office/office_document.h"

#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/util/XCloseable.hpp>

namespace wexolt::platform::office {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

void DocumentState::StartBuilding() {
  // Both interfaces are queried before either lock, so a missing one throws before anything is
  // locked.
  const Reference<css::frame::XModel> model(component, UNO_QUERY_THROW);
  const Reference<css::document::XUndoManagerSupplier> undo(component, UNO_QUERY_THROW);
  model->lockControllers();
  undo->getUndoManager()->lock();
  building = true;
}

void DocumentState::EndBuilding() {
  // Without a StartBuilding, or on a second call, this does nothing. The flag is cleared first, so
  // an unlock that throws is not tried again.
  if (!building) return;
  building = false;
  const Reference<css::document::XUndoManagerSupplier> undo(component, UNO_QUERY_THROW);
  undo->getUndoManager()->unlock();
  const Reference<css::frame::XModel> model(component, UNO_QUERY_THROW);
  model->unlockControllers();
}

css::beans::PropertyValue Property(const char* name, const css::uno::Any& value) {
  css::beans::PropertyValue property;
  // Names must be ASCII.
  property.Name = OUString::createFromAscii(name);
  property.Value = value;
  return property;
}

css::uno::Sequence<css::beans::PropertyValue> AsSequence(
    const std::vector<css::beans::PropertyValue>& list) {
  return css::uno::Sequence<css::beans::PropertyValue>(list.data(),
                                                        static_cast<sal_Int32>(list.size()));
}

std::vector<css::beans::PropertyValue> SafeLoadProperties() {
  return {
      Property("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
      Property("UpdateDocMode", css::uno::Any(css::document::UpdateDocMode::NO_UPDATE)),
  };
}

Reference<css::lang::XComponent> LoadModel(const OfficeConnection& office, const OUString& url,
                                           std::vector<css::beans::PropertyValue> properties) {
  const Reference<css::lang::XComponent> component(
      office.context->getServiceManager()->createInstanceWithContext(
          "com.sun.star.text.TextDocument", office.context),
      UNO_QUERY_THROW);
  try {
    const Reference<css::frame::XLoadable> loadable(component, UNO_QUERY_THROW);
    // An empty URL gives a new blank document, and the properties are then ignored.
    if (url.isEmpty()) {
      loadable->initNew();
    } else {
      // The URL is added to the caller's properties, which are taken by value.
      properties.push_back(Property("URL", css::uno::Any(url)));
      loadable->load(AsSequence(properties));
    }
  } catch (...) {
    // A component whose load fails is disposed before the exception goes on, so no half-loaded
    // model is left behind.
    component->dispose();
    throw;
  }
  return component;
}

// It reads no further than the first paragraph, so that a large document's text is never
// fetched whole.
bool IsEmptyBody(const Reference<css::text::XText>& body) {
  const Reference<css::container::XEnumerationAccess> paragraphs(body, UNO_QUERY);
  // A body that cannot enumerate its paragraphs is read whole.
  if (!paragraphs.is()) {
    return body->getString().isEmpty();
  }
  const Reference<css::container::XEnumeration> elements = paragraphs->createEnumeration();
  if (!elements->hasMoreElements()) {
    return true;
  }
  // A table comes first: it has cells, and the body goes on after it.
  const Reference<css::text::XTextRange> first(elements->nextElement(), UNO_QUERY);
  // The body is empty only when its first element is a text range with no text and nothing follows
  // it. A table as the first element fails the text range query, which gives false.
  return first.is() && first->getString().isEmpty() && !elements->hasMoreElements();
}

void CloseDocument(const DocumentState& document) {
  const Reference<css::util::XCloseable> closeable(document.component, UNO_QUERY);
  // The document is closed where the component supports closing, and otherwise it is only
  // disposed.
  if (closeable.is()) {
    closeable->close(true);
  } else {
    document.component->dispose();
  }
}

}  // namespace wexolt::platform::office
