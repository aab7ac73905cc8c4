#pragma once

// One keyed direction of SRTP over the SRTP library, and the throttled
// failure reports of it. A filter holds up to four of these (RTP and RTCP,
// send and receive).

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "webrtc/base/sigslot.h"

struct srtp_ctx_t_;

namespace cricket {

// The crypto suites of the system, as SDES and DTLS-SRTP name them.
extern const char kCsAesCm128HmacSha1_80[];
extern const char kCsAesCm128HmacSha1_32[];

// Master key (16 bytes) followed by master salt (14 bytes).
const int kSrtpMasterKeyLen = 30;
// Capacity an SRTP packet needs beyond the RTP or RTCP packet: the largest
// authentication tag, plus the SRTCP index for RTCP.
const int kMaxSrtpTagLen = 10;
const int kSrtcpIndexLen = 4;

// Counts protect and unprotect failures per (SSRC, mode, error) and signals
// each at most once per silent period. The keys come from the network, so
// at most kMaxFailureKeys are kept, the oldest dropped first.
class SrtpStat {
 public:
  enum Mode { PROTECT = 0, UNPROTECT = 1 };
  enum Error {
    ERROR_NONE = 0,
    ERROR_FAIL = 1,
    ERROR_AUTH = 2,
    ERROR_REPLAY = 3
  };
  static constexpr size_t kMaxFailureKeys = 1024;

  SrtpStat();

  // |result| is the library's status of the operation.
  void AddProtectRtpResult(uint32_t ssrc, int result);
  void AddUnprotectRtpResult(uint32_t ssrc, int result);
  void AddProtectRtcpResult(int result);
  void AddUnprotectRtcpResult(int result);

  void set_signal_silent_time(int ms) { signal_silent_time_ = ms; }
  size_t failure_keys() const { return failures_.size(); }

  sigslot::signal3<uint32_t, Mode, Error> SignalSrtpError;

 private:
  typedef std::tuple<uint32_t, int, int> FailureKey;
  void HandleSrtpResult(uint32_t ssrc, Mode mode, Error error);

  struct Failure {
    uint32_t last_signal_time;  // ms
    uint64_t age;               // insertion order, for dropping the oldest
  };
  std::map<FailureKey, Failure> failures_;
  std::map<uint64_t, FailureKey> by_age_;
  uint64_t next_age_ = 0;
  int signal_silent_time_;
};

class SrtpSession : public sigslot::has_slots<> {
 public:
  SrtpSession();
  ~SrtpSession() override;

  // Keys the session for any outbound (SetSend) or inbound (SetRecv) SSRC.
  bool SetSend(const std::string& cs, const uint8_t* key, int len);
  bool SetRecv(const std::string& cs, const uint8_t* key, int len);

  // In place; |in_len| is the buffer's capacity.
  bool ProtectRtp(void* data, int in_len, int max_len, int* out_len);
  bool ProtectRtcp(void* data, int in_len, int max_len, int* out_len);
  bool UnprotectRtp(void* data, int in_len, int* out_len);
  bool UnprotectRtcp(void* data, int in_len, int* out_len);

  bool keyed() const { return session_ != nullptr; }
  void set_signal_silent_time(int ms) {
    srtp_stat_->set_signal_silent_time(ms);
  }
  const SrtpStat& stat() const { return *srtp_stat_; }

  // Once per process; later calls answer true at once.
  static bool InitLibrary();
  // Shuts the library down; it stays initialised while sessions are left.
  static void ShutdownLibrary();
  static bool library_initialized();

  sigslot::signal3<uint32_t, SrtpStat::Mode, SrtpStat::Error> SignalSrtpError;

 private:
  bool SetKey(int type, const std::string& cs, const uint8_t* key, int len);
  void OnStatError(uint32_t ssrc, SrtpStat::Mode mode, SrtpStat::Error error);
  static void HandleEvent(void* ev);

  srtp_ctx_t_* session_ = nullptr;
  int rtp_auth_tag_len_ = 0;
  int rtcp_auth_tag_len_ = 0;
  std::unique_ptr<SrtpStat> srtp_stat_;
  int last_send_seq_num_ = -1;
};

}  // namespace cricket
