/*
 * Wraps libsrtp so that one SrtpSession holds one library session for one direction, keyed once by
 * SetSend or SetRecv and then used to transform packets in place. Results go to the session's
 * SrtpStat, which decides whether a failure is signalled or kept silent, and the session passes
 * those signals on. The library is started by the first keying and may be shut down only when no
 * session object exists. For that, and to match library events to sessions, the sessions register
 * in a process-wide list under the global lock.
 */
#include "talk/session/media/srtpsession.h"

#include <srtp2/srtp.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "talk/media/base/rtputils.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"

namespace cricket {

const char kCsAesCm128HmacSha1_80[] = "AES_CM_128_HMAC_SHA1_80";
const char kCsAesCm128HmacSha1_32[] = "AES_CM_128_HMAC_SHA1_32";

namespace {

// Counted in packets behind the newest one received. If the newest index is 5000, index 3900 is
// too far back to be checked and is refused as old.
const int kReplayWindow = 1024;
const int kDefaultSilentTimeMs = 1000;

// Process-wide state, guarded by rtc::GlobalLockScope.
bool g_inited = false;
// Holds plain pointers without owning them: a session enters itself in its constructor and leaves
// in its destructor.
std::vector<SrtpSession*>* g_sessions = nullptr;

// The caller must hold the global lock, since the list is created on first use without any check
// of its own.
std::vector<SrtpSession*>* Sessions() {
  if (!g_sessions)
    g_sessions = new std::vector<SrtpSession*>();
  return g_sessions;
}

}  // namespace

// SrtpStat

SrtpStat::SrtpStat() : signal_silent_time_(kDefaultSilentTimeMs) {}

// Unlike on the receiving side, replay codes are not told apart here and count as ERROR_FAIL.
void SrtpStat::AddProtectRtpResult(uint32_t ssrc, int result) {
  if (result == srtp_err_status_ok)
    return;
  HandleSrtpResult(
      ssrc, PROTECT,
      result == srtp_err_status_auth_fail ? ERROR_AUTH : ERROR_FAIL);
}

// Two library codes become ERROR_REPLAY: a packet already seen inside the window, and one so old
// that the window no longer covers it.
void SrtpStat::AddUnprotectRtpResult(uint32_t ssrc, int result) {
  if (result == srtp_err_status_ok)
    return;
  Error error = ERROR_FAIL;
  if (result == srtp_err_status_auth_fail)
    error = ERROR_AUTH;
  else if (result == srtp_err_status_replay_fail ||
           result == srtp_err_status_replay_old)
    error = ERROR_REPLAY;
  HandleSrtpResult(ssrc, UNPROTECT, error);
}

// RTCP failures are filed under SSRC 0, so those with the same mode and error share one silent
// period whoever sent the packet.
void SrtpStat::AddProtectRtcpResult(int result) {
  AddProtectRtpResult(0, result);
}

void SrtpStat::AddUnprotectRtcpResult(int result) {
  AddUnprotectRtpResult(0, result);
}

// Two tables are kept in step: failures_ finds a key's last signal time, and by_age_ finds the key
// that was entered first. An entry must be added to or removed from both together.
void SrtpStat::HandleSrtpResult(uint32_t ssrc, Mode mode, Error error) {
  const FailureKey key(ssrc, mode, error);
  const uint32_t now = rtc::Time();
  auto it = failures_.find(key);
  if (it == failures_.end()) {
    // A new key: the SSRC is the peer's choice, so the table is bounded.
    if (failures_.size() >= kMaxFailureKeys) {
      // Age is the order of entry and is not renewed by later failures. A key that was dropped
      // counts as new when it fails again and signals at once.
      auto oldest = by_age_.begin();
      // The key is read through the iterator, so this has to come before the entry in by_age_ is
      // erased.
      failures_.erase(oldest->second);
      by_age_.erase(oldest);
    }
    const uint64_t age = next_age_++;
    by_age_[age] = key;
    failures_[key] = Failure{now, age};
    SignalSrtpError(ssrc, mode, error);
    return;
  }
  // Strictly more than the silent time: with 1000, a failure exactly 1000 ms after the last signal
  // is still silent. The time moves only when a signal is sent, so steady failures keep being
  // reported once per period and do not silence themselves forever.
  if (rtc::TimeDiff(now, it->second.last_signal_time) > signal_silent_time_) {
    it->second.last_signal_time = now;
    SignalSrtpError(ssrc, mode, error);
  }
}

// SrtpSession

SrtpSession::SrtpSession() : srtp_stat_(new SrtpStat()) {
  srtp_stat_->SignalSrtpError.connect(this, &SrtpSession::OnStatError);
  rtc::GlobalLockScope ls;
  Sessions()->push_back(this);
}

SrtpSession::~SrtpSession() {
  {
    rtc::GlobalLockScope ls;
    std::vector<SrtpSession*>* sessions = Sessions();
    sessions->erase(std::remove(sessions->begin(), sessions->end(), this),
                    sessions->end());
    // Still under the lock: once this session has left the list, another thread could otherwise
    // shut the library down before the library session is released.
    if (session_)
      srtp_dealloc(session_);
  }
}

bool SrtpSession::SetSend(const std::string& cs, const uint8_t* key, int len) {
  return SetKey(ssrc_any_outbound, cs, key, len);
}

bool SrtpSession::SetRecv(const std::string& cs, const uint8_t* key, int len) {
  return SetKey(ssrc_any_inbound, cs, key, len);
}

// The direction is given by the SSRC type, a wildcard for outgoing or incoming streams. A failure
// at any step leaves session_ empty, so the caller may try again; after success the key cannot be
// changed.
bool SrtpSession::SetKey(int type,
                         const std::string& cs,
                         const uint8_t* key,
                         int len) {
  if (session_) {
    LOG(LS_ERROR) << "Failed to create SRTP session: "
                  << "SRTP session already created";
    return false;
  }
  if (!InitLibrary())
    return false;

  srtp_policy_t policy;
  // Fields of the policy that are not assigned below have to be zero when the library reads them.
  memset(&policy, 0, sizeof(policy));
  if (cs == kCsAesCm128HmacSha1_80) {
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
  } else if (cs == kCsAesCm128HmacSha1_32) {
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&policy.rtp);
  } else {
    LOG(LS_WARNING) << "Failed to create SRTP session: unsupported"
                    << " cipher_suite " << cs;
    return false;
  }
  // RTCP keeps the 80-bit tag whatever the RTP suite.
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);

  // The library takes the key as a bare pointer without a length, so a short buffer would be read
  // past its end if it were not refused here. The 30 bytes are a 16-byte key and a 14-byte salt.
  if (!key || len != kSrtpMasterKeyLen) {
    LOG(LS_WARNING) << "Failed to create SRTP session: invalid key";
    return false;
  }

  policy.ssrc.type = static_cast<srtp_ssrc_type_t>(type);
  policy.ssrc.value = 0;
  // The library reads the key through a non-const pointer only.
  policy.key = const_cast<uint8_t*>(key);
  policy.window_size = kReplayWindow;
  // Lets a packet with the same sequence number be protected again, as a retransmission needs.
  // Without it the library would refuse the second call as a replay.
  policy.allow_repeat_tx = 1;
  policy.next = nullptr;

  // Created in a local variable, so a failed call does not touch session_.
  srtp_t session = nullptr;
  const int err = srtp_create(&session, &policy);
  if (err != srtp_err_status_ok) {
    LOG(LS_ERROR) << "Failed to create SRTP session, err=" << err;
    return false;
  }
  session_ = session;
  // In bytes, for the capacity checks: 10 for RTP with the 80-bit suite, 4 with the 32-bit one,
  // and 10 for RTCP in both cases.
  rtp_auth_tag_len_ = policy.rtp.auth_tag_len;
  rtcp_auth_tag_len_ = policy.rtcp.auth_tag_len;
  return true;
}

