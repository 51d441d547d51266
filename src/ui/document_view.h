#pragma once

#include <wx/docview.h>

namespace wexolt {

class CMainFormDlg;

// The document: it holds no data. The file list lives in the main form, a run's data in its
// progress dialog.
class CTorvaneQuarelForWordDoc final : public wxDocument {
 public:
  bool OnNewDocument() override;

 private:
  wxDECLARE_DYNAMIC_CLASS(CTorvaneQuarelForWordDoc);
};

// The view: it shows the main form in the main window, at the window's full client size.
class CTorvaneQuarelForWordView final : public wxView {
 public:
  bool OnCreate(wxDocument* document, long flags) override;
  bool OnClose(bool deleteWindow) override;
  void OnDraw(wxDC* dc) override;
  // The window's title is the program's, whatever the document is called.
  void OnChangeFilename() override;

  // Owned by the main window, which it is a child of; null before OnCreate and after OnClose.
  CMainFormDlg* m_pMainForm = nullptr;

 private:
  wxDECLARE_DYNAMIC_CLASS(CTorvaneQuarelForWordView);
};

}  // namespace wexolt
