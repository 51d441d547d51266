#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/uno/Sequence.hxx>

#include "platform/office/uno_connection.h"

namespace wexolt::platform::office {

// A picture as it went into a document: drawn at this size, as a character of its paragraph.
struct PictureState {
  css::uno::Reference<css::graphic::XGraphic> graphic;
  css::awt::Size size;
};

// One document the office holds for the server's objects.
struct DocumentState {
  css::uno::Reference<css::lang::XComponent> component;
  css::uno::Reference<css::text::XTextDocument> text;
  // The document's selection: where text goes in and what the font applies to.
  css::uno::Reference<css::text::XTextCursor> selection;
  // The bytes of the files read into the document, which its calls' time limits grow with.
  std::uint64_t inputBytes = 0;
  std::vector<PictureState> pictures;
  // A new document that holds nothing but the pictures added to it, each in a paragraph of its
  // own, with the selection behind the last.
  bool onlyPictures = false;
  bool closed = false;
  // Where the last range of the body ended, and its position in characters: a document read
  // window by window is walked once, not from its start for every window.
  css::uno::Reference<css::text::XTextCursor> reading;
  std::size_t readingAt = 0;
  // While a new document is filled by calls, its views are not updated and nothing is kept for
  // undoing; both come back before it is saved.
  bool building = false;

  void StartBuilding();
  void EndBuilding();
  // The text changed: a position counted before may no longer be where it was.
  void ForgetReading() { reading.clear(); }
};

// A property of a load or a store.
css::beans::PropertyValue Property(const char* name, const css::uno::Any& value);
css::uno::Sequence<css::beans::PropertyValue> AsSequence(
    const std::vector<css::beans::PropertyValue>& list);

// What the loads of hostile files share: no macros, no link updates.
std::vector<css::beans::PropertyValue> SafeLoadProperties();

// A text document read from the URL, or a new one for an empty URL, as a model without a window
// or view: nothing is laid out, neither while it is read nor while calls fill it.
css::uno::Reference<css::lang::XComponent> LoadModel(
    const OfficeConnection& office, const ::rtl::OUString& url,
    std::vector<css::beans::PropertyValue> properties);

// Whether the body holds nothing: one paragraph without characters, and no table.
bool IsEmptyBody(const css::uno::Reference<css::text::XText>& body);

// Closes the document without saving it.
void CloseDocument(const DocumentState& document);

}  // namespace wexolt::platform::office
