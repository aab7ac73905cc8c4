#pragma once

// The room's audio: the own microphone's publication and the remote
// microphones. So far the module's binding to its room (and the stream session,
// where it takes one) and its message entry.

#include <atomic>
#include <string>

#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/modulecalllog.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class AudioDeviceImp;

class AudioImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  AudioImp();
  ~AudioImp() override;

  void Init(RoomImp* room,
            rtcbase::scoped_refptr<StreamSession> streamSession,
            AudioDeviceImp* audioDeviceImp,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  // Ends every subscription of the participant's media.
  void CloseAllSubscriptionAudio(const std::string& userId);
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // Takes |streamSession| (null included) in place of the one held.
  void SetStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  StreamSession* streamSession() const { return m_streamSession.get(); }
  AudioDeviceImp* audioDeviceImp() const { return m_audioDeviceImp; }
  // The audio device's hand-overs of the own microphone resource: the
  // first local microphone appeared; the last one went while published.
  // So far they are only recorded. On the device manager's thread.
  void OnLocalMicrophoneAdded(vexo::nyx::Microphone resource);
  void OnLocalMicrophoneRemoved(vexo::nyx::Microphone resource);
  // Whether the stream session subscribes remote audio by itself.
  void setAutoSubscribe(bool autoSubscribe);
  bool autoSubscribe() const { return m_autoSubscribe; }
  // The own level monitoring; so far only its switch.
  bool ismonitorAudioLevel() const { return m_monitorAudioLevel; }
  int monitorAudioLevel(bool on) {
    ModuleCallLog::Record(std::string("AudioImp::monitorAudioLevel ") +
                          (on ? "1" : "0"));
    m_monitorAudioLevel = on;
    return 0;
  }

 private:
  rtcbase::scoped_refptr<StreamSession> m_streamSession;
  AudioDeviceImp* m_audioDeviceImp = nullptr;
  bool m_autoSubscribe = true;
  std::atomic<bool> m_monitorAudioLevel{false};
};

}  // namespace rtcimp
