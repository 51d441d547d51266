// Starts the program's windows as the program does, lists a few files through the main form's
// own Add command (the file dialog answered here), and saves pictures of the main window and
// of the About box into the folder given on the command line. Run under a (virtual) display.
#include <stdlib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/main_form.h"
#include "app/main_frame.h"
#include "app/user_prompts.h"
#include "app/window_picture.h"

namespace {

// The user who picks the sample files in the file dialog and answers Yes to everything else.
class ScreenshotPrompts final : public wexolt::UserPrompts {
 public:
  explicit ScreenshotPrompts(std::vector<std::string> files) : files_(std::move(files)) {}
  int ShowMessage(wxWindow*, std::string_view, long style) override {
    return (style & wxYES_NO) != 0 ? wxYES : wxOK;
  }
  bool ChooseFiles(wxWindow*, std::string_view, std::string_view,
                   std::vector<std::string>* paths) override {
    *paths = files_;
    return true;
  }
  std::string ChooseFolder(wxWindow*, std::string_view) override { return {}; }
  void OpenAddress(std::string_view) override {}

 private:
  std::vector<std::string> files_;
};

void WriteSample(const std::string& path, std::size_t size) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: screenshot_maker <output folder>\n", stderr);
    return 2;
  }
  const std::filesystem::path output = std::filesystem::absolute(argv[1]);
  char scratchTemplate[] = "/tmp/wexolt-screenshots-XXXXXX";
  if (::mkdtemp(scratchTemplate) == nullptr) {
    return 1;
  }
  const std::filesystem::path scratch = scratchTemplate;
  // Settings of its own, so the pictures never depend on a placement the user kept.
  ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
  std::filesystem::create_directories(scratch / "config");
  const std::filesystem::path documents = scratch / "Documents";
  std::filesystem::create_directories(documents);
  const struct {
    const char* name;
    std::size_t size;
  } samples[] = {{"Quarterly report.doc", 48640},    {"Board minutes.docx", 18733},
                 {"Letter template.dotx", 12052},    {"Thesis draft (damaged).doc", 917504},
                 {"Price list with macros.docm", 0}};
  std::vector<std::string> files;
  for (const auto& sample : samples) {
    files.push_back((documents / sample.name).string());
    WriteSample(files.back(), sample.size);
  }
  ScreenshotPrompts prompts(files);
  wexolt::SetPrompts(&prompts);

  int argcForToolkit = 1;
  wxApp::SetInstance(new wexolt::CTorvaneQuarelForWordApp);
  if (!wxEntryStart(argcForToolkit, argv)) {
    std::fputs("cannot start the window system; is there a display?\n", stderr);
    return 1;
  }
  delete wxLog::SetActiveTarget(new wxLogStderr);
  bool saved = false;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    if (wxGetApp().OnInit()) {
      auto* frame = dynamic_cast<wexolt::CMainFrame*>(wxGetApp().GetTopWindow());
      frame->SetSize(wxRect(0, 0, 900, 620));
      frame->MainForm()->OnAddFiles();
      saved = wexolt::SaveWindowPicture(*frame, (output / "main-window.png").string()) &&
              wexolt::SaveAboutBoxPicture(frame, (output / "about-box.png").string());
      frame->Close(true);
      for (int i = 0; i < 20 && !wxTopLevelWindows.IsEmpty(); ++i) {
        wxTheApp->ProcessIdle();
        wxYield();
      }
      wxGetApp().OnExit();
    }
  }
  wexolt::SetPrompts(nullptr);
  wxEntryCleanup();
  std::filesystem::remove_all(scratch);
  if (!saved) {
    std::fputs("the pictures could not be saved\n", stderr);
  }
  return saved ? 0 : 1;
}
