#pragma once

// A room's audio as the application sees it: the own microphone (open,
// close, mute), the speaker, other participants' microphones (status,
// remote open and close, subscription), audio levels and raw audio.
//
// The operations run on the caller's thread and hand media work to the
// room's stream session, which answers later: outcomes arrive as listener
// events on the thread that initialised the engine, never inside the call
// that caused them.

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "nyx/nyx_module.h"
#include "nyx/nyx_types.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IAudioDevice;
class IRoom;

// An audio-level report: the local microphone's level, the level played
// out, and one (user id, level) pair per received stream the media engine
// reports as active, in its order. The levels are the media engine's.
struct AudioInfo {
  int inputLevel = 0;
  int outputLevel = 0;
  std::vector<std::pair<std::string, int>> activeStreams;
};

// The application's sink of raw audio: 16-bit signed little-endian PCM,
// interleaved when there are two channels. The format is told once, before
// the first data.
class IAudioRender {
 public:
  virtual void onAudioFormat(int sampleRate, int channels) = 0;
  virtual void onAudioData(int64_t timestampNs,
                           const char* data,
                           unsigned length) = 0;

 protected:
  virtual ~IAudioRender() {}
};

class IMAudio : public IModule {
 public:
  class IListener {
   public:
    virtual void onMicrophoneStatusNotify(DeviceStatus status,
                                          const std::string& userId) = 0;
    virtual void onAudioLevelMonitorNotify(const AudioInfo& info) = 0;
    virtual void onOpenMicrophoneResult(int result) = 0;
    virtual void onCloseMicrophoneResult(int result) = 0;
    virtual void onSubscribeMicrophoneResult(int result,
                                             const std::string& userId) = 0;
    virtual void onUnsubscribeMicrophoneResult(int result,
                                               const std::string& userId) = 0;

   protected:
    virtual ~IListener() {}
  };

  // The room's audio module, made on first use; null for a null room. It
  // lives as long as the room.
  NYXENGINE_API static IMAudio* getAudio(IRoom* room);

  // Null stops every later event and those already on their way.
  virtual int setListener(IListener* listener) = 0;

  // The own microphone.
  virtual int openMicrophone() = 0;
  virtual int closeMicrophone() = 0;
  virtual DeviceStatus getMicrophoneStatus() = 0;
  virtual int muteMicrophone() = 0;
  virtual int unmuteMicrophone() = 0;
  // True also when there is no microphone.
  virtual bool ismuteMicrophone() = 0;

  // Everything received.
  virtual int muteSpeaker() = 0;
  virtual int unmuteSpeaker() = 0;
  virtual bool ismuteSpeaker() = 0;

  // Other participants' microphones.
  virtual DeviceStatus getRemoteMicrophoneStatus(const std::string& userId) = 0;
  virtual int remotecmdOpenMicrophone(const std::string& userId) = 0;
  virtual int remotecmdCloseMicrophone(const std::string& userId) = 0;

  virtual IAudioDevice* getAudioDevice() = 0;

  // Level reports every 500 ms while on.
  virtual int monitorAudioLevel() = 0;
  virtual int unmonitorAudioLevel() = 0;
  virtual bool ismonitorAudioLevel() = 0;

  // The room's mix, at 16000, 44100 or 48000 Hz, one or two channels; null
  // stops it. The short form is 44100 Hz, one channel.
  virtual int setMixerDataListener(IAudioRender* listener,
                                   int sampleRate,
                                   int channels) = 0;
  virtual int setMixerDataListener(IAudioRender* listener) = 0;

  // Subscription to other participants' microphones.
  virtual int subscribe(const std::string& userId) = 0;
  virtual int unsubscribe(const std::string& userId) = 0;
  virtual int getPubAudioUsers(std::vector<std::string>& userIds) = 0;
  virtual int getSubAudioUsers(std::vector<std::string>& userIds) = 0;
  virtual bool isAudioPublished(const std::string& userId) = 0;
  virtual bool isAudioSubscribed(const std::string& userId) = 0;

 protected:
  ~IMAudio() override {}
};

}  // namespace nyx
}  // namespace vexo
