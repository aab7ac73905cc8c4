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
#include <memory>
#include <string>
#include <vector>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_audio_codec.h"
#include "src/nyxbase/peerconnection/audiodatalistener.h"
#include "src/nyxbase/peerconnection/connectionsinks.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class AudioDeviceImp;

// A byte ring of fixed capacity. Writes and reads are cut to the free space
// and to what is stored; both return the bytes moved.
class PcmRingBuffer {
 public:
  explicit PcmRingBuffer(unsigned capacity);
  unsigned Write(const char* source, unsigned length);
  unsigned Read(char* destination, unsigned length);
  unsigned count() const { return m_count; }
  unsigned space() const { return m_capacity - m_count; }

 private:
  unsigned m_read = 0;
  unsigned m_write = 0;
  unsigned m_count = 0;
  unsigned m_capacity;
  std::vector<char> m_storage;
};

// Feeds the application's PCM sink from a stream session's tap: the format
// once before the first data, then either every block as it comes or, when
// buffered, frames of 1024 samples per channel, one frame behind, each
// stamped from the count of samples delivered since the clock was last set
// (so the stamps never drift from the sample rate). A stamp more than
// 200 ms away from the incoming one resets to the incoming one. Used by one
// audio thread at a time; it allocates only when made.
class DataCb2Listener : public IAudioDataListener {
 public:
  static constexpr unsigned kFrameSamples = 1024;
  static constexpr int64_t kResetNs = 200000000;

  DataCb2Listener(vexo::nyx::IAudioRender* listener,
                  bool cbBuffered,
                  const vexo::nyx::AudioCodecInst& format);
  int onAudioData(const std::string& userId,
                  int64_t timestampNs,
                  const char* data,
                  unsigned length) override;
  unsigned frameSize() const { return m_frameSize; }
  const vexo::nyx::AudioCodecInst& format() const { return m_format; }

 private:
  int64_t Stamp() const;

  vexo::nyx::IAudioRender* m_listener;
  bool m_cbBuffered;
  vexo::nyx::AudioCodecInst m_format;
  unsigned m_frameSize;
  std::unique_ptr<PcmRingBuffer> m_ring;
  std::vector<char> m_frame;
  bool m_started = false;
  // The running stamp is m_baseNs plus m_samples samples at the format's
  // rate.
  int64_t m_baseNs = 0;
  uint64_t m_samples = 0;
};

