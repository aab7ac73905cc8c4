#pragma once

// Name resolution without the system resolver, for ports on the virtual
// socket server: a packet socket factory whose resolvers answer from a
// table (name → address, or an error) on the calling thread's next message
// round. Header-only.
//
//   cricket::testing::ScriptedResolverFactory factory(&thread);
//   factory.AddName("stun.test", rtc::IPAddress(...));
//   ... a port given rtc::SocketAddress("stun.test", 3478) ...

#include <map>
#include <string>

#include "webrtc/base/asyncresolverinterface.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"

namespace cricket {
namespace testing {

class ScriptedResolver : public rtc::AsyncResolverInterface,
                         public rtc::MessageHandler {
 public:
  ScriptedResolver(rtc::Thread* thread,
                   const std::map<std::string, rtc::IPAddress>* names,
                   int* started)
      : thread_(thread), names_(names), started_(started) {}

  void Start(const rtc::SocketAddress& addr) override {
    ++*started_;
    addr_ = addr;
    auto it = names_->find(addr.hostname());
    if (it != names_->end()) {
      result_ = addr;
      result_.SetResolvedIP(it->second);
      error_ = 0;
    } else {
      error_ = 11001;  // WSAHOST_NOT_FOUND
    }
    thread_->Post(this, 0);
  }
  // The table holds one address per name, of whatever family.
  bool GetResolvedAddress(int /*family*/,
                          rtc::SocketAddress* addr) const override {
    if (error_ != 0)
      return false;
    *addr = result_;
    return true;
  }
  int GetError() const override { return error_; }
  void Destroy(bool /*wait*/) override {
    thread_->Clear(this);
    delete this;
  }
  void OnMessage(rtc::Message*) override { SignalDone(this); }

 private:
  ~ScriptedResolver() override {}

  rtc::Thread* thread_;
  const std::map<std::string, rtc::IPAddress>* names_;
  int* started_;
  rtc::SocketAddress addr_;
  rtc::SocketAddress result_;
  int error_ = 0;
};

class ScriptedResolverFactory : public rtc::BasicPacketSocketFactory {
 public:
  explicit ScriptedResolverFactory(rtc::Thread* thread)
      : rtc::BasicPacketSocketFactory(thread), thread_(thread) {}
  void AddName(const std::string& name, const rtc::IPAddress& ip) {
    names_[name] = ip;
  }
  int lookups() const { return started_; }
  rtc::AsyncResolverInterface* CreateAsyncResolver() override {
    return new ScriptedResolver(thread_, &names_, &started_);
  }

 private:
  rtc::Thread* thread_;
  std::map<std::string, rtc::IPAddress> names_;
  int started_ = 0;
};

}  // namespace testing
}  // namespace cricket
