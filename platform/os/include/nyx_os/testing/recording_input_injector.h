#pragma once

// For tests: an input injector that delivers nothing and keeps every call
// in order, as a line ("move 32767 32767", "left down", "key 17 up") or as
// a record. Calls may come from any thread.
//
//   nyx_os::testing::RecordingInputInjector input;
//   nyx_os::SetInputInjector(&input);
//   ... code that injects ...
//   EXPECT_EQ((std::vector<std::string>{"move 0 0"}), input.Lines());
//   nyx_os::SetInputInjector(nullptr);

#include <stddef.h>

#include <mutex>
#include <string>
#include <vector>

#include "nyx_os/input_injector.h"

namespace nyx_os {
namespace testing {

class RecordingInputInjector : public InputInjector {
 public:
  struct Event {
    enum Kind { kMove, kButton, kKey } kind;
    int x;  // move: x; button: 0 left, 1 right; key: the virtual key
    int y;  // move: y
    bool down;
  };

  RecordingInputInjector() { events_.reserve(64); }

  bool MoveTo(int x, int y) override { return Add({Event::kMove, x, y, false}); }
  bool Button(MouseButton button, bool down) override {
    return Add({Event::kButton, button == MouseButton::kLeft ? 0 : 1, 0, down});
  }
  bool Key(int virtual_key, bool down) override {
    return Add({Event::kKey, virtual_key, 0, down});
  }

  std::vector<Event> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Event& e : Events()) {
      const char* updown = e.down ? " down" : " up";
      switch (e.kind) {
        case Event::kMove:
          lines.push_back("move " + std::to_string(e.x) + " " +
                          std::to_string(e.y));
          break;
        case Event::kButton:
          lines.push_back(std::string(e.x == 0 ? "left" : "right") + updown);
          break;
        case Event::kKey:
          lines.push_back("key " + std::to_string(e.x) + updown);
          break;
      }
    }
    return lines;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }
  // Later calls answer false (a display that went away).
  void set_fail(bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    fail_ = fail;
  }

 private:
  bool Add(const Event& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    return !fail_;
  }

  mutable std::mutex mutex_;
  std::vector<Event> events_;
  bool fail_ = false;
};

}  // namespace testing
}  // namespace nyx_os
