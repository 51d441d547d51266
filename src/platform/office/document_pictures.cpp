/*
 * Makes a text graphic object anchored as a character from a graphic and its size. It also works
 * out a graphic's size in hundredths of a millimetre, from its own size or else from its pixels at
 * 96 per inch.
 */
#include "platform/office/document_pictures.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>

namespace wexolt::platform::office {

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

// Screen resolution that a picture without its own resolution is drawn at.
constexpr double kPixelsPerInch = 96.0;
constexpr double kHundredthMillimetresPerInch = 2540.0;

}  // namespace

Reference<css::text::XTextContent> MakePicture(const Reference<css::text::XTextDocument>& document,
                                               const PictureState& state) {
  const Reference<css::lang::XMultiServiceFactory> factory(document, UNO_QUERY_THROW);
  const Reference<css::text::XTextContent> picture(
      factory->createInstance("com.sun.star.text.TextGraphicObject"), UNO_QUERY_THROW);
  const Reference<css::beans::XPropertySet> properties(picture, UNO_QUERY_THROW);
  properties->setPropertyValue("Graphic", css::uno::Any(state.graphic));
  properties->setPropertyValue("AnchorType",
                               css::uno::Any(css::text::TextContentAnchorType_AS_CHARACTER));
  // Width and Height are set only when both are positive; otherwise the object keeps the size the
  // office gives it.
  if (state.size.Width > 0 && state.size.Height > 0) {
    properties->setPropertyValue("Width", css::uno::Any(state.size.Width));
    properties->setPropertyValue("Height", css::uno::Any(state.size.Height));
  }
  return picture;
}

css::awt::Size NaturalSize(const Reference<css::graphic::XGraphic>& graphic) {
  const Reference<css::beans::XPropertySet> properties(graphic, UNO_QUERY_THROW);
  css::awt::Size size;
  // The extraction leaves the size at zero when the property holds no size, and then the pixel
  // size is used instead.
  properties->getPropertyValue("Size100thMM") >>= size;
  if (size.Width > 0 && size.Height > 0) return size;
  css::awt::Size pixels;
  properties->getPropertyValue("SizePixel") >>= pixels;
  // The scale is 2540 / 96, about 26.46, so 96 pixels give 2540 and 100 pixels give 2645 after
  // truncation.
  const double scale = kHundredthMillimetresPerInch / kPixelsPerInch;
  return css::awt::Size(static_cast<sal_Int32>(pixels.Width * scale),
                        static_cast<sal_Int32>(pixels.Height * scale));
}

}  // namespace wexolt::platform::office
