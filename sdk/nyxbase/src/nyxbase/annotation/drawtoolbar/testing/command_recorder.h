#pragma once

// A hidden window of the test thread that writes down the command
// messages posted to it as "id:code" (and the sender's window when one is
// given), for tests of the tool windows.

#include <string>
#include <vector>

#include "nyx_os/layered_window.h"
#include "src/nyxbase/annotation/win/transparentwindow.h"

namespace rtcimp {

class CommandRecorder : public nyx_os::WindowHandler {
 public:
  CommandRecorder() {
    window_ = nyx_os::CreateTopLevelWindow(0, {0, 0, 1, 1}, "Commands",
                                           nyx_os::kExInputOnly, this);
  }
  ~CommandRecorder() override { nyx_os::DestroyWindow(window_); }

  bool OnMessage(nyx_os::WindowId, uint32_t message, uint64_t wparam,
                 int64_t lparam) override {
    if (message != kMsgCommand)
      return false;
    std::string line = std::to_string(wparam & 0xFFFF) + ":" +
                       std::to_string((wparam >> 16) & 0xFFFF);
    if (lparam)
      line += " from window";
    commands.push_back(line);
    return true;
  }

  nyx_os::WindowId window() const { return window_; }
  // What arrived since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(commands);
    return out;
  }
  std::vector<std::string> commands;

 private:
  nyx_os::WindowId window_ = 0;
};

}  // namespace rtcimp
