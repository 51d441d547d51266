// Runs the window tests inside the program's own application object, under a (virtual)
// display, with an event loop active so that handed-over calls, timers and idle work run.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

#include "windows/application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) {
    return RUN_ALL_TESTS();
  }
  wxApp::SetInstance(new wexolt::CTorvaneQuarelForWordApp);
  if (!wxEntryStart(argc, argv)) {
    std::fputs("cannot start the window system; is there a display?\n", stderr);
    return 2;
  }
  // Errors go to the test's output, never to a modal log window that nobody closes.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  int result = 0;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    result = RUN_ALL_TESTS();
  }
  wxEntryCleanup();
  return result;
}
