// Starts the program's windows as the program does, lists a few files through the main form's
// own Add command (the file dialog answered here), and saves pictures of the main window, the
// About box, the progress dialog in the middle of a run and at its end, and the notice of
// packages into the folder given on the command line. Run under a (virtual) display.
//
// The progress dialog is shown without its worker; the pictured states are made through the
// same view calls the worker makes, so that a picture never depends on how fast a file runs.
#include <stdlib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/repair_job.h"
#include "run/row_status.h"
#include "ui/application.h"
#include "ui/main_form.h"
#include "ui/main_frame.h"
#include "ui/office_version_notice_dlg.h"
#include "ui/repair_progress_dlg.h"
#include "ui/user_prompts.h"
#include "ui/window_picture.h"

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
  std::optional<std::string> ChooseFolder(wxWindow*, std::string_view) override {
    return std::nullopt;
  }
  void OpenAddress(std::string_view) override {}
  void OpenPath(std::string_view) override {}

 private:
  std::vector<std::string> files_;
};

// The progress dialog with no worker behind it.
class StagedProgressDlg final : public wexolt::CRepairProgressDlg {
 public:
  explicit StagedProgressDlg(wxWindow* parent) : CRepairProgressDlg(parent) {}

 protected:
  bool StartWorker() override { return true; }
};

// Saves the progress dialog with three rows in the middle of a run (one done, one failed, one
// in hand), then at the end of the run, then the notice of the package among them.
bool SaveRunPictures(wxWindow* parent, const std::vector<std::string>& files,
                     const std::filesystem::path& output) {
  const std::string runFolder = "/home/user/Documents/Repaired/Rec_14 December 2026/";
  auto* progress = new StagedProgressDlg(parent);
  progress->m_strRunFolder = runFolder;
  progress->m_paths = {files[0], files[1], files[3]};
  progress->Show();
  wexolt::RepairRunView& view = *progress;
  view.HideSavedLocation();
  view.SetRowImage(0, wexolt::kRowImageDone);
  view.SetRowStatus(0, wexolt::kDoneStatus);
  view.SetRowImage(1, wexolt::kRowImageFailed);
  view.SetRowStatus(1, wexolt::kFailedStatus);
  view.SetFileText("Processing File:" + files[3]);
  view.SetRowStatus(2, wexolt::kProcessingStatus);
  view.PlayAnimation();
  view.StatusText()->SetText("Extracting Text...");
  bool saved = wexolt::SaveWindowPicture(*progress, (output / "progress-running.png").string());

  view.StopAnimation();
  view.SetRowImage(2, wexolt::kRowImageDone);
  view.SetRowStatus(2, wexolt::kDoneStatus);
  view.ShowResult(runFolder);
  saved = wexolt::SaveWindowPicture(*progress, (output / "progress-result.png").string()) && saved;

  const std::vector<std::string> packages = {files[1]};
  auto* notice = new wexolt::COfficeVersionNoticeDlg(progress, &packages);
  notice->Show();
  saved = wexolt::SaveWindowPicture(*notice, (output / "package-notice.png").string()) && saved;
  notice->Destroy();
  progress->Destroy();
  return saved;
}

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
              wexolt::SaveAboutBoxPicture(frame, (output / "about-box.png").string()) &&
              SaveRunPictures(frame, files, output);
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
