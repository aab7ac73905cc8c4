#pragma once

// The livecast: a simple room (the caster room) whose preview, or the
// mixed picture of an attached easy room, goes with the mixed sound to the
// media pipeline and from there over RTMP.
//
// Locks: m_castLock (recursive) serialises publishing and attaching and
// comes before the simple room's m_lock; m_renderLock is taken alone, by
// the render hooks on the video threads and by whoever changes what they
// use, so a capturer is never used while it is replaced. The application's
// listener and main render are called with no lock of ours held: they may
// call the livecast from inside their calls, or wait for a thread that
// does. Once uninit or setMainRender has returned, the listener or render
// it took away is called no more.

#include <stdint.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_easyroom.h"
#include "nyx/nyx_livecast.h"
#include "src/livecast/medialivecast.h"
#include "src/livecast/simpleroom.h"
#include "src/nyxcommon/guarded_callee.h"

namespace rtcimp {

// Encoded pictures of the caster's camera; the livecast takes none.
class IVideoEncodedDataListener {
 public:
  virtual void onVideoEncodedData(const uint8_t* data,
                                  int length,
                                  bool keyFrame) = 0;

 protected:
  virtual ~IVideoEncodedDataListener() {}
};

class LivecastImp : public SimpleRoom,
                    public vexo::nyx::ILivecast,
                    public IVideoEncodedDataListener,
                    public vexo::nyx::FakeVideoCapturer::Listener,
                    public MediaLivecast::Owner {
 public:
  // Call ids of the engine's room look-up and room creation.
  static constexpr uint32_t kQueryCallId = 111110;
  static constexpr uint32_t kScheduleCallId = 111111;
  // The look-up's answer that makes the livecast create its room.
  static constexpr int kRoomNotFound = 404;
  // The sound every mixer listener of the livecast asks for: the AAC
  // encoder's input.
  static constexpr int kMixerSampleRate = 44100;
  static constexpr int kMixerChannels = 1;

  explicit LivecastImp(const std::string& casterId);
  ~LivecastImp() override;

  // vexo::nyx::ILivecast
  int init(vexo::nyx::ILivecast::IListener* listener) override;
  int uninit() override;
  int getStatus() override { return m_status.load(); }
  int setMainRender(vexo::nyx::IVideoRender* render) override;
  int setVideoParams(vexo::nyx::CameraCapability params) override;
  vexo::nyx::CameraCapability getVideoParams() override;
  int setAudioParams(vexo::nyx::AudioParams params) override;
  vexo::nyx::AudioParams getAudioParams() override;
  int setVideoSource(vexo::nyx::FakeVideoCapturer* capturer) override;
  int setAudioSource(vexo::nyx::FakeAudioCapturer* capturer) override;
  int previewCamera() override;
  int unpreviewCamera() override;
  int switchCamera() override;
  bool ismuteAudio() override;
  bool muteAudio() override;
  bool unmuteAudio() override;
  int captureImage(const std::string& fileName, int quality) override;
  int shareScreen(bool on) override;
  int publisRTMP(const std::string& pushUrl) override;
  int unpublish() override;
  int setOption(int option, const std::string& value) override;
  std::string getOption(int option) override;
  bool isRoomAttached() override;
  int attachRoom(vexo::nyx::IEasyRoom* dialog) override;
  int detachRoom() override;

  // The start steps that follow the engine's REST completions.
  int scheduleRoom(int previousResult);
  int joinInRoom(int previousResult, const std::string& roomId);
  // Runs |step| on the engine's main thread: the completions come with
  // the room services' lock held, which a new request from inside them
  // would take again in the other order.
  void runStartStep(const std::function<void()>& step);

  // SimpleRoom
  void onJoinResult(vexo::nyx::Result result) override;
  void onLeaveIndication(vexo::nyx::Result reason,
                         const vexo::UserId& fromId) override;
  void onOpenMicrophoneResult(int result) override;
  void preview_SetSize(int width, int height) override;
  void preview_RenderFrame(const vexo::nyx::IVideoFrame* frame) override;
  void mixer_SetSize(int width, int height) override;
  void mixer_RenderFrame(const vexo::nyx::IVideoFrame* frame) override;

  // IVideoEncodedDataListener
  void onVideoEncodedData(const uint8_t*, int, bool) override {}
  // vexo::nyx::FakeVideoCapturer::Listener
  bool onStart() override { return true; }
  void onStop() override {}

  // MediaLivecast::Owner
  std::string getPushUrl() override;
  int getLivecastStatus() override { return m_status.load(); }
  void onPublishStats(int fps, int kbps) override;
  void onPushFailed(int result) override;

  // Tests: the pipeline, to give it a pusher of their own, and the
  // capturer that carries the picture into the dialog room in place of
  // the one the first attachment makes (not owned).
  MediaLivecast* mediaForTesting() { return &m_media; }
  void setDialogCapturerForTesting(vexo::nyx::FakeVideoCapturer* capturer) {
    m_dialogCapturer = capturer;
    m_ownsDialogCapturer = false;
  }

 private:
  void failStart(int code);
  void notifyStatus(bool posted);
  void notifyError(int code);
  void reportPublishStats(int fps, int kbps);
  // Calls |notice| with the listener, when there is one, with no lock held.
  void notifyListener(
      const std::function<void(vexo::nyx::ILivecast::IListener*)>& notice);
  // The cast picture's size and frames to the main render, with no lock
  // held.
  void showSize(int width, int height);
  void showFrame(const vexo::nyx::IVideoFrame* frame);
  // The engine's main thread, or null without an engine.
  static rtcbase::RtThread* mainThread();

  GuardedCallee<vexo::nyx::ILivecast::IListener> m_listener;
  std::recursive_mutex m_castLock;
  GuardedCallee<vexo::nyx::IVideoRender> m_mainRender;
  MediaLivecast m_media;
  std::string m_pushUrl;
  std::atomic<int> m_status{0};
  SimpleRoom::PreviewVideoRender m_previewRender;
  SimpleRoom::MixerVideoRender m_mixerRender;
  vexo::nyx::IEasyRoom* m_dialog = nullptr;
  vexo::nyx::FakeVideoCapturer* m_dialogCapturer = nullptr;
  bool m_ownsDialogCapturer = true;
  int m_frameBufferSize = 0;
  std::atomic<bool> m_isPreviewing{false};
  std::atomic<bool> m_isPushing{false};

  // What the render hooks use, under m_renderLock: whether a dialog is
  // attached, and the packed copy of a preview frame for its capturer.
  std::mutex m_renderLock;
  bool m_attached = false;
  std::vector<uint8_t> m_frameBuffer;
};

// "rtmp://host/app/***": the stream name and query of a push address are
// its key and are not logged.
std::string LoggableRtmpUrl(const std::string& url);

}  // namespace rtcimp
