/*
 * Publishes H.264 and AAC to an RTMP server through librtmp, from a queue that one push thread
 * empties. The send methods queue data on the caller's thread; Run pops it, and sendQueued shapes
 * it into message bodies that sendPacket writes. connectUrl opens the connection and starts the
 * thread, and disconnect stops and joins it and resets the stream state. m_lock guards the
 * connection, while m_running and m_closing carry a stop between threads. A failed send is
 * reported to the listener on the push thread, where connectUrl and disconnect take a different
 * path because a thread cannot join itself.
 */
#include "src/livecast/rtmppusher.h"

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
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <librtmp/log.h>
#include <librtmp/rtmp.h>

#include "src/livecast/rtmpqueue.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

// Video and audio each have a chunk stream of their own; 9 and 8 are RTMP's message types for
// video and audio.
constexpr int kVideoChunkStream = 4;
constexpr int kAudioChunkStream = 5;
constexpr int kVideoMessage = 9;
constexpr int kAudioMessage = 8;
// Connect, reads and writes of the connection give up after this long.
constexpr int kIoTimeoutSeconds = 5;
// Upper limit for a whole sequence header body: its 16 fixed bytes leave 1008 for SPS and PPS
// together.
constexpr size_t kAvcHeaderCapacity = 1024;
constexpr size_t kAdtsHeaderLength = 7;

// The pusher whose push thread this is.
thread_local const RtmpPusher* t_pushing = nullptr;

// A write to a connection the server has reset raises SIGPIPE, which ends
// the process by default: blocked on the calling thread while librtmp
// writes, and one that came meanwhile is taken away.
class ScopedNoSigpipe {
 public:
  // Notes whether a SIGPIPE was already waiting, so that the destructor takes away only one that
  // came under this guard. Guards may nest: an inner one finds the outer one's signal pending,
  // leaves it, and restores a mask in which SIGPIPE is still blocked.
  ScopedNoSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    pending_before_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~ScopedNoSigpipe() {
    if (!pending_before_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        // The zero time-out consumes the pending signal without waiting; only an interrupted call
        // is repeated.
        struct timespec zero = {0, 0};
        while (sigtimedwait(&pipe_, nullptr, &zero) == -1 && errno == EINTR) {
        }
      }
    }
    // Has to follow the removal above, since unblocking with the signal still pending would
    // deliver it.
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool pending_before_ = false;
};

// Appends the low 16 bits, high byte first: 300 becomes 01 2C.
void Put16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v >> 8));
  b->push_back(static_cast<uint8_t>(v));
}

// Appends all 32 bits, high byte first; BuildAvcNalUnits uses it for the length before each NAL
// unit.
void Put32(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v >> 24));
  b->push_back(static_cast<uint8_t>(v >> 16));
  b->push_back(static_cast<uint8_t>(v >> 8));
  b->push_back(static_cast<uint8_t>(v));
}

bool HasStartCode4(const uint8_t* p, size_t n) {
  return n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1;
}

// The position of the next 00 00 01 at or after |from|, or |n|.
size_t NextStartCode(const uint8_t* p, size_t from, size_t n) {
  // The bound keeps the three-byte look inside the buffer. A 4-byte start code is found at its
  // second zero, so its first one still lies before the returned position.
  for (size_t i = from; i + 2 < n; ++i) {
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1)
      return i;
  }
  return n;
}

}  // namespace

