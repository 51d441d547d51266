/*
 * Runs the repair progress dialog. The constructor places every control in dialog units with the
 * result controls hidden. The init event fills the status list, copies the paths for the worker
 * and starts RunRepairLoop on its own thread. The worker reports through the setters, which post
 * each change to the UI thread with CallAfter, while messages and the package notice block the
 * worker until the UI thread has shown them. Status text and progress bar keep a mutex-guarded
 * value plus an atomic flag, so rapid updates collapse into one pending repaint. The destructor
 * marks the hand-over abandoned and joins the worker.
 */
#include "ui/repair_progress_dlg.h"

#include <pthread.h>
#include <wx/animate.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/imaglist.h>
#include <wx/stattext.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <system_error>
#include <utility>

#include "run/repair_host.h"
#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/office_version_notice_dlg.h"
#include "ui/status_list_ctrl.h"
#include "ui/user_prompts.h"

namespace wexolt {

namespace {

constexpr char kCaption[] = "Repairing File(s)...";
constexpr char kPleaseWait[] = "Please wait...";
constexpr char kStopQuestion[] = "Do you want to Stop current process?";
constexpr int kTemplateWidth = 417;
constexpr int kTemplateHeight = 223;
constexpr int kRowImagesBitmapId = 270;
constexpr int kRowImageSize = 16;
constexpr int kAnimationResourceId = 274;
// One step of the progress bar, as the common control takes it by default.
constexpr int kProgressStep = 10;

}  // namespace

const wxColour CRepairProgressDlg::kSavedLocationColour(164, 50, 169);

CRepairProgressDlg::CRepairProgressDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kCaption, wxDefaultPosition, wxDefaultSize, wxCAPTION) {
  SetLayoutFont(*this);
  SetClientSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));

  const wxRect stopRect = DialogUnitsRect(*this, 183, 196, 50, 14);
  // Stop and Ok share nearly the same place; Ok stays hidden until ApplyResultView swaps them.
  m_stopButton =
      new wxButton(this, wxID_CANCEL, "Stop", stopRect.GetPosition(), stopRect.GetSize());

  const wxRect barRect = DialogUnitsRect(*this, 0, 205, 22, 14);
  m_progressBar = new wxGauge(this, kProgressBarId, 100, barRect.GetPosition(),
                              barRect.GetSize(), wxGA_HORIZONTAL);
  m_progressBar->Hide();

  const wxRect fileRect = DialogUnitsRect(*this, 62, 132, 340, 17);
  m_fileText = new wxStaticText(this, kFileTextId, "Static", fileRect.GetPosition(),
                                fileRect.GetSize(), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);

  const wxRect statusRect = DialogUnitsRect(*this, 65, 154, 190, 11);
  m_statusText = new wxStaticText(this, kStatusTextId, "Static", statusRect.GetPosition(),
                                  statusRect.GetSize(), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);

  const wxRect listRect = DialogUnitsRect(*this, 7, 6, 398, 116);
  m_statusList =
      new CStatusListCtrl(this, kStatusListId, listRect.GetPosition(), listRect.GetSize());

  const wxRect okRect = DialogUnitsRect(*this, 184, 196, 50, 14);
  m_okButton = new wxButton(this, kOkId, "Ok", okRect.GetPosition(), okRect.GetSize());
  m_okButton->Hide();

  const wxRect animationRect = DialogUnitsRect(*this, 21, 133, 37, 21);
  m_animation = new wxAnimationCtrl(this, kAnimationId, wxNullAnimation,
                                    animationRect.GetPosition(), animationRect.GetSize(),
                                    wxAC_NO_AUTORESIZE);

  const wxRect labelRect = DialogUnitsRect(*this, 66, 139, 79, 20);
  m_savedLocationLabel =
      new wxStaticText(this, kSavedLocationLabelId, "Saved File Location :",
                       labelRect.GetPosition(), labelRect.GetSize(), wxST_NO_AUTORESIZE);
  m_savedLocationLabel->SetForegroundColour(kSavedLocationColour);

  const wxRect linkRect = DialogUnitsRect(*this, 143, 137, 260, 12);
  m_savedLocationLink =
      new wxHyperlinkCtrl(this, kSavedLocationLinkId, "LINK", "LINK", linkRect.GetPosition(),
                          linkRect.GetSize(), wxHL_ALIGN_LEFT | wxBORDER_NONE);

  Bind(wxEVT_INIT_DIALOG, &CRepairProgressDlg::OnInitDialog, this);
  Bind(wxEVT_CHAR_HOOK, &CRepairProgressDlg::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CRepairProgressDlg::OnClose, this);
  // Stop carries wxID_CANCEL, so it only reaches OnCancel, which asks and sets the stop flag; it
  // never closes the dialog.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, kOkId);
  // The link opens the run folder in the file manager, never a browser.
  Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) { Prompts().OpenPath(m_strRunFolder); },
       kSavedLocationLinkId);

  SetIcons(ProgramIcons());
  CentreOnParent();
}

