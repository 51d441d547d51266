/*
 * Registers the document and view classes with wxWidgets' runtime type system so the document
 * template can create them. The view places the main form in the top window and records itself as
 * the application's main view until it closes.
 */
#include "ui/document_view.h"

#include "ui/application.h"
#include "ui/main_form.h"

namespace wexolt {

wxIMPLEMENT_DYNAMIC_CLASS(CTorvaneQuarelForWordDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CTorvaneQuarelForWordView, wxView);

bool CTorvaneQuarelForWordDoc::OnNewDocument() { return wxDocument::OnNewDocument(); }

bool CTorvaneQuarelForWordView::OnCreate(wxDocument* document, long flags) {
  if (!wxView::OnCreate(document, flags)) {
    return false;
  }
  // One document, shown in the main window itself; a frame's only child fills its client area.
  wxWindow* frame = wxGetApp().GetTopWindow();
  SetFrame(frame);
  m_pMainForm = new CMainFormDlg(frame);
  m_pMainForm->SetSize(frame->GetClientSize());
  m_pMainForm->Show();
  wxGetApp().m_pMainView = this;
  return true;
}

bool CTorvaneQuarelForWordView::OnClose(bool deleteWindow) {
  if (!wxView::OnClose(deleteWindow)) {
    return false;
  }
  // The record is cleared only if it still points here, so a closing view leaves another view's
  // record alone.
  if (wxGetApp().m_pMainView == this) {
    wxGetApp().m_pMainView = nullptr;
  }
  if (m_pMainForm != nullptr) {
    m_pMainForm->Destroy();
    m_pMainForm = nullptr;
  }
  SetFrame(nullptr);
  return true;
}

void CTorvaneQuarelForWordView::OnDraw(wxDC* /*dc*/) {}

void CTorvaneQuarelForWordView::OnChangeFilename() {}

}  // namespace wexolt
