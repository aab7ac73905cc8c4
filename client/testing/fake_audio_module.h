#pragma once

// A room's audio module and its audio device for the widget tests: device
// lists as scripted, volumes kept on the device's 0 to 255 scale (percent
// times 2.55 and back, halves up), and a journal of the calls that change
// something ("setRecordingMicrophone(m2)", "setPlayoutVolume(40)",
// "recordPlayStart()", "playVoice(/path/Ring.wav,1,1)" ...). The module
// keeps its own journal ("openMicrophone()", "remotecmdCloseMicrophone(u2)"
// ...), answers with scripted codes and statuses, and its fire* helpers
// call the registered listeners as the engine's thread does (from any
// thread; the listener pointers are guarded).

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_audio_device.h"
#include "testing/fake_room_module.h"

class FakeAudioDevice : public vexo::nyx::IAudioDevice {
 public:
  FakeAudioDevice() = default;
  ~FakeAudioDevice() override = default;

  static unsigned toRaw(unsigned percent) {
    return unsigned(std::floor(percent * 2.55 + 0.5));
  }
  static unsigned toPercent(unsigned raw) {
    return unsigned(std::floor(raw / 2.55 + 0.5));
  }

  // The application-fed microphone's list name.
  static constexpr const char* kFakeMicrophoneName = "fake_audio_device";

  int setListener(IListener* l) override {
    std::lock_guard<std::mutex> lock(listenerMutex);
    listener = l;
    return 0;
  }
  int getMicrophones(std::vector<vexo::nyx::Microphone>& out) override {
    if (!ready)
      return 1005;
    out.insert(out.end(), microphones.begin(), microphones.end());
    return 0;
  }
  vexo::nyx::Microphone getMicrophone(const std::string& id) override {
    for (const auto& m : microphones)
      if (m.id == id)
        return m;
    return {};
  }
  vexo::nyx::Microphone getRecordingMicrophone() override {
    return getMicrophone(recordingMicrophone);
  }
  int setRecordingMicrophone(const std::string& id) override {
    record("setRecordingMicrophone(" + id + ")");
    if (getMicrophone(id).id.empty())
      return 1011;
    recordingMicrophone = id;
    return 0;
  }
  int setRecordingVolume(unsigned volume) override {
    record("setRecordingVolume(" + std::to_string(volume) + ")");
    if (volume > 100)
      return 1008;
    recordingRaw = toRaw(volume);
    return 0;
  }
  unsigned getRecordingVolume() override { return toPercent(recordingRaw); }
  std::string getFakeMicrophoneId() override {
    for (const auto& m : microphones)
      if (m.name == kFakeMicrophoneName)
        return m.id;
    return {};
  }
  int getSpeakers(std::vector<vexo::nyx::Speaker>& out) override {
    if (!ready)
      return 1005;
    out.insert(out.end(), speakers.begin(), speakers.end());
    return 0;
  }
  vexo::nyx::Speaker getSpeaker(const std::string& id) override {
    for (const auto& s : speakers)
      if (s.id == id)
        return s;
    return {};
  }
  vexo::nyx::Speaker getPlayoutSpeaker() override {
    return getSpeaker(playoutSpeaker);
  }
  int setPlayoutSpeaker(const std::string& id) override {
    record("setPlayoutSpeaker(" + id + ")");
    if (getSpeaker(id).id.empty())
      return 1011;
    playoutSpeaker = id;
    return 0;
  }
  int setPlayoutVolume(unsigned volume) override {
    record("setPlayoutVolume(" + std::to_string(volume) + ")");
    if (volume > 100)
      return 1008;
    playoutRaw = toRaw(volume);
    return 0;
  }
  unsigned getPlayoutVolume() override { return toPercent(playoutRaw); }
  int recordPlayStart() override {
    record("recordPlayStart()");
    recordTestRunning = true;
    return 0;
  }
  int recordPlayStop() override {
    record("recordPlayStop()");
    recordTestRunning = false;
    return 0;
  }
  int playVoice(const std::string& file, bool loop, int option) override {
    record("playVoice(" + file + "," + std::to_string(loop) + "," +
           std::to_string(option) + ")");
    if (playingVoice)
      return 1015;
    playingVoice = true;
    return 0;
  }
  int stopVoice() override {
    record("stopVoice()");
    playingVoice = false;
    return 0;
  }
  bool isPlayingVoice() override { return playingVoice; }
  int getRecordLevel() override { return 0; }
  int getPlayoutLevel() override { return 0; }

  void record(const std::string& call) { calls << QString::fromStdString(call); }

