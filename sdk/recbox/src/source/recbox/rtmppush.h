#pragma once

// One RTMP publishing session: connects to a URL, publishes one live
// stream and writes H.264 units and ADTS AAC frames into it with
// millisecond stamps. Keeps the last parameter sets so that unchanged sets
// are not written again, and warns when stamps run backwards.

#include <stdint.h>

#include <string>

#include "srs_librtmp.h"

class RtmpPush {
 public:
  // The largest parameter set kept, start code included.
  static constexpr int kMaxParameterSet = 100;

  RtmpPush();
  virtual ~RtmpPush();
  RtmpPush(const RtmpPush&) = delete;
  RtmpPush& operator=(const RtmpPush&) = delete;

  // 0 when the stream is published; nonzero when a step failed.
  virtual int32_t connect(const std::string& url);
  // Connect and publish again: 0, -1 (connect) or -2 (publish).
  virtual int32_t reconnect();
  virtual void closed();
  virtual int32_t sendH264Frame(const uint8_t* data,
                                uint32_t length,
                                bool bkey,
                                uint64_t ts);
  virtual int32_t sendSpsAndPps(const uint8_t* sps,
                                int32_t iSpsLen,
                                const uint8_t* pps,
                                int32_t iPpsLen,
                                uint64_t ts,
                                bool forceSend);
  virtual int32_t sendAacFrame(const uint8_t* data,
                               uint32_t length,
                               uint64_t ts);
  bool checkDts(uint64_t ts, bool audio);

  // Time-outs of the network operations of sessions made from now on.
  static void setDefaultTimeouts(int connectMs, int ioMs);

  bool hasSession() const { return session != nullptr; }

  uint8_t soundFormat;
  uint8_t soundRate;
  uint8_t soundSize;
  uint8_t soundType;

 protected:
  srs_rtmp_t session;
  uint8_t spsBuffer[kMaxParameterSet];
  uint8_t ppsBuffer[kMaxParameterSet];
  int32_t m_spsLen;
  int32_t m_ppsLen;
  uint64_t lastLogTs;
  uint64_t lastDts;
  std::string url;
};

// |url| fit for a log line: scheme, host and application; the stream name
// and any query (stream keys, tokens) become "***".
std::string RedactRtmpUrl(const std::string& url);
