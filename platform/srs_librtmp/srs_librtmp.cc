/*
 * Publishes H.264 and AAC over librtmp behind an opaque handle, which is a heap-allocated Session.
 * The handshake opens a connection, connect_app takes it over and publish_stream readies it for
 * media; the write calls then cut their input into NAL units or ADTS frames, wrap each in an FLV
 * tag body and pass it to SendPacket. Parameter sets outlive a reconnect, while the flags for
 * codec headers already sent belong to one connection. Nothing here locks, so calls on one session
 * must not overlap.
 */
#include "srs_librtmp.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <librtmp/log.h>
#include <librtmp/rtmp.h>

#include <string>
#include <vector>

namespace {

const int kVideoChannel = 0x06;
const int kAudioChannel = 0x04;
const int kOutChunkSize = 4096;

struct Session {
  std::string url;
  // librtmp keeps pointers into the text it parsed.
  std::vector<char> parsed_url;
  RTMP* rtmp = nullptr;
  int connect_ms = 5000;
  int io_ms = 5000;
  // The connect command went out with the handshake and was not used yet.
  bool connect_pending = false;
  std::vector<uint8_t> sps, pps;
  // Set when a new or different parameter set is stored, and on closing when both are known; the
  // next NAL that is not a parameter set then sends the header first.
  bool sets_changed = false;
  bool header_sent = false;
  bool aac_header_sent = false;
};

Session* AsSession(srs_rtmp_t rtmp) {
  return static_cast<Session*>(rtmp);
}

// Blocks SIGPIPE on this thread while a write may hit a closed connection,
// and swallows one that came.
class ScopedNoSigpipe {
 public:
  ScopedNoSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pending_before_ = false;
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending was not caused by the guarded write, so the destructor leaves it
    // alone.
    pending_before_ = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~ScopedNoSigpipe() {
    // The signal is taken while still blocked, since restoring the mask first would deliver it.
    // The zero time-out makes this a poll, not a wait.
    if (!pending_before_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE)) {
        struct timespec zero = {0, 0};
        while (sigtimedwait(&pipe_, nullptr, &zero) == -1 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_, old_;
  bool pending_before_;
};

void SetTimeouts(int fd, int ms) {
  struct timeval tv;
  // 1500 ms becomes 1 s and 500000 us.
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// A TCP connection to the first IPv4 address of |host|, within |ms|.
int ConnectBounded(const std::string& host, int port, int ms) {
  struct addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints,
                  &result) != 0 ||
      !result)
    return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    freeaddrinfo(result);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL, 0);
  // Non-blocking for the connect alone, so that poll can bound the wait.
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rv = connect(fd, result->ai_addr, result->ai_addrlen);
  freeaddrinfo(result);
  if (rv != 0 && errno == EINPROGRESS) {
    struct pollfd p = {fd, POLLOUT, 0};
    rv = poll(&p, 1, ms) == 1 ? 0 : -1;
    // poll also reports a refused connection as ready, so SO_ERROR decides whether the connect
    // succeeded.
    int error = 0;
    socklen_t len = sizeof(error);
    if (rv == 0 &&
        (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error))
      rv = -1;
  }
  if (rv != 0) {
    close(fd);
    return -1;
  }
  // Back to the blocking mode, in which the socket's send and receive time-outs apply.
  fcntl(fd, F_SETFL, flags);
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  return fd;
}

void CloseRtmp(Session* s) {
  if (s->rtmp) {
    RTMP_Close(s->rtmp);
    RTMP_Free(s->rtmp);
    s->rtmp = nullptr;
  }
  s->connect_pending = false;
  s->header_sent = false;
  s->aac_header_sent = false;
  // The next connection has seen no header, so known sets must be sent again even if the encoder
  // only repeats them.
  s->sets_changed = !s->sps.empty() && !s->pps.empty();
}

int OpenRtmp(Session* s) {
  // Must come before parsed_url is refilled, because the old RTMP object points into that buffer
  // until it is freed. If a later step fails, the new object stays in the session for the next
  // CloseRtmp.
  CloseRtmp(s);
  static bool quiet = (RTMP_LogSetLevel(RTMP_LOGCRIT), true);
  (void)quiet;
  s->rtmp = RTMP_Alloc();
  RTMP_Init(s->rtmp);
  s->parsed_url.assign(s->url.begin(), s->url.end());
  s->parsed_url.push_back('\0');
  if (!RTMP_SetupURL(s->rtmp, s->parsed_url.data()))
    return -1;
  // Set before connecting, as it makes librtmp publish rather than play.
  RTMP_EnableWrite(s->rtmp);
  // librtmp counts whole seconds; rounding up turns 1500 ms into 2 and keeps 200 ms from becoming
  // 0.
  s->rtmp->Link.timeout = (s->io_ms + 999) / 1000;
  std::string host(s->rtmp->Link.hostname.av_val, s->rtmp->Link.hostname.av_len);
  int port = s->rtmp->Link.port ? s->rtmp->Link.port : 1935;
  int fd = ConnectBounded(host, port, s->connect_ms);
  if (fd < 0)
    return -1;
  SetTimeouts(fd, s->io_ms);
  // Handing over a connected socket replaces librtmp's own connect; RTMP_Connect1 goes on from
  // here with the handshake and the connect command.
  s->rtmp->m_sb.sb_socket = fd;
  ScopedNoSigpipe guard;
  if (!RTMP_Connect1(s->rtmp, nullptr))
    return -1;
  s->connect_pending = true;
  return 0;
}

int SendPacket(Session* s, uint8_t type, int channel, const uint8_t* body,
               size_t size, uint32_t timestamp) {
  if (!s->rtmp || !RTMP_IsConnected(s->rtmp))
    return ERROR_RTMP_NOT_CONNECTED;
  RTMPPacket packet;
  RTMPPacket_Reset(&packet);
  if (!RTMPPacket_Alloc(&packet, static_cast<uint32_t>(size)))
    return ERROR_RTMP_SEND;
  // librtmp builds the chunk header in the room that RTMPPacket_Alloc leaves before m_body, so the
  // payload is copied in, not pointed to.
  memcpy(packet.m_body, body, size);
  packet.m_packetType = type;
  packet.m_nChannel = channel;
  // The large header carries the full timestamp and stream id, so neither is derived from the
  // packet before.
  packet.m_headerType = RTMP_PACKET_SIZE_LARGE;
  packet.m_nTimeStamp = timestamp;
  packet.m_hasAbsTimestamp = 0;
  packet.m_nInfoField2 = s->rtmp->m_stream_id;
  packet.m_nBodySize = static_cast<uint32_t>(size);
  int ok;
  {
    ScopedNoSigpipe guard;
    ok = RTMP_SendPacket(s->rtmp, &packet, FALSE);
  }
  RTMPPacket_Free(&packet);
  return ok ? 0 : ERROR_RTMP_SEND;
}

// Larger chunks cost fewer headers; the server learns the size first.
int SendChunkSize(Session* s) {
  // 4096 is 0x1000, sent big-endian as 00 00 10 00.
  uint8_t body[4] = {0, 0, kOutChunkSize >> 8, kOutChunkSize & 0xFF};
  int rv = SendPacket(s, 0x01, 0x02, body, sizeof(body), 0);
  // librtmp switches only after the message went out; any earlier, the server would split chunks
  // at the wrong places.
  if (rv == 0)
    s->rtmp->m_outChunkSize = kOutChunkSize;
  return rv;
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v >> 24);
  b.push_back(v >> 16);
  b.push_back(v >> 8);
  b.push_back(v);
}

