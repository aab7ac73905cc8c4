#pragma once

// The room's audio module: the own microphone's publication, mute and
// close, the speaker's mute, and the remote microphones. It does no media
// work itself: it checks a request, records it in the room's operation log
// and hands it to the room's stream session, whose outcomes come back
// through the sink and reach the application as listener events posted to
// the module's event thread. The own microphone's state is the status of
// the audio device module's local microphone resource.

#include <atomic>
#include <functional>
#include <string>

#include "nyx/nyx_audio.h"
#include "src/nyxbase/peerconnection/connectionsinks.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class AudioDeviceImp;

class AudioImp : public RoomModuleInternal<vexo::nyx::IMAudio>,
                 public ConnectionAudioSink {
 public:
  AudioImp();
  ~AudioImp() override;

  // vexo::nyx::IMAudio.
  int setListener(IListener* listener) override;
  int openMicrophone() override;
  int closeMicrophone() override;
  vexo::nyx::DeviceStatus getMicrophoneStatus() override;
  int muteMicrophone() override;
  int unmuteMicrophone() override;
  bool ismuteMicrophone() override;
  int muteSpeaker() override;
  int unmuteSpeaker() override;
  bool ismuteSpeaker() override;
  vexo::nyx::DeviceStatus getRemoteMicrophoneStatus(
      const std::string& userId) override;
  int remotecmdOpenMicrophone(const std::string& userId) override;
  int remotecmdCloseMicrophone(const std::string& userId) override;
  vexo::nyx::IAudioDevice* getAudioDevice() override;
  int monitorAudioLevel() override;
  int unmonitorAudioLevel() override;
  bool ismonitorAudioLevel() override;
  int setMixerDataListener(vexo::nyx::IAudioRender* listener,
                           int sampleRate,
                           int channels) override;
  int setMixerDataListener(vexo::nyx::IAudioRender* listener) override;
  int subscribe(const std::string& userId) override;
  int unsubscribe(const std::string& userId) override;
  int getPubAudioUsers(std::vector<std::string>& userIds) override;
  int getSubAudioUsers(std::vector<std::string>& userIds) override;
  bool isAudioPublished(const std::string& userId) override;
  bool isAudioSubscribed(const std::string& userId) override;

  // ConnectionAudioSink, on the stream session's threads.
  void onPublishAudio(int32_t result,
                      const std::string& userId,
                      const std::string& deviceId) override;
  void onUnpublishAudio(int32_t result,
                        const std::string& userId,
                        const std::string& deviceId) override;
  void onSubscriptionAudio(int32_t result,
                           const std::string& userId,
                           const std::string& deviceId) override;
  void onUnSubscriptionAudio(int32_t result,
                             const std::string& userId,
                             const std::string& deviceId) override;
  void onPublishAudioNotify(const std::string& userId,
                            const std::string& deviceId) override;
  void onUnpublishAudioNotify(const std::string& userId,
                              const std::string& deviceId) override;
  void onAudioLevels(const AudioLevelReport& report) override;

  // Stores the audio device, takes |streamSession| (null included) and
  // registers the sink with it, then binds to the room and its threads.
  void Init(RoomImp* room,
            rtcbase::scoped_refptr<StreamSession> streamSession,
            AudioDeviceImp* audioDeviceImp,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  // Unregisters the sink, lets the stream session go and unbinds.
  void UnInit();
  // Ends every subscription of the participant's media.
  void CloseAllSubscriptionAudio(const std::string& userId);
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // Takes |streamSession| (null included) in place of the one held and
  // registers the sink with a new one.
  void SetStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  rtcbase::scoped_refptr<StreamSession> streamSession() const;
  AudioDeviceImp* audioDeviceImp() const { return m_audioDevice; }
  AudioDeviceImp* getAudioDeviceImp() const { return m_audioDevice; }
  // The audio device's hand-overs of the own microphone resource: the
  // first local microphone appeared; the last one went while published.
  // So far they are only recorded. On the device manager's thread.
  void OnLocalMicrophoneAdded(vexo::nyx::Microphone resource);
  void OnLocalMicrophoneRemoved(vexo::nyx::Microphone resource);
  // Whether the stream session subscribes remote audio by itself.
  void setAutoSubscribe(bool autoSubscribe);
  bool autoSubscribe() const { return m_autoSubscribe; }

  // Listener events: each is posted to the event thread when a listener
  // is set, and dropped when the listener is replaced before it runs.
  virtual void CallBack_onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                                 const std::string& userId);
  virtual void CallBack_onOpenMicrophoneResult(int result);
  virtual void CallBack_onCloseMicrophoneResult(int result);

 private:
  // Holds |streamSession| and registers the sink with it when not null.
  void HoldStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  // The own microphone's media id, built afresh from the resource.
  MediaId OwnMicrophoneId(const vexo::nyx::Microphone& resource);
  // One entry of the room's operation log: "rtcimp::AudioImp::<op>:<detail>".
  void Record(const char* operation, const std::string& detail, int level);
  // A refusal: error log and a level-3 entry; returns |code|.
  int Refuse(const char* operation, const std::string& detail, int code);
  // Refusals of the mute pair: 1011 without a microphone resource, 1015
  // when its status is not |needed|; otherwise muteMedia and, on 0, the
  // status |then|.
  int SetMicrophoneMute(const char* operation,
                        bool mute,
                        vexo::nyx::DeviceStatus needed,
                        const char* wrongStatus,
                        vexo::nyx::DeviceStatus then);
  bool HasLocalMicrophone(const vexo::nyx::Microphone& resource);
  void PostToListener(const std::function<void(IListener*)>& call);
  void RefreshOwnMicrophoneBits();

  rtcbase::scoped_refptr<StreamSession> m_streamSession;  // under m_lock
  IListener* m_listener = nullptr;                         // under m_lock
  // Counts listener changes, so that events queued for a listener that was
  // replaced are dropped when they run.
  uint64_t m_listenerGeneration = 0;  // under m_lock
  AudioDeviceImp* m_audioDevice = nullptr;
  std::atomic<bool> m_speakerMuted{false};
  std::atomic<bool> m_levelMonitor{false};
  std::atomic<bool> m_autoSubscribe{true};
};

}  // namespace rtcimp
