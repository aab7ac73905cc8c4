#pragma once

// A room's audio module and its audio device for the widget tests: device
// lists as scripted, volumes kept on the device's 0 to 255 scale (percent
// times 2.55 and back, halves up), and a journal of the calls that change
// something ("setRecordingMicrophone(m2)", "setPlayoutVolume(40)",
// "recordPlayStart()", "playVoice(/path/Ring.wav,1,1)" ...). GUI thread.

#include <cmath>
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

  int setListener(IListener*) override { return 0; }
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
  std::string getFakeMicrophoneId() override { return {}; }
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

  int setListener(IListener*) override { return 0; }
  int openMicrophone() override { return 0; }
  int closeMicrophone() override { return 0; }
  vexo::nyx::DeviceStatus getMicrophoneStatus() override {
    return vexo::nyx::ds_ready;
  }
  int muteMicrophone() override { return 0; }
  int unmuteMicrophone() override { return 0; }
  bool ismuteMicrophone() override { return false; }
  int muteSpeaker() override { return 0; }
  int unmuteSpeaker() override { return 0; }
  bool ismuteSpeaker() override { return false; }
  vexo::nyx::DeviceStatus getRemoteMicrophoneStatus(const std::string&) override {
    return vexo::nyx::ds_none;
  }
  int remotecmdOpenMicrophone(const std::string&) override { return 0; }
  int remotecmdCloseMicrophone(const std::string&) override { return 0; }
  vexo::nyx::IAudioDevice* getAudioDevice() override {
    return noDevice ? nullptr : &device;
  }
  int monitorAudioLevel() override { return 0; }
  int unmonitorAudioLevel() override { return 0; }
  bool ismonitorAudioLevel() override { return false; }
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

  FakeAudioDevice device;
  bool noDevice = false;
};
