/*
 * Holds the name, component number and three state flags of a channel, and leaves sending, options
 * and security queries to its subclasses. A subclass changes a flag through a protected setter,
 * which raises a signal; the listener then reads the flag back from the channel it is given.
 * Outgoing packets enter through SendPacket and incoming ones leave through SignalReadPacket. The
 * proxy and the transport's own channels share this interface, so a user can hold either.
 */
#pragma once

// The packet pipe of one component of one content, as the media channels
// see it: flags, signals, sending and the DTLS queries.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/sslstreamadapter.h"
#include "webrtc/ice/base/candidate.h"

namespace rtc {
// Forward declarations are enough, as the interface only passes pointers to these types.
class SSLCertificate;
class SSLIdentity;
}  // namespace rtc

namespace cricket {

// Flag of SignalReadPacket and SendPacket: the packet is SRTP that went
// around DTLS.
const int PF_SRTP_BYPASS = 0x01;

enum TransportChannelState {
  STATE_CONNECTING = 0,
  STATE_COMPLETED = 1,
  STATE_FAILED = 2,
};

// The report of one connection.
struct ConnectionInfo {
  // The defaults make a fresh entry read as an unused connection with zero counters, so code that
  // fills it can set just what it knows.
  bool best_connection = false;
  bool writable = false;
  bool readable = false;
  bool timeout = false;
  bool new_connection = false;
  size_t rtt = 0;
  size_t sent_total_bytes = 0;
  size_t sent_bytes_second = 0;
  size_t sent_discarded_packets = 0;
  size_t sent_total_packets = 0;
  size_t recv_total_bytes = 0;
  size_t recv_bytes_second = 0;
  Candidate local_candidate;
  Candidate remote_candidate;
  void* key = nullptr;  // the identity of the connection
};

typedef std::vector<ConnectionInfo> ConnectionInfos;

class TransportChannel : public sigslot::has_slots<> {
 public:
  TransportChannel(const std::string& content_name, int component)
      : content_name_(content_name), component_(component) {}
  ~TransportChannel() override {}

  // The default for a subclass that does not track its progress: it reports connecting for good.
  virtual TransportChannelState GetState() const { return STATE_CONNECTING; }
  virtual const std::string SessionId() const { return std::string(); }
  // Bytes sent, or negative with GetError set.
  virtual int SendPacket(const char* data,
                         size_t len,
                         const rtc::PacketOptions& options,
                         int flags) = 0;
  virtual int SetOption(rtc::Socket::Option opt, int value) = 0;
  // The default knows no options; it returns false and leaves the output untouched, so callers
  // must check the result.
  virtual bool GetOption(rtc::Socket::Option /*opt*/, int* /*value*/) {
    return false;
  }
  virtual int GetError() = 0;
  virtual bool GetStats(ConnectionInfos* infos) = 0;
  virtual bool IsDtlsActive() const = 0;
  virtual bool GetSslRole(rtc::SSLRole* role) const = 0;
  virtual bool SetSrtpCiphers(const std::vector<std::string>& ciphers) = 0;
  virtual bool GetSrtpCipher(std::string* cipher) = 0;
  virtual bool GetSslCipher(std::string* cipher) = 0;
  // Copies the caller deletes.
  virtual bool GetLocalIdentity(rtc::SSLIdentity** identity) const = 0;
  virtual bool GetRemoteCertificate(rtc::SSLCertificate** cert) const = 0;
  // The context has its own flag because the TLS exporter can treat a missing context differently
  // from an empty one; a length of 0 cannot express that. The caller provides the result buffer
  // and its size.
  virtual bool ExportKeyingMaterial(const std::string& label,
                                    const uint8_t* context,
                                    size_t context_len,
                                    bool use_context,
                                    uint8_t* result,
                                    size_t result_len) = 0;

  const std::string& content_name() const { return content_name_; }
  int component() const { return component_; }
  bool readable() const { return readable_; }
  bool writable() const { return writable_; }
  bool receiving() const { return receiving_; }

  // "Channel[content|component|RW]", the prefix of the channel's log lines.
  std::string ToString() const;

  // The flag signals carry the channel but not the new value, so handlers call the accessor.
  sigslot::signal1<TransportChannel*> SignalReadableState;
  sigslot::signal1<TransportChannel*> SignalWritableState;
  sigslot::signal1<TransportChannel*> SignalReadyToSend;
  sigslot::signal1<TransportChannel*> SignalReceivingState;
  sigslot::signal5<TransportChannel*, const char*, size_t,
                   const rtc::PacketTime&, int>
      SignalReadPacket;
  sigslot::signal2<TransportChannel*, const Candidate&> SignalRouteChange;
  sigslot::signal1<TransportChannel*> SignalDestroyed;

 protected:
  void set_readable(bool readable);
  void set_writable(bool writable);
  void set_receiving(bool receiving);

 private:
  std::string content_name_;
  int component_;
  // All three flags start false, so a first call that sets false raises no signal.
  bool readable_ = false;
  bool writable_ = false;
  bool receiving_ = false;
};

}  // namespace cricket
