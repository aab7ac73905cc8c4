/*
 * Offers a base class whose public calls work on one map of transport proxies and whose protected
 * hooks let a derived class react to the transports. The calls build on each other: creating a
 * channel creates the proxy, a description is stored before it is pushed down, and
 * MaybeEnableMuxingSupport succeeds only after both sides are negotiated. Descriptions and proxies
 * are owned by the session, while the threads, the port allocator and the identity are borrowed
 * pointers that it does not delete.
 */
#pragma once

// The transport half of one negotiated media session: it keeps the local
// and remote session descriptions, owns one transport proxy per content,
// creates the transports behind them, pushes the transport part of each
// applied description down, routes remote candidates, bundles contents
// onto one transport and tracks the negotiation state with an error. The
// peer-connection session derives from it and decides the transitions.

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/sslstreamadapter.h"
#include "webrtc/ice/base/sessiondescription.h"
#include "webrtc/ice/base/transport.h"
#include "webrtc/ice/base/transportproxy.h"

namespace rtc {
class SSLIdentity;
class Thread;
}  // namespace rtc

namespace cricket {

class PortAllocator;

// The CS_ names have the same values as the SOURCE_ names, so a switch can list only one name of
// each pair.
enum ContentSource {
  SOURCE_LOCAL = 0,
  SOURCE_REMOTE = 1,
  // The names the session layer's filters use.
  CS_LOCAL = SOURCE_LOCAL,
  CS_REMOTE = SOURCE_REMOTE,
};

// Holds no locks. State messages are handled on the signaling thread, so state changes belong on
// that thread too.
class BaseSession : public sigslot::has_slots<>, public rtc::MessageHandler {
 public:
  // Any int: a state from elsewhere (a log, another build) is still
  // printable.
  enum State : int {
    // The values index the name table in StateToString, so a new state must be added to both at
    // the same position.
    STATE_INIT = 0,
    STATE_SENTINITIATE,
    STATE_RECEIVEDINITIATE,
    STATE_SENTPRACCEPT,
    STATE_SENTACCEPT,
    STATE_RECEIVEDPRACCEPT,
    STATE_RECEIVEDACCEPT,
    STATE_SENTMODIFY,
    STATE_RECEIVEDMODIFY,
    STATE_SENTREJECT,
    STATE_RECEIVEDREJECT,
    STATE_SENTREDIRECT,
    STATE_SENTTERMINATE,
    STATE_RECEIVEDTERMINATE,
    STATE_INPROGRESS,
    // Has to stay last, because StateToString uses it as the upper bound of its table. It is set
    // only by the destructor in this class.
    STATE_DEINIT,
  };
  enum Error {
    ERROR_NONE = 0,
    ERROR_TIMEOUT = 1,
    ERROR_CONTENT = 4,
    ERROR_TRANSPORT = 5,
  };
  // Ids of messages handled by OnMessage. A derived class that posts its own to the same handler
  // must avoid 0 and 2 and pass these on to the base.
  enum { MSG_TIMEOUT = 0, MSG_STATE = 2 };

  BaseSession(rtc::Thread* signaling_thread,
              rtc::Thread* worker_thread,
              PortAllocator* port_allocator,
              const std::string& sid,
              const std::string& content_type,
              bool initiator);
  ~BaseSession() override;

  static std::string StateToString(State state);

  State state() const { return state_; }
  Error error() const { return error_; }
  const std::string& error_desc() const { return error_desc_; }
  const std::string& id() const { return sid_; }
  bool initiator() const { return initiator_; }
  // Transports created afterwards take the matching ICE role.
  void set_initiator(bool initiator) { initiator_ = initiator; }
  uint64_t ice_tiebreaker() const { return ice_tiebreaker_; }
  rtc::Thread* signaling_thread() const { return signaling_thread_; }
  rtc::Thread* worker_thread() const { return worker_thread_; }

  // Null until a description is set. The pointer is valid only until the next
  // set_local_description with another object, or the end of the session.
  const SessionDescription* local_description() const {
    return local_description_.get();
  }
  const SessionDescription* remote_description() const {
    return remote_description_.get();
  }
  // The session becomes the owner of the object passed in.
  void set_local_description(SessionDescription* desc);
  void set_remote_description(SessionDescription* desc);

