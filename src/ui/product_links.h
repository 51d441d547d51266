#pragma once

namespace wexolt {

// The program's web page and e-mail addresses, shown in the About box and opened from the
// main form's banner.
inline constexpr char kWebPageAddress[] = "https://wexolt.example/";
inline constexpr char kSalesAddress[] = "sales@wexolt.example";
inline constexpr char kSupportAddress[] = "support@wexolt.example";

// The e-mail links open the user's mail program with this prefix before the address.
inline constexpr char kMailLinkPrefix[] = "mailto:";

}  // namespace wexolt