// Lays out the FLV video tag body that carries the decoder configuration: 11 fixed bytes, the SPS
// length and SPS, a count of one, then the PPS length and PPS. On false the body is left empty.
bool BuildAvcSequenceHeader(const uint8_t* sps,
                            int spsLength,
                            const uint8_t* pps,
                            int ppsLength,
                            std::vector<uint8_t>* body) {
  body->clear();
  // Bytes 1 to 3 of the SPS are copied below, hence the minimum of 4. The length checks come first
  // so that a negative length is refused before the casts to size_t.
  if (!sps || !pps || spsLength < 4 || ppsLength < 1 ||
      16 + static_cast<size_t>(spsLength) + static_cast<size_t>(ppsLength) >
          kAvcHeaderCapacity)
    return false;
  body->reserve(16 + spsLength + ppsLength);
  // 0x17 is a key frame in AVC, the next byte 0 marks a sequence header, three bytes of
  // composition time follow, and 1 is the configuration version.
  body->insert(body->end(), {0x17, 0x00, 0x00, 0x00, 0x00, 0x01});
  body->push_back(sps[1]);
  body->push_back(sps[2]);
  body->push_back(sps[3]);
  // 0xFF announces NAL lengths of 4 bytes, which must agree with the Put32 in BuildAvcNalUnits;
  // 0xE1 announces one SPS.
  body->push_back(0xFF);
  body->push_back(0xE1);
  Put16(body, spsLength);
  body->insert(body->end(), sps, sps + spsLength);
  body->push_back(0x01);
  Put16(body, ppsLength);
  body->insert(body->end(), pps, pps + ppsLength);
  return true;
}

// Replaces start codes by 4-byte lengths behind a 5-byte tag header. For 00 00 00 01 65 AA 00 00
// 00 01 41 BB the search from 4 stops at 7, the zero at 6 is cut off, and 65 AA is written with
// length 2; the search goes on from 10 and 41 BB follows with length 2, 17 bytes in all. False
// means that the data does not begin with a 4-byte start code.
bool BuildAvcNalUnits(const uint8_t* data,
                      int length,
                      bool keyFrame,
                      std::vector<uint8_t>* body) {
  body->clear();
  const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  if (!data || !HasStartCode4(data, n))
    return false;
  // A start code with nothing behind it is accepted but gives an empty body, which send264FrameEx
  // takes as nothing to send.
  if (n == 4)
    return true;
  body->reserve(n + 5 + 4);
  body->insert(body->end(), {static_cast<uint8_t>(keyFrame ? 0x17 : 0x27),
                             0x01, 0x00, 0x00, 0x00});
  size_t begin = 4;
  while (begin < n) {
    size_t next = NextStartCode(data, begin, n);
    size_t end = next;
    // A 4-byte start code leaves its first zero behind the NAL unit.
    if (next < n && end > begin && data[end - 1] == 0)
      --end;
    // Start codes that follow each other directly enclose no bytes and must not yield a unit of
    // length 0.
    if (end > begin) {
      Put32(body, static_cast<uint32_t>(end - begin));
      body->insert(body->end(), data + begin, data + end);
    }
    begin = next < n ? next + 3 : n;
  }
  // Only the tag header was written, so the body is emptied to give the same result as a lone
  // start code.
  if (body->size() == 5)
    body->clear();
  return true;
}

// Packs object type, sampling index and channel count from the ADTS header into the 2-byte AAC
// configuration. With frame[2] = 0x50 and frame[3] = 0x80 the type is 2, the index 4 and the
// channels 2, which gives 12 10.
bool AacConfigFromAdts(const uint8_t* frame, int length, uint8_t config[2]) {
  if (!frame || length < static_cast<int>(kAdtsHeaderLength))
    return false;
  const uint8_t objectType = (frame[2] >> 6) + 1;
  const uint8_t index = (frame[2] >> 2) & 15;
  const uint8_t channels = ((frame[2] & 1) << 2) | (frame[3] >> 6);
  config[0] = static_cast<uint8_t>((objectType << 3) | (index >> 1));
  config[1] = static_cast<uint8_t>(((index & 1) << 7) | (channels << 3));
  return true;
}

std::string MaskRtmpUrl(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t appStart = url.find('/', hostStart);
  if (appStart == std::string::npos) {
    const size_t query = url.find('?', hostStart);
    return query == std::string::npos ? url : url.substr(0, query) + "?***";
  }
  const size_t query = url.find('?', appStart);
  const size_t streamStart = url.find('/', appStart + 1);
  // A slash behind the question mark belongs to the query and does not start a stream name.
  if (streamStart != std::string::npos &&
      (query == std::string::npos || streamStart < query))
    return url.substr(0, streamStart + 1) + "***";
  if (query != std::string::npos)
    return url.substr(0, query) + "?***";
  return url;
}

