#pragma once

// The base of the simplified rooms (the easy room and the livecast): one
// ordinary room with its user manager, audio, video and screen modules
// behind a few calls — join and leave at once, open the microphone,
// preview, publish and switch the camera, feed the room from application
// capturers, and attach a render to a participant's video by user id
// (subscribing first when the video is remote). What to do with the
// preview picture and the mixed picture is left to the subclass through
// the render hooks.
//
// A simple room is always made as rtcbase::RefCountedObject<Subclass>.
// Every operation may be called from any thread and is serialised on
// m_lock (recursive); a subclass takes its own lock before m_lock, never
// after it. Room and module events arrive on the engine's main thread.

#include <stdint.h>

#include <list>
#include <mutex>
#include <string>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_easyroom.h"
#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_screen.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/rtasyncinvoker.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtrefcount.h"

// The error line of a refused check: "file:line, Class::operation Failed:
// check".
#define NYX_CHECK_FAILED(check)                                          \
  RTLOG(LS_ERROR) << __FILE__ << ":" << __LINE__ << ", "                 \
                  << ::rtcbase::RtLogMessage::FunctionName(              \
                         __PRETTY_FUNCTION__)                            \
                  << " Failed: " << check

namespace rtcimp {

// "cap:[width = 640,height = 360,maxFPS = 20,rotation = 0],"
std::string CapabilityText(const vexo::nyx::CameraCapability& capability);

class SimpleRoom : public vexo::nyx::IRoom::IListener,
                   public vexo::nyx::IMUserManager::IListener,
                   public vexo::nyx::IMAudio::IListener,
                   public vexo::nyx::IMVideo::IListener,
                   public vexo::nyx::IMScreen::IListener,
                   public rtcbase::RefCountInterface {
 public:
  // A deferred action, kept until the event it waits for arrives. Kinds
  // 1 (attach a render) here; subclasses add their own.
  struct Task {
    Task(int32_t taskType, const std::string& deviceId)
        : type(taskType), id(deviceId) {}
    virtual ~Task() {}
    int32_t type;
    std::string id;
  };
  static constexpr int32_t kTaskAttachRender = 1;
  struct Task_AttachRender : Task {
    Task_AttachRender(const std::string& deviceId,
                      vexo::nyx::IVideoRender* videoRender)
        : Task(kTaskAttachRender, deviceId), render(videoRender) {}
    vexo::nyx::IVideoRender* render;  // not owned
  };

  // The renders the subclass owns: the preview of the local camera and the
  // output of the video module's mixer. They hand size and frames to the
  // owner's hooks, on whatever thread delivers the video.
  class PreviewVideoRender : public vexo::nyx::IVideoRender {
   public:
    explicit PreviewVideoRender(SimpleRoom* owner);
    ~PreviewVideoRender() override;
    void SetSize(int width, int height) override;
    void RenderFrame(const vexo::nyx::IVideoFrame* frame) override;

   private:
    SimpleRoom* m_owner;
  };
  class MixerVideoRender : public vexo::nyx::IVideoRender {
   public:
    explicit MixerVideoRender(SimpleRoom* owner);
    ~MixerVideoRender() override;
    void SetSize(int width, int height) override;
    void RenderFrame(const vexo::nyx::IVideoFrame* frame) override;

   private:
    SimpleRoom* m_owner;
  };

  // vexo::nyx::IRoom::IListener.
  void onJoinResult(vexo::nyx::Result result) override;
  void onLeaveIndication(vexo::nyx::Result reason,
                         const vexo::UserId& fromId) override;
  void onConnectionStatus(vexo::nyx::ConnectionStatus status) override;

  ~SimpleRoom() override;

  // The render hooks, called by the two renders outside m_lock.
  virtual void preview_SetSize(int width, int height) = 0;
  virtual void preview_RenderFrame(const vexo::nyx::IVideoFrame* frame) = 0;
  virtual void mixer_SetSize(int width, int height) = 0;
  virtual void mixer_RenderFrame(const vexo::nyx::IVideoFrame* frame) = 0;

  // The device id of |userId|'s video: the own camera last previewed,
  // published or switched to, or the first known published camera of a
  // remote user; empty when there is none or the room does not work.
  // Called under m_lock.
  virtual std::string getPublishedVID(const std::string& userId);

  // vexo::nyx::IMUserManager::IListener: nothing is handled.
  void onUserJoinNotify(const vexo::nyx::User& user) override;
  void onUserLeaveNotify(int reason, const vexo::nyx::User& user) override;
  void onUserLeaveNotify(const vexo::nyx::User& user) override;
  void onUserUpdateNotify(const vexo::nyx::User& user) override;
  void onUserStatusNotify(vexo::nyx::UserStatus status,
                          const vexo::UserId& fromUserId) override;
  void onUserDataNotify(const vexo::String& userData,
                        const vexo::UserId& fromUserId) override;

  // vexo::nyx::IMAudio::IListener. A microphone subscription's result runs
  // through onSubscribeResult as well.
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                const std::string& userId) override;
  void onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo& info) override;
  void onOpenMicrophoneResult(int result) override;
  void onCloseMicrophoneResult(int result) override;
  void onSubscribeMicrophoneResult(int result,
                                   const std::string& userId) override;
  void onUnsubscribeMicrophoneResult(int result,
                                     const std::string& userId) override;

  // vexo::nyx::IMVideo::IListener; onSubscribeResult and
  // onUnsubscribeResult serve the screen module too.
  void onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& deviceId) override;
  void onCameraDataNotify(int level,
                          const std::string& description,
                          const std::string& deviceId) override;
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override;
  void onUnpublishCameraNotify(const vexo::nyx::Camera& camera) override;
  void onSubscribeResult(int result, const std::string& deviceId) override;
  void onUnsubscribeResult(int result, const std::string& deviceId) override;
  void onPublishLocalResult(int result, const std::string& deviceId) override;
  void onUnpublishLocalResult(int result,
                              const std::string& deviceId) override;

  // vexo::nyx::IMScreen::IListener.
  void onScreenStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& deviceId) override;
  void onScreenDataNotify(int level,
                          const std::string& description,
                          const std::string& deviceId) override;
  void onPublishScreenNotify(const vexo::nyx::ScreenWindow& screen) override;
  void onUnpublishScreenNotify(const vexo::nyx::ScreenWindow& screen) override;
  void onPublishScreenResult(int result, const std::string& deviceId) override;
  void onUnpublishScreenResult(int result,
                               const std::string& deviceId) override;

  // Sources, parameters and state.
  // Null returns to the camera devices. 0.
  int setVideoSource(vexo::nyx::FakeVideoCapturer* capturer);
  // Null disables the capturer set before; a capturer is enabled. 0.
  int setAudioSource(vexo::nyx::FakeAudioCapturer* capturer);
  int setVideoParams(const vexo::nyx::CameraCapability& params);
  vexo::nyx::CameraCapability getVideoParams();
  int setAudioParams(const vexo::nyx::AudioParams& params);
  vexo::nyx::AudioParams getAudioParams();
  // Joined, and the room's server channel connected.
  bool isWorking();

  // Obtains the room on first use and joins it; the outcome arrives as
  // onJoinResult. 0 at once when the room already works.
  int join(const vexo::nyx::User& user, const std::string& password);
  // Drops the modules and the pending tasks and leaves; the room stays
  // obtained, so join can be called again.
  int leave(int reason);
  // Leaves, drops the closures posted but not run and forgets the
  // capturers; the object itself lives on until its last reference.
  void release();

  int publishMicrophone();
  int unpublishMicrophone();
  int previewCamera(vexo::nyx::IVideoRender* render);
  int unpreviewCamera();
  int publishCamera();
  int unpublishCamera();
  // To the camera after the default one in the device's order, from the
  // last back to the first.
  int switchCamera();
  // The render shows |userId|'s video; a remote one is subscribed first
  // and attached when the subscription succeeds.
  int attachRender(const std::string& userId, vexo::nyx::IVideoRender* render);
  int detachRender(const std::string& userId);
  int detachUnsubVideo(const std::string& deviceId);
  // The default local camera, or an empty record.
  vexo::nyx::Camera getLocalCamera();
  // The record previewCamera and publishCamera use.
  vexo::nyx::Camera getPublishCamera();

  int setOption(int option, const std::string& value);
  std::string getOption(int option);
  bool usedFakeVideo();
  bool usedFakeAudio();

  // The task list owns what it holds; takeTask hands ownership back.
  void addTask(Task* task);
  Task* takeTask(int type, const std::string& deviceId);
  void clearTasks();
  bool hasPublishedVideo(const std::string& deviceId);

  const std::string& roomId() const { return m_roomId; }

 protected:
  SimpleRoom(const std::string& roomId, bool openAudio, bool openVideo);

  rtcbase::RtAsyncInvoker* m_invoker;
  std::recursive_mutex m_lock;
  std::string m_roomId;
  bool m_openAudio;
  bool m_openVideo;
  bool m_autoSubscribe = true;
  bool m_useScreen = false;
  vexo::nyx::CameraCapability m_videoParams;
  vexo::nyx::AudioParams m_audioParams;
  vexo::nyx::IRoom* m_room = nullptr;
  vexo::nyx::IMUserManager* m_userManager = nullptr;
  vexo::nyx::IMAudio* m_audio = nullptr;
  vexo::nyx::IMVideo* m_video = nullptr;
  vexo::nyx::IMScreen* m_screen = nullptr;
  std::string m_publishedVid;
  vexo::nyx::FakeVideoCapturer* m_vcapturer = nullptr;
  vexo::nyx::FakeAudioCapturer* m_acapturer = nullptr;
  std::list<std::string> m_publishedVideos;
  std::list<Task*> m_tasks;

 private:
  SimpleRoom(const SimpleRoom&) = delete;
  SimpleRoom& operator=(const SimpleRoom&) = delete;
};

}  // namespace rtcimp
