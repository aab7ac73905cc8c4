/*
 * Publishes H.264 and AAC over one srs_librtmp session. A successful connect has to come first,
 * since the send methods return -1 without a session. Audio and video pass through checkDts, which
 * compares each stamp with the one before it across both kinds. sendSpsAndPps remembers the sets
 * it last wrote until closed clears them. The time-outs are shared by all objects and are read
 * during connect.
 */
#include "recbox/rtmppush.h"

#include <string.h>

#include <atomic>

#include "comm/rtlogmessage.h"

namespace {
// Both are in milliseconds. A change reaches a session only at its next connect.
std::atomic<int> g_connectMs(5000);
std::atomic<int> g_ioMs(5000);
}  // namespace

std::string RedactRtmpUrl(const std::string& url) {
  size_t scheme = url.find("://");
  size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t appStart = url.find('/', hostStart);
  if (appStart == std::string::npos)
    return url.substr(0, url.find('?')) +
           (url.find('?') == std::string::npos ? "" : "***");
  size_t query = url.find('?', appStart);
  size_t lastSlash = url.rfind('/');
  size_t cut = lastSlash > appStart ? lastSlash + 1 : url.size();
  // A slash inside the query must not move the cut past the question mark: "host/live?a=b/c"
  // becomes "host/live***".
  if (query != std::string::npos && query < cut)
    cut = query;
  if (cut >= url.size())
    return url;
  return url.substr(0, cut) + "***";
}

// Format 10 is AAC in the numbering of FLV audio tags. A null session means not connected, and a
// lastLogTs of 0 means that no video stamp has been noted yet.
RtmpPush::RtmpPush()
    : soundFormat(10),
      soundRate(3),
      soundSize(1),
      soundType(0),
      session(nullptr),
      m_spsLen(0),
      m_ppsLen(0),
      lastLogTs(0),
      lastDts(0) {
  memset(spsBuffer, 0, sizeof(spsBuffer));
  memset(ppsBuffer, 0, sizeof(ppsBuffer));
}

RtmpPush::~RtmpPush() {
  // In a destructor this call reaches RtmpPush's own closed, even if a derived class overrides it.
  closed();
}

void RtmpPush::setDefaultTimeouts(int connectMs, int ioMs) {
  g_connectMs = connectMs;
  g_ioMs = ioMs;
}

// Replaces any session already open. Each failed step destroys the new session, so after -1
// (handshake), -2 (application) or -3 (publish) hasSession is false. The remembered parameter sets
// are not cleared here; without a call to closed before it, unchanged sets need forceSend to reach
// the new session.
int32_t RtmpPush::connect(const std::string& newUrl) {
  if (session) {
    srs_rtmp_destroy(session);
    session = nullptr;
  }
  url = newUrl;
  session = srs_rtmp_create(url.c_str());
  // Has to come before the handshake, which is the first step that waits on the network.
  srs_rtmp_set_timeout(session, g_connectMs.load(), g_ioMs.load());
  RBLOG_T_F(LS_INFO) << "RtmpPush::connect alloc url = " << RedactRtmpUrl(url)
                     << " rtmp = " << session;
  if (srs_rtmp_handshake(session) != 0) {
    RBLOG_T_F(LS_INFO) << "simple handshake failed. rtmp = " << session;
    srs_rtmp_destroy(session);
    session = nullptr;
    return -1;
  }
  RBLOG_T_F(LS_INFO) << "RtmpPush::connect simple handshake success rtmp = "
                     << session;
  if (srs_rtmp_connect_app(session) != 0) {
    RBLOG_T_F(LS_INFO) << "connect vhost/app failed. rtmp = " << session;
    srs_rtmp_destroy(session);
    session = nullptr;
    return -2;
  }
  RBLOG_T_F(LS_INFO) << "RtmpPush::connect connect vhost/app success rtmp = "
                     << session;
  if (srs_rtmp_publish_stream(session) != 0) {
    RBLOG_T_F(LS_INFO) << "RtmpPush::connect play stream failed. rtmp = "
                       << session;
    srs_rtmp_destroy(session);
    session = nullptr;
    return -3;
  }
  RBLOG_T_F(LS_INFO) << "RtmpPush::connect play stream success rtmp = "
                     << session;
  return 0;
}

// Repeats the last two steps of connect on the existing session, without a new handshake. Unlike
// connect it keeps the session when a step fails, so the caller can try again or call closed.
int32_t RtmpPush::reconnect() {
  if (!session)
    return -1;
  if (srs_rtmp_connect_app(session) != 0) {
    RBLOG_T_F(LS_INFO) << "reconnect vhost/app failed. rtmp = " << session;
    return -1;
  }
  RBLOG_T_F(LS_INFO) << "RtmpPush::reconnect connect vhost/app success rtmp = "
                     << session;
  if (srs_rtmp_publish_stream(session) != 0) {
    RBLOG_T_F(LS_INFO) << "RtmpPush::reconnect play stream failed. rtmp = "
                       << session;
    return -2;
  }
  RBLOG_T_F(LS_INFO) << "RtmpPush::reconnect play stream success rtmp = "
                     << session;
  return 0;
}

