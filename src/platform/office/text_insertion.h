#pragma once

#include <vector>

#include <com/sun/star/beans/PropertyValue.hpp>

#include "platform/office/office_document.h"
#include "platform/office/uno_connection.h"

namespace wexolt::platform::office {

// The two ways a text file read by the filter goes into a document at its selection, which then
// covers the text.

// The text goes in as one more document in the document's own text: for a text of many
// megabytes slower than loading it as a document.
void InsertTextAtSelection(DocumentState& document, const ::rtl::OUString& url,
                           const std::vector<css::beans::PropertyValue>& filter);

// For a document that holds only pictures: the same document as the text inserted behind the
// pictures, made the fast way. The text is loaded as a document of its own, and the pictures go
// in before it, the last one in the paragraph of the text's first line. That document then takes
// the old one's place.
void LoadTextBehindPictures(const OfficeConnection& office, DocumentState& document,
                            const ::rtl::OUString& url,
                            const std::vector<css::beans::PropertyValue>& filter);

}  // namespace wexolt::platform::office