CRepairProgressDlg::~CRepairProgressDlg() {
  // A dialog that goes while the run is busy takes the run with it: no further file is
  // started, and the worker waits for no window that will never be shown.
  m_bStopRequested = true;
  {
    // Set under the mutex so a worker waiting in RunOnUiThreadAndWait sees it in its predicate
    // when woken.
    const std::lock_guard lock(handOverMutex_);
    abandoned_ = true;
  }
  handOverDone_.notify_all();
  // Joined only after the wake-up, so a worker blocked on a hand-over can finish instead of
  // waiting forever.
  if (worker_.joinable()) {
    worker_.join();
  }
}

void CRepairProgressDlg::OnInitDialog(wxInitDialogEvent& event) {
  event.Skip();
  // The init event can arrive more than once; this guard keeps rows from being added twice and a
  // second worker from starting.
  if (initialised_) {
    return;
  }
  initialised_ = true;

  m_fileText->SetLabelText(wxEmptyString);
  statusWindow_.Reset(kPleaseWait);
  m_statusText->SetLabelText(kPleaseWait);
  // Null when the top window is not a CRepairHost.
  g_pRepairHost = dynamic_cast<CRepairHost*>(wxTheApp->GetTopWindow());

  // Masked 16-pixel row images; magenta pixels of the bitmap become transparent.
  wxImageList images(kRowImageSize, kRowImageSize, true, 3);
  images.Add(LoadBitmapResource(kRowImagesBitmapId), wxColour(255, 0, 255));
  m_statusList->SetRowImages(images);
  for (const std::string& path : m_paths) {
    m_statusList->AppendRow(path);
  }
  // The worker's own copy, read by RowPath and changed by SetRowPath, so the worker never reads
  // the list control.
  workerPaths_ = m_paths;

  // Cleared before the worker starts, so a stop flag left from earlier cannot end the new run.
  m_bStopRequested = false;
  wxAnimation clip = m_animation->CreateAnimation();
  // A clip that fails to load leaves the control empty; the run still goes on.
  if (LoadAnimationResource(kAnimationResourceId, clip)) {
    m_animation->SetAnimation(clip);
  }

  // Posted, so the result view and closing message come after the init handler returns and the
  // dialog is on screen.
  if (!StartWorker()) {
    CallAfter([this] { EndRunWithoutWorker(); });
  }
}

