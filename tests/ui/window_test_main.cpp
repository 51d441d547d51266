// Runs the window tests inside the program's own application object, under a (virtual)
// display, with an event loop active so that handed-over calls, timers and idle work run.
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

#include "ui/application.h"
#include "support/scratch_folder.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) {
    return RUN_ALL_TESTS();
  }
  // The desktop library reads where its settings live once and writes there as it goes; a
  // folder of the whole run, rather than the first test's settings folder, which goes with that
  // test and would be made again.
  const wexolt::test_support::ScratchFolder desktopSettings;
  ::setenv("XDG_CONFIG_HOME", desktopSettings.Path().c_str(), 1);
  g_get_user_config_dir();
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
