#pragma once

#include <wx/app.h>

#include <memory>

class wxDocManager;
class wxSingleInstanceChecker;

namespace wexolt {

class CTorvaneQuarelForWordView;
class StopSignalWatch;

// The application object: the single-instance guard, the settings, the document manager with
// its one template, and the main window.
class CTorvaneQuarelForWordApp final : public wxApp {
 public:
  CTorvaneQuarelForWordApp();
  ~CTorvaneQuarelForWordApp() override;

  // The start-up: false, with no window made, when another instance runs or the main window
  // cannot be made.
  bool OnInit() override;
  // Lets go of the documents, the settings and the guard.
  int OnExit() override;

  // Runs the About box modally.
  void OnAppAbout();

  // The one view; null until it is made. Not owned.
  CTorvaneQuarelForWordView* m_pMainView = nullptr;

 private:
  std::unique_ptr<wxSingleInstanceChecker> instanceChecker_;
  std::unique_ptr<wxDocManager> docManager_;
  std::unique_ptr<StopSignalWatch> stopSignalWatch_;
};

}  // namespace wexolt

wxDECLARE_APP(wexolt::CTorvaneQuarelForWordApp);
