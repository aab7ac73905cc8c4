/*
 * Turns the mixer's sound and pictures into a live RTMP push. onAudioData fills a PCM ring and
 * RenderFrame keeps the newest picture; the cast thread in Run takes both out and encodes them,
 * and the encoder calls back into the onEncoded methods on that thread, which stamp the data and
 * pass it to the pusher. m_lock guards the ring, the pending picture and the setting up and
 * freeing of the pipeline, while encoding runs outside it. m_status steers the rest: above
 * kStopped the thread runs and input is accepted, and only at kPushing does encoded output go out.
 */
#include "src/livecast/medialivecast.h"

#include "src/audio/audioimp.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

namespace {

// Twenty blocks of 10 ms are 200 ms of sound. With 882-byte blocks that is 17640 bytes, which fits
// the 16-bit size the ring is built with.
constexpr int kRingFrames = 20;
constexpr int kDropWarnEvery = 51;
// One 1024-sample AAC frame at 44.1 kHz.
constexpr uint64_t kAacFrameMicros = 23219;
// How far audio time may drift from the clock. Audio that falls further
// behind jumps ahead to the clock; audio that would run further ahead (sound
// that came in faster than real time, as when the mixer catches up after a
// stall) is dropped frame by frame, since stamping it back into the past
// would make the stream's audio time go backwards.
constexpr int64_t kResyncMicros = 196608;
// Chosen to make the sums in countForStats simple: bytes x 8 / 3072 ms is bytes / 384 in kbit/s,
// and frames / 3 is close to frames per second.
constexpr uint32_t kStatsWindowMs = 3072;
constexpr int64_t kOneSecondNs = 1000000000;
constexpr int kIdleSleepMs = 10;

}  // namespace

MediaLivecast::MediaLivecast(Owner* owner) : m_owner(owner) {
  RTLOG_THIS(LS_INFO) << "owner=" << static_cast<const void*>(owner);
}

MediaLivecast::~MediaLivecast() {
  // The owner stops the push first; a pipeline left running stops here
  // rather than leave its threads on a dead object.
  uninit();
}

// Returns 0 without looking at the arguments when a push is already running. A bad URL returns its
// own code, while a failed encoder or connection is torn down again and returns 1015. Each failure
// leaves m_status at kStopped, so init can be called again.
int MediaLivecast::init(const std::string& pushUrl,
                        const vexo::nyx::CameraCapability& format,
                        bool hwPriority) {
  if (m_status.load() > kStopped) {
    RTLOG_F(LS_INFO) << "MediaLivecast has init. m_status=" << m_status.load();
    return 0;
  }
  int rv = InputStringArgValid(pushUrl);
  if (rv != 0) {
    RTLOG(LS_ERROR) << __FILE__ << ":" << __LINE__
                    << ", rtcimp::MediaLivecast::init Failed: (RT_FAILED(rv))";
    return rv;
  }
  RTLOG_F(LS_INFO) << "begin... pushUrl=" << MaskRtmpUrl(pushUrl)
                   << ",hw_priority=" << hwPriority;
  m_status = kStarting;

  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_encoder = new MediaEncImp(this);
  rv = m_encoder->Init(format, hwPriority);
  if (rv != 0) {
    RTLOG_F(LS_WARNING) << "MediaEncImp Init failed, ret=" << rv;
    m_encoder->Release();
    delete m_encoder;
    m_encoder = nullptr;
    m_status = kStopped;
    return 1015;
  }
  m_window_frames = 0;
  m_window_bytes = 0;
  m_window_start = CRtTimeValue::Time();
  // The zero point of the stream's timestamps. A reconnect does not touch it, so stream time runs
  // on across a lost connection.
  m_pts_begin = CRtTimeValue::TimeMicros();
  // 0 means that no audio time exists yet; onEncodedAudio then starts from the clock.
  m_pts_audio = 0;
  m_dropped_ahead = 0;

  m_rtmppusher = m_pusher_factory ? m_pusher_factory(this) : new RtmpPusher(this);
  rv = m_rtmppusher ? m_rtmppusher->connectUrl(pushUrl) : 1001;
  if (rv != 0) {
    RTLOG_F(LS_WARNING) << "m_rtmppusher connectUrl failed, ret=" << rv;
    delete m_rtmppusher;
    m_rtmppusher = nullptr;
    m_encoder->Release();
    delete m_encoder;
    m_encoder = nullptr;
    m_status = kStopped;
    return 1015;
  }
  m_pushUrl = pushUrl;
  m_failReported = false;
  // The pusher now holds the encoder for its congestion feedback, so the encoder must outlive it;
  // uninit deletes them in that order.
  m_rtmppusher->SetBitrateListener(m_encoder);

  // The ring holds whole encoder blocks, so it is sized from the encoder.
  if (m_input_frame.empty()) {
    m_inpt_len = m_encoder->inputLength();
    m_input_frame.assign(m_inpt_len, 0);
  }
  if (!m_buff_pcm)
    m_buff_pcm.reset(new PcmRingBuffer(
        static_cast<uint16_t>(m_inpt_len * kRingFrames)));
  // Set before the thread starts. Otherwise the onEncoded methods would drop the first output,
  // which carries the parameter sets a player needs.
  m_status = kPushing;
  m_dropped_audio = 0;

  // Created even with manual steps, because onAudioData and RenderFrame take a non-null
  // m_castThread as the sign that the pipeline stands.
  m_castThread = new rtcbase::RtThread(nullptr);
  m_castThread->SetName("LivecastEncodePush Thread", this);
  if (!m_manual_steps)
    m_castThread->Start(this);
  RTLOG_F(LS_INFO) << "end. m_buff_pcm=" << m_inpt_len * kRingFrames
                   << ",m_pts_begin=" << m_pts_begin;
  return 0;
}

