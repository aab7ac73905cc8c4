#pragma once

// The easy room: a simple room with a video mixer. It composes the
// meeting's cameras into one picture through the video module's mixer,
// placed by a layout, hands every mixed frame to the application's render
// and, with option 1000, publishes the mixed picture as the participant's
// camera "mixervid" through an application-fed capturer.
//
// Locks: the simple room's room lock guards the listener, the layout and
// every layout call, the tasks and the list of remote cameras; m_mixerLock,
// taken after the room lock and never before it, guards the mixed-frame
// path (the data listener, the capturer and its byte count). Mixed frames
// arrive on the mixer's thread and take m_mixerLock only. Events reach the
// application on the engine's main thread with no lock held.

#include <stdint.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_easyroom.h"
#include "src/livecast/simpleroom.h"
#include "src/livecast/vmixerlayout.h"

namespace rtcimp {

class EasyRoomImp : public vexo::nyx::IEasyRoom,
                    public vexo::nyx::IMVideoMixer,
                    public vexo::nyx::FakeVideoCapturer::Listener,
                    public SimpleRoom {
 public:
  static constexpr int32_t kTaskAddSubVideo = 2;
  static constexpr int32_t kTaskSetMainVideo = 3;
  struct Task_SetMainVideo : Task {
    explicit Task_SetMainVideo(const std::string& deviceId)
        : Task(kTaskSetMainVideo, deviceId) {}
  };
  struct Task_AddSubVideo : Task {
    // The automatic form.
    explicit Task_AddSubVideo(const std::string& deviceId)
        : Task(kTaskAddSubVideo, deviceId), isAuto(true) {}
    Task_AddSubVideo(const std::string& deviceId,
                     int z,
                     float left,
                     float top,
                     float width,
                     float height)
        : Task(kTaskAddSubVideo, deviceId),
          isAuto(false),
          zorder(z),
          x(left),
          y(top),
          w(width),
          h(height) {}
    bool isAuto;
    int zorder = 0;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
  };
  // Room option 1000: "true" publishes the mixed picture.
  static constexpr int kOptionMixerVideoPublished = 1000;
  // The mixed picture's camera before the video module makes it an own
  // full device id.
  static const char kMixerCameraId[];

  explicit EasyRoomImp(const std::string& roomId);
  ~EasyRoomImp() override;

  // Leaves and frees what the room holds; run by release, by the
  // registry's removal and at the engine's uninit. Nothing happens while
  // no room was ever obtained.
  void close();

  // vexo::nyx::IEasyRoom.
  void release() override;
  int setListener(vexo::nyx::IEasyRoom::IListener* listener) override;
  int join(const vexo::nyx::User& user,
           vexo::nyx::JoinResultCallback callback) override;
  bool isWorking() override;
  int leave(int reason) override;
  int kickoutUser(int reason, const std::string& userId) override;
  int sendPublicData(const char* data, unsigned int len) override;
  int sendPrivateData(const char* data,
                      unsigned int len,
                      const vexo::UserId& toId) override;
  std::string getRoomId() override;
  vexo::nyx::RoomInfo getRoomInfo() override;
  vexo::nyx::User getSelfUser() override;
  vexo::UserId getSelfUserId() override;
  unsigned getParticipantsCount() override;
  int getParticipants(unsigned begin,
                      unsigned& count,
                      std::vector<vexo::nyx::User>& out) override;
  int setVideoParams(const vexo::nyx::CameraCapability& params) override;
  vexo::nyx::CameraCapability getVideoParams() override;
  int setAudioParams(const vexo::nyx::AudioParams& params) override;
  vexo::nyx::AudioParams getAudioParams() override;
  int setVideoSource(vexo::nyx::FakeVideoCapturer* capturer) override;
  int setAudioSource(vexo::nyx::FakeAudioCapturer* capturer) override;
  int publishMicrophone() override;
  int unpublishMicrophone() override;
  int previewCamera(vexo::nyx::IVideoRender* render) override;
  int unpreviewCamera() override;
  int publishCamera() override;
  int unpublishCamera() override;
  int attachRender(const std::string& userId,
                   vexo::nyx::IVideoRender* render) override;
  int detachRender(const std::string& userId) override;
  int switchCamera() override;
  bool ismuteMicrophone() override;
  int muteMicrophone() override;
  int unmuteMicrophone() override;
  int setAudioMixerDataListener(vexo::nyx::IAudioRender* listener,
                                int sampleRate) override;
  int setVideoMixerDataListener(vexo::nyx::IVideoRender* listener) override;
  vexo::nyx::IMVideoMixer* getVideoMixer() override;
  int enableStats(bool enable) override;
  vexo::nyx::RoomStats getRoomStats() override;
  int setOption(int type, const std::string& value) override;
  std::string getOption(int type) override;

  // vexo::nyx::IMVideoMixer.
  int setMixerTypeaSize(int layout, int width, int height) override;
  int setScaleType(int scale) override;
  int setBackgroud(const std::string& background) override;
  void clearSubVideos() override;
  int setMainVideo(const std::string& userId) override;
  int autoLayoutParams(bool isTopdown,
                       float w,
                       float h,
                       float x_begin,
                       float y_begin) override;
  int addSubVideo(const std::string& userId,
                  int zorder,
                  float x,
                  float y,
                  float w,
                  float h) override;
  int addSubVideo(const std::string& userId) override;
  int updateSubVideo(const std::string& userId,
                     int zorder,
                     float x,
                     float y,
                     float w,
                     float h) override;
  void removeSubVideo(const std::string& userId) override;

  // vexo::nyx::FakeVideoCapturer::Listener.
  bool onStart() override;
  void onStop() override;

  // SimpleRoom.
  void preview_SetSize(int width, int height) override;
  void preview_RenderFrame(const vexo::nyx::IVideoFrame* frame) override;
  void mixer_SetSize(int width, int height) override;
  void mixer_RenderFrame(const vexo::nyx::IVideoFrame* frame) override;
  std::string getPublishedVID(const std::string& userId) override;

  // Room and module events, handled by the simple room first and then
  // told to the application.
  void onJoinResult(vexo::nyx::Result result) override;
  void onLeaveIndication(vexo::nyx::Result reason,
                         const vexo::UserId& fromId) override;
  void onConnectionStatus(vexo::nyx::ConnectionStatus status) override;
  void onPublicData(const char* data,
                    unsigned int len,
                    const vexo::UserId& fromId) override;
  void onPrivateData(const char* data,
                     unsigned int len,
                     const vexo::UserId& fromId) override;
  using SimpleRoom::onUserLeaveNotify;
  void onUserJoinNotify(const vexo::nyx::User& user) override;
  void onUserLeaveNotify(const vexo::nyx::User& user) override;
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                const std::string& userId) override;
  void onOpenMicrophoneResult(int result) override;
  void onCloseMicrophoneResult(int result) override;
  void onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& deviceId) override;
  void onSubscribeResult(int result, const std::string& deviceId) override;
  void onUnsubscribeResult(int result, const std::string& deviceId) override;
  void onPublishLocalResult(int result, const std::string& deviceId) override;
  void onUnpublishLocalResult(int result,
                              const std::string& deviceId) override;

 protected:
  // Under the room lock.
  bool isVideoReady(const std::string& deviceId);
  bool isMixerVideoOutSubbed();
  int mixerVideo_subornot();
  int setMixerVideoPublished(bool published);
  void runPendingTasks(int result, const std::string& deviceId);
  int d_setMainVideo(const std::string& deviceId);
  int d_addSubVideo(const std::string& deviceId);
  int d_addSubVideo(const std::string& deviceId,
                    int zorder,
                    float x,
                    float y,
                    float w,
                    float h);
  int d_updateSubVideo(const std::string& deviceId,
                       int zorder,
                       float x,
                       float y,
                       float w,
                       float h);
  void d_removeSubVideo(const std::string& deviceId);
  // Queues |task| until the video is published (an own one) or subscribed
  // (another's, whose subscription starts here).
  int waitForVideo(Task* task);
  // The manual layout for a rectangle of |deviceId|, or null with the
  // refusal in |rv|.
  VManualLayout* manualLayout(const std::string& deviceId, int* rv);
  // The application's listener, read under the room lock; called outside
  // it.
  vexo::nyx::IEasyRoom::IListener* listener();
  void mediaResult(int event, int result);

  vexo::nyx::IEasyRoom::IListener* m_listener = nullptr;
  vexo::nyx::JoinResultCallback m_joinCallback = nullptr;
  PreviewVideoRender m_previewRender;
  MixerVideoRender m_mixerRender;
  VMixerLayout* m_mixerlot = nullptr;
  vexo::nyx::IVideoRender* m_videoMixerDataListener = nullptr;
  vexo::nyx::Camera m_mixerCamera;
  bool m_mixerOutAttached = false;
  bool isMixerVideoPubConfig = false;
  bool m_isMixerVideoPublished = false;
  std::mutex m_mixerLock;
  vexo::nyx::FakeVideoCapturer* m_mixerCapturer = nullptr;
  int m_frameBufferSize = 0;
  // A packed copy of a mixed picture whose planes are padded.
  std::vector<uint8_t> m_packedFrame;
  int m_mixerWidth = 0;
  int m_mixerHeight = 0;
};

}  // namespace rtcimp
