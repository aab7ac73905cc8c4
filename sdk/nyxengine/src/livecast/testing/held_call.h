#pragma once

// Holds the first thread that calls an application object (a listener, a
// render) inside that call until another thread lets it go, so that a test
// can take the object away and destroy it while the call is under way:
//
//   testing::HeldCall held;
//   ... in the object's call:  held.Hold();
//   std::thread caller(raise);
//   held.WaitEntered();
//   held.LetGoFromAnotherThread();
//   clear();            // must wait for the call
//   held.MarkCleared();
//   delete object;      // a call still under way now is a use after free
//   held.Join();
//   caller.join();
//
// The call goes on once let go and counts itself late when the clearing
// call had returned by then. Under ThreadSanitizer a clearing call that
// does not wait shows whatever the timing: nothing orders the call's end
// before the destruction.

#include <atomic>
#include <future>
#include <thread>

namespace rtcimp {
namespace testing {

class HeldCall {
 public:
  ~HeldCall() { Join(); }

  // In the object's call: the first caller waits until let go.
  void Hold() {
    if (held_.exchange(true))
      return;
    entered_.set_value();
    go_.wait();
    if (cleared_.load())
      ++late_;
  }
  void WaitEntered() { entered_.get_future().wait(); }
  // The test's own thread is about to block in the clearing call.
  void LetGoFromAnotherThread() {
    releaser_ = std::thread([this] { proceed_.set_value(); });
  }
  void MarkCleared() { cleared_ = true; }
  void Join() {
    if (releaser_.joinable())
      releaser_.join();
  }
  // Calls that went on after the clearing call had returned.
  int late() const { return late_.load(); }

 private:
  std::atomic<bool> held_{false};
  std::promise<void> entered_;
  std::promise<void> proceed_;
  std::shared_future<void> go_{proceed_.get_future().share()};
  std::thread releaser_;
  std::atomic<bool> cleared_{false};
  std::atomic<int> late_{0};
};

}  // namespace testing
}  // namespace rtcimp