void MediaLivecast::uninit() {
  if (m_status.load() == kStopped) {
    RTLOG_F(LS_INFO) << "livecast has stopPublish.";
    return;
  }
  RTLOG_F(LS_INFO) << "begin... m_status=" << m_status.load();
  // Ends the loop in Run and turns new input away before anything is freed.
  m_status = kStopped;
  rtcbase::RtThread* thread;
  {
    // The pointer is read under the lock, but Stop runs without it: the cast thread takes m_lock
    // in its encode steps, and waiting for it while holding the lock would deadlock.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    thread = m_castThread;
  }
  if (thread && !m_manual_steps)
    thread->Stop();
  RTLOG_F(LS_INFO) << "m_castThread has stop.";
  // The thread has ended by now, so no encode step is using the encoder.
  if (m_encoder)
    m_encoder->Release();
  if (m_rtmppusher)
    m_rtmppusher->disconnect();

  // Frees under the lock, so that an onAudioData or RenderFrame still waiting for it finds
  // m_castThread null and returns.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RTLOG_F(LS_INFO) << "m_rtmppusher has stop.";
  delete m_rtmppusher;
  m_rtmppusher = nullptr;
  delete m_castThread;
  m_castThread = nullptr;
  m_buff_pcm.reset();
  m_silence.clear();
  // An empty input frame makes the next init take the block length from its new encoder.
  m_input_frame.clear();
  m_inpt_len = 0;
  delete m_encoder;
  m_encoder = nullptr;
  delete m_pending_frame;
  m_pending_frame = nullptr;
  m_new_frame = false;
  RTLOG_F(LS_INFO) << "end.";
}

// Muting swaps the sound for zeros and does not stop the audio, so the stream's audio time keeps
// running. Sound already in the ring still goes out.
bool MediaLivecast::setMuteAudio(bool mute) {
  RTLOG_THIS(LS_INFO) << "mute=" << mute;
  m_mute = mute;
  return true;
}

void MediaLivecast::onAudioFormat(int, int) {}

// Accepts chunks of any length, as encodeAudio cuts the ring's content into encoder blocks. No
// resampling is done, so the PCM must already be in the encoder's format.
void MediaLivecast::onAudioData(int64_t, const char* data, unsigned length) {
  if (m_status.load() <= kStopped || !data || length == 0)
    return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_castThread)
    return;
  if (m_mute.load()) {
    // Only ever holds zeros, so it grows to the longest chunk seen and serves shorter ones as it
    // is.
    if (m_silence.size() < length)
      m_silence.assign(length, 0);
    data = m_silence.data();
  }
  if (!m_buff_pcm) {
    RTLOG(LS_ERROR) << __FILE__ << ":" << __LINE__
                    << ", rtcimp::MediaLivecast::onAudioData Failed: NULL == "
                       "m_buff_pcm";
    return;
  }
  // A chunk that does not fit is dropped whole, since a partial write could split a sample. This
  // happens when the encoding thread is about 200 ms behind.
  if (m_buff_pcm->space() < length) {
    const uint64_t dropped = ++m_dropped_audio;
    if (dropped % kDropWarnEvery == 0)
      RTLOG_F(LS_WARNING) << "buffer full, drop audio sample: " << dropped;
    return;
  }
  const unsigned written = m_buff_pcm->Write(data, length);
  if (written < length)
    RTLOG_F(LS_WARNING) << "len=" << length << ",ret=" << written;
}

// Ignores an unchanged size, because a resize returns the bit rate to its standard value and asks
// for a key frame.
void MediaLivecast::SetSize(int width, int height) {
  RTLOG_F(LS_INFO) << "width=" << width << ",height=" << height;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_encoder && width > 0 && height > 0 &&
      (width != m_encoder->width() || height != m_encoder->height()))
    m_encoder->setVideoSize(width, height);
}

