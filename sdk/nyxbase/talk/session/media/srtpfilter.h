/*
 * Declares the filter that holds a channel's SRTP state, its keyed sessions and the parameters of
 * an open negotiation. Keys come in by one of two ways, offer and answer or the Set...Params
 * calls, and both lead to ST_ACTIVE. From then on the Protect and Unprotect calls work until a
 * reset or an answer without crypto.
 */
#pragma once

// SRTP for one channel: follows the SDES offer/answer of crypto records, or
// takes keys from DTLS, and protects and unprotects packets in place
// through its sessions. Worker thread only.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "talk/session/media/cryptoparams.h"
#include "talk/session/media/srtpsession.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/ice/base/session.h"
#include "webrtc/ice/base/transport.h"

namespace cricket {

class SrtpFilter : public sigslot::has_slots<> {
 public:
  // The numeric order matters: IsActive tests for ST_ACTIVE or above. States 0 to 4 have no usable
  // keys; 6 to 9 have them, so media continues during an updated offer. A new state has to go on
  // the right side of 5.
  enum State {
    ST_INIT = 0,
    ST_SENTOFFER = 1,
    ST_RECEIVEDOFFER = 2,
    ST_SENTPRANSWER_NO_CRYPTO = 3,
    ST_RECEIVEDPRANSWER_NO_CRYPTO = 4,
    ST_ACTIVE = 5,
    ST_SENTUPDATEDOFFER = 6,
    ST_RECEIVEDUPDATEDOFFER = 7,
    ST_SENTPRANSWER = 8,
    ST_RECEIVEDPRANSWER = 9,
  };
  // Takes its values from SrtpStat so that OnSessionError can convert with a plain cast.
  enum Mode { PROTECT = SrtpStat::PROTECT, UNPROTECT = SrtpStat::UNPROTECT };
  enum Error {
    ERROR_NONE = SrtpStat::ERROR_NONE,
    ERROR_FAIL = SrtpStat::ERROR_FAIL,
    ERROR_AUTH = SrtpStat::ERROR_AUTH,
    ERROR_REPLAY = SrtpStat::ERROR_REPLAY,
  };

  SrtpFilter();
  ~SrtpFilter() override;

  bool IsActive() const { return state_ >= ST_ACTIVE; }
  State state() const { return state_; }

  bool SetOffer(const std::vector<CryptoParams>& offer_params,
                ContentSource source);
  bool SetProvisionalAnswer(const std::vector<CryptoParams>& answer_params,
                            ContentSource source);
  bool SetAnswer(const std::vector<CryptoParams>& answer_params,
                 ContentSource source);

  // Keys from DTLS-SRTP: 30 bytes each.
  bool SetRtpParams(const std::string& send_cs,
                    const uint8_t* send_key,
                    int send_key_len,
                    const std::string& recv_cs,
                    const uint8_t* recv_key,
                    int recv_key_len);
  bool SetRtcpParams(const std::string& send_cs,
                     const uint8_t* send_key,
                     int send_key_len,
                     const std::string& recv_cs,
                     const uint8_t* recv_key,
                     int recv_key_len);

  // In place; |max_len| is the buffer's capacity.
  bool ProtectRtp(void* data, int in_len, int max_len, int* out_len);
  bool ProtectRtcp(void* data, int in_len, int max_len, int* out_len);
  bool UnprotectRtp(void* data, int in_len, int* out_len);
  bool UnprotectRtcp(void* data, int in_len, int* out_len);

  // Drops the stored offer and returns to ST_INIT, which stops packet calls. The sessions and the
  // applied parameters remain, so a later answer with the same keys goes on with the same
  // sessions.
  bool ResetParams();

  // Read when a session is created, so it has to be set before the keys; existing sessions keep
  // their old value.
  void set_signal_silent_time(int ms) { signal_silent_time_in_ms_ = ms; }

  // (SSRC, mode, error), at most once per key and silent period.
  sigslot::signal3<uint32_t, Mode, Error> SignalSrtpError;

  // "inline:" and the strict Base64 of exactly 30 bytes.
  static bool ParseKeyParams(const std::string& params, uint8_t* key, int len);

 private:
  bool ExpectOffer(ContentSource source) const;
  bool ExpectAnswer(ContentSource source) const;
  bool DoSetAnswer(const std::vector<CryptoParams>& answer_params,
                   ContentSource source,
                   bool final);
  bool ApplyParams(const CryptoParams& send_params,
                   const CryptoParams& recv_params);
  SrtpSession* NewSession();
  void OnSessionError(uint32_t ssrc,
                      SrtpStat::Mode mode,
                      SrtpStat::Error error);

  State state_ = ST_INIT;
  int signal_silent_time_in_ms_ = 0;
  // The open offer, kept through provisional answers and cleared by the final one or a reset.
  std::vector<CryptoParams> offer_params_;
  std::unique_ptr<SrtpSession> send_session_;
  std::unique_ptr<SrtpSession> recv_session_;
  // Null unless SetRtcpParams was called; RTCP then uses the two sessions above.
  std::unique_ptr<SrtpSession> send_rtcp_session_;
  std::unique_ptr<SrtpSession> recv_rtcp_session_;
  // What the SDES sessions were last keyed with, compared by ApplyParams to recognise a repeat.
  // The DTLS calls do not set it.
  CryptoParams applied_send_params_;
  CryptoParams applied_recv_params_;
};

}  // namespace cricket
