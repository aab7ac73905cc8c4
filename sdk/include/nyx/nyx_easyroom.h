#pragma once

// The easy room: a meeting in a few calls. Obtained by room id, joined as
// a user, it publishes the microphone and camera, draws participants into
// the application's renders and reports through one listener. Its video
// mixer composes the meeting's cameras into one picture, handed frame by
// frame to an application render and, with option 1000 set to "true"
// before joining, published as the participant's camera "mixervid".
//
//   IEasyRoom* room = IEasyRoom::obtain("r1");   // the engine works
//   room->setListener(&listener);
//   room->join(user, nullptr);                    // onJoinResult follows
//   room->getVideoMixer()->setMixerTypeaSize(vl_auto_overlay, 1280, 720);
//   room->publishCamera();
//   room->release();

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"
#include "nyx/nyx_video_render.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

// How the easy room's mixer places the cameras: one main video with up to
// three small overlays along an edge, two halves, or rectangles the
// application gives.
enum VideoLayout : int32_t {
  vl_auto_overlay = 0,
  vl_auto_segment = 1,
  vl_manual = 2,
};

// The audio of a simplified room (the easy room, the livecast): channels,
// sampling rate in Hz and bit rate in bits per second.
struct AudioParams {
  int32_t channel = 1;
  int32_t sampleRate = 44100;
  int32_t bitrate = 96000;

  // "audioParams:[channel=1,sampleRate=44100,bitrate=96000],"
  std::string toString() const {
    return "audioParams:[channel=" + std::to_string(channel) +
           ",sampleRate=" + std::to_string(sampleRate) +
           ",bitrate=" + std::to_string(bitrate) + "],";
  }
};

// The easy room's mixer. Videos are named by participant user ids: the
// own one is the published camera (or the mixed picture itself while it
// is published), another participant's the first camera of theirs known
// as published. A video that is not ready yet (not previewed or published,
// or not subscribed) is placed once its publish or subscribe result comes.
class IMVideoMixer {
 public:
  // Makes or keeps the layout of |layout| (VideoLayout); a size not
  // positive keeps the room's video parameters. Clears the mix.
  virtual int setMixerTypeaSize(int layout, int width, int height) = 0;
  virtual int setScaleType(int scale) = 0;
  virtual int setBackgroud(const std::string& background) = 0;
  virtual void clearSubVideos() = 0;
  // Overlay layout only (1004 otherwise); the previous main video becomes
  // a sub video.
  virtual int setMainVideo(const std::string& userId) = 0;
  // Automatic layouts: the sub videos' size and starting corner as
  // fractions of the picture, set only while no sub video is placed.
  virtual int autoLayoutParams(bool isTopdown,
                               float w,
                               float h,
                               float x_begin,
                               float y_begin) = 0;
  // Manual layout: a rectangle of fractions; 1006 on the other layouts.
  virtual int addSubVideo(const std::string& userId,
                          int zorder,
                          float x,
                          float y,
                          float w,
                          float h) = 0;
  // Automatic layouts: the next free place; 1006 on the manual layout,
  // 1001 without space.
  virtual int addSubVideo(const std::string& userId) = 0;
  virtual int updateSubVideo(const std::string& userId,
                             int zorder,
                             float x,
                             float y,
                             float w,
                             float h) = 0;
  // Takes the video out of the mix; its subscription stays.
  virtual void removeSubVideo(const std::string& userId) = 0;

 protected:
  virtual ~IMVideoMixer() {}
};

// The event codes of IEasyRoom::IListener::onMediaResult.
enum EasyRoomMediaEvent : int32_t {
  erm_close_microphone = 1,
  erm_open_microphone = 2,
  erm_publish_camera = 3,
  erm_unpublish_camera = 4,
  erm_subscribe = 5,
  erm_unsubscribe = 6,
};