// Keeps one picture only: a newer one replaces one not yet encoded, so a slow encoder skips
// pictures instead of falling behind. The frame's own timestamp serves the log alone;
// onEncodedVideo stamps from the clock.
void MediaLivecast::RenderFrame(const vexo::nyx::IVideoFrame* frame) {
  if (m_status.load() <= kStopped || !frame)
    return;
  const int64_t pts = frame->GetTimeStamp();
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (pts - m_prev_pts > kOneSecondNs)
    RTLOG_F(LS_INFO) << "mixer onVideoData 1s pts=" << pts
                     << ",pre_pts=" << m_prev_pts;
  else if (pts < m_prev_pts)
    RTLOG_F(LS_INFO) << "mixer onVideoData <p pts=" << pts
                     << ",pre_pts=" << m_prev_pts;
  else if (pts == m_prev_pts)
    RTLOG_F(LS_INFO) << "mixer onVideoData =p pts=" << pts;
  m_prev_pts = pts;
  if (!m_castThread)
    return;
  delete m_pending_frame;
  m_pending_frame = frame->Copy();
  m_new_frame = m_pending_frame != nullptr;
}

// Encodes every whole block in the ring and leaves the rest for later: of 2000 bytes with 882-byte
// blocks, two are encoded and 236 bytes stay. The lock covers only the read, so the mixer does not
// wait for the encoder. True means at least one block was taken.
bool MediaLivecast::encodeAudio() {
  if (!m_encoder)
    return false;
  bool worked = false;
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> lock(m_lock);
      if (!m_buff_pcm || m_inpt_len <= 0 ||
          m_buff_pcm->count() < static_cast<unsigned>(m_inpt_len))
        break;
      const unsigned got = m_buff_pcm->Read(m_input_frame.data(), m_inpt_len);
      if (got < static_cast<unsigned>(m_inpt_len)) {
        RTLOG_F(LS_WARNING) << "m_buff_pcm get_data, m_inpt_len=" << m_inpt_len
                            << ",ret=" << got;
        break;
      }
    }
    worked = true;
    // Only this thread reads the input frame; uninit frees it after joining.
    m_encoder->EncodePcm(m_input_frame.data(), m_inpt_len);
  }
  return worked;
}

bool MediaLivecast::encodeVideo() {
  vexo::nyx::IVideoFrame* copy = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_pending_frame || !m_new_frame || !m_encoder)
      return false;
    // Encoding works on a copy of its own, because RenderFrame may delete the pending picture as
    // soon as the lock is released. Clearing m_new_frame keeps the same picture from being encoded
    // twice.
    copy = m_pending_frame->Copy();
    m_new_frame = false;
  }
  if (copy) {
    m_encoder->EncodeYuv(copy);
    delete copy;
  }
  return true;
}

// Runs a single step of the loop in Run on request, which lets the pipeline be driven without its
// thread.
void MediaLivecast::OnMessage(rtcbase::RtMessage* msg) {
  if (!msg)
    return;
  if (msg->message_id == kAudioStep)
    encodeAudio();
  else if (msg->message_id == kVideoStep)
    encodeVideo();
}

void MediaLivecast::Run(rtcbase::RtThread* thread) {
  const std::string name = thread ? thread->name() : std::string();
  RTLOG_F(LS_INFO) << "livecast thread begin. name:" << name;
  while (m_status.load() > kStopped) {
    const bool audio = encodeAudio();
    // Checked again because draining the ring can take a while, and a stop should not wait for a
    // picture as well.
    if (m_status.load() <= kStopped)
      break;
    const bool video = encodeVideo();
    // Sleeps only when both steps found nothing; 10 ms is the length of one audio block.
    if (!audio && !video)
      rtcbase::RtThread::sleepMs(kIdleSleepMs);
  }
  RTLOG_F(LS_INFO) << "livecast thread end. name:" << name;
}

uint64_t MediaLivecast::nowMicros() const {
  return CRtTimeValue::TimeMicros() - m_pts_begin;
}

void MediaLivecast::countForStats(int frames, int bytes) {
  m_window_frames += frames;
  m_window_bytes += bytes;
  const uint32_t now = CRtTimeValue::Time();
  // The window closes at the first output after 3072 ms. 60 frames and 384000 bytes are reported
  // as 20 frames per second and 1000 kbit/s.
  if (now - m_window_start > kStatsWindowMs) {
    if (m_owner)
      m_owner->onPublishStats(static_cast<int>(m_window_frames / 3),
                              static_cast<int>(m_window_bytes / 384));
    m_window_start = now;
    m_window_frames = 0;
    m_window_bytes = 0;
  }
}

