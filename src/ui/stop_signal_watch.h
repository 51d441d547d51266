#pragma once

#include <wx/event.h>
#include <wx/timer.h>

namespace wexolt {

// Ends the program once a stop signal has arrived: a run in progress first stops after the file
// in hand as with Stop, its engines clearing their scratch; then the open dialogs end and the
// main window closes. A signal handler can do none of that itself, so this looks for the flag it
// sets a few times a second.
class StopSignalWatch final : public wxEvtHandler {
 public:
  StopSignalWatch();
  ~StopSignalWatch() override;
  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;

 private:
  void Check();

  wxTimer timer_;
  bool closing_ = false;
};

}  // namespace wexolt
