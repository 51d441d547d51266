#include "run/popup_windows.h"

#include <string_view>

#include "wordout/terminate_word.h"

namespace wexolt {

namespace {

void CloseWindowTitled(platform::Desktop& desktop, std::string_view title) {
  const platform::WindowHandle window = desktop.FindTopLevelWindow({}, title);
  if (window != platform::kNoWindow) {
    desktop.CloseWindow(window);
  }
}

}  // namespace

void CloseWordPopups(platform::Desktop& desktop) {
  CloseWindowTitled(desktop, "Show Repairs");
  CloseWindowTitled(desktop, "Microsoft Office Word");
  // A second look: closing the first pop-up may have let another one of that title through.
  CloseWindowTitled(desktop, "Show Repairs");
  const platform::WindowHandle wordWindow = desktop.FindTopLevelWindow(kWordWindowClass, {});
  if (wordWindow != platform::kNoWindow) {
    desktop.HideWindow(wordWindow);
  }
}

}  // namespace wexolt
