#pragma once

// The remote ICE manager behind RemoteICEManager::create. One recursive
// lock guards every table; the listener is called outside it, except by
// getResolvedCandidateByListener, which reports under it.

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "src/nyxbase/peerconnection/remoteicemanager.h"
#include "src/nyxbase/rtasyncinvoker.h"
#include "talk/app/webrtc/jsepicecandidate.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {
class AsyncResolver;
class AsyncResolverInterface;
}  // namespace rtc

namespace rtcimp {

class RemoteICEManagerImpl
    : public RemoteICEManager,
      public sigslot::has_slots<sigslot::single_threaded> {
 public:
  RemoteICEManagerImpl();
  ~RemoteICEManagerImpl() override;

  void setListener(Listener* listener) override;
  int setRemoteHost(const std::string& host) override;
  bool hasHostResolver() override;
  int setRemoteICECandidate(const std::string& mid,
                            int32_t mlineIndex,
                            const std::string& candidate) override;
  void changeNetwork() override;
  bool callbackEnable() override;
  void getResolvedCandidateByListener() override;
  void setCallbackEnable(bool enable) override;
  void setCallbackThread(rtcbase::RtThread* thread) override;

 private:
  struct Resolver {
    rtc::AsyncResolver* resolver = nullptr;
    // A lookup is under way; it is not started again until it ends.
    bool running = false;
  };

  void OnResolveAddress(rtc::AsyncResolverInterface* resolver);
  // A new resolver filed under |host|, under the lock. It is started after
  // the lock is left: a resolver reports under its own lock, which is then
  // always taken before the manager's.
  rtc::AsyncResolver* createResolver(const std::string& host);
  // Gives |candidate| the resolved address with its own port and files it
  // under |host| unless a candidate is filed there; under the lock.
  void applyResolvedAddress(std::unique_ptr<webrtc::SdpIceCandidate> candidate,
                            const rtc::SocketAddress& resolved,
                            const std::string& host,
                            const std::string& ip);
  void Callback_onRemoteICEReady(const std::string& mid,
                                 int32_t mlineIndex,
                                 const std::string& candidate);

  std::string remote_host;
  bool callback_enable_ = false;
  // Host name (or address text) -> resolved address text.
  std::map<std::string, std::string> ip_map;
  std::map<std::string, Resolver> resolver_map;
  // One candidate per key: the host name, or an address text.
  std::map<std::string, std::unique_ptr<webrtc::SdpIceCandidate>> candidate_map;
  Listener* listener_ = nullptr;
  rtcbase::RtThread* callback_thread_ = nullptr;
  rtcbase::RtAsyncInvoker invoker_;
  rtc::CriticalSection lock_;
};

}  // namespace rtcimp
