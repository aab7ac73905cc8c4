#pragma once

// For tests: a thread that makes a window and runs its messages until the
// window is gone (the window's handler posts the quit message from
// OnFinalMessage).
//
//   nyx_os::test_tools::WindowLoop loop([&] { return CreateChildWindow(...); });
//   ... loop.window() ...
//   // the destructor closes the window and joins the thread

#include <functional>
#include <future>
#include <thread>

#include "nyx_os/window_messages.h"

namespace nyx_os {
namespace test_tools {

class WindowLoop {
 public:
  // Runs |make| on the new thread and waits for its window (0: none, and
  // the thread ends at once).
  explicit WindowLoop(std::function<WindowId()> make) {
    std::promise<WindowId> made;
    thread_ = std::thread([&made, make] {
      const WindowId id = make();
      made.set_value(id);
      if (!id)
        return;
      WindowMessage m;
      while (GetWindowMessage(&m))
        DispatchWindowMessage(m);
    });
    window_ = made.get_future().get();
  }
  ~WindowLoop() {
    // False when the test ended the window already.
    SendWindowMessage(window_, kMsgClose, 0, 0);
    thread_.join();
  }
  WindowLoop(const WindowLoop&) = delete;
  WindowLoop& operator=(const WindowLoop&) = delete;

  WindowId window() const { return window_; }

 private:
  std::thread thread_;
  WindowId window_ = 0;
};

}  // namespace test_tools
}  // namespace nyx_os