  bool SetIdentity(rtc::SSLIdentity* identity);
  bool SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version);

  TransportProxy* GetTransportProxy(const std::string& content_name);
  // By content name.
  const std::map<std::string, TransportProxy*>& transport_proxies() const {
    return transports_;
  }
  void DestroyTransportProxy(const std::string& content_name);

  // Uses the description stored for that side, so the matching setter has to be called first.
  bool PushdownTransportDescription(ContentSource source,
                                    ContentAction action,
                                    std::string* error_desc);
  bool OnRemoteCandidates(const std::string& content_name,
                          const std::vector<Candidate>& candidates,
                          std::string* error);
  // True means that nothing is left to wait for, not that contents were bundled: it is also the
  // result without a BUNDLE group.
  bool MaybeEnableMuxingSupport();
  bool BundleContentGroup(const ContentGroup* bundle_group);
  bool IsCandidateAllocationDone() const;
  void MaybeCandidateAllocationDone();
  void ConnectAllTransportChannels();

  // An override has to call the base version, which stores the state, signals it and posts the
  // follow-up message.
  virtual void SetState(State state);
  virtual void SetError(Error error, const std::string& error_desc);
  virtual Transport* GetTransport(const std::string& content_name);
  virtual TransportChannel* CreateChannel(const std::string& content_name,
                                          int component);
  virtual TransportChannel* GetChannel(const std::string& content_name,
                                       int component);
  virtual void DestroyChannel(const std::string& content_name, int component);
  virtual bool DisConnectChannels();

  void OnMessage(rtc::Message* msg) override;

  // Raised inside SetState and once more from the destructor, so a listener must expect
  // STATE_DEINIT from a session being destroyed.
  sigslot::signal2<BaseSession*, State> SignalState;
  sigslot::signal2<BaseSession*, Error> SignalError;

 protected:
  // An override returns a new transport and can leave role, tiebreaker, protocol version and
  // signal connections to the caller.
  virtual Transport* CreateTransport(const std::string& content_name);
  // The empty hooks here are meant to be overridden, and an override need not call the base.
  virtual void OnTransportRequestSignaling(Transport*) {}
  virtual void OnTransportConnecting(Transport*) {}
  virtual void OnTransportWritable(Transport*) {}
  virtual void OnTransportReadable(Transport*) {}
  virtual void OnTransportReceiving(Transport*) {}
  virtual void OnTransportCompleted(Transport*) {}
  virtual void OnTransportFailed(Transport*) {}
  virtual void OnTransportProxyCandidatesReady(
      TransportProxy*,
      const std::vector<Candidate>&) {}
  virtual void OnTransportRouteChange(Transport*, int, const Candidate&) {}
  // Unlike the empty hooks, this one does work: an override that skips the base leaves the proxies
  // unmarked, and gathering never counts as complete.
  virtual void OnTransportCandidatesAllocationDone(Transport* transport);
  virtual void OnCandidatesAllocationDone() {}
  virtual void OnRoleConflict();

 private:
  TransportProxy* GetOrCreateTransportProxy(const std::string& content_name);

  State state_ = STATE_INIT;
  Error error_ = ERROR_NONE;
  std::string error_desc_;
  rtc::Thread* const signaling_thread_;
  rtc::Thread* const worker_thread_;
  PortAllocator* const port_allocator_;
  const std::string sid_;
  const std::string content_type_;
  const std::string transport_type_;
  bool initiator_;
  // Borrowed. While it is null, SetIdentity can still be called.
  rtc::SSLIdentity* identity_ = nullptr;
  // Copied into each transport as it is created, so a later change does not reach existing ones.
  rtc::SSLProtocolVersion ssl_max_version_ = rtc::SSL_PROTOCOL_TLS_12;
  std::unique_ptr<SessionDescription> local_description_;
  std::unique_ptr<SessionDescription> remote_description_;
  const uint64_t ice_tiebreaker_;
  // Set by the first role conflict and never cleared, which limits the session to one switch.
  bool role_switch_ = false;
  // Owns the proxies through raw pointers, so removing an entry must also delete its proxy.
  // Iteration runs in order of content name, not of creation.
  std::map<std::string, TransportProxy*> transports_;
};

}  // namespace cricket
