#include "platform/office/uno_connection.h"

#include <signal.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>

namespace wexolt::platform::office {

using css::uno::Reference;
using css::uno::XComponentContext;

Reference<XComponentContext> LocalUnoContext(const std::string& officeFolder) {
  static std::mutex mutex;
  static Reference<XComponentContext>* context = nullptr;
  const std::lock_guard lock(mutex);
  if (context == nullptr) {
    // The bridge writes to the office's pipe from threads of its own; an office that has just
    // ended must give a failed call, not a SIGPIPE that ends this program.
    struct sigaction current = {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction ignore = {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGPIPE, &ignore, nullptr);
    }
    try {
      // The office's own bootstrap file names its type libraries, which the bridge needs.
      ::rtl::Bootstrap::set(
          "URE_BOOTSTRAP",
          FromUtf8("vnd.sun.star.pathname:" + officeFolder + "/fundamentalrc"));
      // Never released: the runtime is not made to be torn down while the program runs.
      context = new Reference<XComponentContext>(::cppu::defaultBootstrap_InitialComponentContext());
    } catch (const css::uno::Exception&) {
      return nullptr;
    }
  }
  return *context;
}

OfficeConnection ConnectToOffice(const Reference<XComponentContext>& local,
                                                 const std::string& pipeName) {
  const Reference<css::bridge::XUnoUrlResolver> resolver =
      css::bridge::UnoUrlResolver::create(local);
  Reference<css::uno::XInterface> remote;
  try {
    remote = resolver->resolve(
        FromUtf8("uno:pipe,name=" + pipeName + ";urp;StarOffice.ComponentContext"));
  } catch (const css::connection::NoConnectException&) {
    return {};
  }
  const Reference<XComponentContext> remoteContext(remote, css::uno::UNO_QUERY_THROW);
  return {remoteContext, css::frame::Desktop::create(remoteContext)};
}

::rtl::OUString FileUrl(const std::string& path) {
  ::rtl::OUString url;
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).string();
  if (error || ::osl::FileBase::getFileURLFromSystemPath(FromUtf8(absolute), url) != ::osl::FileBase::E_None) {
    return {};
  }
  return url;
}

std::string Utf8(const ::rtl::OUString& text) {
  const ::rtl::OString bytes = ::rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
  return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

::rtl::OUString FromUtf8(const std::string& text) {
  return ::rtl::OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

}  // namespace wexolt::platform::office