  void addMicrophone(const std::string& id, const std::string& name) {
    vexo::nyx::Microphone m;
    m.id = id;
    m.name = name;
    microphones.push_back(m);
  }
  void addSpeaker(const std::string& id, const std::string& name) {
    vexo::nyx::Speaker sp;
    sp.id = id;
    sp.name = name;
    speakers.push_back(sp);
  }
  // Plug events as the engine's thread reports them.
  void firePlug(bool microphone, bool in, const std::string& id) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    if (!listener)
      return;
    if (microphone) {
      vexo::nyx::Microphone m;
      m.id = id;
      in ? listener->onMicrophonePlugin(m) : listener->onMicrophonePlugout(m);
    } else {
      vexo::nyx::Speaker sp;
      sp.id = id;
      in ? listener->onSpeakerPlugin(sp) : listener->onSpeakerPlugout(sp);
    }
  }

  std::mutex listenerMutex;
  IListener* listener = nullptr;

  // Scripted state.
  bool ready = true;
  std::vector<vexo::nyx::Microphone> microphones;
  std::vector<vexo::nyx::Speaker> speakers;
  std::string recordingMicrophone;
  std::string playoutSpeaker;
  unsigned recordingRaw = 0;
  unsigned playoutRaw = 0;
  bool recordTestRunning = false;
  bool playingVoice = false;
  QStringList calls;
};

class FakeAudioModule : public FakeRoomModule<vexo::nyx::IMAudio> {
 public:
  FakeAudioModule() = default;
  ~FakeAudioModule() override = default;

  int setListener(IListener* l) override {
    std::lock_guard<std::mutex> lock(listenerMutex);
    listener = l;
    return 0;
  }
  int openMicrophone() override {
    calls << "openMicrophone()";
    return openResult;
  }
  int closeMicrophone() override {
    calls << "closeMicrophone()";
    return closeResult;
  }
  vexo::nyx::DeviceStatus getMicrophoneStatus() override {
    return microphoneStatus;
  }
  int muteMicrophone() override { return 0; }
  int unmuteMicrophone() override { return 0; }
  bool ismuteMicrophone() override { return false; }
  int muteSpeaker() override { return 0; }
  int unmuteSpeaker() override { return 0; }
  bool ismuteSpeaker() override { return false; }
  vexo::nyx::DeviceStatus getRemoteMicrophoneStatus(
      const std::string& userId) override {
    auto it = remoteStatus.find(userId);
    return it == remoteStatus.end() ? vexo::nyx::ds_none : it->second;
  }
  int remotecmdOpenMicrophone(const std::string& userId) override {
    calls << QString("remotecmdOpenMicrophone(%1)")
                 .arg(QString::fromStdString(userId));
    return 0;
  }
  int remotecmdCloseMicrophone(const std::string& userId) override {
    calls << QString("remotecmdCloseMicrophone(%1)")
                 .arg(QString::fromStdString(userId));
    return 0;
  }
  vexo::nyx::IAudioDevice* getAudioDevice() override {
    return noDevice ? nullptr : &device;
  }
  int monitorAudioLevel() override {
    monitoring = true;
    return 0;
  }
  int unmonitorAudioLevel() override {
    monitoring = false;
    return 0;
  }
  bool ismonitorAudioLevel() override { return monitoring; }
  int setMixerDataListener(vexo::nyx::IAudioRender*, int, int) override {
    return 0;
  }
  int setMixerDataListener(vexo::nyx::IAudioRender*) override { return 0; }
  int subscribe(const std::string&) override { return 0; }
  int unsubscribe(const std::string&) override { return 0; }
  int getPubAudioUsers(std::vector<std::string>&) override { return 0; }
  int getSubAudioUsers(std::vector<std::string>&) override { return 0; }
  bool isAudioPublished(const std::string&) override { return false; }
  bool isAudioSubscribed(const std::string&) override { return false; }

  bool isSelfUser(const vexo::UserId& userId) override {
    return selfId.empty() || userId == selfId;
  }

  // The engine thread's notices.
  void fireStatus(vexo::nyx::DeviceStatus status, const std::string& userId) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    if (listener)
      listener->onMicrophoneStatusNotify(status, userId);
  }
  void fireLevels(const vexo::nyx::AudioInfo& info) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    if (listener)
      listener->onAudioLevelMonitorNotify(info);
  }
  void fireOpenResult(int result) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    if (listener)
      listener->onOpenMicrophoneResult(result);
  }
  void fireCloseResult(int result) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    if (listener)
      listener->onCloseMicrophoneResult(result);
  }

  FakeAudioDevice device;
  bool noDevice = false;
  int openResult = 0;
  int closeResult = 0;
  vexo::nyx::DeviceStatus microphoneStatus = vexo::nyx::ds_ready;
  std::map<std::string, vexo::nyx::DeviceStatus> remoteStatus;
  std::string selfId;  // empty: every id is the own user's
  bool monitoring = false;
  std::mutex listenerMutex;
  IListener* listener = nullptr;
  QStringList calls;
};
