// The real prompts, as the user meets them: GTK's message boxes and what the desktop is asked to
// open.
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ui/user_prompts.h"
#include "ui/window_test_support.h"

namespace wexolt::test_support {
namespace {

// The real prompts, with the message boxes they show recorded instead of shown.
class DesktopWithRecordedMessages final : public DesktopPrompts {
 public:
  // Records the text and style and answers OK whatever the style. The second test expects the
  // failure reports of OpenPath and OpenAddress to arrive through this override, while the opening
  // itself stays the real DesktopPrompts code.
  int ShowMessage(wxWindow* /*owner*/, std::string_view text, long style) override {
    messages.push_back({std::string(text), style});
    return wxOK;
  }
  std::vector<RecordingPrompts::Message> messages;
};

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnvironment {
 public:
  // The old value is kept only when the variable was set, so the destructor can tell "was unset"
  // from "was empty" and restore exactly that.
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Copying is deleted so that each saved value is restored by one destructor only.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Holds the caller's pointer, not a copy, so the name must outlive the object; the tests pass
  // string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Each case shows a real GTK message box and answers it from inside its modal loop. The box's
// message-type must be GTK_MESSAGE_OTHER unless an icon was asked for; wxOK | wxICON_ERROR gives
// GTK_MESSAGE_ERROR. Leaving a Yes/No box with Escape must return wxCANCEL, never wxYES.
TEST(DesktopPrompts, BoxesShowOnlyTheIconAskedForAndEscapeOnAYesNoBoxIsNotYes) {
  const struct {
    const char* title;
    long style;
    GtkMessageType shown;
    std::function<void(GtkWidget*)> answer;
    int result;
  } cases[] = {
      {"OK box", wxOK, GTK_MESSAGE_OTHER,
       [](GtkWidget* box) { ClickDialogButton(box, GTK_RESPONSE_OK); }, wxOK},
      {"Yes/No box answered Yes", wxYES_NO, GTK_MESSAGE_OTHER,
       [](GtkWidget* box) { ClickDialogButton(box, GTK_RESPONSE_YES); }, wxYES},
      {"Yes/No box answered No", wxYES_NO, GTK_MESSAGE_OTHER,
       [](GtkWidget* box) { ClickDialogButton(box, GTK_RESPONSE_NO); }, wxNO},
      {"Yes/No box left with Escape", wxYES_NO, GTK_MESSAGE_OTHER,
       [](GtkWidget*) { wxUIActionSimulator().Char(WXK_ESCAPE); }, wxCANCEL},
      {"error box", wxOK | wxICON_ERROR, GTK_MESSAGE_ERROR,
       [](GtkWidget* box) { ClickDialogButton(box, GTK_RESPONSE_OK); }, wxOK},
  };
  wxFrame owner(nullptr, wxID_ANY, "owner");
  owner.Show();
  DesktopPrompts desktop;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Starts at a type that no case expects, so a box that never came or was never read fails the
    // comparison.
    GtkMessageType shown = GTK_MESSAGE_INFO;
    // Made before ShowMessage, so its timer is already running when the modal loop starts. Being
    // made inside the loop, each case gets a fresh action whose timer stops before the next case.
    NativeDialogAction action([&](GtkWidget* box) {
      ASSERT_TRUE(GTK_IS_MESSAGE_DIALOG(box));
      g_object_get(box, "message-type", &shown, nullptr);
      c.answer(box);
    });
    EXPECT_EQ(desktop.ShowMessage(&owner, "Do you really want to exit?", c.style), c.result);
    EXPECT_TRUE(action.Done());
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(DesktopPrompts, AnAddressOrAFolderThatNothingOpensIsReportedAlike) {
  // No program to open anything with: an empty search path and no desktop entries.
  const ScratchFolder nothing;
  // All three point at an empty folder, so no opener program and no desktop entry can be found.
  // They are restored in reverse order when the test ends.
  const ScopedEnvironment path("PATH", nothing.Path());
  const ScopedEnvironment dataDirs("XDG_DATA_DIRS", nothing.Path());
  const ScopedEnvironment dataHome("XDG_DATA_HOME", nothing.Path());
  const ScratchFolder runFolder;
  DesktopWithRecordedMessages desktop;

  // The expected report quotes the path exactly as given, trailing slash included.
  desktop.OpenPath(runFolder.Path() + "/");
  desktop.OpenAddress("https://wexolt.example/");

  EXPECT_EQ(desktop.messages,
            (std::vector<RecordingPrompts::Message>{
                {"Failed to open \"" + runFolder.Path() + "/\".", wxOK | wxICON_ERROR},
                {"Failed to open \"https://wexolt.example/\".", wxOK | wxICON_ERROR}}));
}

}  // namespace
}  // namespace wexolt::test_support
