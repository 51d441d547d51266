// Runs the tests of the program's pictures, help book and About box inside a wxWidgets
// application, which they need for bitmaps and windows; run under a (virtual) display.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fputs("cannot start the window system; is there a display?\n", stderr);
    return 2;
  }
  wxTheApp->CallOnInit();
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