RtmpPusher::RtmpPusher(IRtmpPusher::Listener* listener) : m_listener(listener) {}

// The push thread reads the queue, so it has to be stopped by disconnect before the queue is
// deleted.
RtmpPusher::~RtmpPusher() {
  disconnect();
  delete m_queue.exchange(nullptr);
}

bool RtmpPusher::onPushThread() const {
  return t_pushing == this;
}

// Replaces any current connection; returns 0, or 1001 on failure. Called from outside it also
// starts the push thread, while a call from within the listener's callback reuses the thread it
// runs on.
int RtmpPusher::connectUrl(const std::string& url) {
  RTLOG_F(LS_INFO) << "strRtmpUrl=" << MaskRtmpUrl(url);
  const bool pushThread = onPushThread();
  disconnect();

  ConnectHook hook;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Only a connect from outside lifts the stop. A reconnect on the push thread leaves the flag
    // alone, or it would wipe out a disconnect that another thread has just begun.
    if (!pushThread)
      m_closing = false;
    hook = m_connectHook;
  }
  // The connect runs without the pusher's lock, so that a disconnect from
  // another thread is not held behind it; the disconnect cuts it short.
  RTMP* rtmp = nullptr;
  std::vector<char> urlText;
  if (hook) {
    if (!hook(url)) {
      RTLOG_F(LS_WARNING) << "RTMP_Connect failed!";
      return 1001;
    }
  } else if (connectLibrtmp(url, &rtmp, &urlText) != 0) {
    return 1001;
  }

  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // disconnect sets the flag under this same lock. Either it came first and the new connection is
  // given up here, or it comes later and finds m_running true.
  if (m_closing) {
    // The push is being stopped from outside while this connect ran.
    RTLOG_F(LS_WARNING) << "RTMP_ConnectStream failed!";
    if (rtmp) {
      ScopedNoSigpipe guard;
      RTMP_Close(rtmp);
      RTMP_Free(rtmp);
    }
    return 1001;
  }
  // The old connection points into m_url, so it is freed before the text is swapped. The swap
  // hands over the buffer itself, which keeps the new connection's pointers valid.
  closeConnection();
  if (hook) {
    m_hookConnected = true;
  } else {
    m_pstRtmp = rtmp;
    m_url.swap(urlText);
  }
  // Set before the thread starts, because Run leaves its loop as soon as this is false.
  m_running = true;
  RTLOG_F(LS_INFO) << "use rtmp queue: drop blocked frame, calc bitrate.";
  // Made once and kept until the destructor: the send methods load the pointer without the lock,
  // so a disconnect only empties the queue.
  if (!m_queue.load()) {
    RtmpQueue* queue = new RtmpQueue;
    if (m_bitrateListener)
      queue->SetBitrateListener(m_bitrateListener);
    m_queue = queue;
  }
  if (!pushThread && !m_pushThread) {
    m_pushThread = new rtcbase::RtThread(nullptr);
    m_pushThread->SetName("push rtmp stream", this);
    m_pushThread->Start(this);
  }
  return 0;
}

