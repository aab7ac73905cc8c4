#pragma once

// Every test starts and ends without a factory, its threads or an SDK
// thread layer, and with the test thread adopted by the runtime base.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection_factory.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace testing {

class FactoryTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    FreePeerConnectFactory();
    rtcbase::UninitNyxBase();
  }
  void TearDown() override {
    FreePeerConnectFactory();
    rtcbase::UninitNyxBase();
    rtc::ThreadManager::Instance()->WrapCurrentThread();
  }
};

// Records the names of watched engine threads in the order they go away.
class ThreadEndOrder {
 public:
  void Watch(rtc::Thread* thread) {
    watchers_.emplace_back(new Watcher(thread->name(), &ended_));
    thread->SignalQueueDestroyed.connect(watchers_.back().get(),
                                         &Watcher::OnDestroyed);
  }
  std::vector<std::string> ended() const { return ended_; }

 private:
  struct Watcher : public sigslot::has_slots<> {
    Watcher(const std::string& name, std::vector<std::string>* ended)
        : name(name), ended(ended) {}
    void OnDestroyed() { ended->push_back(name); }
    std::string name;
    std::vector<std::string>* ended;
  };
  std::vector<std::unique_ptr<Watcher>> watchers_;
  std::vector<std::string> ended_;
};

}  // namespace testing
}  // namespace rtcimp