// The L16 record of |sampleRate| (16000, 44100 or 48000) with two channels
// when |channels| is 2, else one; false for any other rate.
bool ChoosePcmFormat(int sampleRate,
                     int channels,
                     vexo::nyx::AudioCodecInst* format);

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

  // Starts and stops the delivery of |userId|'s audio to the installed
  // mixer data adapter: everything played (NYX_userId_allUser), everything
  // received (NYX_userId_allUserWithoutMe), the own microphone or another
  // participant's.
  virtual int subscribeAudioData(const std::string& userId,
                                 const vexo::nyx::AudioCodecInst& codec);
  virtual int unsubscribeAudioData(const std::string& userId);
  DataCb2Listener* mixerDataAdapter() const;

  // Stores the audio device, takes |streamSession| (null included) and
  // registers the sink with it, then binds to the room and its threads.
  void Init(RoomModuleHost* room,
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
  // first local microphone appeared (announced in the room); the last one
  // went (closed when published, withdrawn from the room). On the device
  // manager's thread.
  void OnLocalMicrophoneAdded(vexo::nyx::Microphone resource);
  void OnLocalMicrophoneRemoved(vexo::nyx::Microphone resource);
  // The announcement of |microphone| as the own node's.
  std::string BuildAddSpeakerMsg(const vexo::nyx::Microphone& microphone);
  // Forgets the active speaker: a new join starts the floor afresh.
  void ResetActiveSpeaker();
  std::string activeSpeakerId();
  // Whether the stream session subscribes remote audio by itself.
  void setAutoSubscribe(bool autoSubscribe);
  bool autoSubscribe() const { return m_autoSubscribe; }

  // Listener events: each is logged and recorded, then posted to the event
  // thread when a listener is set, and dropped when the listener is
  // replaced before it runs.
  virtual void CallBack_onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                                 const std::string& userId);
  virtual void CallBack_onOpenMicrophoneResult(int result);
  virtual void CallBack_onCloseMicrophoneResult(int result);
  // The outcome of a command to another participant's microphone: logged
  // and recorded, never posted (the listener has no such event).
  virtual void CallBack_onOpenRemoteMicrophoneResult(int result,
                                                     const std::string& userId);
  virtual void CallBack_onCloseRemoteMicrophoneResult(
      int result,
      const std::string& userId);
  virtual void CallBack_onSubscribeMicrophoneResult(int result,
                                                    const std::string& userId);
  virtual void CallBack_onUnsubscribeMicrophoneResult(
      int result,
      const std::string& userId);
  // Recomputes the participant's microphone bits (has one; one published)
  // for the user manager.
  void UpdateUserMicrophoneStatus(const std::string& userId);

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
  // A listener event: the log line and the operation-log record
  // "rtcimp::AudioImp::<name>:m_listener = <listener><pieces>", then
  // |call| posted to the listener (none when null).
  void Relay(const char* name,
             const std::string& pieces,
             const std::function<void(IListener*)>& call);
  void RecordReport(const char* operation,
                    int32_t result,
                    const std::string& deviceId);
  std::string FullDeviceId(const std::string& userId,
                           const std::string& deviceId);
  void AddPending(std::vector<std::string>* list, const std::string& userId);
  // Removes every copy; whether there was one.
  bool TakePending(std::vector<std::string>* list, const std::string& userId);
  // The first announced microphone of |userId| as a media id, its device
  // id in the announced form; an empty device id when there is none.
  MediaId RemoteMicrophoneId(const std::string& userId);
  int SendRemoteCommand(const char* operation,
                        const std::string& userId,
                        bool open);
  void HandleAddMicphone(const std::string& body);
  void HandleRemoveMicphone(const std::string& body);
  void HandleResourceIdc(const std::string& body, int srcNodeId);
  // The floor: the loudest in |table| (level, user id; highest first)
  // takes it from a speaker at or below kFloorLevel who is outbid by at
  // least kFloorLevel, or at once from one at exactly kFloorLevel.
  void NotifyAcitiveVoiceUser(
      const std::vector<std::pair<int, std::string>>& table,
      const vexo::nyx::AudioInfo& info);
  // Under m_speakerLock.
  void PublishActiveSpeaker(const std::string& userId);
  // Stops the mixed delivery and lets the adapter go; under m_lock.
  void ReleaseMixerDataAdapter();

  rtcbase::scoped_refptr<StreamSession> m_streamSession;  // under m_lock
  IListener* m_listener = nullptr;                         // under m_lock
  // Counts listener changes, so that events queued for a listener that was
  // replaced are dropped when they run.
  uint64_t m_listenerGeneration = 0;  // under m_lock
  AudioDeviceImp* m_audioDevice = nullptr;
  // Delivery to it is stopped before it goes.
  std::unique_ptr<DataCb2Listener> m_mixerDataAdapter;  // under m_lock
  std::atomic<bool> m_speakerMuted{false};
  std::atomic<bool> m_levelMonitor{false};
  std::atomic<bool> m_autoSubscribe{true};
  const bool m_unpublishOnRemoval = true;
  static constexpr int kFloorLevel = 3;
  // Written from the session's reporting thread; a join resets the floor.
  vexo::nyx::AudioInfo m_lastAudioLevels;
  std::mutex m_speakerLock;
  std::string m_activeSpeakerId;    // m_speakerLock
  int m_activeSpeakerLevel = 0;     // m_speakerLock
  // User ids of requests the session accepted and has not answered yet;
  // one id may be there more than once.
  std::mutex m_pendingLock;
  std::vector<std::string> m_pendingSubscriptions;    // m_pendingLock
  std::vector<std::string> m_pendingUnsubscriptions;  // m_pendingLock
};

}  // namespace rtcimp