// Opens the TCP connection and hands the descriptor to librtmp. On -1 the descriptor is already
// closed and rtmp has not been given it.
int RtmpPusher::connectSocket(RTMP* rtmp) {
  // The host is a pointer and a length into the URL text, not a terminated string, so it is copied
  // out.
  const std::string host(rtmp->Link.hostname.av_val,
                         rtmp->Link.hostname.av_len);
  const int port = rtmp->Link.port != 0 ? rtmp->Link.port : 1935;
  struct addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), std::to_string(port).c_str(),
                                  &hints, &found) != 0 ||
      !found) {
    RTLOG_F(LS_WARNING) << "RTMP_Connect failed!";
    return -1;
  }
  const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC,
                        IPPROTO_TCP);
  if (fd < 0) {
    freeaddrinfo(found);
    RTLOG_F(LS_WARNING) << "RTMP_Connect failed!";
    return -1;
  }
  // Non-blocking for the connect alone, so that the wait can be bounded and interrupted; blocking
  // mode returns below for librtmp's reads and writes.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  int rc = connect(fd, found->ai_addr, found->ai_addrlen);
  freeaddrinfo(found);
  if (rc != 0 && errno == EINPROGRESS) {
    // Waited for in short turns, so that a disconnect is seen soon.
    const int64_t bound = static_cast<int64_t>(connectTimeoutMs());
    int64_t waited = 0;
    // Stays -1 when the time runs out, a disconnect arrives or poll fails; only a finished connect
    // without a socket error sets 0.
    rc = -1;
    while (waited < bound && !m_closing) {
      struct pollfd p = {fd, POLLOUT, 0};
      // The last turn is cut to what is left: a bound of 120 ms gives turns of 50, 50 and 20.
      const int turn = static_cast<int>(std::min<int64_t>(50, bound - waited));
      const int ready = poll(&p, 1, turn);
      if (ready < 0 && errno != EINTR)
        break;
      if (ready > 0) {
        // A writable socket only says that the connect has ended; SO_ERROR tells whether it
        // succeeded.
        int error = 0;
        socklen_t length = sizeof(error);
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        rc = error == 0 ? 0 : -1;
        break;
      }
      waited += turn;
    }
  }
  if (rc != 0) {
    close(fd);
    RTLOG_F(LS_WARNING) << "RTMP_Connect failed!";
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // librtmp bounds reads only; a server that stops reading must not hold
  // a send for ever.
  struct timeval tv = {kIoTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  // From here the descriptor belongs to rtmp and is closed by RTMP_Close.
  rtmp->m_sb.sb_socket = fd;
  return 0;
}

// Performs set-up, TCP connect, handshake and stream creation on a connection that no other thread
// sees yet. Only on success is it stored in out, and the caller then owns it together with
// urlText; on failure it is freed here.
int RtmpPusher::connectLibrtmp(const std::string& url,
                               RTMP** out,
                               std::vector<char>* urlText) {
  // A local static, so librtmp's process-wide log level is set on the first connect only.
  static const bool quiet = (RTMP_LogSetLevel(RTMP_LOGCRIT), true);
  (void)quiet;
  RTMP* rtmp = RTMP_Alloc();
  if (!rtmp) {
    RTLOG_F(LS_WARNING) << "RTMP_Alloc failed!";
    return 1001;
  }
  RTMP_Init(rtmp);
  // librtmp keeps pointers into the text it parsed: it moves with the
  // connection.
  urlText->assign(url.begin(), url.end());
  urlText->push_back('\0');
  // Closing may write to the server, hence the guard; the 1001 lets each failing step return this
  // call directly.
  auto fail = [rtmp] {
    {
      ScopedNoSigpipe guard;
      RTMP_Close(rtmp);
    }
    RTMP_Free(rtmp);
    return 1001;
  };
  if (!RTMP_SetupURL(rtmp, urlText->data())) {
    RTLOG_F(LS_WARNING) << "RTMP_SetupURL failed!";
    return fail();
  }
  // Has to precede RTMP_ConnectStream, as it makes librtmp ask to publish instead of play.
  RTMP_EnableWrite(rtmp);
  rtmp->Link.timeout = kIoTimeoutSeconds;
  // The TCP connect is ours, bounded by the time-out (librtmp's waits for
  // as long as the system retries); the handshake is librtmp's.
  if (connectSocket(rtmp) != 0)
    return fail();
  {
    ScopedNoSigpipe guard;
    if (!RTMP_Connect1(rtmp, nullptr)) {
      RTLOG_F(LS_WARNING) << "RTMP_Connect failed!";
      return fail();
    }
    if (!RTMP_ConnectStream(rtmp, 0)) {
      RTLOG_F(LS_WARNING) << "RTMP_ConnectStream failed!";
      return fail();
    }
  }
  *out = rtmp;
  return 0;
}

int RtmpPusher::connectTimeoutMs() const {
  return m_connectTimeoutMs.load();
}

// Ends the push and may be called repeatedly. From outside, the order is to raise the stop, empty
// the queue, join the thread and then close the connection. On the push thread the join is left
// out and m_closing stays untouched, so a reconnect can follow.
void RtmpPusher::disconnect() {
  const bool pushThread = onPushThread();
  bool wasRunning;
  if (pushThread) {
    wasRunning = m_running.exchange(false);
  } else {
    // Under the lock: a reconnect on the push thread holds it until it
    // knows whether to run on, and must see this stop.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_closing = true;
    wasRunning = m_running.exchange(false);
  }
  if (wasRunning) {
    RTLOG_F(LS_INFO) << "begin ...";
    if (RtmpQueue* queue = m_queue.load())
      queue->CleanQueue();
  }
  // The push thread is joined without the pusher's lock: it may be sending.
  if (!pushThread) {
    rtcbase::RtThread* thread = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(m_lock);
      // Taking the pointer under the lock leaves one caller with the thread, so two disconnects at
      // once do not both delete it.
      std::swap(thread, m_pushThread);
    }
    if (thread) {
      thread->Stop();
      delete thread;
    }
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Comes after the join when called from outside, so the push thread is no longer sending.
    // Clearing the header state makes the next connection start with fresh codec headers.
    closeConnection();
    m_aacConfig.clear();
    m_spsPpsKnown = false;
    m_aacHeaderSent = false;
  }
  if (wasRunning)
    RTLOG_F(LS_INFO) << "end.";
}

