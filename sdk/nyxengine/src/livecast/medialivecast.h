#pragma once

// The livecast's media pipeline: takes the mixed sound (16-bit PCM, 44.1 kHz
// mono, the encoder's input) and the mixed picture, encodes them on its
// thread "LivecastEncodePush Thread" to H.264 and AAC and pushes them over
// RTMP, stamped in milliseconds since the push began. A failed send makes it
// reconnect once to the owner's push address; about every 3 s it reports
// the pushed frame rate and bit rate to its owner.
//
//   rtcimp::MediaLivecast media(owner);
//   media.init("rtmp://host/app/stream", capability, false);  // 0: pushing
//   ... media.onAudioData(...), media.SetSize(...), media.RenderFrame(...)
//   media.uninit();

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "src/livecast/mediaencimp.h"
#include "src/livecast/rtmppusher.h"
#include "src/nyxbase/rtthread.h"

namespace rtcimp {

class PcmRingBuffer;

class MediaLivecast : public vexo::nyx::IAudioRender,
                      public vexo::nyx::IVideoRender,
                      public IMediaEncListener,
                      public IRtmpPusher::Listener,
                      public rtcbase::RtMessageHandler,
                      public rtcbase::RtRunnable {
 public:
  // What the pipeline needs of the livecast that holds it.
  class Owner {
   public:
    // The address of the running push and the livecast's state (3 while
    // it publishes). The pipeline reconnects to the address init was given
    // and does not call these from its threads, which uninit waits for.
    virtual std::string getPushUrl() = 0;
    virtual int getLivecastStatus() = 0;
    // About every 3 s while pushing, on the pipeline thread. uninit waits
    // for that thread: the owner must not wait here for a lock that it
    // holds around uninit (post the report on).
    virtual void onPublishStats(int fps, int kbps) = 0;
    // The connection was lost and could not be made again: nothing is
    // pushed any more. Called once per push, on the push thread, which
    // uninit waits for as well: post the stop, take no lock held around
    // uninit.
    virtual void onPushFailed(int result) = 0;

   protected:
    virtual ~Owner() {}
  };

  // States of the push.
  static constexpr int kStopped = 0;
  static constexpr int kStarting = 1;
  static constexpr int kPushing = 3;

  // Message ids of OnMessage: one video step, one audio step.
  static constexpr uint32_t kVideoStep = 1;
  static constexpr uint32_t kAudioStep = 2;

  explicit MediaLivecast(Owner* owner);
  ~MediaLivecast() override;

  // 0 when pushing (also when already started); 1008 for an empty address;
  // 1015 when the encoder cannot start or the server cannot be reached.
  int init(const std::string& pushUrl,
           const vexo::nyx::CameraCapability& format,
           bool hwPriority);
  void uninit();
  bool setMuteAudio(bool mute);
  bool isMuteAudio() const { return m_mute.load(); }
  int status() const { return m_status.load(); }

  // IAudioRender: the mixer's PCM; the format announcement is ignored.
  void onAudioFormat(int sampleRate, int channels) override;
  void onAudioData(int64_t timestampNs,
                   const char* data,
                   unsigned length) override;

  // IVideoRender: the mixed picture.
  void SetSize(int width, int height) override;
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override;

  // IMediaEncListener, on the pipeline thread.
  void onEncodedSpsPps(const uint8_t* sps,
                       int spsLength,
                       const uint8_t* pps,
                       int ppsLength) override;
  void onEncodedVideo(const uint8_t* data, int length, bool keyFrame) override;
  void onEncodedAudio(const uint8_t* data, int length) override;

  // IRtmpPusher::Listener, on the push thread.
  void onDisconnect(int result) override;

  // RtMessageHandler: one step of the pipeline thread's loop.
  void OnMessage(rtcbase::RtMessage* msg) override;
  // RtRunnable: the pipeline thread.
  void Run(rtcbase::RtThread* thread) override;

  // Tests: the pusher that init creates (the real one by default), and a
  // pipeline whose thread object exists but is not started, so that the
  // steps run only when OnMessage is called.
  using PusherFactory =
      std::function<IRtmpPusher*(IRtmpPusher::Listener* listener)>;
  void setPusherFactoryForTesting(PusherFactory factory);
  void setManualStepsForTesting(bool manual);
  uint64_t droppedAudioForTesting() const { return m_dropped_audio.load(); }

 private:
  bool encodeAudio();
  bool encodeVideo();
  uint64_t nowMicros() const;
  void countForStats(int frames, int bytes);

  Owner* m_owner;
  std::recursive_mutex m_lock;
  std::atomic<int> m_status{kStopped};
  std::unique_ptr<PcmRingBuffer> m_buff_pcm;
  std::vector<char> m_input_frame;
  int m_inpt_len = 0;
  vexo::nyx::IVideoFrame* m_pending_frame = nullptr;
  bool m_new_frame = false;
  int64_t m_prev_pts = 0;
  std::atomic<uint64_t> m_dropped_audio{0};
  std::atomic<bool> m_mute{false};
  std::vector<char> m_silence;
  rtcbase::RtThread* m_castThread = nullptr;
  MediaEncImp* m_encoder = nullptr;
  IRtmpPusher* m_rtmppusher = nullptr;
  uint64_t m_pts_begin = 0;
  uint64_t m_pts_audio = 0;
  // Only the pipeline thread touches it, as it does m_pts_audio.
  uint64_t m_dropped_ahead = 0;
  uint32_t m_window_start = 0;
  uint32_t m_window_frames = 0;
  uint32_t m_window_bytes = 0;
  PusherFactory m_pusher_factory;
  bool m_manual_steps = false;
  // The address init connected to, for the reconnect.
  std::string m_pushUrl;
  bool m_failReported = false;
};

}  // namespace rtcimp
