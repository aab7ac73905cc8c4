#pragma once

// The microphones and speakers of this computer as a room sees them: lists,
// the recording microphone and playout speaker, volumes and levels, the
// recording test and the voice-file playback, and the listener that hears
// devices come and go and volumes change.
//
// The operations run on the caller's thread. Records are handed out as
// copies: devices change on the device manager's thread meanwhile. Listener
// events arrive on the thread that initialised the engine.

#include <string>
#include <vector>

#include "nyx/nyx_types.h"

namespace vexo {
namespace nyx {

class IAudioDevice {
 public:
  class IListener {
   public:
    virtual void onMicrophonePlugin(Microphone microphone) = 0;
    virtual void onMicrophonePlugout(Microphone microphone) = 0;
    virtual void onSpeakerPlugin(Speaker speaker) = 0;
    virtual void onSpeakerPlugout(Speaker speaker) = 0;
    virtual void onMicrophoneVolumeChanged(int volume) = 0;
    virtual void onSpeakerVolumeChanged(int volume) = 0;

   protected:
    virtual ~IListener() {}
  };

  // Null clears it. 0.
  virtual int setListener(IListener* listener) = 0;

  // Append to |out| (which keeps what it held). 0.
  virtual int getMicrophones(std::vector<Microphone>& out) = 0;
  // An empty record when there is no such microphone.
  virtual Microphone getMicrophone(const std::string& id) = 0;
  virtual Microphone getRecordingMicrophone() = 0;
  // 0; 1011 for an unknown id, 1001 when the device could not be chosen.
  virtual int setRecordingMicrophone(const std::string& id) = 0;
  // 0..100: 0; 1008 above, 1001 when the device refused it.
  virtual int setRecordingVolume(unsigned int volume) = 0;
  virtual unsigned int getRecordingVolume() = 0;
  // The id of the application-fed microphone, empty when none is listed.
  virtual std::string getFakeMicrophoneId() = 0;

  virtual int getSpeakers(std::vector<Speaker>& out) = 0;
  virtual Speaker getSpeaker(const std::string& id) = 0;
  virtual Speaker getPlayoutSpeaker() = 0;
  virtual int setPlayoutSpeaker(const std::string& id) = 0;
  virtual int setPlayoutVolume(unsigned int volume) = 0;
  virtual unsigned int getPlayoutVolume() = 0;

  // The recording test: what the microphone records is played back.
  virtual int recordPlayStart() = 0;
  virtual int recordPlayStop() = 0;
  // 0; 1008 for an empty file name, 1015 while a file already plays, 1001
  // when the device cannot play it. |option| goes to the device as given.
  virtual int playVoice(const std::string& file, bool loop, int option) = 0;
  virtual int stopVoice() = 0;
  virtual bool isPlayingVoice() = 0;
  virtual int getRecordLevel() = 0;
  virtual int getPlayoutLevel() = 0;

 protected:
  IAudioDevice() {}
  IAudioDevice(const IAudioDevice&) {}
  IAudioDevice& operator=(const IAudioDevice&) { return *this; }
  virtual ~IAudioDevice() {}
};

}  // namespace nyx
}  // namespace vexo