class IEasyRoom {
 public:
  // Called on the thread that initialised the engine.
  class IListener {
   public:
    virtual void onJoinResult(Result result) = 0;
    virtual void onLeaveIndication(Result reason, const UserId& fromId) = 0;
    virtual void onPublicData(const char* data,
                              unsigned int len,
                              const UserId& fromId) = 0;
    virtual void onPrivateData(const char* data,
                               unsigned int len,
                               const UserId& fromId) = 0;
    virtual void onConnectionStatus(ConnectionStatus status) = 0;
    virtual void onUserJoinNotify(const User& user) = 0;
    virtual void onUserLeaveNotify(const User& user) = 0;
    virtual void onMicrophoneStatusNotify(DeviceStatus status,
                                          const std::string& id) = 0;
    // |userId|: the camera's owner.
    virtual void onCameraStatusNotify(DeviceStatus status,
                                      const UserId& userId) = 0;
    // |event|: EasyRoomMediaEvent.
    virtual void onMediaResult(int event, int result) = 0;

   protected:
    virtual ~IListener() {}
  };

  // The easy room of |roomId| (blanks around it cut), made on first use;
  // null while the engine is not working or for an empty id. The pointer
  // holds no reference: the room lives until release or the engine's
  // uninit.
  NYXENGINE_API static IEasyRoom* obtain(const std::string& roomId);

  // Leaves, closes and drops the room; the pointer is not to be used again.
  virtual void release() = 0;
  virtual int setListener(IListener* listener) = 0;
  // |callback|, when given, gets the join result in place of the listener.
  virtual int join(const User& user, JoinResultCallback callback) = 0;
  virtual bool isWorking() = 0;
  virtual int leave(int reason) = 0;
  virtual int kickoutUser(int reason, const std::string& userId) = 0;
  virtual int sendPublicData(const char* data, unsigned int len) = 0;
  virtual int sendPrivateData(const char* data,
                              unsigned int len,
                              const UserId& toId) = 0;
  virtual std::string getRoomId() = 0;
  virtual RoomInfo getRoomInfo() = 0;
  virtual User getSelfUser() = 0;
  virtual UserId getSelfUserId() = 0;
  virtual unsigned getParticipantsCount() = 0;
  virtual int getParticipants(unsigned begin,
                              unsigned& count,
                              std::vector<User>& out) = 0;
  // The camera's main stream; its size is the mixed picture's default.
  virtual int setVideoParams(const CameraCapability& params) = 0;
  virtual CameraCapability getVideoParams() = 0;
  virtual int setAudioParams(const AudioParams& params) = 0;
  virtual AudioParams getAudioParams() = 0;
  // Application capturers in place of the camera and the microphone; null
  // returns to the devices. Not owned.
  virtual int setVideoSource(FakeVideoCapturer* capturer) = 0;
  virtual int setAudioSource(FakeAudioCapturer* capturer) = 0;
  virtual int publishMicrophone() = 0;
  virtual int unpublishMicrophone() = 0;
  virtual int previewCamera(IVideoRender* render) = 0;
  virtual int unpreviewCamera() = 0;
  // With option 1000 "true": the camera is previewed and the mixed picture
  // published as "mixervid"; the camera joins the mix.
  virtual int publishCamera() = 0;
  virtual int unpublishCamera() = 0;
  virtual int attachRender(const std::string& userId,
                           IVideoRender* render) = 0;
  virtual int detachRender(const std::string& userId) = 0;
  virtual int switchCamera() = 0;
  virtual bool ismuteMicrophone() = 0;
  virtual int muteMicrophone() = 0;
  virtual int unmuteMicrophone() = 0;
  // The room's mixed sound, one channel at |sampleRate|; null stops it.
  virtual int setAudioMixerDataListener(IAudioRender* listener,
                                        int sampleRate) = 0;
  // Every mixed picture; null stops it. Not owned.
  virtual int setVideoMixerDataListener(IVideoRender* listener) = 0;
  virtual IMVideoMixer* getVideoMixer() = 0;
  virtual int enableStats(bool enable) = 0;
  virtual RoomStats getRoomStats() = 0;
  // 1000: "true" publishes the mixed picture in place of the camera; set
  // only while the room does not work. Other options are the room's.
  virtual int setOption(int type, const std::string& value) = 0;
  virtual std::string getOption(int type) = 0;

 protected:
  virtual ~IEasyRoom() {}
};

}  // namespace nyx
}  // namespace vexo
