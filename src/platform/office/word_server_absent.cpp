// The program was built without LibreOffice's SDK: no server, so every creation of
// "Word.Application" fails as on a machine without a word processor.
#include "platform/office/word_server.h"

namespace wexolt::platform {

bool IsWordServerInstalled(const WordServerSettings& /*settings*/) { return false; }

bool RegisterWordServer(AutomationRegistry& /*registry*/, ServerDesktop& /*desktop*/,
                        const WordServerSettings& /*settings*/) {
  return false;
}

void UnregisterWordServer(AutomationRegistry& /*registry*/) {}

std::vector<int> WordServerProcessIds() { return {}; }

}  // namespace wexolt::platform