// Called with m_lock held; does nothing more than clear the hook flag when there is no librtmp
// connection.
void RtmpPusher::closeConnection() {
  m_hookConnected = false;
  if (!m_pstRtmp)
    return;
  {
    ScopedNoSigpipe guard;
    RTMP_Close(m_pstRtmp);
  }
  RTMP_Free(m_pstRtmp);
  m_pstRtmp = nullptr;
}

// Returns what the queue's PushPacket returns, and false when there is no queue or no data. The
// time stamp keeps its low 32 bits, so a pts of 4294967296 is queued as 0.
bool RtmpPusher::queuePacket(int kind,
                             uint64_t pts,
                             const uint8_t* data,
                             int length,
                             bool key) {
  RtmpQueue* queue = m_queue.load();
  if (!queue || !data || length <= 0)
    return false;
  return queue->PushPacket(kind, static_cast<uint32_t>(length),
                           static_cast<uint32_t>(pts), data, key);
}

// The body is built here on the caller's thread, so sendQueued can write it unchanged. Setting the
// flag afterwards opens the way for sendVideoFrame.
bool RtmpPusher::send264spspps(uint64_t pts,
                               const uint8_t* sps,
                               int spsLength,
                               const uint8_t* pps,
                               int ppsLength) {
  std::vector<uint8_t> body;
  if (!BuildAvcSequenceHeader(sps, spsLength, pps, ppsLength, &body)) {
    RTLOG_F(LS_WARNING) << "invalid sps/pps, spsLength=" << spsLength
                        << ",ppsLength=" << ppsLength;
    return false;
  }
  const bool dropped = queuePacket(kRtmpAvcHeader, pts, body.data(),
                                   static_cast<int>(body.size()), true);
  m_spsPpsKnown = true;
  return dropped;
}

bool RtmpPusher::sendVideoFrame(uint64_t pts,
                                const uint8_t* data,
                                int length,
                                bool keyFrame) {
  // A decoder can do nothing with frames before the SPS and PPS, so they are not queued.
  if (!m_spsPpsKnown)
    return false;
  return queuePacket(kRtmpNalUnits, pts, data, length, keyFrame);
}

bool RtmpPusher::sendAdtsAudio(uint64_t pts, const uint8_t* data, int length) {
  return queuePacket(kRtmpAdtsAudio, pts, data, length, false);
}

bool RtmpPusher::sendAacAudio(uint64_t pts, const uint8_t* data, int length) {
  return queuePacket(kRtmpAacPayload, pts, data, length, false);
}

// Remembered for a queue that connectUrl makes later and passed on at once to an existing one; the
// shared lock keeps a listener from slipping between the two.
void RtmpPusher::SetBitrateListener(IBitrateListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_bitrateListener = listener;
  if (RtmpQueue* queue = m_queue.load())
    queue->SetBitrateListener(listener);
}

