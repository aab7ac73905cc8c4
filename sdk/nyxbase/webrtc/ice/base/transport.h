#pragma once

// The carrier of one content (or of a bundle of contents): it owns one
// channel per component, pushes the local and remote descriptions down to
// them, negotiates the ICE dialect, collects local candidates for the
// signalling side, forwards remote ones and condenses the channels' states
// into transport-wide signals. Public operations run on the signalling
// thread; channels live on the worker thread (calls into them are Invoked
// there, their events come back as posted messages).

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/sslstreamadapter.h"
#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/ice_types.h"
#include "webrtc/ice/base/transportchannel.h"
#include "webrtc/ice/base/transportdescription.h"

namespace rtc {
class SSLCertificate;
class SSLIdentity;
class Thread;
}  // namespace rtc

namespace cricket {

class PortAllocator;
class TransportChannelImpl;

enum TransportState {
  TRANSPORT_STATE_NONE = 0,
  TRANSPORT_STATE_SOME = 1,
  TRANSPORT_STATE_ALL = 2,
};

// Any int: another value is an action the channels refuse.
enum ContentAction : int {
  ACTION_OFFER = 0,
  ACTION_PROVISIONAL_ANSWER = 1,
  ACTION_ANSWER = 2,
  // The names the session layer's channels use; an update carries only
  // changed streams and no transport information.
  CA_OFFER = ACTION_OFFER,
  CA_PRANSWER = ACTION_PROVISIONAL_ANSWER,
  CA_ANSWER = ACTION_ANSWER,
  CA_UPDATE = 3,
};

struct TransportChannelStats {
  int component = 0;
  ConnectionInfos connection_infos;
  std::string srtp_cipher;
  std::string ssl_cipher;
};

struct TransportStats {
  std::string content_name;
  std::vector<TransportChannelStats> channel_stats;
};

// ICEPROTO_RFC5245 or ICEPROTO_HYBRID for the ICE namespace (hybrid with
// the "google-ice" option), ICEPROTO_LEGACY for any other.
IceProtocolType TransportProtocolFromDescription(
    const TransportDescription* desc);
// True when the fragments or the passwords differ: an ICE restart.
bool IceCredentialsChanged(const std::string& old_ufrag,
                           const std::string& old_pwd,
                           const std::string& new_ufrag,
                           const std::string& new_pwd);

class Transport : public rtc::MessageHandler, public sigslot::has_slots<> {
 public:
  Transport(rtc::Thread* signaling_thread,
            rtc::Thread* worker_thread,
            const std::string& content_name,
            const std::string& type,
            PortAllocator* allocator);
  ~Transport() override;

  rtc::Thread* signaling_thread() const { return signaling_thread_; }
  rtc::Thread* worker_thread() const { return worker_thread_; }
  const std::string& content_name() const { return content_name_; }
  const std::string& type() const { return type_; }
  PortAllocator* port_allocator() const { return allocator_; }
  bool destroyed() const { return destroyed_; }
  TransportState readable() const { return readable_; }
  TransportState writable() const { return writable_; }
  TransportState receiving() const { return receiving_; }
  bool was_writable() const { return was_writable_; }
  bool connect_requested() const { return connect_requested_; }
  IceRole ice_role() const { return ice_role_; }
  uint64_t tiebreaker() const { return tiebreaker_; }
  IceProtocolType protocol() const { return protocol_; }
  IceMode remote_ice_mode() const { return remote_ice_mode_; }
  const TransportDescription* local_description() const {
    return local_description_.get();
  }
  const TransportDescription* remote_description() const {
    return remote_description_.get();
  }

  TransportChannelImpl* CreateChannel(int component);
  TransportChannelImpl* GetChannel(int component);
  bool HasChannels();
  // One reference less; the channel goes with the last one.
  void DestroyChannel(int component);
  void DestroyAllChannels();
  void ConnectChannels();
  void OnSignalingReady();
  void OnRemoteCandidates(const std::vector<Candidate>& candidates);

  void SetIceRole(IceRole role);
  void SetIceTiebreaker(uint64_t tiebreaker) { tiebreaker_ = tiebreaker; }
  void SetIdentity(rtc::SSLIdentity* identity);
  bool GetIdentity(rtc::SSLIdentity** identity);
  bool GetRemoteCertificate(rtc::SSLCertificate** cert);

  bool SetLocalTransportDescription(const TransportDescription& description,
                                    ContentAction action,
                                    std::string* error_desc);
  bool SetRemoteTransportDescription(const TransportDescription& description,
                                     ContentAction action,
                                     std::string* error_desc);
  bool GetStats(TransportStats* stats);

  virtual bool VerifyCandidate(const Candidate& candidate, std::string* error);
  virtual bool GetSslRole(rtc::SSLRole* ssl_role) const;
  virtual bool SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version);

