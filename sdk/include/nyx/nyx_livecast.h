#pragma once

// The livecast: one live picture with sound pushed to an RTMP server. It
// joins a room of its own, the caster room, found or made under the caster
// id ("r2" unless the application sets another), previews its camera
// there and pushes that picture with the room's mixed sound. Attached to an
// easy room (the dialog room), it feeds its picture into that room as its
// camera and pushes the dialog's mixed picture and sound instead.
//
//   ILivecast* cast = ILivecast::Instance();   // null before the engine works
//   cast->init(&listener);                      // status 1, then 2
//   cast->publisRTMP("rtmp://host/app/stream"); // status 3
//   cast->unpublish();                          // status 2
//   cast->uninit();
//
// The engine releases the process-wide object when it is released itself.

#include <string>

#include "nyx/nyx_easyroom.h"
#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_video_options.h"
#include "nyx/nyx_video_render.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class NYXENGINE_API ILivecast {
 public:
  // Implemented by the application; never owned by the livecast.
  class IListener {
   public:
    // 2 ready (also after unpublish), 3 publishing; on the engine's main
    // thread.
    virtual void onStatusNotify(int status) = 0;
    // Not raised by the livecast.
    virtual void onReserved(int value) { (void)value; }
    // About every 3 s while publishing; on the engine's main thread.
    virtual void onPublishStats(int fps, int kbps) = 0;
    // A start step failed, the caster room was left or the push was lost;
    // |message| is the engine's text for |code|.
    virtual void onErrorNotify(int code, const std::string& message) = 0;
    virtual ~IListener() {}
  };

  // 1008 for an empty id; the next init uses the new id.
  static int setLivecastId(const std::string& castId);
  static const std::string& getLivecastId();
  // The process-wide livecast, made on the first call; null while the
  // engine does not work.
  static ILivecast* Instance();
  // Uninitialises and drops the process-wide object; nothing while there
  // is none.
  static void release();

  // 1002 while the engine does not work, 1015 for an empty caster id; 0
  // when the start began (or was under way already).
  virtual int init(IListener* listener) = 0;
  virtual int uninit() = 0;
  // 0 idle, 1 starting, 2 ready, 3 publishing.
  virtual int getStatus() = 0;
  // The application's view of the cast picture; null for none.
  virtual int setMainRender(IVideoRender* render) = 0;
  virtual int setVideoParams(CameraCapability params) = 0;
  virtual CameraCapability getVideoParams() = 0;
  virtual int setAudioParams(AudioParams params) = 0;
  virtual AudioParams getAudioParams() = 0;
  virtual int setVideoSource(FakeVideoCapturer* capturer) = 0;
  virtual int setAudioSource(FakeAudioCapturer* capturer) = 0;
  virtual int previewCamera() = 0;
  virtual int unpreviewCamera() = 0;
  virtual int switchCamera() = 0;
  virtual bool ismuteAudio() = 0;
  // While muted silence is pushed in place of the sound.
  virtual bool muteAudio() = 0;
  virtual bool unmuteAudio() = 0;
  virtual int captureImage(const std::string& fileName, int quality) = 0;
  virtual int shareScreen(bool on) = 0;
  // Only rtmp:// addresses are taken (1008 otherwise).
  virtual int publisRTMP(const std::string& pushUrl) = 0;
  virtual int unpublish() = 0;
  virtual int setOption(int option, const std::string& value) = 0;
  virtual std::string getOption(int option) = 0;
  virtual bool isRoomAttached() = 0;
  // The dialog room's mixed picture and sound are pushed while it is
  // attached, and this livecast's picture is its camera.
  virtual int attachRoom(IEasyRoom* dialog) = 0;
  virtual int detachRoom() = 0;

 protected:
  ILivecast() {}
  virtual ~ILivecast() {}

 private:
  ILivecast(const ILivecast&) = delete;
  ILivecast& operator=(const ILivecast&) = delete;
};

}  // namespace nyx
}  // namespace vexo