// Body of the push thread: sends one packet at a time until m_running is false, resting 10 ms when
// the queue is empty.
void RtmpPusher::Run(rtcbase::RtThread* thread) {
  const std::string name = thread ? thread->name() : std::string();
  RTLOG_F(LS_INFO) << "Thread: " << name << " begin run...";
  // Lets connectUrl and disconnect recognise a call that comes from the listener below.
  t_pushing = this;
  // Every write of this thread may meet a reset connection.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  while (m_running) {
    RtmpQueue* queue = m_queue.load();
    RtmpPacket* packet = queue ? queue->PopPacket() : nullptr;
    if (!packet) {
      rtcbase::RtThread::sleepMs(10);
      continue;
    }
    int rv = sendQueued(*packet);
    // A popped packet belongs to this loop and is freed whether or not it was sent.
    delete packet;
    // A send that fails because of a deliberate stop is not reported as a lost connection.
    if (!m_running)
      break;
    // Called without m_lock, which sendQueued has released. If the listener reconnects, m_running
    // is true again and the loop goes on; if it only disconnects, the loop ends.
    if (rv != 0 && m_listener)
      m_listener->onDisconnect(rv);
  }
  t_pushing = nullptr;
  RTLOG_F(LS_INFO) << "Thread: " << name << " exit";
}

// Holds the lock for the whole packet, so the connection cannot be closed in the middle of a
// write. The result is 0 for sent or skipped data and 1001 for a failure that Run reports.
int RtmpPusher::sendQueued(const RtmpPacket& packet) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const uint8_t* data = packet.payload.data();
  const int length = static_cast<int>(packet.payload.size());
  switch (packet.kind) {
    case kRtmpNalUnits:
      return send264FrameEx(packet);
    case kRtmpAvcHeader:
      return sendPacket(kVideoMessage, packet.timestamp, data, length);
    case kRtmpAdtsAudio: {
      uint8_t config[2];
      // Skipped with 0, since a bad audio frame says nothing about the connection.
      if (!AacConfigFromAdts(data, length, config)) {
        RTLOG_F(LS_WARNING) << "not an ADTS frame, length=" << length;
        return 0;
      }
      if (sendAacHeaderIfChanged(config, packet.timestamp) != 0) {
        RTLOG_F(LS_ERROR) << "sendPacket failed";
        return 1001;
      }
      // A frame that consists of its header alone has no audio to send. Otherwise the 7 header
      // bytes are replaced by AF 01, which marks raw AAC.
      if (m_aacHeaderSent && length > static_cast<int>(kAdtsHeaderLength)) {
        std::vector<uint8_t> body = {0xAF, 0x01};
        body.insert(body.end(), data + kAdtsHeaderLength, data + length);
        if (sendPacket(kAudioMessage, packet.timestamp, body.data(),
                       body.size()) != 0) {
          RTLOG_F(LS_ERROR) << "sendPacket failed";
          return 1001;
        }
      }
      return 0;
    }
    case kRtmpAacPayload: {
      // Exactly two bytes are taken as the AAC configuration; any other length is a raw frame,
      // which is skipped until a configuration has come.
      if (length == 2) {
        if (sendAacHeaderIfChanged(data, packet.timestamp) != 0) {
          RTLOG_F(LS_ERROR) << "sendPacket failed";
          return 1001;
        }
        return 0;
      }
      if (m_aacHeaderSent) {
        std::vector<uint8_t> body = {0xAF, 0x01};
        body.insert(body.end(), data, data + length);
        if (sendPacket(kAudioMessage, packet.timestamp, body.data(),
                       body.size()) != 0) {
          RTLOG_F(LS_ERROR) << "sendPacket failed";
          return 1001;
        }
      }
      return 0;
    }
    default:
      return 0;
  }
}

int RtmpPusher::send264FrameEx(const RtmpPacket& packet) {
  std::vector<uint8_t> body;
  if (!BuildAvcNalUnits(packet.payload.data(),
                        static_cast<int>(packet.payload.size()), packet.key,
                        &body)) {
    RTLOG_F(LS_WARNING) << "ERROR: not h264 frame";
    return 1001;
  }
  // Asked again although sendVideoFrame did so, because a disconnect may have cleared the flag
  // since the frame was queued.
  if (!m_spsPpsKnown || body.empty())
    return 0;
  if (sendPacket(kVideoMessage, packet.timestamp, body.data(), body.size()) !=
      0) {
    RTLOG_F(LS_ERROR) << "sendPacket failed\n";
    return 1001;
  }
  return 0;
}

