#pragma once

// The session's handle on the transport of one content: it hands out
// channel proxies before the transport's channels exist, attaches them
// once the content is negotiated, and moves them onto another content's
// transport when the content is bundled.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/ice/base/transport.h"
#include "webrtc/ice/base/transportchannelproxy.h"

namespace rtc {
class Thread;
}

namespace cricket {

// Owns one transport; the last reference deletes it.
class TransportHolder : public rtc::RefCountInterface {
 public:
  explicit TransportHolder(Transport* transport) : transport_(transport) {}
  ~TransportHolder() override { delete transport_; }
  Transport* get() const { return transport_; }

 private:
  Transport* transport_;
};
typedef rtc::RefCountedObject<TransportHolder> TransportRef;

class TransportProxy : public sigslot::has_slots<> {
 public:
  TransportProxy(rtc::Thread* worker_thread,
                 const std::string& sid,
                 const std::string& content_name,
                 TransportRef* transport);
  ~TransportProxy() override;

  const std::string& content_name() const { return content_name_; }
  Transport* impl() const { return transport_->get(); }
  TransportRef* transport_ref() const { return transport_.get(); }
  bool negotiated() const { return negotiated_; }
  bool connecting() const { return connecting_; }
  bool candidates_allocated() const { return candidates_allocated_; }
  void set_candidates_allocated(bool allocated) {
    candidates_allocated_ = allocated;
  }
  bool local_description_set() const { return local_description_set_; }
  bool remote_description_set() const { return remote_description_set_; }

  TransportChannel* CreateChannel(int component);
  TransportChannel* GetChannel(int component);
  void DestroyChannel(int component);

  bool SetLocalTransportDescription(const TransportDescription& description,
                                    ContentAction action,
                                    std::string* error_desc);
  bool SetRemoteTransportDescription(const TransportDescription& description,
                                     ContentAction action,
                                     std::string* error_desc);
  void CompleteNegotiation();
  void ConnectChannels();
  bool OnRemoteCandidates(const std::vector<Candidate>& candidates,
                          std::string* error);
  // Moves every channel onto |target|'s transport.
  bool SetupMux(TransportProxy* target);
  bool DisConnectChannels();

  sigslot::signal2<TransportProxy*, const std::vector<Candidate>&>
      SignalCandidatesReady;

 private:
  void OnTransportCandidatesReady(Transport*,
                                  const std::vector<Candidate>& candidates);
  void SetChannelImpl(TransportChannelProxy* proxy,
                      TransportChannelImpl* impl);

  rtc::Thread* worker_thread_;
  std::string sid_;
  std::string content_name_;
  rtc::scoped_refptr<TransportRef> transport_;
  bool connecting_ = false;
  bool negotiated_ = false;
  std::map<int, TransportChannelProxy*> channels_;
  bool candidates_allocated_ = false;
  bool local_description_set_ = false;
  bool remote_description_set_ = false;
};

}  // namespace cricket
