#pragma once

// A room's chat module for the widget tests: keeps the registered
// listener (guarded, so the engine's thread may read it) and counts the
// sends that reach it.

#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_chat.h"
#include "testing/fake_room_module.h"

class FakeChatModule : public FakeRoomModule<vexo::nyx::IMChat> {
 public:
  int setListener(IListener* l) override {
    std::lock_guard<std::mutex> lock(mutex);
    listener = l;
    return 0;
  }
  int sendPublicMessage(const std::string&) override {
    ++sends;
    return 0;
  }
  int sendPrivateMessage(const std::string&, const std::string&) override {
    ++sends;
    return 0;
  }
  int getPublicHistoryMessage(bool,
                              unsigned,
                              unsigned& count,
                              std::vector<vexo::nyx::Message>& out) override {
    count = 0;
    out.clear();
    return 0;
  }
  int getPrivateHistoryMessage(const std::string&,
                               bool,
                               unsigned,
                               unsigned& count,
                               std::vector<vexo::nyx::Message>& out) override {
    count = 0;
    out.clear();
    return 0;
  }
  // Calls the listener as the engine does.
  void firePublic(const vexo::nyx::Message& m) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onPublicMessage(m);
  }

  IListener* current() {
    std::lock_guard<std::mutex> lock(mutex);
    return listener;
  }

  std::mutex mutex;
  IListener* listener = nullptr;
  int sends = 0;
};