void MediaLivecast::onEncodedSpsPps(const uint8_t* sps,
                                    int spsLength,
                                    const uint8_t* pps,
                                    int ppsLength) {
  if (m_status.load() < kPushing || !m_rtmppusher)
    return;
  m_rtmppusher->send264spspps(nowMicros() / 1000, sps, spsLength, pps,
                              ppsLength);
  countForStats(1, spsLength + ppsLength);
}

void MediaLivecast::onEncodedVideo(const uint8_t* data,
                                   int length,
                                   bool keyFrame) {
  if (m_status.load() < kPushing || !m_rtmppusher)
    return;
  const uint64_t ptsVideo = nowMicros();
  const int64_t diff =
      static_cast<int64_t>(ptsVideo) - static_cast<int64_t>(m_pts_audio);
  // Only forward: audio time never goes back, so audio ahead of the clock is
  // left to onEncodedAudio.
  if (diff > kResyncMicros) {
    RTLOG_F(LS_INFO) << "reset audio pts. pts: begin=" << m_pts_begin
                     << ",pts_audio=" << m_pts_audio
                     << ",pts_video=" << ptsVideo << ", diff=" << diff;
    m_pts_audio = ptsVideo;
  }
  m_rtmppusher->sendVideoFrame(ptsVideo / 1000, data, length, keyFrame);
  countForStats(1, length);
}

// Audio time advances by one frame length per frame instead of following the clock, so frames
// encoded in a burst still get even timestamps.
void MediaLivecast::onEncodedAudio(const uint8_t* data, int length) {
  if (m_status.load() < kPushing || !m_rtmppusher)
    return;
  const uint64_t now = nowMicros();
  if (m_pts_audio == 0) {
    m_pts_audio = now;
  } else {
    const uint64_t next = m_pts_audio + kAacFrameMicros;
    // With audio at 1000000 and the clock at 820000, the next stamp 1023219 lies beyond 1016608
    // and the frame is dropped. m_pts_audio stays as it is, so sending resumes once the clock has
    // caught up.
    if (next > now + kResyncMicros) {
      // More sound than real time has brought: this frame is excess.
      const uint64_t dropped = ++m_dropped_ahead;
      // Logs the first drop, then the 52nd, the 103rd and so on.
      if (dropped % kDropWarnEvery == 1)
        RTLOG_F(LS_INFO) << "audio ahead of the clock, drop frame: " << dropped
                         << ",pts_audio=" << m_pts_audio << ",now=" << now;
      return;
    }
    m_pts_audio = next;
  }
  m_rtmppusher->sendAdtsAudio(m_pts_audio / 1000, data, length);
  countForStats(0, length);
}

// Makes one attempt to reconnect, on the calling thread. Encoded output is dropped meanwhile, as
// the status is below kPushing. After a failure the status stays at kStarting, so nothing more is
// sent until the push is stopped and started again.
void MediaLivecast::onDisconnect(int result) {
  int status;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    status = m_status.load();
  }
  if (status == kStopped) {
    RTLOG_F(LS_WARNING) << "live cast status is uninit,while rtmp "
                           "onDisconnect function callback, disconnect result:"
                        << result;
    return;
  }
  if (status == kStarting)
    return;
  RTLOG_F(LS_INFO) << "disconnect result:" << result;
  int expected = status;
  // The exchange lets a single caller do the reconnect and cannot overwrite a kStopped that uninit
  // has just stored.
  if (!m_status.compare_exchange_strong(expected, kStarting))
    return;
  const int rv = m_rtmppusher->connectUrl(m_pushUrl);
  if (rv == 0) {
    RTLOG_F(LS_INFO) << "reconnect rtmp server success. m_status:" << kPushing;
    expected = kStarting;
    // Returns to kPushing only from kStarting, so a stop during the connect stays in force.
    m_status.compare_exchange_strong(expected, kPushing);
    return;
  }
  RTLOG_F(LS_WARNING) << "reconnect rtmp server failed. ret:" << rv;
  // A stop that raced the reconnect is no failure to report.
  if (m_status.load() == kStarting && !m_failReported && m_owner) {
    m_failReported = true;
    m_owner->onPushFailed(rv);
  }
}

// Takes effect at the next init. The pusher it returns belongs to this object, which deletes it.
void MediaLivecast::setPusherFactoryForTesting(PusherFactory factory) {
  m_pusher_factory = std::move(factory);
}

// Must not change between init and uninit: the one starts the thread and the other stops it by
// this same flag.
void MediaLivecast::setManualStepsForTesting(bool manual) {
  m_manual_steps = manual;
}

}  // namespace rtcimp
