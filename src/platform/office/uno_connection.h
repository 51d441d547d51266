#pragma once

#include <string>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace wexolt::platform::office {

namespace css = ::com::sun::star;

// The UNO runtime of this program, started once on first use from the office's type libraries
// and kept until the program ends (tearing it down while bridges wind down is not safe).
// Null when it cannot start.
css::uno::Reference<css::uno::XComponentContext> LocalUnoContext(const std::string& officeFolder);

// What a connection to an office gives: its component context and its desktop.
struct OfficeConnection {
  css::uno::Reference<css::uno::XComponentContext> context;
  css::uno::Reference<css::frame::XDesktop2> desktop;
};

// The office listening on the named pipe; empty while it does not listen yet. Raises a UNO
// exception on other failures.
OfficeConnection ConnectToOffice(
    const css::uno::Reference<css::uno::XComponentContext>& local, const std::string& pipeName);

// A file-system path as a file URL, and a UNO text as UTF-8 and back.
::rtl::OUString FileUrl(const std::string& path);
std::string Utf8(const ::rtl::OUString& text);
::rtl::OUString FromUtf8(const std::string& text);

}  // namespace wexolt::platform::office
