#pragma once

// Publishes the livecast's encoded stream to an RTMP server over librtmp.
// Every outgoing piece goes through a send queue (rtmpqueue.h); the push
// thread "push rtmp stream" takes packets from it and sends each as one
// RTMP message, with the FLV tag bodies built here. A failed send is told to
// the listener, which may reconnect from inside the call.

#include <stdint.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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
  // The NAL units of one picture, each after a start code, the first after
  // 00 00 00 01.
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

// The FLV tag bodies the pusher sends.
//
// The AVC sequence header of one SPS (at least 4 bytes) and one PPS, both
// without start codes; false, and nothing built, for a missing set or more
// than 1008 bytes of both.
bool BuildAvcSequenceHeader(const uint8_t* sps,
                            int spsLength,
                            const uint8_t* pps,
                            int ppsLength,
                            std::vector<uint8_t>* body);
// An AVC NAL-unit body of the NAL units in |data| (Annex B, beginning
// with 00 00 00 01), each written with its 32-bit length. False when the
// data does not begin so; an empty body when nothing follows the start
// code.
bool BuildAvcNalUnits(const uint8_t* data,
                      int length,
                      bool keyFrame,
                      std::vector<uint8_t>* body);
// The two AudioSpecificConfig bytes of an ADTS header; false for a frame
// shorter than the 7-byte header.
bool AacConfigFromAdts(const uint8_t* frame, int length, uint8_t config[2]);
// An RTMP address for logs: scheme, host and application stay, the stream
// name and the query become "***".
std::string MaskRtmpUrl(const std::string& url);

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

 // Tests: the queue (null before the first connect).
  RtmpQueue* queueForTesting() { return m_queue.load(); }
  // Tests: the connection replaced; |connect| answers whether an address
  // connects, |wire| takes each message (type, chunk stream, time stamp,
  // body) and returns true when it was sent.
  using ConnectHook = std::function<bool(const std::string& url)>;
  using WireHook = std::function<bool(int messageType,
                                      int chunkStream,
                                      uint32_t timestamp,
                                      const std::vector<uint8_t>& body)>;
  void setConnectionForTesting(ConnectHook connect, WireHook wire);
  // Tests: the TCP connect's bound (5 s).
  void setConnectTimeoutForTesting(int ms);

 private:
  bool onPushThread() const;
  bool queuePacket(int kind,
                   uint64_t pts,
                   const uint8_t* data,
                   int length,
                   bool key);
  int sendQueued(const RtmpPacket& packet);
  int send264FrameEx(const RtmpPacket& packet);
  int sendAacHeaderIfChanged(const uint8_t config[2], uint32_t timestamp);
  int sendPacket(int messageType,
                 uint32_t timestamp,
                 const uint8_t* body,
                 size_t size);
  void closeConnection();
  // A connection to |url| in |*out|, its parsed text in |*urlText|; the
  // pusher's lock is not held.
  int connectLibrtmp(const std::string& url,
                     RTMP** out,
                     std::vector<char>* urlText);
  // The TCP connect to the parsed address, given up after the time-out or
  // once the pusher is closing.
  int connectSocket(RTMP* rtmp);
  int connectTimeoutMs() const;

  RTMP* m_pstRtmp = nullptr;
  std::atomic<bool> m_spsPpsKnown{false};
  std::atomic<bool> m_aacHeaderSent{false};
  std::string m_aacConfig;
  rtcbase::RtThread* m_pushThread = nullptr;
  std::atomic<bool> m_running{false};
  // Set by a disconnect from outside the push thread: a reconnect that
  // the push thread is making then fails, so that the loop ends and the
  // thread can be joined.
  std::atomic<bool> m_closing{false};
  std::atomic<RtmpQueue*> m_queue{nullptr};
  IBitrateListener* m_bitrateListener = nullptr;
  IRtmpPusher::Listener* m_listener;
  // librtmp keeps pointers into the address it parsed.
  std::vector<char> m_url;
  ConnectHook m_connectHook;
  WireHook m_wireHook;
  bool m_hookConnected = false;
  std::atomic<int> m_connectTimeoutMs{5000};
  // One thread at a time uses the connection.
  std::recursive_mutex m_lock;
};

}  // namespace rtcimp
