#include "ui/application.h"

#include <wx/config.h>
#include <wx/docview.h>
#include <wx/fileconf.h>
#include <wx/snglinst.h>
#include <wx/tooltip.h>

#include <string>

#include "salvage/left_scratch.h"
#include "ui/about_dialog.h"
#include "ui/document_view.h"
#include "ui/main_frame.h"
#include "ui/program_name.h"
#include "ui/program_settings.h"
#include "ui/stop_signal_watch.h"
#include "ui/user_prompts.h"

wxIMPLEMENT_APP_NO_MAIN(wexolt::CTorvaneQuarelForWordApp);

namespace wexolt {

CTorvaneQuarelForWordApp::CTorvaneQuarelForWordApp() = default;

CTorvaneQuarelForWordApp::~CTorvaneQuarelForWordApp() = default;

bool CTorvaneQuarelForWordApp::OnInit() {
  SetAppName("wexolt-for-word");
  SetAppDisplayName(wxString::FromUTF8(kProgramName));

  // The guard comes first: a second start shows its message and makes nothing else.
  const std::string settingsFolder = SettingsFolder();
  instanceChecker_ = std::make_unique<wxSingleInstanceChecker>();
  if (!settingsFolder.empty() &&
      instanceChecker_->Create(kSingleInstanceName, wxString::FromUTF8(settingsFolder)) &&
      instanceChecker_->IsAnotherRunning()) {
    Prompts().ShowMessage(nullptr, "Another instance of program is running.", wxOK);
    instanceChecker_.reset();
    return false;
  }

  // Only now is this the one copy that runs: what an earlier one left in scratch can go.
  RemoveLeftScratch();

  // The settings file stands in for the registry key: "ApplicationLook" and the window's
  // placement live there.
  if (!settingsFolder.empty()) {
    delete wxConfigBase::Set(new wxFileConfig(
        GetAppName(), wxEmptyString, wxString::FromUTF8(SettingsFilePath(settingsFolder)),
        wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
  }

  wxToolTip::Enable(true);

  docManager_ = std::make_unique<wxDocManager>();
  docManager_->SetMaxDocsOpen(1);
  new wxDocTemplate(docManager_.get(), wxString::FromUTF8(kProgramName), wxEmptyString,
                    wxEmptyString, wxEmptyString, "Wexolt for Word.Document", "Torvane Document",
                    wxCLASSINFO(CTorvaneQuarelForWordDoc), wxCLASSINFO(CTorvaneQuarelForWordView),
                    wxTEMPLATE_VISIBLE);

  // Options of the toolkit's own (--help and the display's) are handled by the toolkit; the
  // program has none of its own.
  if (!wxApp::OnInit()) {
    return false;
  }

  auto* frame = new CMainFrame(docManager_.get(), platform::SystemDesktop());
  SetTopWindow(frame);
  if (docManager_->CreateNewDocument() == nullptr) {
    frame->Destroy();
    return false;
  }
  frame->Show();
  frame->Update();
  stopSignalWatch_ = std::make_unique<StopSignalWatch>();
  return true;
}

int CTorvaneQuarelForWordApp::OnExit() {
  stopSignalWatch_.reset();
  docManager_.reset();
  delete wxConfigBase::Set(nullptr);
  instanceChecker_.reset();
  m_pMainView = nullptr;
  return wxApp::OnExit();
}

void CTorvaneQuarelForWordApp::OnAppAbout() {
  CAboutDlg about(GetTopWindow());
  about.ShowModal();
}

}  // namespace wexolt