// Sends the decoder configuration built from both stored sets. Bytes 1 to 3 of the SPS are its
// profile, compatibility and level; the low bits of 0xFF announce the four-byte NAL lengths
// WriteNal uses, and those of 0xE1 a single SPS. On failure the flags stay as they were, so the
// next NAL tries again.
int SendSequenceHeader(Session* s, uint32_t dts) {
  std::vector<uint8_t> body = {0x17, 0x00, 0, 0, 0};
  body.push_back(1);
  body.push_back(s->sps.size() > 1 ? s->sps[1] : 0);
  body.push_back(s->sps.size() > 2 ? s->sps[2] : 0);
  body.push_back(s->sps.size() > 3 ? s->sps[3] : 0);
  body.push_back(0xFF);
  body.push_back(0xE1);
  body.push_back(static_cast<uint8_t>(s->sps.size() >> 8));
  body.push_back(static_cast<uint8_t>(s->sps.size()));
  body.insert(body.end(), s->sps.begin(), s->sps.end());
  body.push_back(1);
  body.push_back(static_cast<uint8_t>(s->pps.size() >> 8));
  body.push_back(static_cast<uint8_t>(s->pps.size()));
  body.insert(body.end(), s->pps.begin(), s->pps.end());
  int rv = SendPacket(s, 0x09, kVideoChannel, body.data(), body.size(), dts);
  if (rv == 0) {
    s->header_sent = true;
    s->sets_changed = false;
  }
  return rv;
}

