#pragma once

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include "platform/office/office_document.h"

namespace wexolt::platform::office {

// The picture as the document's content, to go in as a character of its paragraph, at its size
// when it has one.
css::uno::Reference<css::text::XTextContent> MakePicture(
    const css::uno::Reference<css::text::XTextDocument>& document, const PictureState& state);

// The size the picture is drawn at: its own, or its pixels at screen resolution when it has none.
css::awt::Size NaturalSize(const css::uno::Reference<css::graphic::XGraphic>& graphic);

}  // namespace wexolt::platform::office
