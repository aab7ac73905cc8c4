#pragma once

// The engine's one view of the machine's devices: lists whose ids carry the
// asking user's prefix, so that each id maps back to its real device; the
// recording microphone and playout speaker, their volumes, and listeners
// told of devices plugged in or out.

#include <string>
#include <vector>

#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace rtcimp {

class NYXBASE_API DeviceManagerProxy {
 public:
  // Listeners are not owned. Each receives the ids of the user it was
  // registered with; it may call the proxy back from inside a call.
  class CameraListener {
   public:
    virtual void OnCameraPlugin(vexo::nyx::Camera camera) = 0;
    virtual void OnCameraPlugout(vexo::nyx::Camera camera) = 0;

   protected:
    ~CameraListener() {}
  };

  class MicrophoneListener {
   public:
    virtual void OnMicrophonePlugin(vexo::nyx::Microphone mic) = 0;
    virtual void OnMicrophonePlugout(vexo::nyx::Microphone mic) = 0;
    virtual void OnRecordingMicrophoneChanged(vexo::nyx::Microphone mic) = 0;
    virtual void OnMicrophoneVolumeChanged(unsigned int volume) = 0;

   protected:
    ~MicrophoneListener() {}
  };

  class SpeakerListener {
   public:
    virtual void OnSpeakerPlugin(vexo::nyx::Speaker speaker) = 0;
    virtual void OnSpeakerPlugout(vexo::nyx::Speaker speaker) = 0;
    virtual void OnPlayoutSpeakerChanged(vexo::nyx::Speaker speaker) = 0;
    virtual void OnSpeakerVolumeChanged(unsigned int volume) = 0;

   protected:
    ~SpeakerListener() {}
  };

  DeviceManagerProxy() {}
  DeviceManagerProxy(const DeviceManagerProxy&) {}
  DeviceManagerProxy& operator=(const DeviceManagerProxy&) { return *this; }

  // A second registration replaces the user id; null is ignored. After a
  // remove returns, the listener is not called again.
  virtual void addCameraListener(CameraListener* listener,
                                 const std::string& userId) = 0;
  virtual void addMicrophoneListener(MicrophoneListener* listener,
                                     const std::string& userId) = 0;
  virtual void addSpeakerListener(SpeakerListener* listener,
                                  const std::string& userId) = 0;
  virtual void removeCameraListener(CameraListener* listener) = 0;
  virtual void removeMicrophoneListener(MicrophoneListener* listener) = 0;
  virtual void removeSpeakerListener(SpeakerListener* listener) = 0;

  // Refresh the proxy's own list, then hand out a copy with the ids of
  // |userId| (bare ids for an empty user). True.
  virtual bool getCameras(const std::string& userId,
                          std::vector<vexo::nyx::Camera>& out) = 0;
  virtual bool getMicrophones(const std::string& userId,
                              std::vector<vexo::nyx::Microphone>& out) = 0;
  // A placeholder with a new id on every call.
  virtual bool getFakeMicrophone(const std::string& userId,
                                 vexo::nyx::Microphone& out) = 0;
  virtual bool getSpeakers(const std::string& userId,
                           std::vector<vexo::nyx::Speaker>& out) = 0;
  virtual bool getScreenWindows(const std::string& userId,
                                std::vector<vexo::nyx::ScreenWindow>& out) = 0;

  // The device in use, looked up by name in the last fetched list; false
  // with |out| untouched when it is not there.
  virtual bool getRecordingMicrophone(const std::string& userId,
                                      vexo::nyx::Microphone& out) = 0;
  virtual bool getPlayoutSpeaker(const std::string& userId,
                                 vexo::nyx::Speaker& out) = 0;
  // Select by name; false when the device could not be selected. The
  // listeners hear of accepted changes only.
  virtual bool setRecordingMicrophone(const vexo::nyx::Microphone& mic) = 0;
  virtual bool setPlayoutSpeaker(vexo::nyx::Speaker speaker) = 0;

  // Volumes run 0..100 here and 0..255 in the audio device.
  virtual bool setPlayoutVolume(unsigned int volume) = 0;
  virtual unsigned int getPlayoutVolume() = 0;
  virtual bool setRecordingVolume(unsigned int volume, bool notify) = 0;
  virtual unsigned int getRecordingVolume() = 0;
  virtual int getRecordLevel() = 0;
  virtual int getPlayoutLevel() = 0;

  virtual bool recordPlayStart() = 0;
  virtual bool recordPlayStop() = 0;
  virtual bool playVoice(const char* file, bool flag, int value) = 0;
  virtual bool isPlayingVoice() = 0;
  virtual bool stopVoice() = 0;

  // The formats of the camera with this id (prefixed or bare); empty for a
  // camera the last fetched list does not hold.
  virtual std::vector<vexo::nyx::CameraCapability> getCameraCapabilities(
      const std::string& cameraId) = 0;

  virtual ~DeviceManagerProxy() {}
};

}  // namespace rtcimp