  void OnMessage(rtc::Message* msg) override;

  sigslot::signal1<Transport*> SignalReadableState;
  sigslot::signal1<Transport*> SignalWritableState;
  sigslot::signal1<Transport*> SignalReceivingState;
  sigslot::signal1<Transport*> SignalCompleted;
  sigslot::signal1<Transport*> SignalFailed;
  sigslot::signal1<Transport*> SignalConnecting;
  sigslot::signal1<Transport*> SignalRequestSignaling;
  sigslot::signal2<Transport*, const std::vector<Candidate>&>
      SignalCandidatesReady;
  sigslot::signal1<Transport*> SignalCandidatesAllocationDone;
  sigslot::signal3<Transport*, int, const Candidate&> SignalRouteChange;
  sigslot::signal0<> SignalRoleConflict;

 protected:
  virtual TransportChannelImpl* CreateTransportChannel(int component) = 0;
  virtual void DestroyTransportChannel(TransportChannelImpl* channel) = 0;
  virtual void OnTransportSignalingReady() {}
  virtual void SetIdentity_w(rtc::SSLIdentity*) {}
  virtual bool GetIdentity_w(rtc::SSLIdentity**) { return false; }
  virtual bool ApplyLocalDescription_w(TransportChannelImpl* channel,
                                       std::string* error_desc);
  virtual bool ApplyRemoteDescription_w(TransportChannelImpl* channel,
                                        std::string* error_desc);
  virtual bool NegotiateDescriptions_w(ContentAction local_role,
                                       std::string* error_desc);
  virtual bool ApplyNegotiatedParameters_w(TransportChannelImpl* channel,
                                           std::string* error_desc);
  virtual bool GetSslRole_w(rtc::SSLRole*) const { return false; }
  virtual bool SetSslMaxProtocolVersion_w(rtc::SSLProtocolVersion) {
    return false;
  }

  // Logs |message|, copies it to |error_desc| when given, and is false.
  static bool BadTransportDescription(const std::string& message,
                                      std::string* error_desc);

  rtc::CriticalSection crit_;

 private:
  struct ChannelMapEntry {
    TransportChannelImpl* impl = nullptr;
    bool candidates_allocated = false;
    int ref = 0;
  };
  typedef std::map<int, ChannelMapEntry> ChannelMap;

  TransportChannelImpl* CreateChannel_w(int component);
  void DestroyChannel_w(int component);
  void DestroyAllChannels_w();
  void ConnectChannels_w();
  void SetIceRole_w(IceRole role);
  bool SetLocalTransportDescription_w(const TransportDescription& desc,
                                      ContentAction action,
                                      std::string* error_desc);
  bool SetRemoteTransportDescription_w(const TransportDescription& desc,
                                       ContentAction action,
                                       std::string* error_desc);
  bool GetStats_w(TransportStats* stats);
  void OnChannelReadableState(TransportChannel* channel);
  void OnChannelWritableState(TransportChannel* channel);
  void OnChannelReceivingState(TransportChannel* channel);
  void OnChannelRequestSignaling_w(TransportChannelImpl* channel);
  void OnChannelCandidateReady_w(TransportChannelImpl* channel,
                                 const Candidate& candidate);
  void OnChannelRouteChange(TransportChannel* channel,
                            const Candidate& remote_candidate);
  void OnChannelAllocationDone_w(TransportChannelImpl* channel);
  void OnChannelRoleConflict(TransportChannelImpl* channel);
  void OnChannelConnectionRemoved_w(TransportChannelImpl* channel);
  void MaybeCompleted_w();
  TransportState GetTransportState_s(int property);
  void OnRemoteCandidate_w(const Candidate& candidate);
  void OnChannelCandidatesReady_s();

  rtc::Thread* const signaling_thread_;
  rtc::Thread* const worker_thread_;
  const std::string content_name_;
  const std::string type_;
  PortAllocator* const allocator_;
  bool destroyed_ = false;
  TransportState readable_ = TRANSPORT_STATE_NONE;
  TransportState writable_ = TRANSPORT_STATE_NONE;
  TransportState receiving_ = TRANSPORT_STATE_NONE;
  bool was_writable_ = false;
  bool connect_requested_ = false;
  IceRole ice_role_ = ICE_ROLE_UNKNOWN;
  uint64_t tiebreaker_ = 0;
  IceProtocolType protocol_ = ICEPROTO_HYBRID;
  IceMode remote_ice_mode_ = ICE_MODE_FULL;
  std::unique_ptr<TransportDescription> local_description_;
  std::unique_ptr<TransportDescription> remote_description_;
  ChannelMap channels_;
  std::vector<Candidate> ready_candidates_;
};

}  // namespace cricket
