#include "src/audio/audioimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

AudioImp::AudioImp() {
  ModuleCallLog::Record("AudioImp::AudioImp");
}

AudioImp::~AudioImp() {
  ModuleCallLog::Record("AudioImp::~AudioImp");
}

void AudioImp::Init(RoomImp* room,
                    rtcbase::scoped_refptr<StreamSession> streamSession,
                    AudioDeviceImp* audioDeviceImp,
                    rtcbase::RtThread* workThread,
                    rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("AudioImp::Init");
  m_streamSession = streamSession;
  m_audioDeviceImp = audioDeviceImp;
  initRoomModule(room, workThread, signalThread);
}

void AudioImp::UnInit() {
  ModuleCallLog::Record("AudioImp::UnInit");
  m_streamSession = nullptr;
  uninitRoomModule();
}

void AudioImp::DispatchData(int type,
                            int /*priority*/,
                            int /*srcNodeId*/,
                            int /*dstNodeId*/,
                            const std::string& /*body*/) {
  ModuleCallLog::Record("AudioImp::DispatchData " + std::to_string(type));
}

void AudioImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("AudioImp::SetStreamSession");
  m_streamSession = streamSession;
}

void AudioImp::OnLocalMicrophoneAdded(vexo::nyx::Microphone resource) {
  ModuleCallLog::Record("AudioImp::OnLocalMicrophoneAdded " + resource.id);
}

void AudioImp::OnLocalMicrophoneRemoved(vexo::nyx::Microphone resource) {
  ModuleCallLog::Record("AudioImp::OnLocalMicrophoneRemoved " + resource.id +
                        " " + std::to_string(resource.status));
}

void AudioImp::setAutoSubscribe(bool autoSubscribe) {
  m_autoSubscribe = autoSubscribe;
}

void AudioImp::CloseAllSubscriptionAudio(const std::string& userId) {
  ModuleCallLog::Record("AudioImp::CloseAllSubscriptionAudio " + userId);
}

}  // namespace rtcimp
