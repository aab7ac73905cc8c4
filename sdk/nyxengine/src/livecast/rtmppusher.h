#pragma once

// Publishes the livecast's encoded stream to an RTMP server over librtmp.
// Every outgoing piece goes through a send queue (rtmpqueue.h); the push
// thread "push rtmp stream" takes packets from it and sends each as one
// RTMP message, with the FLV tag bodies built here. A failed send is told to
// the listener, which may reconnect from inside the call.

#include <stdint.h>

#include <mutex>
#include <string>

#include "src/nyxbase/rtthread.h"

struct RTMP;

namespace rtcimp {

class RtmpQueue;
struct RtmpPacket;

// The send queue's congestion feedback: -1.0 lowers the bit rate, +1.0
// raises it; the other two arguments are always 0.0 and 0.
class IBitrateListener {
 public:
  virtual void onBiterateChanged(float change, float unused, int unused2) = 0;
  virtual ~IBitrateListener() {}
};

// Time stamps are milliseconds since the start of the push, sent as their
// low 32 bits. The send operations return true when the queue trimmed
// itself during the call.
class IRtmpPusher {
 public:
  class Listener {
   public:
    // Called on the push thread with the failed send's code.
    virtual void onDisconnect(int result) = 0;
    virtual ~Listener() {}
  };

  // 0, or 1001 when the server cannot be reached or refuses the stream.
  virtual int connectUrl(const std::string& url) = 0;
  virtual void disconnect() = 0;
  // Parameter sets without start codes.
  virtual bool send264spspps(uint64_t pts,
                             const uint8_t* sps,
                             int spsLength,
                             const uint8_t* pps,
                             int ppsLength) = 0;
  // One NAL unit (or several, each length-prefixed after the first start
  // code; see RtmpPusher) beginning with 00 00 00 01.
  virtual bool sendVideoFrame(uint64_t pts,
                              const uint8_t* data,
                              int length,
                              bool keyFrame) = 0;
  // One AAC frame with its 7-byte ADTS header.
  virtual bool sendAdtsAudio(uint64_t pts, const uint8_t* data, int length) = 0;
  // A 2-byte AudioSpecificConfig or one raw AAC frame.
  virtual bool sendAacAudio(uint64_t pts, const uint8_t* data, int length) = 0;
  virtual void SetBitrateListener(IBitrateListener* listener) = 0;
  virtual ~IRtmpPusher() {}
};

class RtmpPusher : public IRtmpPusher, public rtcbase::RtRunnable {
 public:
  explicit RtmpPusher(IRtmpPusher::Listener* listener);
  ~RtmpPusher() override;

  int connectUrl(const std::string& url) override;
  void disconnect() override;
  bool send264spspps(uint64_t pts,
                     const uint8_t* sps,
                     int spsLength,
                     const uint8_t* pps,
                     int ppsLength) override;
  bool sendVideoFrame(uint64_t pts,
                      const uint8_t* data,
                      int length,
                      bool keyFrame) override;
  bool sendAdtsAudio(uint64_t pts, const uint8_t* data, int length) override;
  bool sendAacAudio(uint64_t pts, const uint8_t* data, int length) override;
  void SetBitrateListener(IBitrateListener* listener) override;

  void Run(rtcbase::RtThread* thread) override;

 private:
  int sendPacket(const RtmpPacket& packet);
  void disconnectLocked(bool onPushThread);

  RTMP* m_pstRtmp = nullptr;
  bool m_spsPpsKnown = false;
  bool m_aacHeaderSent = false;
  std::string m_aacConfig;
  rtcbase::RtThread* m_pushThread = nullptr;
  bool m_running = false;
  RtmpQueue* m_queue = nullptr;
  IRtmpPusher::Listener* m_listener;
  // librtmp keeps pointers into the address it parsed.
  std::string m_url;
  // One thread at a time uses the connection.
  std::recursive_mutex m_lock;
};

}  // namespace rtcimp