bool CRepairProgressDlg::StartWorker() {
  try {
    worker_ = std::thread([this] {
      ::pthread_setname_np(::pthread_self(), kWorkerThreadName);
      RunRepairLoop(*this);
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CRepairProgressDlg::EndRunWithoutWorker() {
  ApplyResultView(m_strRunFolder);
  Prompts().ShowMessage(this, m_bStopRequested ? kStoppedMessage : kFinishedMessage, wxOK);
  // Clearing busy is what lets OnOK end the modal loop.
  m_bBusy = false;
}

void CRepairProgressDlg::OnCancel() {
  if (!m_bBusy) {
    return;
  }
  // The worker sees the flag at its next check; disabling Stop keeps the question from being asked
  // twice.
  if (Prompts().ShowMessage(this, kStopQuestion, wxYES_NO) == wxYES) {
    m_stopButton->Disable();
    m_bStopRequested = true;
  }
}

void CRepairProgressDlg::OnOK() {
  // Until the worker has shown its closing message the run is not over.
  if (m_bBusy || !IsModal()) {
    return;
  }
  EndModal(wxID_OK);
}

void CRepairProgressDlg::OnCharHook(wxKeyEvent& event) {
  // Returns without Skip, so Enter and Escape are always consumed; while busy they do nothing.
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      if (!m_bBusy) {
        OnOK();
      }
      return;
    case WXK_ESCAPE:
      if (!m_bBusy) {
        OnCancel();
      }
      return;
    default:
      event.Skip();
  }
}

void CRepairProgressDlg::OnClose(wxCloseEvent& event) {
  // A close request is a cancel request: it never closes the dialog by itself.
  if (event.CanVeto()) {
    event.Veto();
    OnCancel();
    return;
  }
  event.Skip();
}

void CRepairProgressDlg::ApplyResultView(const std::string& runFolder) {
  m_savedLocationLabel->Show();
  // The rect is kept and reapplied, so a long folder path leaves the link at its laid-out size.
  const wxRect linkRect = m_savedLocationLink->GetRect();
  m_savedLocationLink->SetLabelText(wxString::FromUTF8(runFolder));
  m_savedLocationLink->SetURL(wxString::FromUTF8(runFolder));
  m_savedLocationLink->SetSize(linkRect);
  m_savedLocationLink->Show();
  m_animation->Hide();
  m_stopButton->Hide();
  m_okButton->Show();
  m_progressBar->Hide();
  m_statusText->Hide();
  m_fileText->Hide();
  m_fileText->SetLabelText(wxEmptyString);
}

void CRepairProgressDlg::RunOnUiThreadAndWait(std::function<void()> call) {
  // Shared so the posted call still owns the flag if the waiting side has already returned on
  // abandonment.
  auto finished = std::make_shared<bool>(false);
  {
    const std::lock_guard lock(handOverMutex_);
    // Once the destructor has begun, nothing is posted and nothing is awaited.
    if (abandoned_) {
      return;
    }
  }
  CallAfter([this, call = std::move(call), finished] {
    call();
    {
      const std::lock_guard lock(handOverMutex_);
      *finished = true;
    }
    handOverDone_.notify_all();
  });
  std::unique_lock lock(handOverMutex_);
  // Wakes when the call has run on the UI thread or the dialog is being destroyed.
  handOverDone_.wait(lock, [&] { return *finished || abandoned_; });
}

// Counts the worker's copy of the paths, not rows in the list control.
int CRepairProgressDlg::RowCount() const { return static_cast<int>(workerPaths_.size()); }

std::string CRepairProgressDlg::RowPath(int row) const {
  // A row outside the list gives "".
  return row >= 0 && static_cast<std::size_t>(row) < workerPaths_.size()
             ? workerPaths_[static_cast<std::size_t>(row)]
             : std::string();
}

void CRepairProgressDlg::SetRowPath(int row, std::string_view text) {
  if (row >= 0 && static_cast<std::size_t>(row) < workerPaths_.size()) {
    // The copy changes at once on the worker; the list follows when the posted call runs, even for
    // a row outside the copy.
    workerPaths_[static_cast<std::size_t>(row)] = text;
  }
  // The text is copied into a string, since the view need not outlive this call.
  CallAfter([this, row, text = std::string(text)] { m_statusList->SetRowPath(row, text); });
}

void CRepairProgressDlg::SetRowStatus(int row, std::string_view text) {
  CallAfter([this, row, text = std::string(text)] {
    m_statusList->SetRowStatus(row, text);
    // The worker writes the status of the file in hand only: the list follows it down, so that
    // a long run is not worked through out of sight.
    m_statusList->KeepRowInSight(row);
  });
}

void CRepairProgressDlg::SetRowImage(int row, int image) {
  CallAfter([this, row, image] { m_statusList->SetRowImage(row, image); });
}

void CRepairProgressDlg::SetFileText(std::string_view text) {
  CallAfter([this, text = std::string(text)] {
    m_fileText->SetLabelText(wxString::FromUTF8(text));
  });
}

void CRepairProgressDlg::PlayAnimation() {
  CallAfter([this] { m_animation->Play(); });
}

void CRepairProgressDlg::StopAnimation() {
  CallAfter([this] { m_animation->Stop(); });
}

void CRepairProgressDlg::HideSavedLocation() {
  CallAfter([this] {
    m_savedLocationLabel->Hide();
    m_savedLocationLink->Hide();
  });
}

void CRepairProgressDlg::ShowResult(std::string_view runFolder) {
  CallAfter([this, folder = std::string(runFolder)] { ApplyResultView(folder); });
}

void CRepairProgressDlg::ShowPackageNotice(const std::vector<std::string>& packageFiles) {
  // The vector is copied into the call, and the worker waits until the notice is closed.
  RunOnUiThreadAndWait([this, files = packageFiles] {
    COfficeVersionNoticeDlg notice(this, &files);
    notice.ShowModal();
  });
}

void CRepairProgressDlg::ShowMessage(std::string_view text) {
  RunOnUiThreadAndWait([this, message = std::string(text)] {
    Prompts().ShowMessage(this, message, wxOK);
  });
}

void CRepairProgressDlg::StatusTextWindow::SetText(std::string_view text) {
  {
    const std::lock_guard lock(mutex_);
    text_ = text;
  }
  // exchange returns the old flag, so only the first setter since the last Show posts; three quick
  // SetText calls give one repaint showing the last text.
  if (!handedOver_.exchange(true)) {
    dialog_.CallAfter([this] { Show(); });
  }
}

std::string CRepairProgressDlg::StatusTextWindow::GetText() const {
  const std::lock_guard lock(mutex_);
  return text_;
}

// Stores the text without posting a repaint; used before the worker starts.
void CRepairProgressDlg::StatusTextWindow::Reset(std::string_view text) {
  const std::lock_guard lock(mutex_);
  text_ = text;
}

void CRepairProgressDlg::StatusTextWindow::Show() {
  // Cleared before the text is read, so that a text set meanwhile is handed over again.
  handedOver_ = false;
  std::string text;
  {
    const std::lock_guard lock(mutex_);
    text = text_;
  }
  dialog_.m_statusText->SetLabelText(wxString::FromUTF8(text));
}

void CRepairProgressDlg::ProgressBarWindow::SetRange(int lower, int upper) {
  {
    const std::lock_guard lock(mutex_);
    lower_ = lower;
    upper_ = upper;
  }
  HandOver();
}

void CRepairProgressDlg::ProgressBarWindow::SetPosition(int position) {
  {
    const std::lock_guard lock(mutex_);
    position_ = position;
  }
  HandOver();
}

void CRepairProgressDlg::ProgressBarWindow::StepIt() {
  {
    const std::lock_guard lock(mutex_);
    // Past the top the bar starts over from the bottom.
    if (position_ > upper_ - kProgressStep) {
      position_ = lower_;
    } else {
      position_ += kProgressStep;
    }
  }
  HandOver();
}

void CRepairProgressDlg::ProgressBarWindow::HandOver() {
  if (!handedOver_.exchange(true)) {
    dialog_.CallAfter([this] { Show(); });
  }
}

void CRepairProgressDlg::ProgressBarWindow::Show() {
  // Cleared before the values are read, so a change made meanwhile posts again.
  handedOver_ = false;
  long long range = 0;
  long long value = 0;
  {
    const std::lock_guard lock(mutex_);
    // Widened to long long so upper minus lower cannot overflow; at least 1, so bounds 50 and 50
    // give range 1.
    range = std::clamp<long long>(static_cast<long long>(upper_) - lower_, 1, INT_MAX);
    // Held inside the bar: position 120 with bounds 0 and 100 shows 100, and a position below
    // lower shows 0.
    value = std::clamp<long long>(static_cast<long long>(position_) - lower_, 0, range);
  }
  dialog_.m_progressBar->SetRange(static_cast<int>(range));
  dialog_.m_progressBar->SetValue(static_cast<int>(value));
}

}  // namespace wexolt
