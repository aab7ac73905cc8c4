#pragma once

// The room's microphones and speakers: its view of the process-wide device
// manager (lists, the recording microphone and playout speaker, volumes,
// levels, the recording test and voice playback), the device manager's
// hot-plug and volume events turned into listener events, the own
// microphone resource the room announces, and the microphones every other
// participant announced.
//
// Three kinds of thread come here: the application's (the IAudioDevice
// operations, run where called), the SDK worker (the room and the audio
// module) and the device manager's notification thread (the listener
// slots). The device lock guards the lists and the three records; it is
// never held while the device manager or a listener is called, as the
// device manager calls the slots, which take it, from inside its own
// delivery lock.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_audio_device.h"
#include "src/nyxbase/capture/devicemanagerproxy.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class AudioImp;

class AudioDeviceImp : public RoomModuleInternal<vexo::nyx::IModule>,
                       public vexo::nyx::IAudioDevice,
                       public DeviceManagerProxy::MicrophoneListener,
                       public DeviceManagerProxy::SpeakerListener {
 public:
  AudioDeviceImp();
  ~AudioDeviceImp() override;

  // vexo::nyx::IAudioDevice.
  int setListener(IListener* listener) override;
  int getMicrophones(std::vector<vexo::nyx::Microphone>& out) override;
  vexo::nyx::Microphone getMicrophone(const std::string& id) override;
  vexo::nyx::Microphone getRecordingMicrophone() override;
  int setRecordingMicrophone(const std::string& id) override;
  int setRecordingVolume(unsigned int volume) override;
  unsigned int getRecordingVolume() override;
  std::string getFakeMicrophoneId() override;
  int getSpeakers(std::vector<vexo::nyx::Speaker>& out) override;
  vexo::nyx::Speaker getSpeaker(const std::string& id) override;
  vexo::nyx::Speaker getPlayoutSpeaker() override;
  int setPlayoutSpeaker(const std::string& id) override;
  int setPlayoutVolume(unsigned int volume) override;
  unsigned int getPlayoutVolume() override;
  int recordPlayStart() override;
  int recordPlayStop() override;
  int playVoice(const std::string& file, bool loop, int option) override;
  int stopVoice() override;
  bool isPlayingVoice() override;
  int getRecordLevel() override;
  int getPlayoutLevel() override;

  // For the room, the user manager and the audio module.
  void Init(RoomModuleHost* room,
            AudioImp* owner,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  // Stops the device manager's events: once it returns, none is running
  // or comes later. For a room that goes away without unbinding first.
  void StopDeviceEvents();
  // Registers with the device manager under |userId| (the own user id),
  // takes its lists and picks the recording microphone and playout
  // speaker when the device layer has none. Every load gives the
  // microphone resource a new id. 0.
  int LoadAudioDevice(const std::string& userId);
  vexo::nyx::Microphone GetLocalMicrophoneResource();
  // 0; 1011 while there is no resource.
  int SetLocalMicrophoneResourceStatus(int status);
  int GetLocalMicrophoneCount();
  int GetMicrophoneCount(const std::string& userId);
  int GetMicrophoneStatus(const std::string& userId);
  vexo::nyx::Microphone GetRemoteMicrophone(const std::string& userId,
                                            unsigned int index);
  int GetRemoteMicrophoneCount(const std::string& userId);
  // One status for all of a participant's microphones: the first that is
  // not ready, else ready; 0 without any.
  int GetRemoteMicrophoneStatus(const std::string& userId);
  // Makes |microphone|'s id full (written back), then adds or updates it.
  int AddRemoteMicrophone(const std::string& userId,
                          vexo::nyx::Microphone& microphone);
  int UpdateRemoteMicrophoneStatus(std::string userId,
                                   const std::string& deviceId,
                                   int status,
                                   bool addIfMissing);
  int RemoveRemoteMicrophone(const std::string& userId,
                             const std::string& deviceId);
  int RemoveRemoteMicrophones(const std::string& userId);

  AudioImp* owner() const { return m_owner.load(); }

  // DeviceManagerProxy::MicrophoneListener, on the device manager's thread.
  void OnMicrophonePlugin(vexo::nyx::Microphone microphone) override;
  void OnMicrophonePlugout(vexo::nyx::Microphone microphone) override;
  void OnRecordingMicrophoneChanged(vexo::nyx::Microphone microphone) override;
  void OnMicrophoneVolumeChanged(unsigned int volume) override;
  // DeviceManagerProxy::SpeakerListener.
  void OnSpeakerPlugin(vexo::nyx::Speaker speaker) override;
  void OnSpeakerPlugout(vexo::nyx::Speaker speaker) override;
  void OnPlayoutSpeakerChanged(vexo::nyx::Speaker speaker) override;
  void OnSpeakerVolumeChanged(unsigned int volume) override;

 protected:
  // Each logs, records the event for the room's log upload and posts it
  // to the listener, if one is set.
  virtual void CallBack_onMicrophonePlugin(vexo::nyx::Microphone microphone);
  virtual void CallBack_onMicrophonePlugout(vexo::nyx::Microphone microphone);
  virtual void CallBack_onSpeakerPlugin(vexo::nyx::Speaker speaker);
  virtual void CallBack_onSpeakerPlugout(vexo::nyx::Speaker speaker);
  virtual void CallBack_onMicrophoneVolumeChanged(int volume);
  virtual void CallBack_onSpeakerVolumeChanged(int volume);

 private:
  // The application may list and choose devices before any join: the first
  // such call of a bound module reads the lists, under the own user id as
  // far as it is known.
  void LoadOnFirstUse();
  std::string FakeMicrophoneIdInternal();
  int SetRecordingMicrophoneInternal(const vexo::nyx::Microphone& microphone);
  int SetPlayoutSpeakerInternal(const vexo::nyx::Speaker& speaker);
  bool ShouldSwitchRecordingMicrophone();
  int UpdateRecordingMicrophone();
  int UpdatePlayoutSpeaker();
  vexo::nyx::Microphone GetLocalMicrohoneInternal(const std::string& id);
  void RemoveLocalMicrophone(const std::string& id);
  void RemoveLocalSpeaker(const std::string& id);
  void Detach();
  // Logs "relay:m_listener = <address>detail", records it for the room's
  // log upload and posts |call| to the listener's thread.
  void PostToListener(const char* relay,
                      const std::string& detail,
                      const std::function<void(IListener*)>& call);

  // The own user id the devices were loaded for.
  std::string OwnUserId();

  std::atomic<AudioImp*> m_owner{nullptr};
  // The room the event records go to: cleared before the binding is, as
  // events and the application's calls read it on their own threads.
  std::atomic<RoomModuleHost*> m_recordRoom{nullptr};
  std::string m_ownUserId;
  // The local lists were read since the module was last bound.
  std::atomic<bool> m_loaded{false};
  IListener* m_listener = nullptr;
  std::atomic<DeviceManagerProxy*> m_deviceManager{nullptr};
  // Held over a whole detach: a second stop waits for the first one's
  // removes (which wait for an event under way) instead of returning at
  // once on the manager already taken.
  std::mutex m_detachLock;
  vexo::nyx::Microphone m_localMicrophoneResource;
  vexo::nyx::Microphone m_recordingMicrophone;
  std::vector<vexo::nyx::Microphone> m_localMicrophones;
  vexo::nyx::Speaker m_playoutSpeaker;
  std::vector<vexo::nyx::Speaker> m_localSpeakers;
  std::map<std::string, std::vector<vexo::nyx::Microphone>> m_remoteMicrophones;
  std::recursive_mutex m_deviceLock;
};

}  // namespace rtcimp
