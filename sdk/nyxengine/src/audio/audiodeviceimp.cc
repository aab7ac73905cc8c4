#include "src/audio/audiodeviceimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

AudioDeviceImp::AudioDeviceImp() {
  ModuleCallLog::Record("AudioDeviceImp::AudioDeviceImp");
}

AudioDeviceImp::~AudioDeviceImp() {
  ModuleCallLog::Record("AudioDeviceImp::~AudioDeviceImp");
}

void AudioDeviceImp::Init(RoomImp* room,
                          AudioImp* owner,
                          rtcbase::RtThread* workThread,
                          rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("AudioDeviceImp::Init");
  m_owner = owner;
  initRoomModule(room, workThread, signalThread);
}

void AudioDeviceImp::UnInit() {
  ModuleCallLog::Record("AudioDeviceImp::UnInit");
  uninitRoomModule();
}

void AudioDeviceImp::DispatchData(int type,
                                  int /*priority*/,
                                  int /*srcNodeId*/,
                                  int /*dstNodeId*/,
                                  const std::string& /*body*/) {
  ModuleCallLog::Record("AudioDeviceImp::DispatchData " + std::to_string(type));
}

}  // namespace rtcimp