// The packet is encrypted in place and grows by the tag, so p must have max_len writable bytes. On
// success out_len holds the new length.
bool SrtpSession::ProtectRtp(void* p, int in_len, int max_len, int* out_len) {
  if (!session_) {
    LOG(LS_WARNING) << "Failed to protect SRTP packet: no SRTP Session";
    return false;
  }
  // The library is not told the capacity and would write past the end, so the check must come
  // first. A 32-byte packet with a 10-byte tag needs 42.
  const int need_len = in_len + rtp_auth_tag_len_;
  if (max_len < need_len) {
    LOG(LS_WARNING) << "Failed to protect SRTP packet: The buffer length "
                    << max_len << " is less than the needed " << need_len;
    return false;
  }
  *out_len = in_len;
  const int err = srtp_protect(session_, p, out_len);
  uint32_t ssrc;
  // Reading the header after the call works because SRTP leaves the RTP header unencrypted.
  if (GetRtpSsrc(p, in_len, &ssrc))
    srtp_stat_->AddProtectRtpResult(ssrc, err);
  int seq_num = -1;
  GetRtpSeqNum(p, in_len, &seq_num);
  if (err != srtp_err_status_ok) {
    LOG(LS_WARNING) << "Failed to protect SRTP packet, seqnum=" << seq_num
                    << ", err=" << err
                    << ", last seqnum=" << last_send_seq_num_;
    return false;
  }
  // Moves only on success, so the warning above names the last packet that was really protected.
  last_send_seq_num_ = seq_num;
  return true;
}