// Needs at least one byte in |nal|. Parameter sets are only stored here and travel in the sequence
// header; a repeated one is reported and triggers no new header.
int WriteNal(Session* s, const uint8_t* nal, size_t size, uint32_t dts,
             uint32_t pts) {
  uint8_t type = nal[0] & 0x1F;
  if (type == 7 || type == 8) {
    std::vector<uint8_t>& stored = type == 7 ? s->sps : s->pps;
    if (stored.size() == size && memcmp(stored.data(), nal, size) == 0)
      return type == 7 ? ERROR_H264_DUPLICATED_SPS : ERROR_H264_DUPLICATED_PPS;
    stored.assign(nal, nal + size);
    s->sets_changed = true;
    return 0;
  }
  if (s->sets_changed && !s->sps.empty() && !s->pps.empty()) {
    int rv = SendSequenceHeader(s, dts);
    if (rv != 0)
      return rv;
  }
  if (!s->header_sent)
    return ERROR_H264_DROP_BEFORE_SPS_PPS;
  std::vector<uint8_t> body;
  body.reserve(size + 9);
  // Only an IDR slice (type 5) is marked as a key frame; other types, SEI included, go as inter
  // frames.
  body.push_back(type == 5 ? 0x17 : 0x27);
  body.push_back(0x01);
  // Written as 24 bits: dts 100 and pts 140 give 40, or 00 00 28. A pts 10 below dts wraps to FF
  // FF F6, which is -10.
  uint32_t cts = pts - dts;
  body.push_back(static_cast<uint8_t>(cts >> 16));
  body.push_back(static_cast<uint8_t>(cts >> 8));
  body.push_back(static_cast<uint8_t>(cts));
  Put32(body, static_cast<uint32_t>(size));
  body.insert(body.end(), nal, nal + size);
  return SendPacket(s, 0x09, kVideoChannel, body.data(), body.size(), dts);
}

size_t StartCode(const uint8_t* p, size_t n) {
  if (n >= 4 && !p[0] && !p[1] && !p[2] && p[3] == 1)
    return 4;
  if (n >= 3 && !p[0] && !p[1] && p[2] == 1)
    return 3;
  return 0;
}

// Index of the first start code at or after |from|, or |n| if there is none. Scanning from the
// left finds 00 00 00 01 at its first zero, so that zero is not counted into the NAL before it.
size_t NextStartCode(const uint8_t* p, size_t n, size_t from) {
  for (size_t i = from; i + 3 <= n; ++i) {
    if (!p[i] && !p[i + 1] &&
        (p[i + 2] == 1 || (!p[i + 2] && i + 4 <= n && p[i + 3] == 1)))
      return i;
  }
  return n;
}

}  // namespace

srs_rtmp_t srs_rtmp_create(const char* url) {
  Session* s = new Session();
  s->url = url ? url : "";
  return s;
}

void srs_rtmp_set_timeout(srs_rtmp_t rtmp, int connect_ms, int io_ms) {
  Session* s = AsSession(rtmp);
  if (!s)
    return;
  // Zero or less selects the default. New values apply from the next connection on; an open socket
  // keeps its own.
  s->connect_ms = connect_ms > 0 ? connect_ms : 5000;
  s->io_ms = io_ms > 0 ? io_ms : 5000;
}

int srs_rtmp_handshake(srs_rtmp_t rtmp) {
  Session* s = AsSession(rtmp);
  if (!s)
    return -1;
  return OpenRtmp(s) == 0 ? 0 : -1;
}

int srs_rtmp_connect_app(srs_rtmp_t rtmp) {
  Session* s = AsSession(rtmp);
  if (!s)
    return -1;
  // The first call after a handshake uses up the command already sent; a later one, or one without
  // a live connection, falls through to a new connection.
  if (s->connect_pending && s->rtmp && RTMP_IsConnected(s->rtmp)) {
    s->connect_pending = false;
    return 0;
  }
  // librtmp cannot connect twice on one connection: open a new one.
  if (OpenRtmp(s) != 0)
    return -1;
  s->connect_pending = false;
  return 0;
}

int srs_rtmp_publish_stream(srs_rtmp_t rtmp) {
  Session* s = AsSession(rtmp);
  if (!s || !s->rtmp || !RTMP_IsConnected(s->rtmp))
    return -1;
  int ok;
  {
    ScopedNoSigpipe guard;
    // Reads the server's replies, including the one to the connect command, and requests the
    // stream until it is publishing or the attempt fails.
    ok = RTMP_ConnectStream(s->rtmp, 0);
  }
  if (!ok || !RTMP_IsConnected(s->rtmp))
    return -1;
  return SendChunkSize(s) == 0 ? 0 : -1;
}