// Sends the configuration as AF 00 plus its two bytes, but only when it differs from the last one.
// After a disconnect the stored value is empty, so the first configuration always goes out.
int RtmpPusher::sendAacHeaderIfChanged(const uint8_t config[2],
                                       uint32_t timestamp) {
  // The explicit length keeps zero bytes, which would otherwise end the string.
  const std::string next(reinterpret_cast<const char*>(config), 2);
  if (m_aacConfig == next)
    return 0;
  m_aacConfig = next;
  m_aacHeaderSent = true;
  const uint8_t body[4] = {0xAF, 0x00, config[0], config[1]};
  return sendPacket(kAudioMessage, timestamp, body, sizeof(body));
}

// Writes one message and returns 0, or 1001 when there is no connection or the write fails. Called
// from sendQueued's path with m_lock held.
int RtmpPusher::sendPacket(int messageType,
                           uint32_t timestamp,
                           const uint8_t* body,
                           size_t size) {
  if (m_wireHook) {
    if (!m_hookConnected) {
      RTLOG(LS_ERROR) << __FILE__ << ":" << __LINE__
                      << ", rtcimp::RtmpPusher::sendPacket Failed: "
                         "NULL == m_pstRtmp";
      return 1001;
    }
    const std::vector<uint8_t> copy(body, body + size);
    if (!m_wireHook(messageType,
                    messageType == kVideoMessage ? kVideoChunkStream
                                                 : kAudioChunkStream,
                    timestamp, copy)) {
      RTLOG_F(LS_WARNING) << "RTMP_SendPacket failed";
      return 1001;
    }
    return 0;
  }
  if (!m_pstRtmp) {
    RTLOG(LS_ERROR) << __FILE__ << ":" << __LINE__
                    << ", rtcimp::RtmpPusher::sendPacket Failed: "
                       "NULL == m_pstRtmp";
    return 1001;
  }
  RTMPPacket packet;
  RTMPPacket_Reset(&packet);
  if (!RTMPPacket_Alloc(&packet, static_cast<uint32_t>(size))) {
    RTLOG_F(LS_WARNING) << "RTMP_SendPacket failed";
    return 1001;
  }
  // librtmp puts chunk headers into the packet's own buffer, so it needs a writable copy with the
  // room RTMPPacket_Alloc reserves in front.
  memcpy(packet.m_body, body, size);
  packet.m_nChannel =
      messageType == kVideoMessage ? kVideoChunkStream : kAudioChunkStream;
  // The full header carries the time stamp itself instead of a difference to the previous message
  // on the channel.
  packet.m_headerType = RTMP_PACKET_SIZE_LARGE;
  packet.m_packetType = static_cast<uint8_t>(messageType);
  packet.m_nTimeStamp = timestamp;
  packet.m_hasAbsTimestamp = 0;
  // The stream id that the server assigned during RTMP_ConnectStream.
  packet.m_nInfoField2 = m_pstRtmp->m_stream_id;
  packet.m_nBodySize = static_cast<uint32_t>(size);
  int ok;
  {
    ScopedNoSigpipe guard;
    ok = RTMP_SendPacket(m_pstRtmp, &packet, 0);
  }
  RTMPPacket_Free(&packet);
  if (!ok) {
    RTLOG_F(LS_WARNING) << "RTMP_SendPacket failed";
    return 1001;
  }
  return 0;
}

void RtmpPusher::setConnectTimeoutForTesting(int ms) {
  m_connectTimeoutMs = ms;
}

// The two hooks belong together: the connect hook marks the connection as open and the wire hook
// requires that mark. With only one of them set, sendPacket returns 1001.
void RtmpPusher::setConnectionForTesting(ConnectHook connect, WireHook wire) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_connectHook = std::move(connect);
  m_wireHook = std::move(wire);
}

}  // namespace rtcimp
