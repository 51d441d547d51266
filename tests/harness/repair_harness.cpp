// Runs the repair loop over the files named on the command line, without windows, and prints
// how each one ended. Built with the tests for the end-to-end checks; not a user feature.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/automation_registry.h"
#include "platform/desktop/desktop.h"
#include "platform/image/image_control.h"
#include "platform/office/word_server.h"
#include "platform/path_text.h"
#include "platform/stop_signal.h"
#include "platform/automation/report_windows.h"
#include "run/repair_host.h"
#include "run/repair_job.h"
#include "salvage/doc/ax_image.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/left_scratch.h"

namespace wexolt {
namespace {

constexpr char kUsage[] =
    "usage: repair_harness RUN_FOLDER FILE...\n"
    "       repair_harness --without-word-processor RUN_FOLDER FILE...\n"
    "Repairs each FILE into its own folder directly inside RUN_FOLDER (created when missing;\n"
    "no dated folder is made below it) and prints one line per file, its path, a tab and\n"
    "\"Done\", \"Failed\" or the message of a skipped file, then the closing message.\n"
    "The notice of package files goes to the error stream. The word processor serves the run\n"
    "when LibreOffice's writer is installed, unless --without-word-processor is given.\n"
    "SIGTERM, SIGINT or SIGHUP end the run after the file in hand, its scratch cleared.\n";

constexpr std::string_view kWithoutWordProcessor = "--without-word-processor";

// Keeps what the engines report; nobody watches a console run's progress.
class QuietStatusWindow final : public platform::StatusWindow {
 public:
  void SetText(std::string_view text) override { text_ = text; }
  std::string GetText() const override { return text_; }

 private:
  std::string text_;
};

class QuietProgressBar final : public platform::ProgressBar {
 public:
  void SetRange(int, int) override {}
  void SetPosition(int) override {}
  void StepIt() override {}
};

// The rows of the run in memory, one per file in the order given.
class ConsoleRunView final : public RepairRunView {
 public:
  struct Row {
    std::string input;
    std::string pathCell;
    std::string status;
  };

  explicit ConsoleRunView(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
      rows_.push_back({file, file, ""});
    }
  }

  int RowCount() const override { return static_cast<int>(rows_.size()); }
  std::string RowPath(int row) const override { return rows_[Index(row)].pathCell; }
  void SetRowPath(int row, std::string_view text) override { rows_[Index(row)].pathCell = text; }
  void SetRowStatus(int row, std::string_view text) override { rows_[Index(row)].status = text; }
  void SetRowImage(int, int) override {}
  void SetFileText(std::string_view) override {}
  void PlayAnimation() override {}
  void StopAnimation() override {}
  void HideSavedLocation() override {}
  void ShowResult(std::string_view) override {}
  void ShowPackageNotice(const std::vector<std::string>& packageFiles) override {
    std::fputs(
        "Please try repairing the following file(s) on MS Office 2007 or higher version "
        "installed system for best results.\n",
        stderr);
    for (const std::string& file : packageFiles) {
      std::fprintf(stderr, "%s\n", file.c_str());
    }
  }
  void ShowMessage(std::string_view text) override { message_ = text; }
  platform::StatusWindow* StatusText() override { return &status_; }
  platform::ProgressBar* ProgressBar() override { return &progress_; }

  // A skipped row shows its message in the path cell and nothing in the status column.
  void Print() const {
    for (const Row& row : rows_) {
      const std::string& outcome = row.pathCell != row.input ? row.pathCell : row.status;
      std::printf("%s\t%s\n", row.input.c_str(), outcome.c_str());
    }
    std::printf("%s\n", message_.c_str());
  }

 private:
  static std::size_t Index(int row) { return static_cast<std::size_t>(row); }

  std::vector<Row> rows_;
  std::string message_;
  QuietStatusWindow status_;
  QuietProgressBar progress_;
};

// A host without a window: there are no pop-ups to close.
class ConsoleHost final : public CRepairHost {
 public:
  void SetPopupTimer() override {}
  void KillPopupTimer() override {}
};

int RunHarness(const std::string& runFolder, const std::vector<std::string>& files) {
  CRepairJob job;
  job.m_strRunFolder = platform::WithTrailingSeparator(runFolder);
  CPathMaker().CreatePath(job.m_strRunFolder);

  CAxImage imageControl(std::make_shared<platform::ImageControl>());
  ConsoleHost host;
  host.m_pImageControl = &imageControl;
  g_pRepairHost = &host;

  ConsoleRunView view(files);
  job.RunRepairLoop(view);
  g_pRepairHost = nullptr;

  view.Print();
  return 0;
}

}  // namespace
}  // namespace wexolt

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  const bool withWordProcessor = words.empty() || words[0] != wexolt::kWithoutWordProcessor;
  if (!withWordProcessor) {
    words.erase(words.begin());
  }
  if (words.size() < 2 || words[0].empty()) {
    std::fputs(wexolt::kUsage, stderr);
    return 2;
  }
  // Ended by a signal, the run stops as the program's does and leaves no scratch behind.
  wexolt::platform::InstallStopSignalHandlers();
  wexolt::RemoveLeftScratch();
  if (withWordProcessor) {
    wexolt::platform::RegisterWordServer(wexolt::platform::SystemAutomationRegistry(),
                                         wexolt::platform::SystemDesktop());
  }
  const int result = wexolt::RunHarness(words[0], std::vector<std::string>(words.begin() + 1, words.end()));
  wexolt::platform::UnregisterWordServer(wexolt::platform::SystemAutomationRegistry());
  return result;
}