int srs_h264_write_raw_frames(srs_rtmp_t rtmp,
                              char* frames,
                              int frames_size,
                              uint32_t dts,
                              uint32_t pts) {
  Session* s = AsSession(rtmp);
  if (!s || !s->rtmp || !RTMP_IsConnected(s->rtmp))
    return ERROR_RTMP_NOT_CONNECTED;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(frames);
  size_t n = frames_size > 0 ? static_cast<size_t>(frames_size) : 0;
  int error = 0;
  // For 00 00 00 01 67 00 00 01 65, pos is 0 and the NAL 67 spans 4 to 5; the next code at 5 gives
  // the NAL 65 at 8. Bytes before the first start code are skipped.
  size_t pos = NextStartCode(data, n, 0);
  while (pos < n) {
    size_t sc = StartCode(data + pos, n - pos);
    size_t nal = pos + sc;
    size_t next = NextStartCode(data, n, nal);
    if (next > nal) {
      int rv = WriteNal(s, data + nal, next - nal, dts, pts);
      if (rv != 0) {
        error = rv;
        // A lost connection ends the call, while a duplicate or dropped NAL is noted and the rest
        // still go out. A later success does not clear the noted error.
        if (rv == ERROR_RTMP_NOT_CONNECTED || rv == ERROR_RTMP_SEND)
          return rv;
      }
    }
    pos = next;
  }
  return error;
}

int srs_audio_write_raw_frame(srs_rtmp_t rtmp,
                              char sound_format,
                              char sound_rate,
                              char sound_size,
                              char sound_type,
                              char* frame,
                              int frame_size,
                              uint32_t timestamp) {
  Session* s = AsSession(rtmp);
  if (!s || !s->rtmp || !RTMP_IsConnected(s->rtmp))
    return ERROR_RTMP_NOT_CONNECTED;
  // Format 10 with rate 3, size 1 and type 1 gives 0xAF.
  uint8_t first = static_cast<uint8_t>(((sound_format & 0x0F) << 4) |
                                       ((sound_rate & 3) << 2) |
                                       ((sound_size & 1) << 1) |
                                       (sound_type & 1));
  const uint8_t* data = reinterpret_cast<const uint8_t*>(frame);
  size_t n = frame_size > 0 ? static_cast<size_t>(frame_size) : 0;
  if (sound_format != 10)
    return -1;
  size_t pos = 0;
  while (pos + 7 <= n) {
    if (data[pos] != 0xFF || (data[pos + 1] & 0xF0) != 0xF0)
      return -1;
    // A cleared protection bit means a two-byte CRC follows the seven header bytes.
    size_t header = (data[pos + 1] & 1) ? 7 : 9;
    // The 13-bit length includes the header: bytes 3 to 5 of 80 20 1F give 0x20 << 3, or 256.
    size_t length = ((data[pos + 3] & 3) << 11) | (data[pos + 4] << 3) |
                    (data[pos + 5] >> 5);
    // Also keeps length - header from wrapping and ensures that the loop advances.
    if (length < header || pos + length > n)
      return -1;
    // The configuration comes from the connection's first frame. Bytes 2 and 3 of 50 80 give
    // profile 2, frequency index 4 and 2 channels, packed as 12 10.
    if (!s->aac_header_sent) {
      uint8_t profile = (data[pos + 2] >> 6) + 1;
      uint8_t freq = (data[pos + 2] >> 2) & 0x0F;
      uint8_t channels =
          static_cast<uint8_t>(((data[pos + 2] & 1) << 2) | (data[pos + 3] >> 6));
      uint8_t config[4] = {first, 0,
                           static_cast<uint8_t>((profile << 3) | (freq >> 1)),
                           static_cast<uint8_t>(((freq & 1) << 7) |
                                                (channels << 3))};
      int rv = SendPacket(s, 0x08, kAudioChannel, config, sizeof(config),
                          timestamp);
      if (rv != 0)
        return rv;
      s->aac_header_sent = true;
    }
    std::vector<uint8_t> body;
    body.reserve(length - header + 2);
    body.push_back(first);
    body.push_back(1);
    body.insert(body.end(), data + pos + header, data + pos + length);
    int rv =
        SendPacket(s, 0x08, kAudioChannel, body.data(), body.size(), timestamp);
    if (rv != 0)
      return rv;
    pos += length;
  }
  return 0;
}

void srs_rtmp_destroy(srs_rtmp_t rtmp) {
  Session* s = AsSession(rtmp);
  if (!s)
    return;
  {
    // Closing a published stream still sends messages, which may hit a broken connection.
    ScopedNoSigpipe guard;
    CloseRtmp(s);
  }
  delete s;
}

int srs_h264_startswith_annexb(char* data, int size, int* pnb_start_code) {
  if (!data || size < 3)
    return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
  int zeros = 0;
  // Counts every leading zero, so 00 00 00 00 01 reports 5, where StartCode knows only lengths 3
  // and 4.
  while (zeros < size && p[zeros] == 0)
    ++zeros;
  if (zeros < 2 || zeros >= size || p[zeros] != 1)
    return 0;
  if (pnb_start_code)
    *pnb_start_code = zeros + 1;
  return 1;
}