void RtmpPush::closed() {
  RBLOG_T_F(LS_INFO) << "";
  if (session) {
    srs_rtmp_destroy(session);
    session = nullptr;
  }
  memset(spsBuffer, 0, sizeof(spsBuffer));
  memset(ppsBuffer, 0, sizeof(ppsBuffer));
  // Zero lengths cannot match a real set, so the next sendSpsAndPps writes its sets even if they
  // are the same as before. The stamps in lastDts and lastLogTs are kept.
  m_spsLen = 0;
  m_ppsLen = 0;
}

bool RtmpPush::checkDts(uint64_t ts, bool audio) {
  bool ok = true;
  // Equal stamps pass, and nothing is reported until sendH264Frame has set lastLogTs.
  if (lastLogTs != 0 && lastDts > ts) {
    RBLOG_T(LS_WARNING) << "RtmpPush: Non-monotonous DTS. pre:" << lastDts
                        << " cur:" << ts << (audio ? " audio" : " video");
    ok = false;
  }
  // Moves back as well as forward: for 1000, 900, 950 only 900 is reported. The send methods
  // ignore the result, so a late frame is still sent.
  lastDts = ts;
  return ok;
}

int32_t RtmpPush::sendH264Frame(const uint8_t* data,
                                uint32_t length,
                                bool bkey,
                                uint64_t ts) {
  if (!session)
    return -1;
  checkDts(ts, false);
  // Logs at most one line per second of stamps. The subtraction is unsigned, so a stamp below the
  // mark wraps to a large difference, which logs a line and moves the mark back.
  if (lastLogTs == 0) {
    lastLogTs = ts;
  } else if (ts - lastLogTs >= 1000) {
    RBLOG_T_F(LS_VERBOSE) << "len=" << length << " bkey=" << bkey
                          << " ts=" << ts;
    lastLogTs = ts;
  }
  // Encoders write 3-byte start codes before the second and later units of
  // a picture; refusing them would restart the session on every picture.
  bool annexB = data && length >= 4 && data[0] == 0 && data[1] == 0 &&
                (data[2] == 1 || (data[2] == 0 && data[3] == 1));
  if (annexB) {
    // One 32-bit stamp serves as both decoding and presentation time, so pictures have to arrive
    // in the order in which they are shown.
    uint32_t stamp = static_cast<uint32_t>(ts);
    int rv = srs_h264_write_raw_frames(
        session, reinterpret_cast<char*>(const_cast<uint8_t*>(data)),
        static_cast<int>(length), stamp, stamp);
    return rv == 0 ? 0 : -1;
  }
  RBLOG_T_F(LS_WARNING) << "not h264 frame" << " ts=" << ts;
  return -1;
}

int32_t RtmpPush::sendSpsAndPps(const uint8_t* sps,
                                int32_t iSpsLen,
                                const uint8_t* pps,
                                int32_t iPpsLen,
                                uint64_t ts,
                                bool forceSend) {
  if (!session)
    return -1;
  // Missing sets are not an error: the result is 0 and nothing is written. Only a missing session
  // gives -1.
  if (iSpsLen <= 0 || iPpsLen <= 0 || !sps || !pps)
    return 0;
  // Sets beyond the buffers are refused rather than cut.
  if (iSpsLen > kMaxParameterSet || iPpsLen > kMaxParameterSet)
    return 0;
  // The lengths are compared first, so memcmp runs only over bytes that both sides really have.
  if (!forceSend && iSpsLen == m_spsLen && iPpsLen == m_ppsLen &&
      memcmp(sps, spsBuffer, iSpsLen) == 0 &&
      memcmp(pps, ppsBuffer, iPpsLen) == 0)
    return 0;
  RBLOG_T_F(LS_INFO) << "m_spsLen=" << m_spsLen << " m_ppsLen=" << m_ppsLen
                     << " iSpsLen=" << iSpsLen << " iPpsLen=" << iPpsLen
                     << " forceSend=" << forceSend;
  memset(spsBuffer, 0, sizeof(spsBuffer));
  memset(ppsBuffer, 0, sizeof(ppsBuffer));
  // Copied before writing, because the library is given the member buffers and not the caller's
  // pointers.
  memcpy(spsBuffer, sps, iSpsLen);
  memcpy(ppsBuffer, pps, iPpsLen);
  m_spsLen = iSpsLen;
  m_ppsLen = iPpsLen;
  checkDts(ts, false);
  uint32_t stamp = static_cast<uint32_t>(ts);
  // The PPS refers to the SPS, so it goes second, and only if the SPS write returned 0.
  if (srs_h264_write_raw_frames(session, reinterpret_cast<char*>(spsBuffer),
                                m_spsLen, stamp, stamp) == 0) {
    srs_h264_write_raw_frames(session, reinterpret_cast<char*>(ppsBuffer),
                              m_ppsLen, stamp, stamp);
  }
  return 0;
}

int32_t RtmpPush::sendAacFrame(const uint8_t* data,
                               uint32_t length,
                               uint64_t ts) {
  if (!session)
    return -1;
  checkDts(ts, true);
  // The sound fields are read for every frame, so a caller can change them between frames. The
  // library's result is not passed on; 0 here says only that a session existed.
  srs_audio_write_raw_frame(session, static_cast<char>(soundFormat),
                            static_cast<char>(soundRate),
                            static_cast<char>(soundSize),
                            static_cast<char>(soundType),
                            reinterpret_cast<char*>(const_cast<uint8_t*>(data)),
                            static_cast<int>(length),
                            static_cast<uint32_t>(ts));
  return 0;
}
