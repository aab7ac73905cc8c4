#pragma once

// The importer of a room and the process's registry of importers. The
// importer joins its room as a participant, opens the room's microphone
// on the application-fed capturer and publishes an application-fed camera
// under the user's id; the application feeds both through the input
// operations. The registry hands one importer per room id to any number of
// holders; the last holder's release closes it.

#include <atomic>
#include <mutex>
#include <string>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_avimporter.h"
#include "nyx/nyx_engine.h"
#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_video.h"
#include "src/livecast/objmanager.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxcommon/guarded_callee.h"

namespace rtcimp {

class AVImporterImp : public vexo::nyx::IRoom::IListener,
                      public vexo::nyx::IMAudio::IListener,
                      public vexo::nyx::IMVideo::IListener,
                      public vexo::nyx::IAVImporter,
                      public rtcbase::RefCountInterface {
 public:
  explicit AVImporterImp(const std::string& roomId);

  // vexo::nyx::IRoom::IListener
  void onJoinResult(vexo::nyx::Result result) override;
  void onLeaveIndication(vexo::nyx::Result reason,
                         const vexo::UserId& fromId) override;
  void onConnectionStatus(vexo::nyx::ConnectionStatus status) override;
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  // Leaves the room, detaching the modules and dropping the capturers.
  virtual int leave(int reason);

  // vexo::nyx::IMAudio::IListener
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus,
                                const std::string&) override {}
  void onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo&) override {}
  void onOpenMicrophoneResult(int result) override;
  void onCloseMicrophoneResult(int) override {}
  void onSubscribeMicrophoneResult(int, const std::string&) override {}
  void onUnsubscribeMicrophoneResult(int, const std::string&) override {}

  // vexo::nyx::IMVideo::IListener
  void onCameraStatusNotify(vexo::nyx::DeviceStatus,
                            const std::string&) override {}
  void onCameraDataNotify(int,
                          const std::string&,
                          const std::string&) override {}
  void onPublishCameraNotify(const vexo::nyx::Camera&) override {}
  void onUnpublishCameraNotify(const vexo::nyx::Camera&) override {}
  void onSubscribeResult(int, const std::string&) override {}
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishLocalResult(int result, const std::string& fromId) override;
  void onUnpublishLocalResult(int, const std::string&) override {}

  // vexo::nyx::IAVImporter
  int release() override;
  int setListener(vexo::nyx::IAVImporter::IListener* sink) override;
  const std::string& getRoomId() override;
  int join(const vexo::nyx::User& user) override;
  int enableAudio(bool enable) override;
  int enableVideo(bool enable) override;
  bool isWorking() override;
  int audio_inputPCMFrame(uint64_t timestamp,
                          int32_t sampleRate,
                          int32_t channels,
                          const void* data,
                          uint32_t length) override;
  int audio_inputAACFrame(uint64_t timestamp,
                          int32_t sampleRate,
                          int32_t channels,
                          const void* data,
                          uint32_t length,
                          int32_t samples) override;
  int video_inputRAWFrame(uint64_t timestamp,
                          vexo::nyx::FourCC fourCC,
                          int32_t width,
                          int32_t height,
                          const uint8_t* data,
                          int32_t length,
                          int32_t rotation,
                          bool keepFrame) override;
  int video_input264Frame(uint64_t timestamp,
                          int32_t width,
                          int32_t height,
                          const uint8_t* data,
                          int32_t length) override;

  // Leaves and gives the room back, forgets the sink and the room id. The
  // registry's closing of every importer at the engine's uninit. Like
  // setListener, it returns once the sink it forgot is called no more.
  void close();
  // Holders: one per obtain, counted under the registry's holder lock.
  int addHolder() { return ++m_holders; }
  int dropHolder() { return --m_holders; }

 protected:
  ~AVImporterImp() override;

 private:
  void notifyError(int code);
  // The module and capturer of each kind, where missing; under m_lock.
  void setUpAudio();
  void setUpVideo();

  std::recursive_mutex m_lock;
  // The application's listener, called with no lock of ours held: the
  // feeding threads take m_lock for every frame, and the application may
  // wait for one of them from inside a notice.
  GuardedCallee<vexo::nyx::IAVImporter::IListener> m_sink;
  std::string m_roomId;
  bool m_audioEnabled = false;
  bool m_videoEnabled = false;
  vexo::nyx::IRoom* m_room = nullptr;
  vexo::nyx::IMAudio* m_audio = nullptr;
  vexo::nyx::IMVideo* m_video = nullptr;
  vexo::nyx::FakeVideoCapturer* m_fakeCamera = nullptr;
  vexo::nyx::FakeAudioCapturer* m_fakeMicrophone = nullptr;
  vexo::nyx::Camera m_camera;
  std::atomic<int> m_holders{0};
};

// The importers of the process, one per room id, each held by one
// reference in the order of creation; the engine listener of initEngine.
class AVImporterManager : public ObjManager<AVImporterImp,
                                            vexo::nyx::IAVImporter,
                                            AVImporterManager>,
                          public vexo::nyx::INYXEngine::IListener {
 public:
  // The room's importer, made when there is none, with a holder and a
  // reference added for the caller.
  static AVImporterImp* obtainHolder(const std::string& roomId);
  // Drops a holder of |importer|; at the last one the importer leaves the
  // registry and true is returned: the caller closes it.
  static bool dropHolder(AVImporterImp* importer);

  void setEngineListener(vexo::nyx::IAVImporter::EngineListener* listener);

  // vexo::nyx::INYXEngine::IListener: only the init result is passed on.
  void onInitResult(vexo::nyx::Result result) override;
  void onUninitResult(vexo::nyx::Result) override {}
  void onGetRoomResult(vexo::nyx::uint32,
                       vexo::nyx::Result,
                       const vexo::nyx::RoomInfo&) override {}
  void onFindRoomsResult(vexo::nyx::uint32,
                         vexo::nyx::Result,
                         const vexo::nyx::RoomInfosType&) override {}
  void onScheduleRoomResult(vexo::nyx::uint32,
                            vexo::nyx::Result,
                            const vexo::RoomId&) override {}
  void onCancelRoomResult(vexo::nyx::uint32,
                          vexo::nyx::Result,
                          const vexo::RoomId&) override {}
  void onGetUsersCountResult(vexo::nyx::uint32,
                             vexo::nyx::Result,
                             vexo::nyx::uint32,
                             const vexo::RoomId&) override {}
  void onCallOutgoingDeviceResult(vexo::nyx::uint32,
                                  vexo::nyx::Result,
                                  const vexo::UserId&) override {}

 private:
  friend class ObjManager<AVImporterImp,
                          vexo::nyx::IAVImporter,
                          AVImporterManager>;
  AVImporterManager() = default;
  ~AVImporterManager() override = default;

  std::mutex m_lock;  // guards the engine listener
  vexo::nyx::IAVImporter::EngineListener* m_engineListener = nullptr;
};

}  // namespace rtcimp