bool SrtpSession::ProtectRtcp(void* p, int in_len, int max_len, int* out_len) {
  if (!session_) {
    LOG(LS_WARNING) << "Failed to protect SRTCP packet: no SRTP Session";
    return false;
  }
  // SRTCP adds its index field as well as the tag: 8 bytes of report become 8 + 4 + 10 = 22.
  const int need_len = in_len + kSrtcpIndexLen + rtcp_auth_tag_len_;
  if (max_len < need_len) {
    LOG(LS_WARNING) << "Failed to protect SRTCP packet: The buffer length "
                    << max_len << " is less than the needed " << need_len;
    return false;
  }
  *out_len = in_len;
  const int err = srtp_protect_rtcp(session_, p, out_len);
  srtp_stat_->AddProtectRtcpResult(err);
  if (err != srtp_err_status_ok) {
    LOG(LS_WARNING) << "Failed to protect SRTCP packet, err=" << err;
    return false;
  }
  return true;
}

// Checks and decrypts in place. On success out_len is shorter by the tag, for example 42 becomes
// 32.
bool SrtpSession::UnprotectRtp(void* p, int in_len, int* out_len) {
  if (!session_) {
    LOG(LS_VERBOSE) << "Failed to unprotect SRTP packet: no SRTP Session";
    return false;
  }
  // The SSRC is read before the library touches the packet.
  uint32_t ssrc;
  const bool have_ssrc = GetRtpSsrc(p, in_len, &ssrc);
  *out_len = in_len;
  const int err = srtp_unprotect(session_, p, out_len);
  if (have_ssrc)
    srtp_stat_->AddUnprotectRtpResult(ssrc, err);
  if (err != srtp_err_status_ok) {
    LOG(LS_VERBOSE) << "Failed to unprotect SRTP packet, err=" << err;
    return false;
  }
  return true;
}

bool SrtpSession::UnprotectRtcp(void* p, int in_len, int* out_len) {
  if (!session_) {
    LOG(LS_WARNING) << "Failed to unprotect SRTCP packet: no SRTP Session";
    return false;
  }
  *out_len = in_len;
  const int err = srtp_unprotect_rtcp(session_, p, out_len);
  // No SSRC is read from the packet, so a failure is reported under 0.
  srtp_stat_->AddUnprotectRtcpResult(err);
  if (err != srtp_err_status_ok) {
    LOG(LS_WARNING) << "Failed to unprotect SRTCP packet, err=" << err;
    return false;
  }
  return true;
}

void SrtpSession::OnStatError(uint32_t ssrc,
                              SrtpStat::Mode mode,
                              SrtpStat::Error error) {
  SignalSrtpError(ssrc, mode, error);
}

// The global lock makes concurrent first keyings start the library only once. The flag is set
// after both the start and the handler installation succeed, so after a failure the next keying
// tries again.
bool SrtpSession::InitLibrary() {
  rtc::GlobalLockScope ls;
  if (g_inited)
    return true;
  int err = srtp_init();
  if (err != srtp_err_status_ok) {
    LOG(LS_ERROR) << "Failed to init SRTP, err=" << err;
    return false;
  }
  err = srtp_install_event_handler(
      reinterpret_cast<srtp_event_handler_func_t*>(&SrtpSession::HandleEvent));
  if (err != srtp_err_status_ok) {
    LOG(LS_ERROR) << "Failed to install SRTP event handler, err=" << err;
    return false;
  }
  g_inited = true;
  return true;
}

void SrtpSession::ShutdownLibrary() {
  rtc::GlobalLockScope ls;
  if (!g_inited)
    return;
  // The library's state is shared by every session: shutting it down under
  // a live session would leave that session on freed tables.
  if (g_sessions && !g_sessions->empty())
    return;
  const int err = srtp_shutdown();
  if (err != srtp_err_status_ok) {
    LOG(LS_ERROR) << "srtp_shutdown failed. err=" << err;
    return;
  }
  // Cleared only after a successful shutdown. The next keying then starts the library anew.
  g_inited = false;
}

bool SrtpSession::library_initialized() {
  rtc::GlobalLockScope ls;
  return g_inited;
}

// The library calls this from inside its packet functions. The protect and unprotect methods hold
// no global lock at that moment, and must not start to, since the lock is taken here. Events are
// only logged and do not reach the error signal.
void SrtpSession::HandleEvent(void* arg) {
  const srtp_event_data_t* ev = static_cast<const srtp_event_data_t*>(arg);
  rtc::GlobalLockScope ls;
  // Events of a library session we do not hold are not ours to report.
  bool found = false;
  // The list may not exist yet, as it is created with the first session.
  if (g_sessions) {
    for (SrtpSession* session : *g_sessions)
      found = found || session->session_ == ev->session;
  }
  if (!found)
    return;
  switch (ev->event) {
    case event_ssrc_collision:
      LOG(LS_INFO) << "SRTP event: SSRC collision";
      break;
    case event_key_soft_limit:
      LOG(LS_INFO) << "SRTP event: reached soft key usage limit";
      break;
    case event_key_hard_limit:
      LOG(LS_INFO) << "SRTP event: reached hard key usage limit";
      break;
    case event_packet_index_limit:
      LOG(LS_INFO) << "SRTP event: reached hard packet limit (2^48 packets)";
      break;
    default:
      LOG(LS_INFO) << "SRTP event: unknown " << static_cast<int>(ev->event);
      break;
  }
}

}  // namespace cricket
