#pragma once

#include <cstdint>
#include <span>

namespace wexolt::resources {

// The built-in texts of the package's fixed parts (res/fixed_parts/), each an XML declaration,
// one line end and the root element on one line.
std::span<const std::uint8_t> FixedContentTypes();
std::span<const std::uint8_t> FixedPackageRelationships();
std::span<const std::uint8_t> FixedAppProperties();
std::span<const std::uint8_t> FixedCoreProperties();
std::span<const std::uint8_t> FixedDocumentRelationships();
std::span<const std::uint8_t> FixedTheme();

}  // namespace wexolt::resources
