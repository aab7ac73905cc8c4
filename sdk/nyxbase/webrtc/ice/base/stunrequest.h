#pragma once

// STUN transactions: a request owns its message, retransmits it on its
// schedule and is matched to its response by transaction id. The manager
// hands every transmission to its owner through SignalSendPacket, so the
// same machinery runs over UDP, TCP and relayed sockets.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/ice/base/stun.h"

namespace rtc {
class Thread;
}

namespace cricket {

class StunRequest;

// Message id of a request's transmission event.
const uint32_t MSG_STUN_SEND = 1;

class StunRequestManager {
 public:
  explicit StunRequestManager(rtc::Thread* thread);
  ~StunRequestManager();

  // Starts |request| (taken over) now, or after |delay| ms.
  void Send(StunRequest* request);
  void SendDelayed(StunRequest* request, int delay);

  // Whether |msg| completed an outstanding request.
  bool MatchResponse(StunMessage* msg);
  bool MatchResponse(const char* data, size_t size);

  // Ends every outstanding request without its outcome being called.
  void Clear();
  // Forgets |request| and withdraws its pending events.
  void Remove(StunRequest* request);

  bool empty() const { return requests_.empty(); }
  rtc::Thread* thread() const { return thread_; }
  const std::string& origin() const { return origin_; }
  void set_origin(const std::string& origin) { origin_ = origin; }

  // Every transmission: the bytes, their length and the request.
  sigslot::signal3<const void*, size_t, StunRequest*> SignalSendPacket;

 private:
  typedef std::map<std::string, StunRequest*> RequestMap;

  rtc::Thread* thread_;
  RequestMap requests_;
  std::string origin_;

  friend class StunRequest;
  RTC_DISALLOW_COPY_AND_ASSIGN(StunRequestManager);
};

class StunRequest : public rtc::MessageHandler {
 public:
  StunRequest();
  // Takes |request| over as its message (a subclass of StunMessage).
  explicit StunRequest(StunMessage* request);
  ~StunRequest() override;

  // Fills in type and attributes before the first transmission.
  virtual void Prepare(StunMessage* /*request*/) {}

  const std::string& id() const { return msg_->transaction_id(); }
  const std::string& origin() const { return origin_; }
  int type() const { return msg_->type(); }
  const StunMessage* msg() const { return msg_; }
  int count() const { return count_; }
  bool timeout() const { return timeout_; }
  // Milliseconds since the latest transmission.
  int Elapsed() const;

 protected:
  friend class StunRequestManager;

  virtual void OnResponse(StunMessage* /*response*/) {}
  virtual void OnErrorResponse(StunMessage* /*response*/) {}
  virtual void OnTimeout() {}
  // Counts the transmission; the ninth one arms the time-out.
  virtual void OnSent();
  // 0 before the first transmission, then 100 ms doubling up to 1600 ms.
  virtual int GetNextDelay();

  void set_manager(StunRequestManager* manager);
  void set_origin(const std::string& origin) { origin_ = origin; }
  void set_timeout(bool timeout) { timeout_ = timeout; }

  int count_;
  bool timeout_;

 private:
  void OnMessage(rtc::Message* pmsg) override;

  std::string origin_;
  StunRequestManager* manager_;
  StunMessage* msg_;
  uint32_t tstamp_;

  RTC_DISALLOW_COPY_AND_ASSIGN(StunRequest);
};

}  // namespace cricket
